// UPDATE, DELETE and INSERT TOP (n) [PERCENT], and SET ROWCOUNT n over them: the statement
// changes at most that many of the rows its WHERE (or an INSERT's source) selects, which ones
// not being defined (as on the server, which takes them in no particular order). SQLite's own
// UPDATE ... LIMIT is not compiled in, so the rows are chosen by rowid in a subquery; an INSERT's
// rows are read through a limited query.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/query/QueryTranslator.h"

#include <cmath>

namespace localdb {

namespace {

[[noreturn]] void raiseInvalidTop(int line)
{
    raise(Messages::error(1014, 15, line, QStringLiteral("A TOP or FETCH clause contains an invalid value.")));
}

} // namespace

BatchExecutor::DmlRowLimit BatchExecutor::dmlRowLimit(int &i, int end)
{
    DmlRowLimit limit;
    limit.rowCount = m_context.rowCountLimit;
    if (i >= end || !m_tokens[i].isWord("TOP"))
        return limit;
    const Token &top = m_tokens[i];
    if (i + 1 >= end || !m_tokens[i + 1].isOperator("("))
        raise(Messages::syntaxNear(m_tokens[qMin(i + 1, end - 1)]));
    // The first token past the parenthesised count.
    int after = end;
    topLevel(m_tokens, i + 1, end, [&](int k) {
        after = k;
        return false;
    });
    if (after >= end)
        raise(Messages::syntaxNear(m_tokens[end - 1]));
    const QVariant value = evaluate(i + 2, after - 1);
    bool ok = false;
    const double count = value.toDouble(&ok);
    if (value.isNull() || !ok || count < 0 || std::isnan(count))
        raiseInvalidTop(top.line);
    limit.percent = m_tokens[after].isWord("PERCENT");
    if (limit.percent) {
        if (count > 100)
            raise(Messages::error(1031, 15, top.line, QStringLiteral("Percent values must be between 0 and 100.")));
        limit.share = count;
        ++after;
    } else {
        if (count != std::floor(count))
            raise(Messages::error(1060, 15, top.line,
                                  QStringLiteral("The number of rows provided for a TOP or FETCH clauses row count "
                                                 "parameter must be an integer.")));
        limit.rows = qint64(count);
    }
    // A statement with its own TOP is not limited by SET ROWCOUNT.
    limit.top = true;
    limit.rowCount = 0;
    i = after;
    return limit;
}

QString BatchExecutor::limitedInsertRows(QueryTranslator &translator, int from, int to, const QString &target,
                                        const DmlRowLimit &limit, const QStringList &implicitColumns)
{
    const QString source = translator.insertSource(from, to, target, implicitColumns);
    if (!limit.top && limit.rowCount <= 0)
        return source;
    // [(columns)] VALUES ... | SELECT ...: the rows after the column list, as the query they are.
    int rows = from;
    if (m_tokens[rows].isOperator("("))
        topLevel(m_tokens, rows, to, [&](int k) { return (rows = k, false); });
    const QString columns = rows > from ? translator.translateExpression(from, rows) + u' ' : QString();
    if (rows >= to || !(m_tokens[rows].isWord("VALUES") || m_tokens[rows].isWord("SELECT") ||
                        m_tokens[rows].isWord("WITH")) ||
        !source.startsWith(columns))
        return source; // DEFAULT VALUES: one row
    const QString query = source.mid(columns.size());
    return columns + QStringLiteral("SELECT * FROM (") + query + u')' + rowLimitClause(limit, query);
}

void BatchExecutor::refuseLimitedJoin(const Statement &s, const DmlRowLimit &limit) const
{
    const QString verb = m_tokens[s.first].text.toUpper();
    if (limit.top)
        raise(Messages::notSupported(m_tokens[s.first].line, verb + QStringLiteral(" TOP ... FROM")));
    if (limit.rowCount > 0)
        raise(Messages::notSupported(m_tokens[s.first].line, verb + QStringLiteral(" ... FROM under SET ROWCOUNT")));
}

QString BatchExecutor::dmlRowCondition(QueryTranslator &translator, const QString &target, int where, int end,
                                       const DmlRowLimit &limit)
{
    // WHERE CURRENT OF (where at end): the cursor's one row, which the caller adds.
    if (where >= 0 && where == end && end < m_tokens.size() && m_tokens[end].isWord("WHERE"))
        return {};
    QString condition = where >= 0 && where + 1 < end ? translator.translateExpression(where + 1, end) : QString();
    // Through a view only the view's rows.
    if (!m_viewRows.isEmpty())
        condition = condition.isEmpty() ? m_viewRows : u'(' + condition + QStringLiteral(") AND ") + m_viewRows;
    const QString filter = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    const QString rows = QStringLiteral("SELECT rowid FROM ") + target + filter;
    const QString bound = rowLimitClause(limit, rows);
    if (bound.isEmpty())
        return filter;
    return QStringLiteral(" WHERE rowid IN (") + rows + bound + u')';
}

QString BatchExecutor::rowLimitClause(const DmlRowLimit &limit, const QString &rows)
{
    QStringList bounds;
    if (limit.rowCount > 0)
        bounds << QString::number(limit.rowCount);
    if (limit.top && !limit.percent)
        bounds << QString::number(limit.rows);
    // A share of the selected rows rounds up, as TOP ... PERCENT of a query does.
    if (limit.top && limit.percent)
        bounds << QStringLiteral("(SELECT CAST(x AS INTEGER) + (x > CAST(x AS INTEGER)) FROM (SELECT COUNT(*) * %1 / "
                                 "100.0 AS x FROM (%2)))")
                      .arg(QString::number(limit.share, 'g', 17), rows);
    if (bounds.isEmpty())
        return {};
    return QStringLiteral(" LIMIT ") +
           (bounds.size() == 1 ? bounds.first() : QStringLiteral("min(") + bounds.join(u',') + u')');
}

} // namespace localdb
