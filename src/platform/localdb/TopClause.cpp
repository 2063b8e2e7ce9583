// SELECT TOP (n) [PERCENT] of the outermost query, as SQLite's LIMIT after its ORDER BY.

#include "platform/localdb/QueryTranslator.h"

#include "platform/localdb/Messages.h"
#include "platform/localdb/TopLevel.h"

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

QString QueryTranslator::topLimit(int &i, int to)
{
    // TOP n or TOP (n), n a whole number or a variable (a constant for PERCENT).
    const bool parenthesised = i + 3 < to && m_tokens[i + 1].isOperator("(") && m_tokens[i + 3].isOperator(")");
    const Token &count = m_tokens[qMin(i + (parenthesised ? 2 : 1), to - 1)];
    int next = i + (parenthesised ? 4 : 2);
    const bool percent = next < to && m_tokens[next].isWord("PERCENT");
    const bool whole = isNumber(count) && !count.text.contains(u'.');
    const auto [end, joined] = rowsEnd(m_tokens, next + (percent ? 1 : 0), to);
    if (joined)
        raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("TOP in a query joined by ") +
                                                           m_tokens[end].text.toUpper()));
    const bool ties = next + (percent ? 1 : 0) < to && m_tokens[next + (percent ? 1 : 0)].isWord("WITH");
    if (ties || !(whole || isVariable(count) || (percent && isNumber(count))))
        raise(Messages::notSupported(m_tokens[i].line, ties ? QStringLiteral("TOP ... WITH TIES") : QStringLiteral("TOP")));
    if (!percent) {
        i = next;
        return QStringLiteral(" LIMIT ") + (whole ? count.text : variable(count));
    }
    const double share = count.text.toDouble();
    if (share < 0 || share > 100)
        raise(Messages::error(1031, 15, count.line, QStringLiteral("Percent values must be between 0 and 100.")));
    // The rows are counted by the same query without its ORDER BY; a share of them rounds up.
    i = next + 1;
    const QString rows = QStringLiteral("SELECT ") + emitRange(i, end, false, nullptr);
    return QStringLiteral(" LIMIT (SELECT CAST(x AS INTEGER) + (x > CAST(x AS INTEGER)) FROM (SELECT COUNT(*) * %1 / "
                          "100.0 AS x FROM (%2)))")
        .arg(count.text, rows);
}

} // namespace localdb
