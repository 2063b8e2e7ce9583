// UNION, INTERSECT, EXCEPT and DISTINCT compare whole rows under the default collation, as the
// server does: 'a' and 'A' are one row. SQLite compares a compound's or DISTINCT's rows under the
// collation of the first select list's expressions, and a constant, a variable or an operator's
// result has none (byte by byte), so such items of the outermost select list are written under
// the default collation. Columns keep the collation they were declared with, as does an item with
// its own COLLATE clause or a text built-in over such a column (LEFT(x, 1)).
//
// The same goes for a text item of a derived table's or common table expression's select list:
// SQLite gives the column it makes the collation of the item, none for a literal.
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/TopLevel.h"
#include "platform/localdb/query/QueryTranslator.h"

namespace localdb {

int unclosedBefore(const QList<Token> &tokens, int at); // QueryArithmetic.cpp

bool QueryTranslator::comparesRows(int select, int to) const
{
    if (select + 1 < to && m_tokens[select + 1].isWord("DISTINCT"))
        return true;
    return setOperationIn(select, to);
}

bool QueryTranslator::setOperationIn(int select, int to) const
{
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

QString QueryTranslator::rowComparedItem(const QString &sql, int from, int to)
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
    if (isInstantType(typeOf(from, to)))
        return u'(' + sql + QStringLiteral(") COLLATE KV_DTO");
    // LEFT(x, 1), UPPER(x) ... keep the collation of their column x.
    const LabelledCollation own = expressionCollation(from, to);
    if (own.label == CollationLabel::None && m_rowsCompared)
        raise(Messages::notSupported(m_tokens[from].line, QStringLiteral("comparing rows by a text of two collations")));
    return u'(' + sql + QStringLiteral(") COLLATE ") + (own.collation.isEmpty() ? defaultCollation(from, to) : own.collation);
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
    if (to - from == 1)
        return isTextOperand(from); // a text constant or variable; a column or a number decides itself
    const std::optional<ResolvedType> type = typeOf(from, to);
    return type && type->type && SqlTypes::isText(type->type->column);
}

std::optional<QString> QueryTranslator::collatedOperand(int &i, int to)
{
    // CASE x WHEN ... and NULLIF(x, y) compare as x = y does: under x's collation, none for a text
    // that is no column, so such an x is written under the default collation.
    const Token &t = m_tokens[i];
    if (t.isWord("CASE") && i + 1 < to && !m_tokens[i + 1].isWord("WHEN")) {
        int when = -1;
        topLevel(m_tokens, i + 1, to, [&](int k) {
            when = m_tokens[k].isWord("WHEN") ? k : -1;
            return when < 0;
        });
        if (when < 0 || !textItem(i + 1, when))
            return std::nullopt;
        const QString sql =
            QStringLiteral("CASE ") + rowComparedItem(emitRange(i + 1, when, false, nullptr), i + 1, when);
        i = when;
        return sql;
    }
    if (t.isWord("NULLIF") && i + 1 < to && m_tokens[i + 1].isOperator("(")) {
        const int close = closingParenthesis(i + 1, to);
        const QList<QPair<int, int>> args = callArguments(i + 1, close);
        if (!args.isEmpty() && args[0].second - args[0].first == 1 && m_tokens[args[0].first].isWord("NULL"))
            raise(Messages::error(4151, 16, t.line,
                                  QStringLiteral("The type of the first argument to NULLIF cannot be the NULL constant "
                                                 "because the type of the first argument has to be known.")));
        if (args.size() != 2)
            return std::nullopt;
        // A date meeting a text or another date type compares as x = y does, both in the type of
        // higher precedence ('2024-09-02 09:00' is a datetime2(0)'s 09:00:00); its value stays x's.
        const auto [a, aEnd] = args[0];
        const auto [b, bEnd] = args[1];
        const std::optional<ResolvedType> aType = expressionType(a, aEnd);
        const std::optional<ResolvedType> bType = expressionType(b, bEnd);
        if (const std::optional<ResolvedType> date = dateComparisonType(aType, bType, t.line)) {
            const bool instant = date->type && date->type->xtype == 43;
            const QString sql = QStringLiteral("(CASE WHEN %1%2 = %3 THEN NULL ELSE %4 END)")
                                    .arg(asDate(a, aEnd, aType, *date),
                                         instant ? QStringLiteral(" COLLATE KV_DTO") : QString(),
                                         asDate(b, bEnd, bType, *date), emitRange(a, aEnd, false, nullptr));
            i = close + 1;
            return sql;
        }
        if (!(textItem(a, aEnd) || textItem(b, bEnd)))
            return std::nullopt;
        const QString sql =
            QStringLiteral("NULLIF(") + rowComparedItem(emitRange(a, aEnd, false, nullptr), a, aEnd) +
            QStringLiteral(", ") + emitRange(b, bEnd, false, nullptr) + u')';
        i = close + 1;
        // A derived table's column has no type here, but a collation.
        const bool text = textItem(a, aEnd) || classifiedText(a, aEnd) ||
                          expressionCollation(a, aEnd).label == CollationLabel::Implicit;
        return text ? collatedNullif(sql, a, aEnd, i) : sql;
    }
    return std::nullopt;
}

QString QueryTranslator::collatedNullif(const QString &sql, int a, int aEnd, int end)
{
    // SQLite's NULLIF answers its first argument without its collation: it is written after it,
    // unless a COLLATE clause follows.
    if (end < m_tokens.size() && m_tokens[end].isWord("COLLATE"))
        return sql;
    const LabelledCollation own = expressionCollation(a, aEnd);
    if (own.label == CollationLabel::None)
        return sql;
    const int call = unclosedBefore(m_tokens, a) - 1;
    const QString collation = own.label == CollationLabel::Default || own.collation.isEmpty()
                                  ? besideCollation(call, end, defaultCollation(a, aEnd))
                                  : own.collation;
    return u'(' + sql + QStringLiteral(" COLLATE ") + collation + u')';
}

} // namespace localdb
