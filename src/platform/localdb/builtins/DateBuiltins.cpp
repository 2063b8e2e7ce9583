// DATEADD, DATEDIFF, DATEDIFF_BIG, DATEPART, DATENAME and the clock functions SYSDATETIME,
// SYSUTCDATETIME and GETUTCDATE, as SQL Server runs them (see DateBuiltins.h).

#include "platform/localdb/builtins/DateBuiltins.h"

#include "platform/base/Clock.h"
#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace localdb {

namespace DateParts {

std::optional<QString> canonical(const QString &word)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> m;
        const char *const table[][4] = {
            {"year", "yy", "yyyy", nullptr},
            {"quarter", "qq", "q", nullptr},
            {"month", "mm", "m", nullptr},
            {"dayofyear", "dy", "y", nullptr},
            {"day", "dd", "d", nullptr},
            {"week", "wk", "ww", nullptr},
            {"weekday", "dw", "w", nullptr},
            {"hour", "hh", nullptr, nullptr},
            {"minute", "mi", "n", nullptr},
            {"second", "ss", "s", nullptr},
            {"millisecond", "ms", nullptr, nullptr},
            {"microsecond", "mcs", nullptr, nullptr},
            {"nanosecond", "ns", nullptr, nullptr},
            {"tzoffset", "tz", nullptr, nullptr},
            {"iso_week", "isowk", "isoww", nullptr},
        };
        for (const auto &row : table) {
            for (const char *name : row) {
                if (name)
                    m.insert(QString::fromLatin1(name), QString::fromLatin1(row[0]));
            }
        }
        return m;
    }();
    const auto found = names.constFind(word.toLower());
    if (found == names.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace DateParts

namespace {

constexpr qint64 kSecond = 1000000000LL;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

enum class Kind { Date, Time, SmallDateTime, DateTime, DateTime2, DateTimeOffset };

struct DateType
{
    Kind kind = Kind::DateTime;
    int scale = 7; // fractional-second digits of time, datetime2 and datetimeoffset
};

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Date:
        return QStringLiteral("date");
    case Kind::Time:
        return QStringLiteral("time");
    case Kind::SmallDateTime:
        return QStringLiteral("smalldatetime");
    case Kind::DateTime:
        return QStringLiteral("datetime");
    case Kind::DateTime2:
        return QStringLiteral("datetime2");
    case Kind::DateTimeOffset:
        return QStringLiteral("datetimeoffset");
    }
    return {};
}

// A date type as the translator names it ("datetime2(3)"); nullopt for another name.
std::optional<DateType> typeNamed(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?\\s*$"));
    const auto m = re.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const QString base = m.captured(1).toLower();
    const int scale = m.captured(2).isEmpty() ? 7 : qBound(0, m.captured(2).toInt(), 7);
    if (base == QLatin1String("date"))
        return DateType{Kind::Date, 0};
    if (base == QLatin1String("time"))
        return DateType{Kind::Time, scale};
    if (base == QLatin1String("smalldatetime"))
        return DateType{Kind::SmallDateTime, 0};
    if (base == QLatin1String("datetime"))
        return DateType{Kind::DateTime, 3};
    if (base == QLatin1String("datetime2"))
        return DateType{Kind::DateTime2, scale};
    if (base == QLatin1String("datetimeoffset"))
        return DateType{Kind::DateTimeOffset, scale};
    return std::nullopt;
}

// A point in time of a date type: its day, the time of day and, for datetimeoffset, the offset.
struct Moment
{
    qint64 jd = 0;    // Julian day; 1900-01-01 for a time
    qint64 nanos = 0; // since midnight
    int offset = 0;   // minutes east of UTC
    DateType type;
};

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 julianDay(int year, int month, int day)
{
    return QDate(year, month, day).toJulianDay();
}

qint64 jd1900()
{
    static const qint64 jd = julianDay(1900, 1, 1);
    return jd;
}

[[noreturn]] void conversionFailed()
{
    raise(Messages::error(241, 16, 0,
                          QStringLiteral("Conversion failed when converting date and/or time from character string.")));
}

// --- Reading texts -------------------------------------------------------------------------------

struct Parsed
{
    bool hasDate = false;
    bool hasTime = false;
    bool hasOffset = false;
    qint64 jd = 0;
    qint64 nanos = 0;
    int offset = 0;
    int digits = 0; // fractional-second digits written
};

int monthNamed(const QString &word)
{
    static const char *const names[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    const QString w = word.toLower();
    for (int m = 0; m < 12; ++m) {
        const QString full = QString::fromLatin1(names[m]);
        if (w == full || (w.size() == 3 && full.startsWith(w)))
            return m + 1;
    }
    return 0;
}

// Two-digit years as the server's default two digit year cutoff (2049) reads them.
int fullYear(const QString &digits)
{
    const int y = digits.toInt();
    if (digits.size() > 2)
        return y;
    return y <= 49 ? 2000 + y : 1900 + y;
}

// Whether the last text parseText refused had a date's form with a day, month or year no
// calendar has (2024-02-30, 13/01/2024): datetime and smalldatetime call that out of range (242),
// the newer types a failed conversion (241).
thread_local bool t_impossibleDate = false;

bool setDate(Parsed &p, int year, int month, int day)
{
    if (year < 1 || year > 9999 || !QDate(year, month, day).isValid()) {
        t_impossibleDate = true;
        return false;
    }
    p.hasDate = true;
    p.jd = julianDay(year, month, day);
    return true;
}

thread_local bool t_dayFirst = false;

// The order CONVERT's style gives a numeric date's day, month and year (styledDateCast); Session
// where the session's SET DATEFORMAT decides.
enum class StyleOrder { Session, MonthFirst, DayFirst, YearFirst };
thread_local StyleOrder t_styleOrder = StyleOrder::Session;

bool dayFirstNow()
{
    return t_styleOrder == StyleOrder::Session ? t_dayFirst : t_styleOrder == StyleOrder::DayFirst;
}
// Whether the text being read is a character value converted to a datetime or smalldatetime
// (kv_convert_text): under SET DATEFORMAT dmy such a type reads 2024-05-03 as year, day, month,
// where the newer types (and a stored value of any date type) read year, month, day.
thread_local bool t_legacyText = false;

std::optional<Parsed> parseText(const QString &input);

// A character value read as datetime and smalldatetime read it (t_legacyText), but for the ISO form
// with T, which every type reads alike.
std::optional<Parsed> parseLegacyText(const QString &text)
{
    struct Legacy
    {
        explicit Legacy(bool on) { t_legacyText = on; }
        ~Legacy() { t_legacyText = false; }
    } legacy(!text.contains(u'T'));
    return parseText(text);
}

// A date with its month named, in any of the server's alphabetic forms: the month's name or its
// first three letters, a day and a year in any order around it (Apr 15, 1996; 15 Apr 96;
// 1996 APR 15; 1996 15 Apr; 05-Mar-2024), words apart by blanks, commas, hyphens, slashes or
// periods. A year of four digits may stand alone (Apr 1996: the 1st); of two numbers of one or two
// digits the first is the day. nullopt when the text names no month.
std::optional<bool> parseNamedMonth(const QString &text, Parsed &p)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,./-]+"));
    static const QRegularExpression number(QStringLiteral("^\\d{1,4}$"));
    const QStringList words = text.split(separators, Qt::SkipEmptyParts);
    int month = 0;
    QStringList numbers;
    for (const QString &w : words) {
        if (number.match(w).hasMatch())
            numbers << w;
        else if (month == 0 && (month = monthNamed(w)) != 0)
            continue;
        else
            return month == 0 && numbers.isEmpty() ? std::nullopt : std::optional<bool>(false);
    }
    if (month == 0)
        return std::nullopt;
    if (numbers.size() == 1 && numbers[0].size() == 4)
        return setDate(p, numbers[0].toInt(), month, 1);
    if (numbers.size() != 2 || numbers[0].size() == 3 || numbers[1].size() == 3)
        return false;
    const bool yearFirst = numbers[0].size() == 4;
    if (yearFirst && numbers[1].size() > 2)
        return false;
    const QString &year = yearFirst ? numbers[0] : numbers[1];
    const QString &day = yearFirst ? numbers[1] : numbers[0];
    return setDate(p, fullYear(year), month, day.toInt());
}

// A numeric date: a year of four digits first (2024-05-03), in the middle (05/2024/03) or last
// (05/03/2024), the other two numbers in the order of day and month the session or style gives;
// unseparated (20240503, 240503); a two-digit year first only where a style puts it there.
bool parseDatePart(const QString &text, Parsed &p)
{
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{2}|\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})([-/.])(\\d{1,2})\\2(\\d{4}|\\d{2})$"));
    static const QRegularExpression shortYearFirst(QStringLiteral("^(\\d{2})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression yearMiddle(QStringLiteral("^(\\d{1,2})([-/.])(\\d{4})\\2(\\d{1,2})$"));
    static const QRegularExpression yearOnly(QStringLiteral("^(\\d{4})$"));
    const bool dayFirst = dayFirstNow();
    if (auto m = ymd.match(text); m.hasMatch() && dayFirst && t_legacyText)
        return setDate(p, m.captured(1).toInt(), m.captured(4).toInt(), m.captured(3).toInt());
    if (auto m = ymd.match(text); m.hasMatch())
        return setDate(p, m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (auto m = compact.match(text); m.hasMatch())
        return setDate(p, fullYear(m.captured(1)), m.captured(2).toInt(), m.captured(3).toInt());
    if (auto m = shortYearFirst.match(text); m.hasMatch() && t_styleOrder == StyleOrder::YearFirst)
        return setDate(p, fullYear(m.captured(1)), m.captured(3).toInt(), m.captured(4).toInt());
    if (auto m = mdy.match(text); m.hasMatch() && dayFirst) // SET DATEFORMAT dmy
        return setDate(p, fullYear(m.captured(4)), m.captured(3).toInt(), m.captured(1).toInt());
    if (auto m = mdy.match(text); m.hasMatch()) // SET DATEFORMAT mdy, us_english's
        return setDate(p, fullYear(m.captured(4)), m.captured(1).toInt(), m.captured(3).toInt());
    if (auto m = yearMiddle.match(text); m.hasMatch())
        return setDate(p, m.captured(3).toInt(), m.captured(dayFirst ? 4 : 1).toInt(),
                       m.captured(dayFirst ? 1 : 4).toInt());
    if (std::optional<bool> named = parseNamedMonth(text, p))
        return *named;
    if (auto m = yearOnly.match(text); m.hasMatch())
        return setDate(p, m.captured(1).toInt(), 1, 1);
    return false;
}

// A date and/or time in the forms the server reads for us_english: ISO dates (2026-12-14,
// 20261214, 2026/12/14), US numeric dates (12/14/2026), month names (Dec 14, 2026; 14 December
// 2026), a time of day with an optional fraction of up to nine digits and AM/PM, and an offset
// (+05:10). nullopt for a text that is none.
std::optional<Parsed> parseText(const QString &input)
{
    t_impossibleDate = false;
    QString s = input.trimmed();
    Parsed p;
    static const QRegularExpression offsetRe(QStringLiteral("(^|[\\s\\d])([+-])(\\d{1,2}):(\\d{2})$"));
    if (auto m = offsetRe.match(s); m.hasMatch()) {
        const int hours = m.captured(3).toInt();
        const int minutes = m.captured(4).toInt();
        if (hours > 14 || minutes > 59 || (hours == 14 && minutes > 0))
            return std::nullopt;
        p.hasOffset = true;
        p.offset = (hours * 60 + minutes) * (m.captured(2) == QLatin1String("-") ? -1 : 1);
        s = s.left(m.capturedStart(2)).trimmed();
    } else if (s.endsWith(u'Z') && s.size() > 1 && s[s.size() - 2].isDigit()) {
        p.hasOffset = true;
        s.chop(1);
    }
    static const QRegularExpression timeRe(QStringLiteral(
        "(^|[\\sT])(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{0,9})|:(\\d{1,3}))?)?\\s*([AaPp][Mm])?$"));
    static const QRegularExpression hourRe(QStringLiteral("(^|\\s)(\\d{1,2})\\s*([AaPp][Mm])$"));
    int hour = -1;
    int minute = 0;
    int second = 0;
    QString fraction;
    QString meridiem;
    if (auto m = timeRe.match(s); m.hasMatch()) {
        hour = m.captured(2).toInt();
        minute = m.captured(3).toInt();
        second = m.captured(4).toInt();
        fraction = m.captured(5);
        // After a colon the number counts thousandths: 12:30:20:1 is a thousandth past 20 seconds.
        if (!m.captured(6).isEmpty())
            fraction = m.captured(6).rightJustified(3, u'0');
        meridiem = m.captured(7).toUpper();
        s = s.left(m.capturedStart(2));
        // T joins a time only to an ISO date: 2026-12-14T09:05:03.
        static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}T$"));
        if (m.captured(1) == QLatin1String("T") && !isoDate.match(s).hasMatch())
            return std::nullopt;
        if (s.endsWith(u'T'))
            s.chop(1);
    } else if (auto h = hourRe.match(s); h.hasMatch()) {
        hour = h.captured(2).toInt();
        meridiem = h.captured(3).toUpper();
        s = s.left(h.capturedStart(2));
    }
    if (hour >= 0) {
        if (!meridiem.isEmpty()) {
            if (hour > 12)
                return std::nullopt;
            hour = hour % 12 + (meridiem == QLatin1String("PM") ? 12 : 0);
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        p.hasTime = true;
        p.digits = int(fraction.size());
        const qint64 fractionNanos = fraction.isEmpty() ? 0 : fraction.leftJustified(9, u'0').left(9).toLongLong();
        p.nanos = hour * kHour + minute * kMinute + second * kSecond + fractionNanos;
    }
    s = s.trimmed();
    if (s.isEmpty())
        return p.hasTime ? std::optional<Parsed>(p) : std::nullopt;
    if (!parseDatePart(s, p))
        return std::nullopt;
    return p;
}

// --- Types and forms -----------------------------------------------------------------------------

// Rounds a moment to what its type keeps.
Moment normalized(Moment m)
{
    switch (m.type.kind) {
    case Kind::Date:
        m.nanos = 0;
        m.offset = 0;
        break;
    case Kind::SmallDateTime: {
        // Seconds of 29.999 and above round up to the next minute.
        const qint64 inMinute = m.nanos % kMinute;
        m.nanos -= inMinute;
        if (inMinute >= 29 * kSecond + 999000000LL)
            m.nanos += kMinute;
        m.offset = 0;
        break;
    }
    case Kind::DateTime: {
        // Ticks of 1/300 second, shown as milliseconds ending in 0, 3 or 7.
        const qint64 ticks = (m.nanos * 300 + kSecond / 2) / kSecond;
        m.nanos = (ticks * 10 + 1) / 3 * 1000000LL;
        m.offset = 0;
        break;
    }
    case Kind::Time:
    case Kind::DateTime2:
    case Kind::DateTimeOffset: {
        qint64 unit = 1;
        for (int k = m.type.scale; k < 9; ++k)
            unit *= 10;
        m.nanos = (m.nanos + unit / 2) / unit * unit;
        if (m.type.kind != Kind::DateTimeOffset)
            m.offset = 0;
        break;
    }
    }
    if (m.nanos >= kDay) {
        m.nanos -= kDay;
        if (m.type.kind != Kind::Time)
            ++m.jd;
    }
    if (m.type.kind == Kind::Time)
        m.jd = jd1900();
    return m;
}

bool inRange(const Moment &m)
{
    static const qint64 first = julianDay(1, 1, 1);
    static const qint64 last = julianDay(9999, 12, 31);
    switch (m.type.kind) {
    case Kind::Time:
        return true;
    case Kind::DateTime:
        return m.jd >= julianDay(1753, 1, 1) && m.jd <= last;
    case Kind::SmallDateTime: {
        const qint64 end = julianDay(2079, 6, 6);
        return m.jd >= jd1900() && (m.jd < end || (m.jd == end && m.nanos <= 23 * kHour + 59 * kMinute));
    }
    default:
        return m.jd >= first && m.jd <= last;
    }
}

QString pad(qint64 n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

QString dateText(qint64 jd)
{
    const QDate d = QDate::fromJulianDay(jd);
    return pad(d.year(), 4) + u'-' + pad(d.month(), 2) + u'-' + pad(d.day(), 2);
}

QString timeText(qint64 nanos, int digits)
{
    QString t = pad(nanos / kHour, 2) + u':' + pad(nanos / kMinute % 60, 2) + u':' + pad(nanos / kSecond % 60, 2);
    if (digits > 0)
        t += u'.' + pad(nanos % kSecond, 9).left(digits);
    return t;
}

// An offset in minutes as the server writes it: +05:30, -00:30.
QString offsetText(int minutes)
{
    return QStringLiteral("%1%2:%3")
        .arg(QChar(minutes < 0 ? u'-' : u'+'))
        .arg(std::abs(minutes) / 60, 2, 10, QChar(u'0'))
        .arg(std::abs(minutes) % 60, 2, 10, QChar(u'0'));
}

// The text of a moment in the form the server shows its type.
QString formatted(const Moment &m)
{
    switch (m.type.kind) {
    case Kind::Date:
        return dateText(m.jd);
    case Kind::Time:
        return timeText(m.nanos, m.type.scale);
    case Kind::SmallDateTime:
        return dateText(m.jd) + u' ' + timeText(m.nanos, 0);
    case Kind::DateTime:
        return dateText(m.jd) + u' ' + timeText(m.nanos, 3);
    case Kind::DateTime2:
        return dateText(m.jd) + u' ' + timeText(m.nanos, m.type.scale);
    case Kind::DateTimeOffset:
        return dateText(m.jd) + u' ' + timeText(m.nanos, m.type.scale) + u' ' + offsetText(m.offset);
    }
    return {};
}

// The type a text of unknown type is read as: by what it holds.
DateType shapeOf(const Parsed &p)
{
    if (p.hasOffset)
        return {Kind::DateTimeOffset, 7};
    if (!p.hasDate)
        return {Kind::Time, 7};
    if (!p.hasTime)
        return {Kind::Date, 0};
    return p.digits > 3 ? DateType{Kind::DateTime2, 7} : DateType{Kind::DateTime, 3};
}

// A text read as a value of the type, rounded to what the type keeps; a time alone falls on
// 1900-01-01, as the server's default date.
Moment momentOf(const Parsed &p, DateType type)
{
    Moment m;
    m.type = type;
    m.jd = p.hasDate ? p.jd : jd1900();
    m.nanos = p.nanos;
    m.offset = p.offset;
    return normalized(m);
}

[[noreturn]] void outOfRange(Kind kind)
{
    raise(Messages::error(242, 16, 0,
                          QStringLiteral("The conversion of a varchar data type to a %1 data type resulted in an "
                                         "out-of-range value.")
                              .arg(kindName(kind))));
}

// A number as a datetime or smalldatetime: that many days (and a fraction of one) after 1900-01-01.
Moment daysAfter1900(double days, DateType type)
{
    const auto overflow = [&] {
        raise(Messages::expressionOverflow(0, kindName(type.kind)));
    };
    const double whole = std::floor(days);
    if (std::fabs(whole) > 3000000)
        overflow();
    Moment m;
    m.type = type;
    m.jd = jd1900() + qint64(whole);
    m.nanos = qint64(std::llround((days - whole) * double(kDay)));
    m = normalized(m);
    if (!inRange(m))
        overflow();
    return m;
}

enum class Reading {
    DateAdd, // a character value is a datetime
    Other,   // a character value is a datetime2, or a datetimeoffset with an offset
};

bool isNumeric(sqlite3_value *v)
{
    const int storage = sqlite3_value_type(v);
    return storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
}

// A character value read as a datetime: 241 for a text that is none, 242 for a day no calendar
// has or one out of range.
Moment legacyMoment(const QString &text)
{
    const std::optional<Parsed> p = parseLegacyText(text);
    if (!p && t_impossibleDate)
        outOfRange(Kind::DateTime);
    if (!p)
        conversionFailed();
    const Moment m = momentOf(*p, {Kind::DateTime, 3});
    if (!inRange(m))
        outOfRange(Kind::DateTime);
    return m;
}

// The date argument of a function, read as the server types it (DateBuiltins.h). A number is a
// datetime that many days after 1900-01-01. Throws 241 for a text that is no date, 242 for one
// out of a datetime's range.
Moment dateArgument(sqlite3_value *value, sqlite3_value *hint, Reading reading, bool asDateTime = false)
{
    if (isNumeric(value))
        return daysAfter1900(sqlite3_value_double(value), {Kind::DateTime, 3});
    // An empty text is 1900-01-01, as it is to CAST (dateCastText).
    QString text = argumentValue(value).toString();
    if (text.trimmed().isEmpty())
        text = QStringLiteral("1900-01-01");
    const std::optional<Parsed> p = parseText(text);
    if (!p)
        conversionFailed();
    const QString hintText = sqlite3_value_type(hint) == SQLITE_NULL ? QString() : argumentValue(hint).toString();
    DateType type;
    bool character = false;
    if (const auto named = typeNamed(hintText)) {
        type = *named;
    } else if (hintText == QLatin1String("string")) {
        character = true;
        if (reading == Reading::DateAdd || asDateTime) {
            if (p->hasOffset || p->digits > 3)
                conversionFailed();
            type = {Kind::DateTime, 3};
            if (t_dayFirst) // read as datetime reads a text
                return legacyMoment(text);
        } else {
            type = p->hasOffset ? DateType{Kind::DateTimeOffset, 7} : DateType{Kind::DateTime2, 7};
        }
    } else {
        type = asDateTime && !p->hasOffset ? DateType{Kind::DateTime, 3} : shapeOf(*p);
    }
    const Moment m = momentOf(*p, type);
    if (character && !inRange(m))
        outOfRange(type.kind);
    return m;
}

bool isTimePart(const QString &part)
{
    return part == QLatin1String("hour") || part == QLatin1String("minute") || part == QLatin1String("second") ||
           part == QLatin1String("millisecond") || part == QLatin1String("microsecond") ||
           part == QLatin1String("nanosecond");
}

bool isDatePart(const QString &part)
{
    return part == QLatin1String("year") || part == QLatin1String("quarter") || part == QLatin1String("month") ||
           part == QLatin1String("dayofyear") || part == QLatin1String("day") || part == QLatin1String("week") ||
           part == QLatin1String("weekday") || part == QLatin1String("iso_week");
}

[[noreturn]] void partNotSupported(const QString &part, const QString &function, const QString &type)
{
    raise(Messages::error(9810, 16, 0,
                          QStringLiteral("The datepart %1 is not supported by date function %2 for data type %3.")
                              .arg(part, function, type)));
}

// 9810 for a datepart DATEPART or DATENAME cannot read from a value of the type.
void checkReadable(const QString &part, const DateType &type, const QString &function)
{
    const Kind k = type.kind;
    const bool refused = (k == Kind::Date && isTimePart(part)) || (k == Kind::Time && isDatePart(part)) ||
                         (part == QLatin1String("tzoffset") && k != Kind::DateTime2 && k != Kind::DateTimeOffset);
    if (refused) // a smalldatetime is read as a datetime
        partNotSupported(part, function, k == Kind::SmallDateTime ? QStringLiteral("datetime") : kindName(k));
}

// The weekday of a day counted from the session's first day of the week: 1 to 7.
int weekday(const QDate &d, int dateFirst)
{
    return (d.dayOfWeek() - dateFirst + 7) % 7 + 1;
}

qint64 partValue(const Moment &m, const QString &part, int dateFirst)
{
    const QDate d = QDate::fromJulianDay(m.jd);
    if (part == QLatin1String("year"))
        return d.year();
    if (part == QLatin1String("quarter"))
        return (d.month() - 1) / 3 + 1;
    if (part == QLatin1String("month"))
        return d.month();
    if (part == QLatin1String("dayofyear"))
        return d.dayOfYear();
    if (part == QLatin1String("day"))
        return d.day();
    if (part == QLatin1String("week")) // week 1 holds January 1st; weeks begin on DATEFIRST
        return (d.dayOfYear() - 1 + weekday(QDate(d.year(), 1, 1), dateFirst) - 1) / 7 + 1;
    if (part == QLatin1String("weekday"))
        return weekday(d, dateFirst);
    if (part == QLatin1String("iso_week"))
        return d.weekNumber();
    if (part == QLatin1String("hour"))
        return m.nanos / kHour;
    if (part == QLatin1String("minute"))
        return m.nanos / kMinute % 60;
    if (part == QLatin1String("second"))
        return m.nanos / kSecond % 60;
    if (part == QLatin1String("millisecond"))
        return m.nanos / 1000000 % 1000;
    if (part == QLatin1String("microsecond"))
        return m.nanos / 1000 % 1000000;
    if (part == QLatin1String("nanosecond"))
        return m.nanos % kSecond;
    return m.offset; // tzoffset
}

ExecutionContext &contextOf(sqlite3_context *ctx)
{
    return *static_cast<ExecutionContext *>(sqlite3_user_data(ctx));
}

QString textOf(sqlite3_value *v)
{
    return argumentValue(v).toString();
}

bool anyNull(sqlite3_value **argv, std::initializer_list<int> indexes)
{
    for (int k : indexes) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            return true;
    }
    return false;
}

// --- The functions -------------------------------------------------------------------------------

// DATEADD's number: an int, a fraction cut off.
qint64 addend(sqlite3_value *v)
{
    double n = 0;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        n = double(sqlite3_value_int64(v));
        break;
    case SQLITE_FLOAT:
        n = std::trunc(sqlite3_value_double(v));
        break;
    default: {
        const QString text = textOf(v).trimmed();
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (!ok)
            raise(Messages::error(245, 16, 0,
                                  QStringLiteral("Conversion failed when converting the varchar value '%1' to data "
                                                 "type int.")
                                      .arg(textOf(v))));
        n = double(whole);
    }
    }
    if (n < -2147483648.0 || n > 2147483647.0)
        raise(Messages::expressionOverflow(0, QStringLiteral("int")));
    return qint64(n);
}

// Nanoseconds in one unit of a time datepart (hour to nanosecond), as DATEADD and DATEDIFF count.
qint64 timePartNanos(const QString &part)
{
    return part == QLatin1String("hour")          ? kHour
           : part == QLatin1String("minute")      ? kMinute
           : part == QLatin1String("second")      ? kSecond
           : part == QLatin1String("millisecond") ? 1000000
           : part == QLatin1String("microsecond") ? 1000
                                                  : 1;
}

void dateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(argv, {1, 2})) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString part = textOf(argv[0]);
        const qint64 n = addend(argv[1]);
        Moment m = dateArgument(argv[2], argv[3], Reading::DateAdd);
        const Kind k = m.type.kind;
        const QString type = kindName(k);
        if ((k == Kind::Date && isTimePart(part)) || (k == Kind::Time && isDatePart(part)) ||
            ((k == Kind::DateTime || k == Kind::SmallDateTime) &&
             (part == QLatin1String("microsecond") || part == QLatin1String("nanosecond"))) ||
            part == QLatin1String("iso_week") || part == QLatin1String("tzoffset"))
            partNotSupported(part, QStringLiteral("dateadd"), type);
        auto overflow = [&] {
            raise(Messages::error(517, 16, 0,
                                  QStringLiteral("Adding a value to a '%1' column caused an overflow.").arg(type)));
        };
        static const qint64 firstDay = julianDay(1, 1, 1);
        static const qint64 lastDay = julianDay(9999, 12, 31);
        if (part == QLatin1String("year") || part == QLatin1String("quarter") || part == QLatin1String("month")) {
            // Months count whole; a day the month lacks becomes its last.
            const qint64 months = n * (part == QLatin1String("year") ? 12 : part == QLatin1String("quarter") ? 3 : 1);
            const QDate d = QDate::fromJulianDay(m.jd);
            const qint64 total = qint64(d.year()) * 12 + (d.month() - 1) + months;
            const qint64 year = floorDiv(total, 12);
            if (year < 1 || year > 9999)
                overflow();
            const int month = int(total - year * 12) + 1;
            const QDate first(int(year), month, 1);
            m.jd = julianDay(int(year), month, qMin(d.day(), first.daysInMonth()));
        } else if (isDatePart(part)) { // dayofyear, day, weekday, week
            const qint64 days = part == QLatin1String("week") ? n * 7 : n;
            m.jd += days;
            if (m.jd < firstDay || m.jd > lastDay)
                overflow();
        } else {
            const qint64 unit = timePartNanos(part);
            const __int128 total = __int128(m.jd) * kDay + m.nanos + __int128(n) * unit;
            qint64 day = qint64(total / kDay);
            qint64 rest = qint64(total % kDay);
            if (rest < 0) {
                rest += kDay;
                --day;
            }
            m.nanos = rest;
            if (k != Kind::Time) // a time goes round the clock
                m.jd = day;
            if (m.jd < firstDay || m.jd > lastDay)
                overflow();
        }
        m = normalized(m);
        if (!inRange(m))
            overflow();
        resultValue(ctx, formatted(m));
    });
}

// kv_datearith(op, a, b, typeA, typeB): datetime and smalldatetime arithmetic with + and -. The
// translator names the type of each date operand and passes NULL for a number's; a number counts
// days (and a fraction of one) after 1900-01-01, so @d + 1 is the next day and @d - 0.5 twelve
// hours earlier, and the result takes the higher of the date types (DateArithmetic.cpp).
__int128 sinceNineteenHundred(const Moment &m)
{
    return __int128(m.jd - jd1900()) * kDay + m.nanos;
}

void dateArith(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(argv, {1, 2})) {
            sqlite3_result_null(ctx);
            return;
        }
        const bool subtract = sqlite3_value_int(argv[0]) == 1;
        const bool aDate = sqlite3_value_type(argv[3]) != SQLITE_NULL;
        const bool bDate = sqlite3_value_type(argv[4]) != SQLITE_NULL;
        const auto typeOf = [](sqlite3_value *hint) { return typeNamed(textOf(hint)).value_or(DateType{}); };
        DateType result = aDate ? typeOf(argv[3]) : typeOf(argv[4]);
        if (aDate && bDate && typeOf(argv[4]).kind == Kind::DateTime)
            result = typeOf(argv[4]);
        const auto operand = [&](sqlite3_value *value, sqlite3_value *hint, bool date) {
            if (date)
                return sinceNineteenHundred(dateArgument(value, hint, Reading::Other));
            // A number converts to a datetime first, rounded to its 1/300 second.
            const double days = isNumeric(value) ? sqlite3_value_double(value) : textOf(value).trimmed().toDouble();
            return sinceNineteenHundred(daysAfter1900(days, {Kind::DateTime, 3}));
        };
        const __int128 a = operand(argv[1], argv[3], aDate);
        const __int128 b = operand(argv[2], argv[4], bDate);
        const __int128 total = subtract ? a - b : a + b;
        __int128 days = total / kDay;
        if (total % kDay < 0)
            --days;
        Moment m;
        m.type = result;
        m.jd = jd1900() + qint64(days);
        m.nanos = qint64(total - days * kDay);
        m = normalized(m);
        if (!inRange(m))
            raise(Messages::expressionOverflow(0, kindName(result.kind)));
        resultValue(ctx, formatted(m));
    });
}

// A moment in UTC, as DATEDIFF compares datetimeoffset values.
__int128 utcNanos(const Moment &m)
{
    return __int128(m.jd) * kDay + m.nanos - __int128(m.offset) * kMinute;
}

template <bool big> void dateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(argv, {1, 2})) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString part = textOf(argv[0]);
        // A text beside a number is read as a datetime, as the number is.
        const Moment a = dateArgument(argv[1], argv[3], Reading::Other, isNumeric(argv[2]));
        const Moment b = dateArgument(argv[2], argv[4], Reading::Other, isNumeric(argv[1]));
        const __int128 ua = utcNanos(a);
        const __int128 ub = utcNanos(b);
        auto floorBy = [](__int128 v, qint64 unit) {
            __int128 q = v / unit;
            if (v % unit != 0 && v < 0)
                --q;
            return q;
        };
        const qint64 dayA = qint64(floorBy(ua, kDay));
        const qint64 dayB = qint64(floorBy(ub, kDay));
        const QDate da = QDate::fromJulianDay(dayA);
        const QDate db = QDate::fromJulianDay(dayB);
        __int128 diff = 0;
        if (part == QLatin1String("year"))
            diff = db.year() - da.year();
        else if (part == QLatin1String("quarter"))
            diff = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3);
        else if (part == QLatin1String("month"))
            diff = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month());
        else if (part == QLatin1String("week")) // weeks begin on Sunday, whatever DATEFIRST says
            diff = floorDiv(dayB + 1, 7) - floorDiv(dayA + 1, 7);
        else if (isDatePart(part)) // dayofyear, day, weekday
            diff = dayB - dayA;
        else {
            const qint64 unit = timePartNanos(part);
            diff = floorBy(ub, unit) - floorBy(ua, unit);
        }
        const __int128 low = big ? __int128(std::numeric_limits<qint64>::min()) : __int128(-2147483648LL);
        const __int128 high = big ? __int128(std::numeric_limits<qint64>::max()) : __int128(2147483647LL);
        if (diff < low || diff > high) {
            const QString name = big ? QStringLiteral("datediff_big") : QStringLiteral("datediff");
            raise(Messages::error(535, 16, 0,
                                  QStringLiteral("The %1 function resulted in an overflow. The number of dateparts "
                                                 "separating two date/time instances is too large. Try to use %1 with "
                                                 "a less precise datepart.")
                                      .arg(name)));
        }
        sqlite3_result_int64(ctx, qint64(diff));
    });
}

template <bool name> void datePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(argv, {1})) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString part = textOf(argv[0]);
        const Moment m = dateArgument(argv[1], argv[2], Reading::Other);
        checkReadable(part, m.type, name ? QStringLiteral("datename") : QStringLiteral("datepart"));
        const qint64 value = partValue(m, part, contextOf(ctx).dateFirst);
        if (!name) {
            sqlite3_result_int64(ctx, value);
            return;
        }
        static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
        static const char *const days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
        if (part == QLatin1String("month"))
            resultValue(ctx, QString::fromLatin1(months[value - 1]));
        else if (part == QLatin1String("weekday"))
            resultValue(ctx, QString::fromLatin1(days[QDate::fromJulianDay(m.jd).dayOfWeek() - 1]));
        else if (part == QLatin1String("tzoffset") && m.type.kind == Kind::DateTimeOffset) // +05:10, -00:30
            resultValue(ctx, offsetText(int(value)));
        else
            resultValue(ctx, QString::number(value));
    });
}

// The clock: GETUTCDATE as GETDATE writes its datetime, SYSDATETIME and SYSUTCDATETIME as
// datetime2(7).
template <bool utc, bool precise> void clock(sqlite3_context *ctx, int, sqlite3_value **)
{
    QDateTime now = Clock::current().now();
    if (utc)
        now = now.toUTC();
    QString text = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (precise)
        text += QStringLiteral("0000");
    resultValue(ctx, text);
}

} // namespace

// A text's reading as a value of target: 241 for no date, 242 for an impossible one (a datetime's
// 30 February) or one out of the type's range.
static QString formattedReading(const std::optional<Parsed> &p, const DateType &target)
{
    if (!p && t_impossibleDate && (target.kind == Kind::DateTime || target.kind == Kind::SmallDateTime))
        outOfRange(target.kind);
    if (!p)
        conversionFailed();
    const Moment m = momentOf(*p, target);
    if (!inRange(m))
        outOfRange(target.kind);
    return formatted(m);
}

// The type the server gives a number that reaches a date: a whole number in int's range is an
// int, a larger one a bigint, any other a numeric (as a literal with a decimal point is).
static QString numberTypeName(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return QStringLiteral("numeric");
    const qint64 n = value.toLongLong();
    return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max() ? QStringLiteral("int")
                                                                                              : QStringLiteral("bigint");
}

std::optional<QString> dateCastText(const QVariant &value, const QString &type)
{
    const std::optional<DateType> target = typeNamed(type);
    if (!target)
        return std::nullopt;
    const int storage = value.typeId();
    if (storage == QMetaType::LongLong || storage == QMetaType::Int || storage == QMetaType::Double) {
        // Only datetime and smalldatetime count days in a number; the newer types take none.
        if (target->kind != Kind::DateTime && target->kind != Kind::SmallDateTime)
            raise(Messages::error(206, 16, 0,
                                  QStringLiteral("Operand type clash: %1 is incompatible with %2")
                                      .arg(numberTypeName(value), kindName(target->kind))));
        return formatted(daysAfter1900(value.toDouble(), *target));
    }
    // An empty text is the first moment of 1900-01-01 to every date type (yet ISDATE('') is 0).
    const QString text = value.toString();
    const std::optional<Parsed> p = text.trimmed().isEmpty() ? parseText(QStringLiteral("00:00")) : parseText(text);
    return formattedReading(p, *target);
}

// The ISO form with T is read as it stands by every type.
std::optional<QString> characterDateCast(const QVariant &value, const QString &type)
{
    const std::optional<DateType> target = typeNamed(type);
    const int storage = value.typeId();
    const bool character = storage != QMetaType::LongLong && storage != QMetaType::Int && storage != QMetaType::Double;
    if (!target || !character || (target->kind != Kind::DateTime && target->kind != Kind::SmallDateTime))
        return dateCastText(value, type);
    const QString text = value.toString();
    if (const std::optional<Parsed> p = parseText(text); p && p->digits > 3)
        conversionFailed();
    if (text.trimmed().isEmpty() || !t_dayFirst)
        return dateCastText(value, type);
    return formattedReading(parseLegacyText(text), *target);
}

static StyleOrder orderOfStyle(int style)
{
    const auto among = [style](std::initializer_list<int> styles) {
        return std::find(styles.begin(), styles.end(), style) != styles.end();
    };
    if (among({1, 101, 10, 110, 22}))
        return StyleOrder::MonthFirst;
    if (among({3, 103, 4, 104, 5, 105}))
        return StyleOrder::DayFirst;
    if (among({2, 102, 11, 111, 12, 112, 20, 120, 21, 121, 23, 25, 126, 127}))
        return StyleOrder::YearFirst;
    return StyleOrder::Session; // the styles with a named month or a time alone
}

std::optional<QString> styledDateCast(const QVariant &value, const QString &type, int style)
{
    const std::optional<DateType> target = typeNamed(type);
    if (!target)
        return std::nullopt;
    struct Order
    {
        StyleOrder saved = t_styleOrder;
        explicit Order(StyleOrder order) { t_styleOrder = order; }
        ~Order() { t_styleOrder = saved; }
    } order(orderOfStyle(style));
    const QString text = value.toString();
    const std::optional<Parsed> p = parseText(text.trimmed().isEmpty() ? QStringLiteral("00:00") : text);
    if (p && p->digits > 3 && (target->kind == Kind::DateTime || target->kind == Kind::SmallDateTime))
        conversionFailed();
    return formattedReading(p, *target);
}

namespace {

// kv_convert_text(value, type) and kv_try_convert_text(value, type): CAST of a character value to
// a date type (characterDateCast); the try form answers NULL where the conversion fails.
template <bool attempt> void convertText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const std::optional<QString> cast = characterDateCast(argumentValue(argv[0]), textOf(argv[1]));
        if (!cast)
            raise(Messages::notSupported(0, QStringLiteral("the conversion to ") + textOf(argv[1])));
        const QByteArray utf8 = cast->toUtf8();
        sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    } catch (const ServerError &e) {
        if (attempt && e.message().number != 40517)
            sqlite3_result_null(ctx);
        else
            resultError(ctx, e.message());
    }
}

// A datetimeoffset's stored form, 'yyyy-mm-dd hh:mm:ss[.fffffff] +hh:mm', as the instant it names:
// seconds since 1970-01-01 UTC and the fraction's nanoseconds. nullopt for another text.
std::optional<std::pair<qint64, qint64>> storedInstant(const char *s, int n)
{
    const auto digits = [&](int at, int count) -> int {
        int v = 0;
        for (int k = at; k < at + count; ++k) {
            if (k >= n || s[k] < '0' || s[k] > '9')
                return -1;
            v = v * 10 + (s[k] - '0');
        }
        return v;
    };
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    if (n < 26 || year < 0 || month < 1 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    int k = 19;
    qint64 nanos = 0;
    int scale = 0;
    if (s[k] == '.')
        for (++k; k < n && s[k] >= '0' && s[k] <= '9'; ++k, ++scale)
            nanos = nanos * 10 + (s[k] - '0');
    for (; scale < 9; ++scale)
        nanos *= 10;
    if (k + 7 != n || s[k] != ' ' || (s[k + 1] != '+' && s[k + 1] != '-'))
        return std::nullopt;
    const int offsetHours = digits(k + 2, 2), offsetMinutes = digits(k + 5, 2);
    if (offsetHours < 0 || offsetMinutes < 0)
        return std::nullopt;
    // Days from the civil date (proleptic Gregorian), as QDate counts them but without allocating.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 days = qint64(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    const int offset = (offsetHours * 60 + offsetMinutes) * (s[k + 1] == '-' ? -1 : 1);
    return std::pair<qint64, qint64>{days * 86400 + hour * 3600 + minute * 60 + second - offset * 60, nanos};
}

// KV_DTO: datetimeoffset values compare by the instants they name, as the server compares them;
// '10:00 +05:00' equals '05:00 +00:00' and sorts before '06:00 +00:00'.
int compareInstants(void *, int n1, const void *v1, int n2, const void *v2)
{
    const auto a = storedInstant(static_cast<const char *>(v1), n1);
    const auto b = storedInstant(static_cast<const char *>(v2), n2);
    if (a && b)
        return *a < *b ? -1 : *a > *b ? 1 : 0;
    if (a || b) // a value in the stored form before any other text
        return a ? -1 : 1;
    const int common = std::memcmp(v1, v2, size_t(std::min(n1, n2)));
    return common != 0 ? common : n1 - n2;
}

// The kinds of the ...FROMPARTS built-ins that build a date and time from numbers.
enum class FromParts { DateTime, SmallDateTime, DateTime2, DateTimeOffset, Time };

[[noreturn]] void partsNotValid(const QString &type)
{
    raise(Messages::error(289, 16, 0,
                          QStringLiteral("Cannot construct data type %1, some of the arguments have values which are "
                                         "not valid.")
                              .arg(type)));
}

// DATETIMEOFFSETFROMPARTS's offset in minutes: 289 past -14:00 to +14:00; hours and minutes of
// opposite signs are refused (40517) as a form whose reading is not sure.
int partsOffset(qint64 hours, qint64 minutes)
{
    if (hours < -14 || hours > 14 || minutes < -59 || minutes > 59 || std::abs(hours * 60 + minutes) > 14 * 60)
        partsNotValid(QStringLiteral("datetimeoffset"));
    if ((hours < 0 && minutes > 0) || (hours > 0 && minutes < 0))
        raise(Messages::notSupported(0, QStringLiteral("DATETIMEOFFSETFROMPARTS with offset parts of opposite signs")));
    return int(hours * 60 + minutes);
}

// DATETIMEFROMPARTS(y, m, d, h, mi, s, ms), SMALLDATETIMEFROMPARTS(y, m, d, h, mi),
// DATETIME2FROMPARTS(y, m, d, h, mi, s, fractions, precision), DATETIMEOFFSETFROMPARTS(y, m, d,
// h, mi, s, fractions, hour_offset, minute_offset, precision) and TIMEFROMPARTS(h, mi, s,
// fractions, precision): NULL when an argument is, 289 when they name no moment (fractions
// beyond the precision's digits included); the moment in the form its type shows.
template <FromParts kind> void fromParts(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        QList<qint64> n;
        for (int a = 0; a < argc; ++a) {
            if (sqlite3_value_type(argv[a]) == SQLITE_NULL) {
                sqlite3_result_null(ctx);
                return;
            }
            n << sqlite3_value_int64(argv[a]);
        }
        const bool time = kind == FromParts::Time;
        const bool zoned = kind == FromParts::DateTimeOffset;
        const bool fractions = kind == FromParts::DateTime2 || zoned || time;
        const qint64 precision = fractions ? n.last() : kind == FromParts::DateTime ? 3 : 0;
        QString type = kind == FromParts::DateTime        ? QStringLiteral("datetime")
                       : kind == FromParts::SmallDateTime ? QStringLiteral("smalldatetime")
                       : time                             ? QStringLiteral("time")
                       : zoned                            ? QStringLiteral("datetimeoffset")
                                                          : QStringLiteral("datetime2");
        const int at = time ? 0 : 3; // where the hour is
        const qint64 fraction = kind == FromParts::SmallDateTime ? 0 : n.value(at + 3);
        qint64 limit = 1;
        for (qint64 k = 0; k < precision; ++k)
            limit *= 10;
        const bool dateValid = time || QDate(int(n[0]), int(n[1]), int(n[2])).isValid();
        if (precision < 0 || precision > 7 || !dateValid || n[at] < 0 || n[at] > 23 || n[at + 1] < 0 ||
            n[at + 1] > 59 || n.value(at + 2) < 0 || n.value(at + 2) > 59 || fraction < 0 || fraction >= limit)
            partsNotValid(type);
        QString text = QStringLiteral("%1:%2:%3")
                           .arg(n[at], 2, 10, QChar(u'0'))
                           .arg(n[at + 1], 2, 10, QChar(u'0'))
                           .arg(n.value(at + 2), 2, 10, QChar(u'0'));
        if (precision > 0)
            text += u'.' + QStringLiteral("%1").arg(fraction, int(precision), 10, QChar(u'0'));
        if (!time)
            text.prepend(QStringLiteral("%1-%2-%3 ")
                             .arg(n[0], 4, 10, QChar(u'0'))
                             .arg(n[1], 2, 10, QChar(u'0'))
                             .arg(n[2], 2, 10, QChar(u'0')));
        if (fractions)
            type += QStringLiteral("(%1)").arg(precision);
        if (zoned)
            text += u' ' + offsetText(partsOffset(n[7], n[8]));
        std::optional<QString> value;
        try {
            value = dateCastText(text, type);
        } catch (const ServerError &) {
            partsNotValid(type.section(u'(', 0, 0)); // outside the type's range of years
        }
        resultValue(ctx, *value);
    });
}

// The digits of a second's fraction a value keeps: those of the type named by hint (a text
// constant is read as datetime2(7)), else those of its stored form.
int fractionDigits(const QString &value, const QString &hint)
{
    if (hint == QLatin1String("string"))
        return 7;
    if (hint == QLatin1String("datetime"))
        return 3;
    if (hint == QLatin1String("smalldatetime") || hint == QLatin1String("date"))
        return 0;
    static const QRegularExpression precision(QStringLiteral("\\((\\d)\\)$"));
    if (const auto m = precision.match(hint); m.hasMatch())
        return m.captured(1).toInt();
    static const QRegularExpression fraction(QStringLiteral(":\\d\\d\\.(\\d+)"));
    const auto m = fraction.match(value);
    return m.hasMatch() ? int(m.captured(1).size()) : 0;
}

// An offset argument as minutes: '+05:30' or a number of minutes, within -14:00 to +14:00.
int offsetMinutes(sqlite3_value *v)
{
    qint64 minutes = 0;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        minutes = sqlite3_value_int64(v);
    } else {
        static const QRegularExpression form(QStringLiteral("^\\s*([+-])(\\d{2}):(\\d{2})\\s*$"));
        const auto m = form.match(textOf(v));
        if (!m.hasMatch() || m.captured(3).toInt() > 59)
            conversionFailed();
        minutes = (m.captured(2).toInt() * 60 + m.captured(3).toInt()) * (m.captured(1) == u"-" ? -1 : 1);
    }
    if (minutes < -14 * 60 || minutes > 14 * 60)
        raise(Messages::notSupported(0, QStringLiteral("an offset outside -14:00 to +14:00")));
    return int(minutes);
}

// SYSDATETIMEOFFSET(): the local clock as datetimeoffset(7), at the machine's present offset.
void clockWithOffset(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QDateTime now = Clock::current().now();
    resultValue(ctx, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("0000 ") +
                         offsetText(now.offsetFromUtc() / 60));
}

// TODATETIMEOFFSET(value, offset): the value's date and time at that offset; SWITCHOFFSET(value,
// offset): the value's instant seen at that offset. Both keep the value's precision (hint: its
// type, as dateTypeHint tells it).
template <bool switching> void zoneOffset(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString value = textOf(argv[0]);
        const QString hint = sqlite3_value_type(argv[2]) == SQLITE_NULL ? QString() : textOf(argv[2]);
        const int digits = fractionDigits(value, hint);
        const int minutes = offsetMinutes(argv[1]);
        if (!switching) {
            const std::optional<QString> local = dateCastText(value, QStringLiteral("datetime2(%1)").arg(digits));
            resultValue(ctx, *local + u' ' + offsetText(minutes));
            return;
        }
        const QString at = *dateCastText(value, QStringLiteral("datetimeoffset(%1)").arg(digits));
        // 'yyyy-mm-dd hh:mm:ss[.fffffff] +hh:mm': the seconds moved, the fraction kept.
        const int space = int(at.lastIndexOf(u' '));
        const int own = (at.mid(space + 2, 2).toInt() * 60 + at.mid(space + 5, 2).toInt()) *
                        (at[space + 1] == u'-' ? -1 : 1);
        const int dot = int(at.indexOf(u'.'));
        const QString fraction = dot > 0 ? at.mid(dot, space - dot) : QString();
        QDateTime local = QDateTime::fromString(at.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        local.setTimeZone(QTimeZone::utc());
        local = local.addSecs(qint64(minutes - own) * 60);
        resultValue(ctx, local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + fraction + u' ' + offsetText(minutes));
    });
}

// --- DATETRUNC and DATE_BUCKET -------------------------------------------------------------------

// 9810 for a datepart DATETRUNC does not cut a value of the type to: weekday, nanosecond and
// tzoffset, a part of the day of a date, a part of the calendar of a time, and a fraction finer than
// the type keeps (a millisecond needs 3 digits, a microsecond 6; datetime keeps 3).
void checkTruncatable(const QString &part, const DateType &type)
{
    const Kind k = type.kind;
    const int digits = k == Kind::SmallDateTime ? 0 : type.scale;
    const bool refused = part == QLatin1String("weekday") || part == QLatin1String("nanosecond") ||
                         part == QLatin1String("tzoffset") || (k == Kind::Date && isTimePart(part)) ||
                         (k == Kind::Time && isDatePart(part)) ||
                         (part == QLatin1String("millisecond") && digits < 3) ||
                         (part == QLatin1String("microsecond") && digits < 6);
    if (refused)
        partNotSupported(part, QStringLiteral("datetrunc"), kindName(k));
}

// The moment cut down to the start of its datepart; weeks start on the session's DATEFIRST, ISO
// weeks on Monday.
Moment truncated(Moment m, const QString &part, int dateFirst)
{
    const QDate d = QDate::fromJulianDay(m.jd);
    if (part == QLatin1String("year") || part == QLatin1String("quarter") || part == QLatin1String("month")) {
        const int month = part == QLatin1String("year")      ? 1
                          : part == QLatin1String("quarter") ? (d.month() - 1) / 3 * 3 + 1
                                                             : d.month();
        m.jd = julianDay(d.year(), month, 1);
    } else if (part == QLatin1String("week")) {
        m.jd -= weekday(d, dateFirst) - 1;
    } else if (part == QLatin1String("iso_week")) {
        m.jd -= d.dayOfWeek() - 1;
    }
    const qint64 unit = isTimePart(part) ? timePartNanos(part) : kDay;
    m.nanos = m.nanos / unit * unit;
    return m;
}

// kv_datetrunc(part, date, type): a character value is a datetime2(7).
void dateTrunc(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const QString part = textOf(argv[0]);
        const std::optional<DateType> named = typeNamed(textOf(argv[2]));
        if (named)
            checkTruncatable(part, *named);
        if (anyNull(argv, {1})) {
            sqlite3_result_null(ctx);
            return;
        }
        Moment m = dateArgument(argv[1], argv[2], Reading::Other);
        if (textOf(argv[2]) == QLatin1String("string"))
            m = normalized(Moment{m.jd, m.nanos, 0, {Kind::DateTime2, 7}});
        checkTruncatable(part, m.type);
        m = normalized(truncated(m, part, contextOf(ctx).dateFirst));
        if (!inRange(m))
            raise(Messages::error(9837, 16, 0,
                                  QStringLiteral("An invalid date value was encountered: The date value is less than "
                                                 "the minimum date value allowed for the data type.")));
        resultValue(ctx, formatted(m));
    });
}

// DATE_BUCKET's width: a positive int (9834 otherwise, 8115 beyond int).
qint64 bucketWidth(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        raise(Messages::notSupported(0, QStringLiteral("DATE_BUCKET of a NULL width")));
    const qint64 n = addend(v);
    if (n <= 0)
        raise(Messages::error(9834, 16, 0,
                              QStringLiteral("Invalid bucket width value passed to DATE_BUCKET function. Only positive "
                                             "values are allowed.")));
    return n;
}

// The start of the bucket of `width` dateparts, counted from origin, that holds m.
Moment bucketOf(const Moment &m, const Moment &origin, const QString &part, qint64 width)
{
    Moment start = origin;
    const int months = part == QLatin1String("year") ? 12 : part == QLatin1String("quarter") ? 3 : part == QLatin1String("month") ? 1 : 0;
    if (months > 0) {
        const QDate d = QDate::fromJulianDay(m.jd);
        const QDate o = QDate::fromJulianDay(origin.jd);
        qint64 count = (qint64(d.year()) - o.year()) * 12 + d.month() - o.month();
        if (d.day() < o.day() || (d.day() == o.day() && m.nanos < origin.nanos))
            --count;
        const qint64 total = qint64(o.year()) * 12 + o.month() - 1 + count / (width * months) * width * months;
        start.jd = julianDay(int(total / 12), int(total % 12) + 1, o.day());
        return start;
    }
    const qint64 unit = part == QLatin1String("week") ? 7 * kDay : part == QLatin1String("day") ? kDay : timePartNanos(part);
    const __int128 elapsed = __int128(m.jd - origin.jd) * kDay + (m.nanos - origin.nanos);
    const __int128 at = __int128(origin.jd) * kDay + origin.nanos + elapsed / (__int128(unit) * width) * unit * width;
    start.jd = qint64(at / kDay);
    start.nanos = qint64(at % kDay);
    return start;
}

// kv_date_bucket(part, width, date, origin, origin given, type): the start of the bucket that holds the date,
// buckets of width dateparts from origin (1900-01-01 00:00 by default). Forms whose answer is not
// sure are refused: a date before its origin, an origin after the 28th with months, a part of the
// day of a date, a part of the calendar of a time, milliseconds of a datetime or smalldatetime.
void dateBucket(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const QString part = textOf(argv[0]);
        const qint64 width = bucketWidth(argv[1]);
        if (anyNull(argv, {2})) {
            sqlite3_result_null(ctx);
            return;
        }
        const Moment m = dateArgument(argv[2], argv[5], Reading::Other);
        const Kind k = m.type.kind;
        const auto refuse = [](const QString &what) {
            raise(Messages::notSupported(0, QStringLiteral("DATE_BUCKET ") + what));
        };
        if ((k == Kind::Date && isTimePart(part)) || (k == Kind::Time && isDatePart(part)) ||
            ((k == Kind::DateTime || k == Kind::SmallDateTime) && part == QLatin1String("millisecond")))
            refuse(QStringLiteral("by %1 of a %2").arg(part, kindName(k)));
        const bool given = sqlite3_value_int(argv[4]) != 0;
        if (given && sqlite3_value_type(argv[3]) == SQLITE_NULL)
            refuse(QStringLiteral("from a NULL origin"));
        const Moment origin = given ? dateArgument(argv[3], argv[5], Reading::Other)
                                    : normalized(Moment{jd1900(), 0, 0, m.type});
        if (m.jd < origin.jd || (m.jd == origin.jd && m.nanos < origin.nanos))
            refuse(QStringLiteral("of a date before its origin"));
        if (QDate::fromJulianDay(origin.jd).day() > 28 && !isTimePart(part) && part != QLatin1String("day") &&
            part != QLatin1String("week"))
            refuse(QStringLiteral("by months from an origin after the 28th"));
        Moment start = normalized(bucketOf(m, origin, part, width));
        if (!inRange(start))
            raise(Messages::expressionOverflow(0, kindName(k)));
        resultValue(ctx, formatted(start));
    });
}

} // namespace

void registerDateBuiltins(ExecutionContext &context)
{
    sqlite3 *db = context.db().handle();
    sqlite3_create_collation_v2(db, "KV_DTO", SQLITE_UTF8, nullptr, compareInstants, nullptr);
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    const int flags = SQLITE_UTF8;
    sqlite3_create_function_v2(db, "kv_dateadd", 4, pure, &context, dateAdd, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datearith", 5, pure, &context, dateArith, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datediff", 5, pure, &context, dateDiff<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datediff_big", 5, pure, &context, dateDiff<true>, nullptr, nullptr, nullptr);
    // DATEFIRST may change between two runs of a statement: not deterministic, but for the parts it
    // does not move (kv_datepart_fixed).
    sqlite3_create_function_v2(db, "kv_datepart", 3, flags, &context, datePart<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datepart_fixed", 3, pure, &context, datePart<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datename", 3, flags, &context, datePart<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datetrunc", 3, flags, &context, dateTrunc, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_date_bucket", 6, pure, &context, dateBucket, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_getutcdate", 0, flags, &context, clock<true, false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_sysdatetime", 0, flags, &context, clock<false, true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_sysutcdatetime", 0, flags, &context, clock<true, true>, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "kv_sysdatetimeoffset", 0, flags, &context, clockWithOffset, nullptr, nullptr,
                               nullptr);
    // SET DATEFORMAT holds for a whole run of a statement, as for kv_convert: of a constant, once.
    sqlite3_create_function_v2(db, "kv_convert_text", 2, pure, nullptr, convertText<false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_try_convert_text", 2, pure, nullptr, convertText<true>, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "kv_todatetimeoffset", 3, pure, nullptr, zoneOffset<false>, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "kv_switchoffset", 3, pure, nullptr, zoneOffset<true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datetimefromparts", 7, pure, nullptr, fromParts<FromParts::DateTime>, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_smalldatetimefromparts", 5, pure, nullptr,
                               fromParts<FromParts::SmallDateTime>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datetime2fromparts", 8, pure, nullptr, fromParts<FromParts::DateTime2>,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datetimeoffsetfromparts", 10, pure, nullptr,
                               fromParts<FromParts::DateTimeOffset>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_timefromparts", 5, pure, nullptr, fromParts<FromParts::Time>, nullptr, nullptr,
                               nullptr);
}

void DateParts::checkTruncatable(const QString &part, const QString &type, int line)
{
    const std::optional<DateType> named = typeNamed(type);
    try {
        if (named)
            localdb::checkTruncatable(part, *named);
    } catch (const ServerError &e) {
        ServerMessage message = e.message();
        message.line = line;
        raise(message);
    }
}

void setDayFirst(bool dayFirst)
{
    t_dayFirst = dayFirst;
}

} // namespace localdb
