#pragma once

#include "platform/localdb/execution/Tokens.h"

#include <QList>
#include <QString>

namespace localdb {

// The text sys.check_constraints and OBJECT_DEFINITION show for the CHECK condition [from, to):
// the server's compiled form ("([a]>(0) AND [b]<(10))") for comparisons, [NOT] LIKE, BETWEEN, IN
// lists and IS [NOT] NULL of columns, constants, arithmetic and common built-ins under AND, OR and
// NOT; the condition as written, in parentheses, for other forms.
QString checkDefinition(const QList<Token> &tokens, int from, int to);

// The text sys.computed_columns shows for a computed column's expression [from, to): the server's
// compiled form ("([a]*(2))", "([price]*[qty])") for columns, constants, arithmetic and common
// built-ins; the expression as written, in parentheses, for other forms.
QString computedDefinition(const QList<Token> &tokens, int from, int to);

// The text sys.default_constraints and INFORMATION_SCHEMA.COLUMNS show for the DEFAULT value
// whose tokens begin at from (a constant, GETDATE() or NULL in any parentheses): "((0))",
// "((-1.5))", "('x')", "(N'x')", "(getdate())", "(NULL)"; another constant (money, float, a sign
// +) as written, in parentheses; an expression [from, end) in the server's compiled form where it
// is arithmetic of constants and common built-ins ("((1)+(2))", "(newid())"), else as written.
QString defaultDefinition(const QList<Token> &tokens, int from, int end);

} // namespace localdb
