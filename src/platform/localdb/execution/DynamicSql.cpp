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

// The dynamic batch runs deeper than its caller: one level for EXEC of a text, two for
// sp_executesql (the procedure, then its batch), as @@NESTLEVEL and the nesting limit count them.
class DynamicLevels
{
public:
    DynamicLevels(ExecutionContext &context, int levels, int line) : m_context(context), m_levels(levels)
    {
        if (m_context.nestLevel + levels > ProcedureCall::kMaxNesting)
            raise(Messages::nestingExceeded(line, ProcedureCall::kMaxNesting));
        m_context.nestLevel += levels;
    }
    ~DynamicLevels() { m_context.nestLevel -= m_levels; }
    DynamicLevels(const DynamicLevels &) = delete;
    DynamicLevels &operator=(const DynamicLevels &) = delete;

private:
    ExecutionContext &m_context;
    int m_levels;
};

// sp_executesql takes its statement and parameter list as Unicode texts only: a varchar constant
// or variable, or a value of another type, is 214 (a NULL constant passes).
void requireUnicode(const ProcedureArgument &a, const QString &parameter)
{
    const bool unicode = a.type ? a.type->type && (a.type->type->column == ColumnType::NVarChar ||
                                                   a.type->type->column == ColumnType::NChar ||
                                                   a.type->type->column == ColumnType::NText)
                                : a.unicode || (a.value.isNull() && a.tableVariable.isEmpty());
    if (unicode)
        return;
    ServerMessage m = Messages::error(214, 16, 1,
                                      QStringLiteral("Procedure expects parameter '%1' of type "
                                                     "'ntext/nchar/nvarchar'.")
                                          .arg(parameter));
    m.state = 2;
    m.procedure = QStringLiteral("sp_executesql");
    raise(m);
}

} // namespace

void BatchExecutor::runExecuteString(int open, int end, BatchResult &result)
{
    // EXEC ('...' + @x): any text expression; NULL runs nothing, as on the server. A text sent to
    // a linked server (AT) or run as another login or user (AS) is not this server's to run.
    int close = open;
    for (int depth = 0; close < end; ++close) {
        depth += m_tokens[close].isOperator("(") ? 1 : m_tokens[close].isOperator(")") ? -1 : 0;
        if (depth == 0)
            break;
    }
    if (close >= end)
        raise(Messages::syntaxNear(m_tokens[end - 1]));
    if (close + 1 < end && (m_tokens[close + 1].isWord("AT") || m_tokens[close + 1].isWord("AS")))
        raise(Messages::notSupported(m_tokens[close + 1].line,
                                     QStringLiteral("EXEC of a text ") + m_tokens[close + 1].text.toUpper() +
                                         (m_tokens[close + 1].isWord("AS") && close + 2 < end
                                              ? u' ' + m_tokens[close + 2].text.toUpper()
                                              : QString())));
    if (close + 1 < end)
        raise(Messages::syntaxNear(m_tokens[close + 1]));
    if (close <= open + 1)
        raise(Messages::syntaxNear(m_tokens[close]));
    const QVariant text = evaluate(open + 1, close);
    if (!text.isNull())
        runNested(text.toString(), 1, m_tokens[open].line, result);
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
        requireUnicode(a, k == 0 ? QStringLiteral("@statement") : QStringLiteral("@params"));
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
    const ParameterBinding binding(header, tokens, QStringLiteral("sp_executesql"), &m_context);
    const QList<int> targets = binding.bind(arguments, line, parameters, [&](const ColumnDef &missing) {
        raise(Messages::error(8178, 16, 1,
                              QStringLiteral("The parameterized query '(%1)%2' expects the parameter '%3', which was "
                                             "not supplied.")
                                  .arg(definitions, statement, missing.name)));
    });
    runNested(statement, 2, line, result, &parameters);
    binding.copyOutputs(arguments, targets, parameters, *m_variables);
}

void BatchExecutor::runNested(const QString &batch, int levels, int line, BatchResult &result,
                              Variables *parameters)
{
    const DynamicLevels nesting(m_context, levels, line);
    // The SET options of the dynamic batch (QUOTED_IDENTIFIER among them) hold only until it returns.
    const bool callerAborts = m_context.xactAbort;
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
        if (m_context.xactAbort && !callerAborts)
            m_context.abortAsUnderXactAbort();
        ServerMessage m = e.message();
        m.fromDynamicBatch = true;
        throw ServerError(m);
    }
}

} // namespace localdb
