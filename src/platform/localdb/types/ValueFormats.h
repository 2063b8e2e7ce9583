#pragma once

#include "platform/localdb/LocalDb.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

namespace localdb {

// The value conversions and formats of the server's built-ins, on the values the embedded server
// keeps (numbers, texts; dates and times as "yyyy-MM-dd[ HH:mm:ss.zzz]" texts), for the en-US
// language and culture.
namespace ValueFormats {

// A date or date and time written in one of the forms the server reads: ISO ("2026-12-14",
// "2026-12-14 10:30:00.000", "2026-12-14T10:30:00"), "20261214", and US "12/14/2026".
std::optional<QDateTime> parseDateTime(const QString &text);
// A date or time value as the embedded server keeps it, of any precision ("2024-01-03 10:00:00.1234567",
// a datetimeoffset's offset dropped, a time on 1900-01-01), to the millisecond.
std::optional<QDateTime> parseStoredDateTime(const QString &text);

// How the server keeps a date ("yyyy-MM-dd") or a date and time ("yyyy-MM-dd HH:mm:ss.zzz").
QString dateText(const QDate &date);
QString dateTimeText(const QDateTime &dateTime);
// The current local date and time of Clock::current() as dateTimeText writes it (GETDATE(), the
// catalogue's creation dates). Cheap enough to call per row and per statement: for the system
// clock the local wall time of each second is worked out once (a zone's offset changes only on a
// whole second) instead of consulting the C library's time zone at every call.
QString currentDateTimeText();

// A date and time as CONVERT writes it to a text with a style (0/100, 1/101, 2/102, 3/103, 4/104,
// 5/105, 6/106, 7/107, 8/108, 10/110, 11/111, 12/112, 20/120, 21/121, 23, 126). nullopt for a style
// it does not know.
std::optional<QString> dateWithStyle(const QDateTime &value, int style);
// A date or time as kept ("2024-01-02 03:04:05.000", "... +01:00") in the ISO form FOR JSON and
// FOR XML write it in: "T" between the date and the time, the fraction only where it is not zero
// (then with every digit kept), the offset right after the time.
QString isoDateTime(QString stored);

// The outcome of CONVERT/CAST to a type (a name with its length, "nvarchar(10)", "int", "date").
// Throws ServerError (241, 245, 8114, 8115) for a value that does not convert.
QVariant convert(const QVariant &value, const QString &type, int style);

// A float or real as CAST writes it to a text without a style (ValueConversions.cpp): at most six
// significant digits, scientific notation with three exponent digits beyond them (3.14159,
// 1.23457e+006).
QString floatText(double value);

// FORMAT(value, format) for a number (standard formats C, D, F, N, P, X with a precision, and
// custom ones of 0, #, ",", "." and literal text) or a date and time (standard d, D, f, F, g, G,
// m, M, s, t, T, u, y, Y and custom patterns). nullopt where .NET would refuse the format (the
// server then answers NULL). Throws ServerError 40517 for a format the embedded server does not
// write.
std::optional<QString> formatNumber(double value, bool integral, const QString &format);
// fraction: the digits of the second's fraction the value holds ("1234567" of a datetime2), where
// it holds more than value's milliseconds; f and F write from them.
std::optional<QString> formatDateTime(const QDateTime &value, const QString &format, const QString &fraction = {});
// A custom date and time pattern with the day and month names of names and "/" standing for
// dateSeparator.
std::optional<QString> formatDatePattern(const QDateTime &value, const QString &pattern, const QLocale &names,
                                         QChar dateSeparator, const QString &fraction = {});

// FORMAT(value, format, culture) (FormatCultures.cpp): en-US as above; en-GB, de-DE and fr-FR for
// the number formats C, D, F and N and custom ones of 0, #, "," and "." (fr-FR without grouping,
// whose separator differs between Windows releases), and the date formats d, D and custom
// patterns. Throws 9818 for a culture no server knows, 40517 for formats and cultures it does not
// write. value: a number (integral or not) or a date and time.
std::optional<QString> formatInCulture(const QVariant &value, const QString &format, const QString &culture);
// FORMAT of a time value ("10:05:03.2500000", as a time column keeps it), which takes the patterns
// of a duration: the standard c, t, T, g and G and custom patterns of d, h, hh, m, mm, s, ss, f and
// F runs, with any other character quoted or escaped (hh\:mm); nullopt (FORMAT's NULL) for a
// pattern that is none, or for a text that is no time. decimal: the culture's decimal separator,
// which g and G write.
std::optional<QString> formatTimeSpan(const QString &time, const QString &format, QChar decimal);
// Whether a value FORMAT is given is a time (the text a time column keeps).
bool isTimeText(const QString &text);
// The bytes of a text as the server keeps it: varchar in its code page (nullopt for a character
// beyond Latin-1, which has no byte there, rather than another byte), nvarchar as UTF-16 with the
// low byte first.
std::optional<QByteArray> textBytes(const QString &text, bool wide);

} // namespace ValueFormats

} // namespace localdb
