#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/execution/Tokens.h"

#include <QList>

#include <optional>

namespace localdb {

class ExecutionContext;
class Variables;

// A grouped query (GROUP BY, HAVING, or an aggregate in its select list) may name outside its
// aggregates only what it groups by: 8120 for a select-list column, 8121 for a HAVING one, 8127 for
// an ORDER BY one, whether the column stands alone or inside an expression; a select-list alias is
// no column in HAVING (207); an aggregate may not take another or a subquery (130). Checked on a
// statement's own SELECT, tokens [first, end), after its names have bound. The check is
// deliberately narrow, so that it never refuses a query the server runs: a column GROUP BY names
// bare passes anywhere, one it names only inside an expression passes where that expression is
// written whole, columns inside window functions and subqueries are left alone, a query of several
// branches is left to run, and an unqualified column is judged only when the FROM clause has a
// single source.
void checkGrouping(const QList<Token> &tokens, int first, int end);

// A SELECT, tokens [first, end), with HAVING and no GROUP BY, no aggregate in its select list and a
// constant written alone as its first item (SELECT 'many' FROM t HAVING COUNT(*) > 2): its rows
// are one group, even none.
bool isOneGroupOfConstants(const QList<Token> &tokens, int first, int end);

// GROUP BY binds to the FROM clause's columns only: a bare name there that only the select list
// gives (SELECT YEAR(d) AS y ... GROUP BY y) is 207, where SQLite would group by the item. The
// statement's own SELECT, tokens [first, end), whose FROM clause is compiled alone to tell.
std::optional<ServerMessage> groupedAliasError(ExecutionContext &context, const Variables *variables,
                                               const QList<Token> &tokens, int first, int end);

// A subquery compared with a value (IN, =, <, ...) has one column: 116 for a select list of
// several, in the statement's tokens [first, end).
void checkSingleColumnSubqueries(const QList<Token> &tokens, int first, int end);

} // namespace localdb
