// FORMAT with a culture: the en-US results written with another culture's separators, currency and
// date patterns. Only what .NET answers alike on every Windows release is written; the rest is
// refused (40517) rather than guessed.

#include "platform/localdb/types/ValueFormats.h"

#include "platform/localdb/builtins/Cultures.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/ExactNumerics.h"

#include <QRegularExpression>

namespace localdb {

namespace ValueFormats {

namespace {

[[noreturn]] void refuse(const QString &format, const QString &culture)
{
    raise(Messages::notSupported(
        0, QStringLiteral("FORMAT with the pattern '%1' for the culture '%2'").arg(format, culture)));
}

// An en-US number's separators as the culture writes them.
QString withSeparators(const QString &text, const Culture &c, const QString &format)
{
    QString out;
    for (const QChar ch : text) {
        if (ch == u',' && c.group.isNull())
            refuse(format, QString::fromLatin1(c.name));
        out += ch == u',' ? c.group : ch == u'.' ? c.decimal : ch;
    }
    return out;
}

std::optional<QString> number(double value, bool integral, const QString &format, const Culture &c)
{
    static const QRegularExpression standard(QStringLiteral("^([CcDdFfNn])(\\d{0,2})$"));
    static const QRegularExpression custom(QStringLiteral("^[0#.,]+$"));
    const auto m = standard.match(format);
    if (!m.hasMatch() && !custom.match(format).hasMatch())
        refuse(format, QString::fromLatin1(c.name));
    if (m.hasMatch() && m.captured(1).toUpper() == QLatin1String("C")) {
        if (!*c.currency)
            refuse(format, QString::fromLatin1(c.name));
        // The number as N writes it, without its sign, in the culture's currency pattern.
        const std::optional<QString> n = formatNumber(std::fabs(value), integral, u'N' + m.captured(2));
        const bool negative = value < 0 && n && n->contains(QRegularExpression(QStringLiteral("[1-9]")));
        QString pattern = QString::fromUtf8(negative ? c.negativeCurrency : c.currency);
        return pattern.replace(u'n', withSeparators(*n, c, format));
    }
    const std::optional<QString> text = formatNumber(value, integral, format);
    return text ? std::optional<QString>(withSeparators(*text, c, format)) : std::nullopt;
}

std::optional<QString> dateTime(const QDateTime &value, const QString &format, const Culture &c,
                                const QString &fraction)
{
    QString pattern = format;
    if (format == QLatin1String("d"))
        pattern = QString::fromLatin1(c.shortDate);
    else if (format == QLatin1String("D"))
        pattern = QString::fromLatin1(c.longDate);
    else if (format.size() == 1)
        refuse(format, QString::fromLatin1(c.name));
    // Abbreviated names, the AM/PM designators and time zones differ between Windows releases.
    static const QRegularExpression unsure(QStringLiteral("(?<![d])ddd(?!d)|(?<![M])MMM(?!M)|t|z|K|g"));
    QString bare = pattern;
    bare.remove(QRegularExpression(QStringLiteral("'[^']*'|\"[^\"]*\"|\\\\.")));
    if (bare.contains(unsure))
        refuse(format, QString::fromLatin1(c.name));
    return formatDatePattern(value, pattern, QLocale(c.language, c.territory), c.dateSeparator, fraction);
}

// The date FORMAT writes: a stored date of any precision (a datetime2's seven digits, a
// datetimeoffset); a time alone is read as before, since FORMAT takes a time as a duration.
std::optional<QDateTime> formatted(const QVariant &value)
{
    const QString text = value.toString();
    return text.contains(u'-') ? parseStoredDateTime(text) : parseDateTime(text);
}

// The digits of a stored value's fraction of a second (a datetime2's seven), empty for none.
QString fractionOf(const QVariant &value)
{
    static const QRegularExpression fraction(QStringLiteral(":\\d\\d\\.(\\d+)"));
    return fraction.match(value.toString()).captured(1);
}

// A decimal or money value of more than 15 digits (it travels as the text of its digits) rounded
// to the decimals a C, F, N or P format writes, half away from zero as the server's decimal type
// rounds: the double that holds that rounded value exactly, so that the formats written for
// doubles write it digit for digit. nullopt for another format, a value the server's decimal type
// does not hold (more than 28 digits) or one still of more than 15 digits once rounded.
std::optional<double> roundedForFormat(const QString &text, const QString &format)
{
    static const QRegularExpression standard(QStringLiteral("^([CcFfNnPp])(\\d{0,2})$"));
    const auto m = standard.match(format);
    QString digits = text.trimmed();
    const qsizetype point = digits.indexOf(u'.');
    if (!m.hasMatch() || (point >= 0 && digits.size() - point - 1 > 28))
        return std::nullopt;
    digits.remove(u'-').remove(u'.');
    while (digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (digits.size() > 28)
        return std::nullopt;
    const int decimals = m.captured(2).isEmpty() ? 2 : m.captured(2).toInt();
    const bool percent = m.captured(1).toUpper() == QLatin1String("P"); // written times 100
    const std::optional<ExactDecimal> rounded = exact::parse(text, decimals + (percent ? 2 : 0));
    if (!rounded)
        return std::nullopt;
    const QVariant travelling = exact::toVariant(*rounded);
    if (travelling.typeId() != QMetaType::Double)
        return std::nullopt;
    return travelling.toDouble();
}

} // namespace

std::optional<QString> formatInCulture(const QVariant &given, const QString &format, const QString &culture)
{
    QVariant value = given;
    if (value.typeId() == QMetaType::QString && exact::parse(value.toString(), 0)) {
        const std::optional<double> rounded = roundedForFormat(value.toString(), format);
        if (!rounded)
            raise(Messages::notSupported(0, QStringLiteral("FORMAT of a number of more than 15 digits")));
        value = *rounded;
    }
    const bool integral = value.typeId() == QMetaType::LongLong;
    const bool isNumber = integral || value.typeId() == QMetaType::Double;
    const bool time = !isNumber && isTimeText(value.toString());
    if (culture.compare(QLatin1String("en-US"), Qt::CaseInsensitive) == 0 || culture.isEmpty()) {
        if (time)
            return formatTimeSpan(value.toString(), format, u'.');
        if (isNumber)
            return formatNumber(value.toDouble(), integral, format);
        const auto when = formatted(value);
        return when ? formatDateTime(*when, format, fractionOf(value)) : std::nullopt;
    }
    if (const Culture *found = findCulture(culture)) {
        const Culture &c = *found;
        if (time)
            return formatTimeSpan(value.toString(), format, c.decimal);
        if (isNumber)
            return number(value.toDouble(), integral, format, c);
        const auto when = formatted(value);
        return when ? dateTime(*when, format, c, fractionOf(value)) : std::nullopt;
    }
    refuseCulture(culture, QStringLiteral("FORMAT with the culture '%1'").arg(culture));
}

const Culture *findCulture(const QString &name)
{
    static const Culture cultures[] = {
        {"en-US", QLocale::English, QLocale::UnitedStates, u',', u'.', "$n", "($n)", "M/d/yyyy", "dddd, MMMM d, yyyy",
         u'/'},
        {"en-GB", QLocale::English, QLocale::UnitedKingdom, u',', u'.', "\u00a3n", "-\u00a3n", "dd/MM/yyyy",
         "dd MMMM yyyy", u'/'},
        {"de-DE", QLocale::German, QLocale::Germany, u'.', u',', "n \u20ac", "-n \u20ac", "dd.MM.yyyy",
         "dddd, d. MMMM yyyy", u'.'},
        {"fr-FR", QLocale::French, QLocale::France, QChar(), u',', "", "", "dd/MM/yyyy", "dddd d MMMM yyyy", u'/'},
    };
    for (const Culture &c : cultures) {
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

void refuseCulture(const QString &culture, const QString &what)
{
    static const QRegularExpression cultureName(QStringLiteral("^[a-z]{2,3}(-[A-Za-z0-9]{2,8})*$"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (!cultureName.match(culture).hasMatch())
        raise(Messages::error(
            9818, 16, 0,
            QStringLiteral("The culture parameter '%1' provided in the function call is not supported.").arg(culture)));
    raise(Messages::notSupported(0, what));
}

} // namespace ValueFormats

} // namespace localdb
