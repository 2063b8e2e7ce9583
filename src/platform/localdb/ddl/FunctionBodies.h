#pragma once

#include "platform/localdb/execution/Tokens.h"
#include "platform/tsql/SyntaxTree.h"

#include <QList>
#include <QStringList>

#include "platform/localdb/LocalDb.h"

namespace localdb {

// What a scalar or multi-statement table-valued function's body [from, to) may not do, refused
// when the function is created (443, naming the operator): change a table other than its own table
// variables (INSERT, UPDATE, DELETE, MERGE), draw NEWID() or RAND(), PRINT, RAISERROR, THROW or
// BEGIN TRY.
void checkFunctionBody(const QList<Token> &tokens, int from, int to);
// The statements of such a body [from, to), read off the routine's node of tree, as the server
// compiles them: no temporary table (2772), no SELECT returning rows (444), no transaction
// statement or EXEC of a text (443), no RETURN with a value in a table-valued function (178), and
// the last statement a RETURN (455). A scalar function's RETURN without a value is refused (40517).
void checkFunctionStatements(const tsql::SyntaxTree &tree, const QList<Token> &tokens, int routine, int from, int to,
                             bool tableValued);
// A routine's table-valued parameters (READONLY) are not changed by INSERT, UPDATE, DELETE or
// MERGE of the body [from, to), by their name or a name FROM gives them (10700).
void checkReadOnlyParameters(const QList<Token> &tokens, int from, int to, const QStringList &parameters);
// 10700 for a change of table-valued parameter name.
ServerMessage readOnlyParameter(const QString &name, int line);
// A trigger's body [from, to) may not change its inserted and deleted tables (286).
void checkTriggerBody(const QList<Token> &tokens, int from, int to);

} // namespace localdb
