#pragma once

#include "platform/localdb/execution/Tokens.h"

#include <QList>

namespace localdb {

// Where a statement, tokens [first, end), may read NEXT VALUE FOR: only where the number of values
// it takes is plain. A statement of DISTINCT, UNION, EXCEPT or INTERSECT is 11721, as on the
// server; the other places the server forbids (a subquery, a derived table or common table
// expression, an aggregate's argument, CASE, CHOOSE, COALESCE, IIF, ISNULL, NULLIF, the WHERE, ON,
// GROUP BY, HAVING, ORDER BY, OUTPUT and TOP clauses, a statement with ORDER BY, TOP or OFFSET, a
// MERGE, a view or function) are refused by name (40517), rather than numbered as it would
// number them.
void checkSequenceUses(const QList<Token> &tokens, int first, int end);

// CREATE or ALTER of a view or function, tokens [first, end), that reads NEXT VALUE FOR: refused
// by name (40517); other statements pass.
void checkSequenceUsesInModule(const QList<Token> &tokens, int first, int end);

} // namespace localdb
