#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace localdb {

struct ColumnDef;
class SqliteConnection;

// A timestamp (rowversion) column holds the database's next row version, eight bytes, for each row
// an INSERT or UPDATE writes, whatever statement wrote it. The database keeps its last version in
// kv_rowversion (its schema's own: a temporary table counts in the session's temporary schema, as
// the server's count in tempdb); triggers on the table take the next one for each row written. A
// value written into the column is refused: 273 for INSERT, 272 for UPDATE (Messages.cpp).
// table is the table as SQLite names it ("main.t_12", "kv_temp.\"#t\""); nothing is made for a
// table without such a column. fill gives the rows the table has their versions (a column added).
void addRowVersion(SqliteConnection &db, const QString &table, const QList<ColumnDef> &columns,
                   bool fill = false);
// Adds the row versions to the timestamp columns of a database's tables made before, as a session
// opens the database; a database another session keeps busy gets them later.
void addMissingRowVersion(SqliteConnection &db);
// Drops what addRowVersion made for column, before the column is dropped or changed.
void dropRowVersion(SqliteConnection &db, const QString &table, const QString &column);
// @@DBTS: the database's last row version.
QByteArray lastRowVersion(SqliteConnection &db);

} // namespace localdb
