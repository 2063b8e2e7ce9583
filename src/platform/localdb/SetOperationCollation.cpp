// UNION, INTERSECT, EXCEPT and DISTINCT compare whole rows under the default collation, as the
// server does: 'a' and 'A' are one row. SQLite compares a compound's or DISTINCT's rows under the
// collation of the first select list's expressions, and a constant, a variable or an operator's
// result has none (byte by byte), so such items of the outermost select list are written under
// the default collation. Columns keep the collation they were declared with, as does an item with
// its own COLLATE clause.
//
// The same goes for a text item of a derived table's or common table expression's select list:
// SQLite gives the column it makes the collation of the item, none for a literal.
#include "platform/localdb/QueryTranslator.h"
#include "platform/localdb/TopLevel.h"

namespace localdb {

bool QueryTranslator::comparesRows(int select, int to) const
{
    if (select + 1 < to && m_tokens[select + 1].isWord("DISTINCT"))
        return true;
    int depth = 0;
    for (int k = select; k < to; ++k) {
        const Token &t = m_tokens[k];
        if (t.isOperator("("))
            ++depth;
        else if (t.isOperator(")"))
            --depth;
        else if (depth == 0 && (t.isWord("INTERSECT") || t.isWord("EXCEPT") ||
                                (t.isWord("UNION") && !(k + 1 < to && m_tokens[k + 1].isWord("ALL")))))
            return true;
    }
    return false;
}

QString QueryTranslator::rowComparedItem(const QString &sql, int from, int to) const
{
    bool column = m_tokens[from].isNamePart() && !isString(m_tokens[from]);
    for (int k = from + 1; column && k < to; k += 2)
        column = m_tokens[k].isOperator(".") && k + 1 < to && m_tokens[k + 1].isNamePart();
    if (column && (to - from) % 2 == 1)
        return sql;
    for (int k = from; k < to; ++k) {
        if (m_tokens[k].isWord("COLLATE"))
            return sql;
    }
    return u'(' + sql + QStringLiteral(") COLLATE KV_CI");
}

bool QueryTranslator::hasStarItem(int from, int to) const
{
    bool star = false;
    topLevel(m_tokens, from, to, [&](int k) {
        star = m_tokens[k].isOperator("*") &&
               (k == from || m_tokens[k - 1].isOperator(",") || m_tokens[k - 1].isOperator("."));
        return !star;
    });
    return star;
}

bool QueryTranslator::textItem(int from, int to)
{
    if (to - from == 1 && !isString(m_tokens[from]))
        return false; // a column, a number or a variable: nothing to decide
    const std::optional<ResolvedType> type = typeOf(from, to);
    return type && type->type && SqlTypes::isText(type->type->column);
}

} // namespace localdb
