// SELECT DISTINCT sorts its distinct rows, so each ORDER BY item must be one of them (145). The
// check here refuses an ORDER BY item that is a column named nowhere in the select list, neither
// as an item's alias nor within an item; an expression is left to the sort.
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/query/QueryTranslator.h"

#include <QSet>

namespace localdb {

namespace {

// The column a lone (possibly qualified) name [from, to) names, in lower case; "" for anything else.
QString loneColumn(const QList<Token> &tokens, int from, int to)
{
    while (to > from && (tokens[to - 1].isWord("ASC") || tokens[to - 1].isWord("DESC")))
        --to;
    for (int k = from; k < to; ++k) {
        const bool name = (k - from) % 2 == 0;
        if (name ? !tokens[k].isNamePart() || tokens[k].isWord("NULL") : !tokens[k].isOperator("."))
            return {};
    }
    return (to - from) % 2 == 1 ? tokens[to - 1].value().toLower() : QString();
}

} // namespace

void QueryTranslator::checkDistinctOrder(int select, int to)
{
    if (select + 1 >= to || !m_tokens[select].isWord("SELECT") || !m_tokens[select + 1].isWord("DISTINCT") ||
        isSetOperation(select, to))
        return;
    int order = -1, end = to;
    topLevel(m_tokens, select, to, [&](int k) {
        const Token &t = m_tokens[k];
        if (order < 0 && t.isWord("ORDER") && k + 1 < to && m_tokens[k + 1].isWord("BY"))
            order = k;
        else if (order >= 0 && (t.isWord("OFFSET") || t.isWord("OPTION") || t.isWord("FOR") || t.isOperator(";")))
            end = k;
        return end == to;
    });
    if (order < 0)
        return;
    QSet<QString> named;
    for (auto [itemStart, itemEnd] : selectListItems(select, to)) {
        int exprEnd = itemEnd;
        named << itemName(itemStart, itemEnd, &exprEnd).toLower();
        for (int k = itemStart; k < itemEnd; ++k) {
            if (m_tokens[k].isOperator("*"))
                return; // the columns a star stands for are not told here
            if (m_tokens[k].isNamePart())
                named << m_tokens[k].value().toLower();
        }
    }
    for (const auto &[itemStart, itemEnd] : commaSeparated(m_tokens, order + 2, end)) {
        const QString column = loneColumn(m_tokens, itemStart, itemEnd);
        if (!column.isEmpty() && !named.contains(column))
            raise(Messages::error(145, 15, m_tokens[itemStart].line,
                                  QStringLiteral("ORDER BY items must appear in the select list if SELECT DISTINCT is "
                                                 "specified.")));
    }
}

} // namespace localdb
