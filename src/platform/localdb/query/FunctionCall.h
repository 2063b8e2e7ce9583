#pragma once

#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/execution/Tokens.h"

#include <QString>

namespace localdb {

class ExecutionContext;

// Calls of scalar user-defined functions from translated queries. Each function is a SQLite
// function of the session's connection, "kv_udf_<id>", registered on first use: it runs the
// function's body (read once per session and again after the function changes) with the
// arguments as its parameters and answers its RETURN value converted to the declared type. Errors
// of the body are the statement's errors. A table-valued parameter's argument is the name of the
// caller's table variable's table (kv_temp....), which the body reads as its READONLY parameter.
namespace FunctionCall {

// The SQLite name under which the function with this id is called; registers it on the current
// connection when needed.
QString sqliteName(ExecutionContext &context, qint64 id);

// The SQLite name under which the multi-statement table-valued function with this id answers its
// rows for given arguments, as a JSON array of arrays (one per row, its columns in order): what
// APPLY reads when the arguments are columns of the tables to its left.
QString tableRowsName(ExecutionContext &context, qint64 id);

// The function's text as tokens and its header (its parameters with their defaults), as the
// session last read them.
struct Declaration
{
    QList<Token> tokens;
    ModuleHeader header;
};
Declaration declaration(ExecutionContext &context, qint64 id);

} // namespace FunctionCall

} // namespace localdb
