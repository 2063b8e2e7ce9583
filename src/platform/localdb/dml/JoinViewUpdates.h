#pragma once

#include "platform/localdb/execution/Tokens.h"

#include <optional>

namespace localdb {

class ExecutionContext;

// An UPDATE (INSERT) through a view that joins tables, setting the columns of one of them only, as
// the UPDATE ... FROM of that table that changes the same rows (the INSERT into that table).
struct JoinViewUpdate
{
    // UPDATE kv_t SET column = ... FROM table AS kv_t JOIN (view's rows) AS view ON ...; INSERT table (columns) ...
    QList<Token> update;
    QList<Token> rowids; // WITH CHECK OPTION: the rowids of the table's rows the view shows; else empty
    QString table;       // the table as SQLite names it
    // Where the values set read beside the table's own columns: the query of a row of the table the
    // view shows more than once, to which they could give two values (the server keeps either).
    QList<Token> repeats;
};

// The UPDATE of stmt whose target is named at target, its SET at set, its WHERE at where (-1 for
// none) and its end at end, rewritten where the target is a view that joins tables without
// grouping or an INSTEAD OF trigger and every column set is a column of one of its tables shown
// as it is; nullopt otherwise (the statement is refused as before: 4405, 4406, 40517).
std::optional<JoinViewUpdate> joinViewUpdate(ExecutionContext &context, const QList<Token> &stmt, int target, int set,
                                             int where, int end);

// The INSERT of stmt (its verb at first, its target named at target, its end at end) into a list of
// columns of one table of a view that joins tables, rewritten as the INSERT into that table's
// columns; nullopt where the target is no such view or the list names columns of two tables or
// items the view computes (refused as before).
std::optional<JoinViewUpdate> joinViewInsert(ExecutionContext &context, const QList<Token> &stmt, int first, int target,
                                             int end);

} // namespace localdb
