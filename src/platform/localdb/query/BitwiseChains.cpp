// Chains that mix the bitwise operators with the others. The server reads + - & ^ | as one level,
// left to right, below * / %: 1 & 2 + 3 is (1 & 2) + 3. SQLite binds + - tighter than & |, and has
// no ^ at all, so such a chain is written here operation by operation, ^ as kv_xor. The
// complement of a tinyint is a tinyint (~5 is 250) and that of a bit a bit (~1 is 0), where
// SQLite's ~ answers a signed 64-bit one.

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/execution/Tokens.h"

namespace localdb {

namespace {

bool isBitwiseOperator(const Token &t)
{
    return t.isOperator("&") || t.isOperator("|") || t.isOperator("^");
}

bool isAdditive(const Token &t)
{
    return t.isOperator("+") || t.isOperator("-");
}

bool isChained(const Token &t)
{
    return isAdditive(t) || isBitwiseOperator(t) || t.isOperator("*") || t.isOperator("/") || t.isOperator("%");
}

} // namespace

std::optional<QString> QueryTranslator::bitwiseChain(int i, int to, int *end)
{
    int k = operandEnd(i, to);
    if (k <= 0 || k >= to || !isChained(m_tokens[k]))
        return std::nullopt;
    // The operators of the chain's top level that join its terms (* / % stay inside a term).
    QList<int> joins;
    bool needed = false; // a ^, or a + - after a & |, which SQLite would read otherwise
    bool bitwiseSeen = false;
    while (k > 0 && k < to && isChained(m_tokens[k])) {
        const Token &op = m_tokens[k];
        if (isAdditive(op) || isBitwiseOperator(op))
            joins << k;
        needed = needed || op.isOperator("^") || (bitwiseSeen && isAdditive(op));
        bitwiseSeen = bitwiseSeen || isBitwiseOperator(op);
        k = operandEnd(k + 1, to);
    }
    if (k < 0 || !needed)
        return std::nullopt;
    QList<std::pair<int, int>> terms;
    int start = i;
    for (int join : joins) {
        terms.append({start, join});
        start = join + 1;
    }
    terms.append({start, k});
    // A binary operand converts by the rules bitwiseBinary writes, which this does not follow.
    for (const auto &[a, b] : terms) {
        if (isBinary(expressionType(a, b)))
            return std::nullopt;
    }
    const auto term = [&](int a, int b) {
        return arithmeticEnd(a, b) == b ? arithmetic(a, b) : emitRange(a, b, false, nullptr);
    };
    QString sql = u'(' + term(terms[0].first, terms[0].second) + u')';
    for (qsizetype n = 0; n < joins.size(); ++n) {
        const Token &op = m_tokens[joins[n]];
        const QString right = term(terms[n + 1].first, terms[n + 1].second);
        sql = op.isOperator("^") ? QStringLiteral("kv_xor(%1, %2)").arg(sql, right)
                                 : QStringLiteral("(%1 %2 (%3))").arg(sql, op.text, right);
    }
    *end = k;
    return sql;
}

std::optional<QString> QueryTranslator::tinyintComplement(int tilde, int to, int *end)
{
    const int operandTo = operandEnd(tilde + 1, to);
    if (operandTo < 0 || (m_tokens[tilde + 1].kind == TokenKind::Operator && !m_tokens[tilde + 1].isOperator("(")))
        return std::nullopt;
    const std::optional<ResolvedType> type = expressionType(tilde + 1, operandTo);
    if (!type || !type->type ||
        (type->type->column != ColumnType::TinyInt && type->type->column != ColumnType::Bit))
        return std::nullopt;
    *end = operandTo;
    const int mask = type->type->column == ColumnType::Bit ? 1 : 255;
    return QStringLiteral("((~(%1)) & %2)").arg(emitRange(tilde + 1, operandTo, false, nullptr)).arg(mask);
}

} // namespace localdb
