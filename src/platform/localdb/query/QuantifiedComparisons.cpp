// Comparisons with ALL, ANY or SOME over a subquery: x > ALL (SELECT ...). The subquery's values
// are named by a common table expression of one column and the comparison with each of them is
// folded by three-valued logic: ALL is false where one comparison is false, unknown where none is
// false and one is unknown (a NULL value or a NULL x), else true (an empty subquery included);
// ANY is true where one comparison is true, unknown where none is true and one is unknown, else
// false. x = ANY and x <> ALL are IN and NOT IN, written where those are.

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/types/ExactNumerics.h"
#include "platform/localdb/types/SqlTypes.h"

namespace localdb {

namespace {

enum class Family { Unknown, Number, Text, Other };

Family familyOf(const std::optional<ResolvedType> &type)
{
    if (!type || !type->type)
        return Family::Unknown;
    const ColumnType c = type->type->column;
    if (c == ColumnType::Bit || integerTypeOf(c) || c == ColumnType::Decimal || c == ColumnType::Money ||
        c == ColumnType::Float || c == ColumnType::Real)
        return Family::Number;
    return SqlTypes::isText(c) ? Family::Text : Family::Other;
}

// Whether two values of date and time types of one type and scale are written alike, so that
// SQLite's order of their texts is the server's order of their values.
bool sameDateType(const std::optional<ResolvedType> &a, const std::optional<ResolvedType> &b)
{
    if (!a || !b || !a->type || a->type != b->type || a->xscale != b->xscale)
        return false;
    const QLatin1String name(a->type->name);
    return name == QLatin1String("date") || name == QLatin1String("datetime") || name == QLatin1String("datetime2") ||
           name == QLatin1String("smalldatetime") || name == QLatin1String("time");
}

bool isAggregateName(const Token &t)
{
    for (const char *name : {"COUNT", "COUNT_BIG", "SUM", "AVG", "MIN", "MAX", "STDEV", "STDEVP", "VAR", "VARP",
                             "STRING_AGG", "CHECKSUM_AGG", "GROUPING", "GROUPING_ID"})
        if (t.isWord(name))
            return true;
    return false;
}

bool isComparison(const Token &op)
{
    for (const char *c : {"=", "<>", "!=", "<", ">", "<=", ">="})
        if (op.isOperator(c))
            return true;
    return false;
}

} // namespace

bool QueryTranslator::isQuantifiedComparison(int op, int to) const
{
    if (op + 3 >= to || !isComparison(m_tokens[op]))
        return false;
    const Token &q = m_tokens[op + 1];
    if (!(q.isWord("ALL") || q.isWord("ANY") || q.isWord("SOME")) || !m_tokens[op + 2].isOperator("(") ||
        !m_tokens[op + 3].isWord("SELECT"))
        return false;
    // = ANY and <> ALL are written as IN and NOT IN.
    const bool all = q.isWord("ALL");
    const Token &o = m_tokens[op];
    return !(all ? o.isOperator("<>") || o.isOperator("!=") : o.isOperator("="));
}

std::optional<QString> QueryTranslator::quantifiedComparison(int &i, int op, int to)
{
    if (!isQuantifiedComparison(op, to))
        return std::nullopt;
    const bool all = m_tokens[op + 1].isWord("ALL");
    const int open = op + 2;
    const int close = closingParenthesis(open, to);
    if (close < 0)
        return std::nullopt;
    // The value is compared inside the fold's subquery, where SQLite takes no aggregate of the
    // outer query (HAVING SUM(x) > ALL (...)).
    for (int k = i; k + 1 < op; ++k) {
        if (isAggregateName(m_tokens[k]) && m_tokens[k + 1].isOperator("("))
            raise(Messages::notSupported(m_tokens[op].line, QStringLiteral("an aggregate before %1 %2 (subquery)")
                                                                .arg(m_tokens[op].text, m_tokens[op + 1].upper)));
    }
    const QString compared = quantifiedOperands(i, op, open + 1, close);
    const QString query = emitRange(open + 1, close, false, nullptr);
    // The fold: the comparisons that answer the quantifier's verdict, then the unknown ones.
    const QString verdict = all ? QStringLiteral("0") : QStringLiteral("1");
    const QString other = all ? QStringLiteral("1") : QStringLiteral("0");
    const QString sql = QStringLiteral("(WITH kv_quantified(kv_v) AS (%1) SELECT CASE WHEN max((%2) IS %3) THEN %3 "
                                       "WHEN max((%2) IS NULL) THEN NULL ELSE %4 END FROM kv_quantified)")
                            .arg(query, compared, verdict, other);
    i = close + 1;
    return sql;
}

QString QueryTranslator::quantifiedOperands(int from, int op, int select, int close)
{
    // x op kv_v, written so that SQLite compares as the server would: exact numbers by their exact
    // values, texts under the default collation; other pairs of types are refused.
    const std::optional<ResolvedType> left = expressionType(from, op);
    const std::optional<ResolvedType> item = subqueryType(select, close);
    const QString opText = m_tokens[op].isOperator("!=") ? QStringLiteral("<>") : m_tokens[op].text;
    const QString x = emitRange(from, op, false, nullptr);
    if (const std::optional<QStringList> forms = exactComparedForms({left, item}))
        return (*forms)[0].arg(x) + u' ' + opText + u' ' + (*forms)[1].arg(QStringLiteral("kv_v"));
    const Family a = familyOf(left);
    const Family b = familyOf(item);
    const auto refuse = [&] {
        raise(Messages::notSupported(m_tokens[op].line, QStringLiteral("%1 %2 (subquery) over values of other types")
                                                            .arg(opText, m_tokens[op + 1].upper)));
    };
    if ((a == Family::Number && b == Family::Number) || sameDateType(left, item))
        return u'(' + x + u')' + u' ' + opText + QStringLiteral(" kv_v");
    if (a == Family::Text && b == Family::Text) {
        const LabelledCollation own = expressionCollation(from, op);
        const std::pair<int, int> expr = itemExpression(selectListItems(select, close).first().first,
                                                        selectListItems(select, close).first().second);
        const LabelledCollation theirs = expressionCollation(expr.first, expr.second);
        const auto plain = [&](const LabelledCollation &c) {
            return c.label != CollationLabel::None &&
                   (c.collation.isEmpty() || sameCollation(c.collation, QStringLiteral("KV_CI")));
        };
        if (!plain(own) || !plain(theirs))
            refuse();
        const bool wide = left->type->wide || item->type->wide;
        return u'(' + x + u')' + u' ' + opText + QStringLiteral(" kv_v COLLATE ") +
               (wide ? QStringLiteral("KV_CI_W") : QStringLiteral("KV_CI"));
    }
    refuse();
    return {};
}

} // namespace localdb
