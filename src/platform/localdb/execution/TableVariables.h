#pragma once

#include "platform/localdb/execution/Tokens.h"

#include <QList>
#include <QString>
#include <utility>

namespace localdb {

class ExecutionContext;
class Variables;
struct UserType;
struct ColumnDef;

// Makes `table`, the SQLite table of table variable `name`, with the columns and constraints of
// the column list tokens[i, end) ("( ... )"): its keys, checks, defaults and identity hold as
// a table's do. Throws the parser's and the constraints' errors.
void createVariableTable(ExecutionContext &context, const QList<Token> &tokens, int i, int end, const QString &name,
                         const QString &table);
// DECLARE @name type of a user-defined table type: an empty table of its columns. Running the same
// DECLARE again keeps the table and its rows.
void declareTypedTable(ExecutionContext &context, Variables &variables, const QString &name, const UserType &type,
                       int declaredAt, int line);

// The SQLite table a routine's table-valued parameter reads for its argument tokens[argument): the
// caller's table variable of the parameter's type, the argument's one token. Another argument is
// 206 naming its type (40517 for an expression).
QString tableArgument(ExecutionContext &context, const ColumnDef &parameter, const QList<Token> &tokens,
                      std::pair<int, int> argument, const Variables *caller);

} // namespace localdb
