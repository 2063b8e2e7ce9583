#pragma once

#include <QString>
#include <optional>

// How a stored setting text is read back. Every rule answers nullopt (or its fixed fallback) for a
// text it does not accept, and the caller then uses the setting's default.
namespace SettingRules {

// A number as the settings accept it: blanks around it, an optional sign, decimal digits with an
// optional fraction and exponent.
std::optional<double> number(const QString &text);
// number() taken to the nearest whole number, halves to the even neighbour; nullopt outside the
// 32-bit range.
std::optional<qint32> rounded(const QString &text);
// rounded(), accepted only strictly between lower and upper.
std::optional<qint32> screenBounded(const QString &text, double lower, double upper);
// number() that equals a whole number in the 32-bit range.
std::optional<qint32> wholeNumber(const QString &text);

// True only for "1".
inline bool flagDefaultOff(const QString &text)
{
    return text == QLatin1String("1");
}
// False only for "0".
inline bool flagDefaultOn(const QString &text)
{
    return text != QLatin1String("0");
}
// 1 for "1", 2 for "2", otherwise 0.
qint16 choice012(const QString &text);

inline QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace SettingRules
