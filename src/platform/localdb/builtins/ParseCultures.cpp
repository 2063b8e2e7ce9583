// PARSE and TRY_PARSE: the culture and the type of the call, then ParseNumbers.cpp or
// ParseDates.cpp for the text.

#include "platform/localdb/builtins/ParseCultures.h"

#include "platform/localdb/execution/Messages.h"

#include <QRegularExpression>

namespace localdb {

namespace ValueFormats {

namespace {

std::optional<ParseTarget> target(const QString &type)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    const auto m = form.match(type);
    if (!m.hasMatch())
        return std::nullopt;
    ParseTarget t;
    t.base = m.captured(1).toLower();
    if (!m.captured(2).isEmpty()) {
        // A date or time type takes its seven digits of a second only (how fewer round is not read here).
        const bool sevenDigits = m.captured(2) == QLatin1String("7") && m.captured(3).isEmpty() &&
                                 (t.base == QLatin1String("datetime2") || t.base == QLatin1String("time") ||
                                  t.base == QLatin1String("datetimeoffset"));
        if (sevenDigits)
            return t;
        if (t.base != QLatin1String("decimal") && t.base != QLatin1String("numeric"))
            return std::nullopt;
        t.precision = m.captured(2).toInt();
        t.scale = m.captured(3).toInt();
    }
    return t;
}

bool isNumberType(const QString &base)
{
    static const QStringList numbers = {QStringLiteral("int"),     QStringLiteral("bigint"), QStringLiteral("smallint"),
                                        QStringLiteral("tinyint"), QStringLiteral("decimal"), QStringLiteral("numeric"),
                                        QStringLiteral("float"),   QStringLiteral("real"),   QStringLiteral("money"),
                                        QStringLiteral("smallmoney")};
    return numbers.contains(base);
}

bool isDateType(const QString &base)
{
    static const QStringList dates = {QStringLiteral("date"),      QStringLiteral("time"),
                                      QStringLiteral("datetime"),  QStringLiteral("smalldatetime"),
                                      QStringLiteral("datetime2"), QStringLiteral("datetimeoffset")};
    return dates.contains(base);
}

} // namespace

std::optional<QString> parseInCulture(const QString &text, const QString &type, const QString &culture)
{
    const Culture *c = findCulture(culture);
    if (!c)
        refuseCulture(culture, QStringLiteral("PARSE with the culture '%1'").arg(culture));
    const std::optional<ParseTarget> t = target(type);
    if (t && isNumberType(t->base))
        return parseNumber(text, *t, *c);
    if (t && isDateType(t->base))
        return parseDate(text, *t, *c);
    raise(Messages::notSupported(0, QStringLiteral("PARSE into the type ") + type));
}

} // namespace ValueFormats

} // namespace localdb
