#include "core/database/SettingRules.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace SettingRules {

std::optional<double> number(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {
std::optional<qint32> inRange(double value)
{
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}
} // namespace

std::optional<qint32> rounded(const QString &text)
{
    const std::optional<double> value = number(text);
    if (!value)
        return std::nullopt;
    return inRange(std::nearbyint(*value)); // the default rounding mode sends halves to the even neighbour
}

std::optional<qint32> screenBounded(const QString &text, double lower, double upper)
{
    const std::optional<qint32> value = rounded(text);
    if (!value || !(*value > lower && *value < upper))
        return std::nullopt;
    return value;
}

std::optional<qint32> wholeNumber(const QString &text)
{
    const std::optional<double> value = number(text);
    if (!value || *value != std::floor(*value))
        return std::nullopt;
    return inRange(*value);
}

qint16 choice012(const QString &text)
{
    if (text == QLatin1String("1"))
        return 1;
    if (text == QLatin1String("2"))
        return 2;
    return 0;
}

} // namespace SettingRules
