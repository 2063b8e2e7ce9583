// DEFAULT as a value of an INSERT's VALUES row or of an UPDATE's SET (INSERT t VALUES (1, DEFAULT),
// UPDATE t SET c = DEFAULT), in BatchExecutor. SQLite takes DEFAULT in neither place: each is
// written as its column's default as SQLite keeps it (NULL for a column without one; a timestamp
// column's version and an identity's value follow from NULL and the column's own default).

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

namespace localdb {

namespace {

// The columns of the table a statement writes (as SQLite names it, "main.t_12 AS t",
// kv_temp."#t 3") in order, with their defaults' SQL (lower-case name -> SQL); empty for a target
// that is no plain table.
std::pair<QStringList, QHash<QString, QString>> columnDefaults(SqliteConnection &db, const QString &written)
{
    const QString target = written.section(QStringLiteral(" AS "), 0, 0);
    if (target.contains(u' '))
        return {};
    const qsizetype dot = target.indexOf(u'.');
    const QString schema = dot < 0 ? QStringLiteral("main") : target.left(dot);
    QString table = dot < 0 ? target : target.mid(dot + 1);
    if (table.startsWith(u'"'))
        table = table.mid(1, table.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    QStringList names;
    QHash<QString, QString> defaults;
    auto q = db.cached(QStringLiteral("SELECT name, dflt_value FROM pragma_table_xinfo(?1, ?2) WHERE hidden = 0 ORDER BY cid"));
    q.bind(1, table).bind(2, schema);
    while (q.step()) {
        names << q.text(0);
        defaults.insert(names.last().toLower(), q.isNull(1) ? QStringLiteral("NULL") : u'(' + q.text(1) + u')');
    }
    return {names, defaults};
}

// The items of the parenthesised list at open: [first, end) each.
QList<std::pair<int, int>> listItems(const QList<Token> &tokens, int open, int end)
{
    int close = open;
    for (int depth = 0; close < end; ++close) {
        depth += tokens[close].isOperator("(") ? 1 : tokens[close].isOperator(")") ? -1 : 0;
        if (depth == 0)
            break;
    }
    return commaSeparated(tokens, open + 1, qMin(close, end));
}

bool writesDefault(const QList<Token> &tokens, int from, int end)
{
    for (int k = from; k < end; ++k) {
        if (tokens[k].isWord("DEFAULT"))
            return true;
    }
    return false;
}

} // namespace

void BatchExecutor::writeInsertDefaults(const Statement &s, int i, const QString &target, const QStringList &implicit,
                                        QueryTranslator &translator)
{
    // The catalogue is read only for a statement that writes DEFAULT somewhere.
    if (!writesDefault(m_tokens, i, s.end))
        return;
    const auto [all, defaults] = columnDefaults(m_context.db(), target);
    if (defaults.isEmpty())
        return;
    QStringList columns = implicit.isEmpty() ? all : implicit;
    int k = i;
    if (k < s.end && m_tokens[k].isOperator("(")) {
        columns.clear();
        for (const auto &[first, last] : listItems(m_tokens, k, s.end))
            columns << (last > first ? m_tokens[last - 1].value() : QString());
        while (k < s.end && !m_tokens[k].isOperator(")"))
            ++k;
        ++k;
    }
    if (k >= s.end || !m_tokens[k].isWord("VALUES"))
        return;
    for (++k; k < s.end && m_tokens[k].isOperator("(");) {
        const QList<std::pair<int, int>> items = listItems(m_tokens, k, s.end);
        // A DEFAULT past the columns is written NULL: the row's width then fails as the server's does (110, 213).
        for (int p = 0; p < items.size(); ++p) {
            const auto [first, last] = items[p];
            if (last == first + 1 && m_tokens[first].isWord("DEFAULT"))
                translator.writeTokenAs(m_tokens[first],
                                        defaults.value(columns.value(p).toLower(), QStringLiteral("NULL")));
        }
        k = items.isEmpty() ? s.end : items.last().second + 1;
        if (k < s.end && m_tokens[k].isOperator(","))
            ++k;
    }
}

void BatchExecutor::writeUpdateDefaults(int set, int setEnd, const QString &target, QueryTranslator &translator)
{
    if (!writesDefault(m_tokens, set + 1, setEnd))
        return;
    const auto defaults = columnDefaults(m_context.db(), target).second;
    if (defaults.isEmpty())
        return;
    // column = DEFAULT [, ...]
    topLevel(m_tokens, set + 1, setEnd, [&](int k) {
        if (m_tokens[k].isWord("DEFAULT") && m_tokens[k - 1].isOperator("=") && m_tokens[k - 2].isNamePart() &&
            (k + 1 == setEnd || m_tokens[k + 1].isOperator(",")))
            translator.writeTokenAs(m_tokens[k],
                                    defaults.value(m_tokens[k - 2].value().toLower(), QStringLiteral("NULL")));
        return true;
    });
}

} // namespace localdb
