// WITH name AS (query) [, ...] before INSERT, UPDATE, DELETE or MERGE. Those statements are run by
// several readers, each writing its own SQLite statements; so the expressions' rows are taken into
// tables of the statement first (as the server reads them before it writes), which every reader's
// translator reads for their names, and dropped when the statement ends. An expression that is
// the statement's target (changing rows through it) is refused by name.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/query/TableFunctions.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QScopeGuard>

namespace localdb {

namespace {

bool changesRows(const Token &t)
{
    return t.isWord("INSERT") || t.isWord("UPDATE") || t.isWord("DELETE") || t.isWord("MERGE");
}

// The name of the table the statement at verb changes: past INTO, FROM and TOP (n).
int targetName(const QList<Token> &tokens, int verb, int end)
{
    int k = verb + 1;
    while (k < end && (tokens[k].isWord("INTO") || tokens[k].isWord("FROM") || tokens[k].isWord("TOP"))) {
        if (tokens[k].isWord("TOP") && k + 1 < end && tokens[k + 1].isOperator("(")) {
            int depth = 0;
            for (++k; k < end; ++k) {
                depth += tokens[k].isOperator("(") ? 1 : tokens[k].isOperator(")") ? -1 : 0;
                if (depth == 0)
                    break;
            }
            k += k + 1 < end && tokens[k + 1].isWord("PERCENT") ? 1 : 0;
        }
        ++k;
    }
    return k;
}

} // namespace

bool BatchExecutor::runCommonTableDml(const Statement &s, BatchResult &result)
{
    if (!m_tokens[s.first].isWord("WITH"))
        return false;
    QueryTranslator translator(m_context, m_tokens, m_variables);
    int verb = s.first;
    QStringList names;
    const QString prefix = translator.commonTablePrefix(verb, s.end, &names);
    if (verb >= s.end || !changesRows(m_tokens[verb]))
        return false;
    const int target = targetName(m_tokens, verb, s.end);
    if (target < s.end && names.contains(m_tokens[target].value().toLower()))
        raise(Messages::notSupported(m_tokens[target].line,
                                     m_tokens[verb].text.toUpper() + QStringLiteral(" of a common table expression")));
    if (m_context.rowCountLimit > 0 && m_tokens[verb].isWord("INSERT"))
        raise(Messages::notSupported(m_tokens[verb].line,
                                     m_tokens[verb].text.toUpper() + QStringLiteral(" under SET ROWCOUNT")));
    StatementScratch scratch(m_context);
    const QHash<QString, QString> outer = m_context.commonTableStandIns;
    const auto restore = qScopeGuard([&] { m_context.commonTableStandIns = outer; });
    for (const QString &name : std::as_const(names)) {
        const QString table = TempTables::variableTable(m_context, QStringLiteral("kv_cte_") + name);
        auto create = m_context.db().prepare(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" AS ") + prefix +
                                             QStringLiteral("SELECT * FROM ") + sqliteIdentifier(name));
        translator.bindTo(create);
        create.step();
        m_context.scratchTables << table;
        m_context.commonTableStandIns.insert(name, table);
    }
    Statement changing = s;
    changing.first = verb;
    changing.kind = Statement::Dml;
    if (!runMerge(changing, result))
        runDml(changing, result);
    return true;
}

} // namespace localdb
