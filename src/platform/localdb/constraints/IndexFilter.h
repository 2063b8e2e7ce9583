#pragma once

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/execution/Tokens.h"

#include <QString>

namespace localdb {

class ExecutionContext;

// The WHERE of a filtered index, CREATE [UNIQUE] INDEX ... (columns) WHERE filter.
struct IndexFilter
{
    QString condition; // as SQLite SQL over the table's columns, for its partial indexes
    QString shown;     // as sys.indexes shows it ("([a] IS NOT NULL)"); "" without a filter
    bool present() const { return !shown.isEmpty(); }
};

// The index being made: its name, its table and the table's name as the statement writes it.
struct IndexFilterTarget
{
    QString index;
    ObjectInfo table;
    QString tableWritten;
    QList<ColumnDef> columns;
};

// The filter of the CREATE INDEX whose column list ends before from (a WHERE at the list's depth
// before WITH, ON or end), none when it has no WHERE. The server takes comparisons of a column
// with a constant (=, <>, !=, >, >=, <, <=) and IS [NOT] NULL joined by AND: anything else (OR,
// NOT, a function, another column, a variable) is 10735, a computed column 10609, a column the
// table lacks 207. Forms the server takes whose handling is not certain here (IN lists, !< and !>,
// a constant of another type than its column's, = NULL) are refused by name (40517).
IndexFilter readIndexFilter(ExecutionContext &context, const QList<Token> &tokens, int from, int end,
                            const IndexFilterTarget &target);

} // namespace localdb
