// PARSE and TRY_PARSE of a date and time in a culture: ISO dates, the culture's numeric short date
// and its long date with the full month (and day) names, with a 24-hour time after a numeric date
// (en-US: AM and PM too); a time alone for time. The rest of what .NET's lenient reader takes is
// refused (40517) where the text holds a digit; a text with none is no date.

#include "platform/localdb/builtins/ParseCultures.h"

#include "platform/localdb/execution/Messages.h"

#include <QDate>
#include <QRegularExpression>

namespace localdb {

namespace ValueFormats {

namespace {

struct DateParts
{
    QDate date;
    bool hasDate = false;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    QString fraction;    // up to seven digits of a second
    QString offset;      // "+01:00", "" for none
    bool invalid = false; // a form read, with a part beyond its range
};

const QString kTime = QStringLiteral("(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,7}))?)?");

[[noreturn]] void refuseDate(const QString &text, const Culture &c)
{
    raise(Messages::notSupported(
        0, QStringLiteral("PARSE of the date '%1' in the culture '%2'").arg(text, QString::fromLatin1(c.name))));
}

void readTime(const QRegularExpressionMatch &m, int first, DateParts &p)
{
    if (m.captured(first).isEmpty())
        return;
    p.hasTime = true;
    p.hour = m.captured(first).toInt();
    p.minute = m.captured(first + 1).toInt();
    p.second = m.captured(first + 2).toInt();
    p.fraction = m.captured(first + 3);
    p.invalid = p.invalid || p.hour > 23 || p.minute > 59 || p.second > 59;
}

// 12-hour en-US times: 12 AM is midnight, 12 PM noon.
void readDesignator(const QString &designator, DateParts &p)
{
    if (designator.isEmpty())
        return;
    p.invalid = p.invalid || p.hour < 1 || p.hour > 12;
    p.hour = p.hour % 12 + (designator.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0 ? 12 : 0);
}

void setDate(int year, int month, int day, DateParts &p)
{
    p.hasDate = true;
    p.date = QDate(year, month, day);
    p.invalid = p.invalid || !p.date.isValid();
}

bool isoDate(const QString &text, DateParts &p)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ]%1)?( ?[+-]\\d{2}:\\d{2})?$")
                                            .arg(kTime));
    const auto m = iso.match(text);
    if (!m.hasMatch())
        return false;
    setDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), p);
    readTime(m, 4, p);
    p.offset = m.captured(8).trimmed();
    return true;
}

bool shortDate(const QString &text, const Culture &c, DateParts &p)
{
    const bool american = QLatin1String(c.name) == QLatin1String("en-US");
    const QString separator = QRegularExpression::escape(QString(c.dateSeparator));
    const QString designator = american ? QStringLiteral("(?: ([AaPp][Mm]))?") : QStringLiteral("()");
    const QRegularExpression form(
        QStringLiteral("^(\\d{1,2})%1(\\d{1,2})%1(\\d{4})(?: %2%3)?$").arg(separator, kTime, designator));
    const auto m = form.match(text);
    if (!m.hasMatch() || (!m.captured(8).isEmpty() && m.captured(4).isEmpty()))
        return false;
    const int first = m.captured(1).toInt();
    const int second = m.captured(2).toInt();
    setDate(m.captured(3).toInt(), american ? first : second, american ? second : first, p);
    readTime(m, 4, p);
    readDesignator(m.captured(8), p);
    return true;
}

int nameIndex(const QString &word, const QLocale &names, bool month)
{
    for (int k = 1; k <= (month ? 12 : 7); ++k) {
        const QString name = month ? names.monthName(k, QLocale::LongFormat) : names.dayName(k, QLocale::LongFormat);
        if (word.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    // The English cultures read a month's three-letter abbreviation too ("Jan 6, 2024").
    static const char *const abbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int k = 1; month && names.language() == QLocale::English && k <= 12; ++k) {
        if (word.compare(QLatin1String(abbreviations[k - 1]), Qt::CaseInsensitive) == 0)
            return k;
    }
    return 0;
}

// The long forms: [day name, ]d MMMM yyyy (de-DE "d. MMMM yyyy", fr-FR without the comma) and
// the English cultures' [day name, ]MMMM d[,] yyyy, the month's name abbreviated there too.
bool longDate(const QString &text, const Culture &c, DateParts &p)
{
    const QString culture = QString::fromLatin1(c.name);
    const QString weekday = culture == QLatin1String("fr-FR") ? QStringLiteral("(?:(\\w+) )?") : QStringLiteral("(?:(\\w+), )?");
    const QString dayMark = culture == QLatin1String("de-DE") ? QStringLiteral("\\.") : QString();
    const QRegularExpression dayFirst(QStringLiteral("^%1(\\d{1,2})%2 (\\w+) (\\d{4})$").arg(weekday, dayMark),
                                      QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression monthFirst(QStringLiteral("^(?:(\\w+), )?(\\w+) (\\d{1,2}),? (\\d{4})$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    const QLocale names(c.language, c.territory);
    QRegularExpressionMatch m = dayFirst.match(text);
    int day = m.captured(2).toInt(), month = nameIndex(m.captured(3), names, true), year = m.captured(4).toInt();
    if (!m.hasMatch() && names.language() == QLocale::English) {
        m = monthFirst.match(text);
        month = nameIndex(m.captured(2), names, true);
        day = m.captured(3).toInt();
        year = m.captured(4).toInt();
    }
    if (!m.hasMatch() || month == 0)
        return false;
    const int weekdayIndex = m.captured(1).isEmpty() ? 0 : nameIndex(m.captured(1), names, false);
    if (!m.captured(1).isEmpty() && weekdayIndex == 0)
        return false;
    setDate(year, month, day, p);
    p.invalid = p.invalid || (weekdayIndex != 0 && p.date.dayOfWeek() != weekdayIndex);
    return true;
}

bool timeOnly(const QString &text, const Culture &c, DateParts &p)
{
    static const QRegularExpression form(QStringLiteral("^%1$").arg(kTime));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return false;
    // A fraction after the seconds reads by the culture's decimal separator in some forms.
    if (!m.captured(4).isEmpty() && c.decimal != u'.')
        refuseDate(text, c);
    readTime(m, 1, p);
    return true;
}

QString clock(const DateParts &p, int digits)
{
    QString text = QStringLiteral("%1:%2:%3").arg(p.hour, 2, 10, QLatin1Char('0')).arg(p.minute, 2, 10, QLatin1Char('0'))
                       .arg(p.second, 2, 10, QLatin1Char('0'));
    return digits > 0 ? text + u'.' + p.fraction.leftJustified(digits, u'0') : text;
}

// The parts as CAST reads the type, refused where the type would round or cut them.
QString written(const DateParts &p, const QString &type, const QString &shown, const Culture &c)
{
    const QString day = p.date.toString(QStringLiteral("yyyy-MM-dd"));
    if (type == QLatin1String("time"))
        return clock(p, 7);
    const bool offsetKept = p.offset.isEmpty() || (type == QLatin1String("datetimeoffset") && p.offset.mid(1, 2).toInt() <= 14 &&
                                                    p.offset.mid(4, 2).toInt() < 60);
    if (!p.hasDate || !offsetKept)
        refuseDate(shown, c);
    if (type == QLatin1String("date")) {
        if (p.hasTime)
            refuseDate(shown, c);
        return day;
    }
    if (type == QLatin1String("datetime2"))
        return day + u'T' + clock(p, 7);
    if (type == QLatin1String("datetimeoffset"))
        return day + u' ' + clock(p, 7) + u' ' + (p.offset.isEmpty() ? QStringLiteral("+00:00") : p.offset);
    const bool small = type == QLatin1String("smalldatetime");
    const bool inRange = small ? p.date >= QDate(1900, 1, 1) && p.date < QDate(2079, 6, 7) : p.date.year() >= 1753;
    if (!inRange || p.fraction.size() > (small ? 0 : 3) || (small && p.second != 0))
        refuseDate(shown, c);
    return day + u'T' + clock(p, small || p.fraction.isEmpty() ? 0 : 3);
}

} // namespace

std::optional<QString> parseDate(const QString &text, const ParseTarget &target, const Culture &c)
{
    const QString simple = text.simplified();
    DateParts p;
    const bool read = target.base == QLatin1String("time")
                          ? timeOnly(simple, c, p)
                          : isoDate(simple, p) || shortDate(simple, c, p) || longDate(simple, c, p);
    if (!read) {
        static const QRegularExpression digit(QStringLiteral("\\d"));
        if (simple.contains(digit))
            refuseDate(text, c);
        return std::nullopt;
    }
    if (p.invalid)
        return std::nullopt;
    return written(p, target.base, text, c);
}

} // namespace ValueFormats

} // namespace localdb
