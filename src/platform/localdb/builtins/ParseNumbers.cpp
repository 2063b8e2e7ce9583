// PARSE and TRY_PARSE of a number in a culture: the forms .NET reads alike on every Windows release
// (NumberStyles.Number for the integers and decimals, Currency for money, Float for float and
// real), rewritten as CAST reads a number. Group separators count anywhere among the whole digits
// after the first, as .NET skips them. A text that could be a number in a form read here with
// doubt (two signs, a blank after a sign, fr-FR's groups) is refused (40517) rather than guessed.

#include "platform/localdb/builtins/ParseCultures.h"

#include "platform/localdb/execution/Messages.h"

#include <QRegularExpression>

#include <cfloat>
#include <cmath>

namespace localdb {

namespace ValueFormats {

namespace {

struct NumberParts
{
    bool negative = false;
    QString whole;    // the digits before the decimal separator, without groups
    QString fraction; // the digits after it
    QString exponent; // float: the signed power of ten ("" for none)
};

// .NET's white space around a number: blanks, tabs and line breaks (not a no-break space).
bool isWhite(QChar c)
{
    return c == u' ' || (c.unicode() >= 0x09 && c.unicode() <= 0x0D);
}

QString trimmedWhite(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isWhite(text[first]))
        ++first;
    while (last > first && isWhite(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

QString currencySymbol(const Culture &c)
{
    return QString::fromUtf8(c.currency).remove(u'n').trimmed();
}

[[noreturn]] void refuseNumber(const QString &text, const QString &culture)
{
    raise(Messages::notSupported(0, QStringLiteral("PARSE of the number '%1' in the culture '%2'").arg(text, culture)));
}

// A sign before or after the number (after it: not float's), or a money's currency symbol or
// parentheses, taken off body.
bool takeSigns(QString &body, bool money, bool isFloat, const Culture &c, bool &negative, int &signs)
{
    const QString symbol = money ? currencySymbol(c) : QString();
    if (money && body.startsWith(u'(') && body.endsWith(u')')) {
        negative = true;
        ++signs;
        body = body.mid(1, body.size() - 2);
    }
    for (int round = 0; round < 2; ++round) {
        if (body.startsWith(u'-') || body.startsWith(u'+')) {
            negative = negative || body.startsWith(u'-');
            ++signs;
            body = body.mid(1);
        }
        if (!symbol.isEmpty() && body.startsWith(symbol))
            body = trimmedWhite(body.mid(symbol.size()));
        if (!symbol.isEmpty() && body.endsWith(symbol))
            body = trimmedWhite(body.chopped(symbol.size()));
        if (!isFloat && (body.endsWith(u'-') || body.endsWith(u'+'))) {
            negative = negative || body.endsWith(u'-');
            ++signs;
            body.chop(1);
        }
    }
    return signs <= 1;
}

// The parts of a number's text, nullopt where it is no number in the culture's forms read here.
std::optional<NumberParts> numberParts(const QString &text, bool money, bool isFloat, const Culture &c)
{
    NumberParts parts;
    int signs = 0;
    QString body = trimmedWhite(text);
    if (!takeSigns(body, money, isFloat, c, parts.negative, signs))
        return std::nullopt;
    const QString g = c.group.isNull() ? QStringLiteral("(?!)") : QRegularExpression::escape(QString(c.group));
    const QString d = QRegularExpression::escape(QString(c.decimal));
    const QString whole = isFloat ? QStringLiteral("(\\d*)") : QStringLiteral("(\\d(?:\\d|%1)*|)").arg(g);
    const QString power = isFloat ? QStringLiteral("(?:[eE]([+-]?\\d+))?") : QString();
    const QRegularExpression form(QStringLiteral("^%1(?:%2(\\d*))?%3$").arg(whole, d, power));
    const auto m = form.match(body);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return std::nullopt;
    parts.whole = m.captured(1).remove(c.group.isNull() ? QString() : QString(c.group));
    parts.fraction = m.captured(2);
    parts.exponent = isFloat ? m.captured(3) : QString();
    return parts;
}

// Whether text is made of what a number is written with: what fails numberParts then is a form
// read here with doubt, not a text that is no number.
bool looksNumeric(const QString &text, bool isFloat)
{
    static const QRegularExpression numeric(QStringLiteral("^[\\d\\s.,'+\\-()$\\x{00a3}\\x{20ac}\\x{00a0}\\x{202f}]*$"));
    static const QRegularExpression floatWords(QStringLiteral("^[\\d\\s.,+\\-eE]*$|infinity|nan|\\x{221e}"),
                                               QRegularExpression::CaseInsensitiveOption);
    return numeric.match(text).hasMatch() || (isFloat && floatWords.match(text).hasMatch());
}

QString stripZeros(QString digits, bool leading)
{
    while (!digits.isEmpty() && (leading ? digits.front() : digits.back()) == u'0') {
        if (leading)
            digits.remove(0, 1);
        else
            digits.chop(1);
    }
    return digits;
}

// An integer type's value: nullopt beyond its range or with a fraction (.NET's overflow).
std::optional<QString> integerText(const NumberParts &p, const QString &type)
{
    if (!stripZeros(p.fraction, false).isEmpty())
        return std::nullopt;
    const QString digits = stripZeros(p.whole, true);
    if (digits.size() > 19)
        return std::nullopt;
    const long double value = (p.negative ? -1.0L : 1.0L) * digits.toULongLong();
    const long double low = type == QLatin1String("tinyint")    ? 0
                            : type == QLatin1String("smallint") ? -32768.0L
                            : type == QLatin1String("int")      ? -2147483648.0L
                                                                : -9223372036854775808.0L;
    const long double high = type == QLatin1String("tinyint")    ? 255
                             : type == QLatin1String("smallint") ? 32767
                             : type == QLatin1String("int")      ? 2147483647.0L
                                                                 : 9223372036854775807.0L;
    if (value < low || value > high)
        return std::nullopt;
    return digits.isEmpty() || value == 0 ? QStringLiteral("0") : (p.negative ? QStringLiteral("-") : QString()) + digits;
}

// A decimal or money value, refused where it does not fit the type as written (its precision
// and scale; money's four decimals and range).
QString exactText(const NumberParts &p, const QString &type, int precision, int scale, const QString &shown,
                  const QString &culture)
{
    const QString whole = stripZeros(p.whole, true);
    const QString fraction = stripZeros(p.fraction, false);
    const bool money = type.endsWith(QLatin1String("money"));
    const int wholeDigits = money ? (type == QLatin1String("smallmoney") ? 6 : 15) : precision - scale;
    if (fraction.size() > (money ? 4 : scale) || whole.size() > wholeDigits)
        refuseNumber(shown, culture);
    const QString text = (p.negative ? QStringLiteral("-") : QString()) + (whole.isEmpty() ? QStringLiteral("0") : whole) +
                         (fraction.isEmpty() ? QString() : u'.' + fraction);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString floatText(const NumberParts &p, const QString &type, const QString &shown, const QString &culture)
{
    const QString text = (p.negative ? QStringLiteral("-") : QString()) + (p.whole.isEmpty() ? QStringLiteral("0") : p.whole) +
                         u'.' + p.fraction + u'0' + (p.exponent.isEmpty() ? QString() : u'e' + p.exponent);
    bool ok = false;
    const double value = text.toDouble(&ok);
    const double limit = type == QLatin1String("real") ? double(FLT_MAX) : DBL_MAX;
    if (!ok || !std::isfinite(value) || std::fabs(value) > limit)
        refuseNumber(shown, culture); // beyond the type: .NET releases answer it differently
    return text;
}

} // namespace

std::optional<QString> parseNumber(const QString &text, const ParseTarget &target, const Culture &c)
{
    const QString &type = target.base;
    const bool money = type.endsWith(QLatin1String("money"));
    const bool isFloat = type == QLatin1String("float") || type == QLatin1String("real");
    const QString culture = QString::fromLatin1(c.name);
    const std::optional<NumberParts> parts = numberParts(text, money, isFloat, c);
    if (!parts) {
        if (looksNumeric(trimmedWhite(text), isFloat) && !trimmedWhite(text).isEmpty())
            refuseNumber(text, culture);
        return std::nullopt;
    }
    if (isFloat)
        return floatText(*parts, type, text, culture);
    if (money || type == QLatin1String("decimal") || type == QLatin1String("numeric"))
        return exactText(*parts, type, target.precision, target.scale, text, culture);
    return integerText(*parts, type);
}

} // namespace ValueFormats

} // namespace localdb
