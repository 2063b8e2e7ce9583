// EXEC of a scalar user-defined function: EXEC @r = dbo.f 3 or EXEC @r = dbo.f @x = 3. The
// arguments bind to its parameters as a procedure's do (by position, then by name, missing ones
// taking their default); the function runs as a call in a query does and its answer goes to the
// variable.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/ProcedureCall.h"
#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/query/FunctionCall.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

QVariant BatchExecutor::runScalarFunction(const ObjectInfo &function, const QList<ProcedureArgument> &arguments,
                                          int line)
{
    const FunctionCall::Declaration declaration = FunctionCall::declaration(m_context, function.id);
    Variables parameters;
    ParameterBinding(declaration.header, declaration.tokens, function.name, &m_context)
        .bind(arguments, line, parameters, [&](const ColumnDef &missing) {
            raise(Messages::error(201, 16, line,
                                  QStringLiteral("Procedure or function '%1' expects parameter '%2', which was not "
                                                 "supplied.")
                                      .arg(function.name, missing.name)));
        });
    QStringList marks;
    for (qsizetype p = 0; p < declaration.header.parameters.size(); ++p)
        marks << QStringLiteral("?%1").arg(p + 1);
    auto call = m_context.db().prepare(QStringLiteral("SELECT %1(%2)")
                                           .arg(FunctionCall::sqliteName(m_context, function.id),
                                                marks.join(QStringLiteral(", "))));
    // A table-valued parameter passes its table's name (FunctionCall.h).
    for (qsizetype p = 0; p < declaration.header.parameters.size(); ++p) {
        const QString &name = declaration.header.parameters[p].name;
        const Variable *value = parameters.find(name);
        call.bind(int(p + 1), value ? value->value : QVariant(parameters.table(name)));
    }
    const ResultItem answer = readResultSet(call, {});
    dropTableVariables(parameters); // an empty table for a table-valued parameter given no argument
    return answer.rows.value(0).value(0);
}

} // namespace localdb
