// WITH name AS (query) [, ...] before INSERT, UPDATE, DELETE or MERGE. Those statements are run by
// several readers, each writing its own SQLite statements; so the expressions' rows are taken into
// tables of the statement first (as the server reads them before it writes), which every reader's
// translator reads for their names, and dropped when the statement ends. An expression that is
// the statement's target changes its one table, as an updatable view does: a query of one table's
// columns as they are (or *), with no DISTINCT, grouping or join; its WHERE and TOP choose the rows
// (for MERGE, the rows the target has). Other expressions as targets are refused: 4403 for DISTINCT
// and GROUP BY, 40517 otherwise.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/query/TableFunctions.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include "platform/localdb/execution/TopLevel.h"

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

// The query of the common table expression named name (lower case) among the ones after the WITH
// at with: its tokens, and whether a column list follows its name.
std::pair<QList<Token>, bool> commonTableQuery(const QList<Token> &tokens, int with, int end, const QString &name)
{
    int k = with + 1;
    while (k < end && tokens[k].isNamePart()) {
        const bool found = tokens[k].value().toLower() == name;
        ++k;
        const bool listed = k < end && tokens[k].isOperator("(");
        if (listed)
            topLevel(tokens, k, end, [&](int at) { return (k = at, false); });
        if (k + 1 >= end || !tokens[k].isWord("AS"))
            break;
        const int open = k + 1;
        int close = end;
        topLevel(tokens, open, end, [&](int at) { return (close = at, false); });
        if (found)
            return {tokens.mid(open + 1, close - 1 - open - 1), listed};
        k = close;
        if (k >= end || !tokens[k].isOperator(","))
            break;
        ++k;
    }
    return {{}, false};
}

} // namespace

std::optional<QString> BatchExecutor::commonTableTarget(const Statement &s, int &i, int end)
{
    const CommonTableTarget &target = m_commonTableTarget;
    if (target.name.isEmpty() || i >= end || !m_tokens[i].isNamePart() ||
        m_tokens[i].value().toLower() != target.name || (i + 1 < end && m_tokens[i + 1].isOperator(".")))
        return std::nullopt;
    const Token &verb = m_tokens[s.first];
    const QString what = verb.text.toUpper() + QStringLiteral(" of a common table expression");
    if (target.columnList)
        raise(Messages::notSupported(m_tokens[i].line, what + QStringLiteral(" with a column list")));
    const QList<Token> &query = target.query;
    bool grouped = false;
    bool fromExpression = false;
    topLevel(query, 0, int(query.size()), [&](int k) {
        grouped = grouped || query[k].isWord("DISTINCT") || (query[k].isWord("GROUP") && k + 1 < query.size() &&
                                                             query[k + 1].isWord("BY"));
        // A query of another expression would change that one's copy, not a table.
        fromExpression = fromExpression || (query[k].isWord("FROM") && k + 1 < query.size() &&
                                            target.names.contains(query[k + 1].value().toLower()));
        return true;
    });
    if (grouped)
        raise(Messages::error(4403, 16, m_tokens[i].line,
                              QStringLiteral("Cannot update the view or function '%1' because it contains aggregates, "
                                             "or a DISTINCT or GROUP BY clause, or PIVOT or UNPIVOT operator.")
                                  .arg(m_tokens[i].value())));
    const bool listColumns = verb.isWord("INSERT") && !(i + 1 < end && m_tokens[i + 1].isOperator("("));
    const auto table = fromExpression ? std::nullopt
                                      : simpleSelectTarget(query, 0, int(query.size()), verb, m_tokens[i].value(),
                                                           listColumns);
    if (!table)
        raise(Messages::notSupported(m_tokens[i].line, what));
    ++i;
    return table;
}

std::optional<BatchExecutor::CommonTableRows> BatchExecutor::commonTableMergeTarget(const Statement &s, int i,
                                                                                    int end)
{
    if (!commonTableTarget(s, i, end))
        return std::nullopt;
    const QList<Token> &query = m_commonTableTarget.query;
    const int size = int(query.size());
    int from = size;
    topLevel(query, 0, size, [&](int k) { return !query[k].isWord("FROM") || (from = k, false); });
    int last = from + 1;
    while (last + 2 < size && query[last + 1].isOperator(".") && query[last + 2].isNamePart())
        last += 2;
    return CommonTableRows{query.mid(from + 1, last - from), m_viewRows,
                           size > 2 && query[1].isOperator("*") && query[2].isWord("FROM")};
}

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
    const CommonTableTarget outerTarget = m_commonTableTarget;
    const auto restoreTarget = qScopeGuard([&] { m_commonTableTarget = outerTarget; });
    m_commonTableTarget = {};
    if (target < s.end && names.contains(m_tokens[target].value().toLower())) {
        const QString name = m_tokens[target].value().toLower();
        const auto [query, listed] = commonTableQuery(m_tokens, s.first, verb, name);
        m_commonTableTarget = CommonTableTarget{name, query, listed, names};
    }
    StatementScratch scratch(m_context);
    const QHash<QString, QString> outer = m_context.commonTableStandIns;
    const auto restore = qScopeGuard([&] { m_context.commonTableStandIns = outer; });
    for (const QString &name : std::as_const(names)) {
        // Each column compares under its expression's collation (SQLite's CREATE TABLE ... AS
        // would leave them all binary: 'X' = 'x' false); its values are kept as they come.
        const QString table = TempTables::variableTable(m_context, QStringLiteral("kv_cte_") + name);
        auto rows = m_context.db().prepare(prefix + QStringLiteral("SELECT * FROM ") + sqliteIdentifier(name));
        QStringList columns;
        for (int c = 0; c < rows.columnCount(); ++c)
            columns << sqliteIdentifier(rows.columnName(c)) + QStringLiteral(" COLLATE ") +
                           translator.commonTableColumnCollation(verb, name, rows.columnName(c));
        m_context.db().exec(QStringLiteral("CREATE TABLE ") + table + u'(' + columns.join(QStringLiteral(", ")) + u')');
        m_context.scratchTables << table;
        auto copy = m_context.db().prepare(QStringLiteral("INSERT INTO ") + table + u' ' + prefix +
                                           QStringLiteral("SELECT * FROM ") + sqliteIdentifier(name));
        translator.bindTo(copy);
        copy.step();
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
