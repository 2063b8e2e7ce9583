#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace localdb {

class ExecutionContext;

// The server's date arithmetic, run by SQLite functions of the session's connection (registered by
// registerSqlFunctions): the translator writes DATEADD(month, n, d) as kv_dateadd('month', n, d,
// type), and likewise kv_datediff, kv_datediff_big, kv_datepart and kv_datename; kv_sysdatetime(),
// kv_sysutcdatetime() and kv_getutcdate() read the clock.
//
// type tells how the server types the date argument: a type name ("date", "time(7)", "datetime",
// "smalldatetime", "datetime2(3)", "datetimeoffset(7)"), 'string' for a character value (a
// literal, a text variable: read as datetime by DATEADD, as datetime2 or datetimeoffset by the
// others), or NULL where the translator cannot tell (a column): the value's form decides then, a
// number being a datetime of that many days after 1900-01-01. Dates and times are the texts the
// embedded server keeps ("2026-12-14", "2026-12-14 09:05:03.250", "09:05:03.1234567", ...), and
// DATEADD answers its result in the form of the date argument's type. Week and weekday read the
// session's SET DATEFIRST.
void registerDateBuiltins(ExecutionContext &context);

// A value cast to a date type ("date", "datetime2(3)", ...) in the form the server shows that type
// ("2007-05-10", "2007-05-10 00:00:00.0000000"); a text without an offset is at +00:00 as a
// datetimeoffset, and an offset is dropped for the other types; a number is a datetime or
// smalldatetime that many days after 1900-01-01. nullopt for a type that is no date type. Throws
// 241 for a text that is no date or time (or a number cast to another date type), 242 for a text
// outside the type's range, 8115 for a number outside it.
std::optional<QString> dateCastText(const QVariant &value, const QString &type);
// The same for a value known to be a character string (CAST('...' AS datetime), ISDATE):
// datetime and smalldatetime read it as their own reader does, 241 for more than three digits of
// a second's fraction and, under SET DATEFORMAT dmy, '2024-05-03' as the 5th of March.
std::optional<QString> characterDateCast(const QVariant &value, const QString &type);
// A character value read by CONVERT with a style: the style's order of a numeric date's day,
// month and year (101 month first, 103 day first, 102 and 111 year first, two-digit years as the
// cutoff 2049 reads them), the session's for a style with a named month or a time alone, and
// otherwise every form the reader takes, answered in the type's form. Errors as dateCastText, and
// 241 for more than three digits of a second's fraction to datetime or smalldatetime.
std::optional<QString> styledDateCast(const QVariant &value, const QString &type, int style);

// SET DATEFORMAT's order of day and month in a numeric date with the year last ("05/03/2024"):
// month first (mdy, us_english's) unless dayFirst (dmy). Held per thread: a session's batch runs on
// one thread, which sets it from the session as the batch starts (ExecutionContext::dayFirst).
void setDayFirst(bool dayFirst);

namespace DateParts {

// A datepart as DATEADD, DATEDIFF, DATEDIFF_BIG, DATEPART and DATENAME take it: its full name
// ("month", "iso_week", "tzoffset") for a name or an abbreviation the server knows (any case),
// nullopt for another word.
std::optional<QString> canonical(const QString &word);
// 9810 where DATETRUNC does not cut a value of the type ("time(3)", as the translator names it) to
// the datepart (its full name), at line; nothing for a type of another name.
void checkTruncatable(const QString &part, const QString &type, int line);

} // namespace DateParts

} // namespace localdb
