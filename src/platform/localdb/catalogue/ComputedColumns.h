#pragma once

#include <QtGlobal>

namespace localdb {

class SqliteConnection;
struct ColumnDef;

// What sys.computed_columns shows of a computed column beside its sys.columns row: its definition
// as the server writes it back, whether it is persisted and whether it depends on the database's
// collation. They live in kovra_computed_columns, which the first computed column of a database
// makes, keyed by the table's id and the column's colid.

// Keeps the facts of a table's computed column (c.computed()); nothing for another column.
void recordComputedColumn(SqliteConnection &db, qint64 tableId, const ColumnDef &c);
// Forgets a table's computed column (colid) or all of them (colid < 0).
void removeComputedColumns(SqliteConnection &db, qint64 tableId, qint64 colid = -1);

} // namespace localdb
