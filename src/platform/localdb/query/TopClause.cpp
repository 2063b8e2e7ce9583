// SELECT TOP (n) [PERCENT] of the outermost query, as SQLite's LIMIT after its ORDER BY.

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <sqlite3.h>

namespace localdb {

namespace {

// Where the query from its select list at from ends its rows (its ORDER BY or the end), and whether
// a UNION, EXCEPT or INTERSECT joins another query to it: TOP belongs to the first query alone.
std::pair<int, bool> rowsEnd(const QList<Token> &tokens, int from, int to)
{
    std::pair<int, bool> end{to, false};
    topLevel(tokens, from, to, [&](int k) {
        const Token &t = tokens[k];
        if (t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT"))
            end = {k, true};
        else if ((t.isWord("ORDER") && k + 1 < to && tokens[k + 1].isWord("BY")) || t.isWord("OPTION") ||
                 t.isWord("FOR") || t.isOperator(";"))
            end = {k, false};
        return end.first == to;
    });
    return end;
}

} // namespace

// Whether SQLite finds a column it does not know in sql: one of an outer query.
bool namesUnknownColumn(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *q = nullptr;
    const bool failed = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &q, nullptr) != SQLITE_OK;
    const bool unknown = failed && QString::fromUtf8(sqlite3_errmsg(db)).startsWith(QLatin1String("no such column"));
    sqlite3_finalize(q);
    return unknown;
}

QString QueryTranslator::subqueryTopLimit(int &i, int selectAt, int end)
{
    const Token &top = m_tokens[i];
    const QString limit = topLimit(i, selectAt, end);
    // A share and the ties are counted by a query of their own in the LIMIT, where SQLite sees no
    // column of an outer query.
    if (limit.contains(QLatin1String("SELECT")) &&
        namesUnknownColumn(m_context.db().handle(), QStringLiteral("SELECT 1") + limit))
        raise(Messages::notSupported(top.line, QStringLiteral("TOP ... PERCENT or WITH TIES in a correlated subquery")));
    refuseOuterColumnLimit(top, limit);
    return limit;
}

void QueryTranslator::refuseOuterColumnLimit(const Token &top, const QString &limit)
{
    // SQLite's LIMIT sees no column of an outer query either: TOP (o.n) in a subquery or an APPLY,
    // nor do the rows a share is counted from (an APPLY's correlated query; its ties are counted by
    // the APPLY itself).
    if (namesUnknownColumn(m_context.db().handle(), QStringLiteral("SELECT 1") + limit))
        raise(Messages::notSupported(top.line, limit.contains(QLatin1String("SELECT"))
                                                   ? QStringLiteral("TOP ... PERCENT in a correlated APPLY")
                                                   : QStringLiteral("TOP of a column of an outer query")));
}

QString QueryTranslator::topLimit(int &i, int from, int to)
{
    // TOP n or TOP (expression) [PERCENT] [WITH TIES].
    const Token &top = m_tokens[i];
    const bool parenthesised = i + 1 < to && m_tokens[i + 1].isOperator("(");
    const int countFrom = i + (parenthesised ? 2 : 1);
    const int next = parenthesised ? closingParenthesis(i + 1, to) + 1 : i + 2;
    const bool percent = next < to && m_tokens[next].isWord("PERCENT");
    const int afterPercent = next + (percent ? 1 : 0);
    const bool ties = afterPercent + 1 < to && m_tokens[afterPercent].isWord("WITH") &&
                      m_tokens[afterPercent + 1].isWord("TIES");
    const int listFrom = afterPercent + (ties ? 2 : 0);
    const auto [end, joined] = rowsEnd(m_tokens, listFrom, to);
    if (joined)
        raise(Messages::notSupported(top.line, QStringLiteral("TOP in a query joined by ") + m_tokens[end].text.toUpper()));
    const QString count = topCount(top, countFrom, next - (parenthesised ? 1 : 0), percent);
    i = listFrom;
    if (!percent)
        return ties ? tiesLimit(top, count, from, listFrom, to) : QStringLiteral(" LIMIT ") + count;
    // The rows are counted by the same query without its ORDER BY; a share of them rounds up.
    const QString rows = QStringLiteral("SELECT ") + emitRange(listFrom, end, false, nullptr);
    const QString share = QStringLiteral("(SELECT CAST(x AS INTEGER) + (x > CAST(x AS INTEGER)) FROM (SELECT COUNT(*) "
                                         "* %1 / 100.0 AS x FROM (%2)))")
                              .arg(count, rows);
    return ties ? tiesLimit(top, share, from, listFrom, to) : QStringLiteral(" LIMIT ") + share;
}

QString QueryTranslator::topCount(const Token &top, int from, int to, bool percent)
{
    const Token &count = m_tokens[from];
    if (to == from + 1 && isNumber(count)) {
        // A constant is checked here, as the server checks it when it compiles the query.
        const double value = count.text.toDouble();
        if (percent && value > 100)
            raise(Messages::error(1031, 15, count.line, QStringLiteral("Percent values must be between 0 and 100.")));
        if (!percent && count.text.contains(u'.'))
            raise(Messages::error(1060, 15, top.line,
                                  QStringLiteral("The number of rows provided for a TOP or FETCH clauses row count "
                                                 "parameter must be an integer.")));
        return count.text;
    }
    // A variable or an expression (a subquery among them) is checked when the query runs.
    const QString value = to == from + 1 && isVariable(count) ? variable(count) : emitRange(from, to, false, nullptr);
    return (percent ? QStringLiteral("kv_top_share((") : QStringLiteral("kv_top_rows((")) + value + QStringLiteral("))");
}

QString QueryTranslator::tiesLimit(const Token &top, const QString &count, int from, int listFrom, int to)
{
    const auto [order, joined] = rowsEnd(m_tokens, listFrom, to);
    if (order >= to || !m_tokens[order].isWord("ORDER"))
        raise(Messages::error(1062, 15, top.line,
                              QStringLiteral("The TOP N WITH TIES clause is not allowed without a corresponding ORDER "
                                             "BY clause.")));
    // The ORDER BY items, each with its direction; the rows are counted from the FROM clause on.
    int itemsEnd = to;
    topLevel(m_tokens, order + 2, to, [&](int k) {
        const Token &t = m_tokens[k];
        if (t.isWord("OFFSET") || t.isWord("OPTION") || t.isWord("FOR") || t.isOperator(";"))
            itemsEnd = k;
        return itemsEnd == to;
    });
    int fromAt = order;
    topLevel(m_tokens, listFrom, order, [&](int k) {
        fromAt = m_tokens[k].isWord("FROM") ? k : fromAt;
        return fromAt == order;
    });
    const int topAt = int(&top - m_tokens.constData());
    if (topAt > 0 && m_tokens[topAt - 1].isWord("DISTINCT"))
        raise(Messages::notSupported(top.line, QStringLiteral("SELECT DISTINCT TOP ... WITH TIES")));
    QList<std::pair<int, int>> items;
    int itemFrom = order + 2;
    topLevel(m_tokens, itemFrom, itemsEnd, [&](int k) {
        if (m_tokens[k].isOperator(",")) {
            items.append({itemFrom, k});
            itemFrom = k + 1;
        }
        return true;
    });
    items.append({itemFrom, itemsEnd});
    // The rows first: writing them makes their derived tables' column types known to the keys.
    const QString rows = fromAt < order ? emitRange(fromAt, order, false, nullptr) : QString();
    QStringList keys;  // each key under its own name: a key may be a window function, which
    QStringList ranks; // RANK's ORDER BY cannot hold
    for (const auto &[itemStart, itemEnd] : items) {
        const bool descending = m_tokens[itemEnd - 1].isWord("DESC");
        const int keyEnd = descending || m_tokens[itemEnd - 1].isWord("ASC") ? itemEnd - 1 : itemEnd;
        const auto [keyFrom, keyTo] = orderedExpression(from, order, itemStart, keyEnd);
        const bool collated = needsCollation(from, order, itemStart, keyEnd);
        const std::optional<QString> exact = exactKey(keyFrom, keyTo);
        const QString name = QStringLiteral("kv_k%1").arg(keys.size());
        keys << (exact ? *exact
                       : emitRange(keyFrom, keyTo, false, nullptr) +
                             (collated ? QStringLiteral(" COLLATE KV_CI") : QString())) +
                    QStringLiteral(" AS ") + name;
        ranks << name + (descending ? QStringLiteral(" DESC") : QString());
    }
    // The rows ranked by the whole ORDER BY: those up to the n-th row's rank are the n rows with
    // the ones tying with the last (NULLs sort first, as on the server); fewer rows than n leave n,
    // and no rows leave no last row to tie with.
    const QString ranked = QStringLiteral("(SELECT RANK() OVER (ORDER BY %1) AS kv_r FROM (SELECT %2 %3))")
                               .arg(ranks.join(u','), keys.join(u','), rows);
    return QStringLiteral(" LIMIT CASE WHEN %1 < 1 THEN 0 ELSE max(%1, (SELECT COUNT(*) FROM %2 WHERE kv_r <= (SELECT "
                          "kv_r FROM %2 ORDER BY kv_r LIMIT 1 OFFSET %1 - 1))) END")
        .arg(count, ranked);
}

} // namespace localdb
