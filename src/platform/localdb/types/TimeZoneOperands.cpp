// value AT TIME ZONE zone as QueryTranslator reads it: a postfix operator on an operand, chained
// left to right, written as kv_at_time_zone (TimeZoneBuiltins.h) with the value's type.

#include "platform/localdb/query/QueryTranslator.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/SqlTypes.h"

#include <algorithm>

namespace localdb {

namespace {

bool atTimeZoneAt(const QList<Token> &tokens, int k, int to)
{
    return k + 3 < to && tokens[k].isWord("AT") && tokens[k + 1].isWord("TIME") && tokens[k + 2].isWord("ZONE");
}

} // namespace

int QueryTranslator::atTimeZoneEnd(int from, int to, int *lastAt) const
{
    if (!m_holdsAtTimeZone)
        m_holdsAtTimeZone = std::any_of(m_tokens.cbegin(), m_tokens.cend(), [](const Token &t) { return t.isWord("ZONE"); });
    // A sign before the value is no part of it here: -x AT TIME ZONE z stays refused.
    if (!*m_holdsAtTimeZone || from >= to ||
        (m_tokens[from].kind == TokenKind::Operator && !m_tokens[from].isOperator("(")))
        return -1;
    int end = plainOperandEnd(from, to);
    if (end < 0 || !atTimeZoneAt(m_tokens, end, to))
        return -1;
    while (end >= 0 && atTimeZoneAt(m_tokens, end, to)) {
        if (lastAt)
            *lastAt = end;
        end = plainOperandEnd(end + 3, to);
    }
    return end;
}

QString QueryTranslator::zoneInputType(const std::optional<ResolvedType> &value)
{
    if (!value || !value->type)
        return {};
    const QString name = QString::fromLatin1(value->type->name).toLower();
    if (name == QLatin1String("datetime"))
        return name;
    if (name == QLatin1String("datetime2") || name == QLatin1String("datetimeoffset"))
        return QStringLiteral("%1(%2)").arg(name).arg(value->xscale);
    return {}; // smalldatetime too: the precision of its answer is not settled here
}

std::optional<ResolvedType> QueryTranslator::zoneConversionType(int from, int end)
{
    int at = -1;
    if (atTimeZoneEnd(from, end, &at) != end)
        return std::nullopt;
    const std::optional<ResolvedType> value = expressionType(from, at);
    const QString type = zoneInputType(value);
    if (type.isEmpty())
        return std::nullopt;
    return SqlTypes::resolve(*SqlTypes::find(QStringLiteral("datetimeoffset")),
                             {type == QLatin1String("datetime") ? 3 : value->xscale});
}

QString QueryTranslator::zoneConversion(int from, int end)
{
    int at = -1;
    atTimeZoneEnd(from, end, &at);
    const Token &word = m_tokens[at];
    const std::optional<ResolvedType> value = expressionType(from, at);
    const QString type = zoneInputType(value);
    if (type.isEmpty())
        raise(Messages::notSupported(
            word.line, value && value->type
                           ? QStringLiteral("AT TIME ZONE of type %1").arg(QString::fromLatin1(value->type->name).toLower())
                           : QStringLiteral("AT TIME ZONE of a value whose type is not known")));
    // The zone is text: a number or a value of another type is refused.
    const std::optional<ResolvedType> zone = expressionType(at + 3, end);
    if (isNumber(m_tokens[at + 3]) || (zone && zone->type && !SqlTypes::isText(zone->type->column)))
        raise(Messages::notSupported(word.line, QStringLiteral("AT TIME ZONE with a zone that is no text")));
    const QString operand =
        atTimeZoneEnd(from, at) == at ? zoneConversion(from, at) : emitRange(from, at, false, nullptr);
    return QStringLiteral("(kv_at_time_zone((%1), (%2), %3) COLLATE KV_DTO)")
        .arg(operand, emitRange(at + 3, end, false, nullptr), parameter(type));
}

} // namespace localdb
