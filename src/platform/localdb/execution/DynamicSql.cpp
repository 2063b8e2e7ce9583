// Dynamic SQL: EXEC (expression) and sp_executesql with its parameter list. The text runs as a batch
// of its own on the same session: it sees none of the caller's variables, and temporary tables it
// creates end with it.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/catalogue/ModuleHeader.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/ProcedureCall.h"
#include "platform/localdb/execution/SetOptionsScope.h"
#include "platform/localdb/query/QueryResult.h"

namespace localdb {

namespace {

// Errors found while the dynamic batch is read (its syntax, an undeclared variable) and names that
// do not resolve end that batch only: its caller goes on, unless a CATCH of the caller takes them.
bool endsOnlyTheDynamicBatch(const ServerMessage &m)
{
    return m.severity == 15 || m.number == 207 || m.number == 208;
}

} // namespace

void BatchExecutor::runExecuteString(int open, int close, BatchResult &result)
{
    // EXEC ('...' + @x): any text expression; NULL runs nothing, as on the server.
    if (close <= open + 1)
        raise(Messages::syntaxNear(m_tokens[close]));
    const QVariant text = evaluate(open + 1, close);
    if (!text.isNull())
        runNested(text.toString(), result);
}

void BatchExecutor::runExecuteSql(QList<ProcedureArgument> arguments, int line, BatchResult &result)
{
    // sp_executesql @stmt [, @params, value | @name = value [OUTPUT] ...]
    // The statement's parameter is documented as @stmt and named @statement by the server.
    static const QStringList names[] = {{QStringLiteral("@stmt"), QStringLiteral("@statement")},
                                        {QStringLiteral("@params")}};
    QVariantList leading;
    for (int k = 0; k < 2 && !arguments.isEmpty(); ++k) {
        const ProcedureArgument &a = arguments.first();
        if (!a.parameter.isEmpty() && !names[k].contains(a.parameter, Qt::CaseInsensitive))
            break;
        leading << a.value;
        arguments.removeFirst();
    }
    if (leading.isEmpty())
        raise(Messages::error(201, 16, line,
                              QStringLiteral("Procedure or function 'sp_executesql' expects parameter '@statement', "
                                             "which was not supplied.")));
    const QString statement = leading[0].toString();
    const QString definitions = leading.size() > 1 ? leading[1].toString() : QString();
    if (leading[0].isNull())
        return;
    const QList<Token> tokens =
        tokenize(QStringLiteral("CREATE PROCEDURE sp_executesql ") + definitions + QStringLiteral("\nAS RETURN"),
                 m_context.quotedIdentifier);
    const ModuleHeader header = DefinitionParser(tokens, int(tokens.size())).moduleHeader(0);
    Variables parameters;
    const ParameterBinding binding(header, tokens, QStringLiteral("sp_executesql"));
    const QList<int> targets = binding.bind(arguments, line, parameters, [&](const ColumnDef &missing) {
        raise(Messages::error(8178, 16, 1,
                              QStringLiteral("The parameterized query '(%1)%2' expects the parameter '%3', which was "
                                             "not supplied.")
                                  .arg(definitions, statement, missing.name)));
    });
    runNested(statement, result, &parameters);
    binding.copyOutputs(arguments, targets, parameters, *m_variables);
}

void BatchExecutor::runNested(const QString &batch, BatchResult &result, Variables *parameters)
{
    // The SET options of the dynamic batch (QUOTED_IDENTIFIER among them) hold only until it returns.
    const SetOptionsScope options(m_context);
    const TempTables::LocalScope tempTables(m_context);
    BatchExecutor inner(m_context, batch);
    if (parameters)
        inner.m_variables = parameters;
    flushResultSets(result, m_context.rowSink);
    try {
        result.items << inner.runAll().items;
        if (parameters)
            inner.dropTableVariables(*parameters);
    } catch (const ServerError &e) {
        if (parameters)
            inner.dropTableVariables(*parameters);
        result.items << e.partial().items;
        if (m_context.tryDepth == 0 && endsOnlyTheDynamicBatch(e.message())) {
            addMessage(result, e.message());
            return;
        }
        throw ServerError(e.message());
    }
}

} // namespace localdb
