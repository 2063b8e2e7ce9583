// Date arithmetic (DATEADD, DATEDIFF, DATEDIFF_BIG, DATEPART, DATENAME, DATETRUNC, DATE_BUCKET) and
// window functions (OVER, WINDOW), with the results and messages of SQL Server's reference: most scripts are the
// reference's examples over tables holding the rows its results show.

#include "BatchCases.h"
#include "LocalDbFixture.h"

#include "platform/base/Clock.h"

using namespace localdb;

namespace {

// The dates of the DATEDIFF reference's boundary examples, a hundred nanoseconds apart.
#define KOVRA_BOUNDARY "DECLARE @a datetime2 = '2005-12-31 23:59:59.9999999', @b datetime2 = '2006-01-01 00:00:00';\n"
// The date of the DATEPART and DATENAME references' examples.
#define KOVRA_WHEN "DECLARE @w datetimeoffset = '2007-10-30 12:15:32.1234567 +05:10';\n"
#define KOVRA_DT2 "DECLARE @datetime2 datetime2 = '2007-01-01 13:10:10.1111111';\n"

const QueryCase kDateCases[] = {
    {"DATEDIFF counts the boundaries of each datepart crossed",
     KOVRA_BOUNDARY
     "SELECT DATEDIFF(year, @a, @b) AS y, DATEDIFF(quarter, @a, @b) AS q, DATEDIFF(month, @a, @b) AS m,\n"
     "DATEDIFF(dayofyear, @a, @b) AS dy, DATEDIFF(day, @a, @b) AS d, DATEDIFF(week, @a, @b) AS wk,\n"
     "DATEDIFF(hour, @a, @b) AS h, DATEDIFF(minute, @a, @b) AS mi, DATEDIFF(second, @a, @b) AS s,\n"
     "DATEDIFF(millisecond, @a, @b) AS ms, DATEDIFF(microsecond, @a, @b) AS mcs, DATEDIFF(nanosecond, @a, @b) AS ns",
     {"cols y,q,m,dy,d,wk,h,mi,s,ms,mcs,ns", "row 1,1,1,1,1,1,1,1,1,1,1,100"}},
    {"every abbreviation of a datepart counts as its name",
     KOVRA_BOUNDARY
     "SELECT DATEDIFF(yy, @a, @b), DATEDIFF(yyyy, @a, @b), DATEDIFF(qq, @a, @b), DATEDIFF(q, @a, @b),\n"
     "DATEDIFF(mm, @a, @b), DATEDIFF(m, @a, @b), DATEDIFF(dy, @a, @b), DATEDIFF(y, @a, @b), DATEDIFF(dd, @a, @b),\n"
     "DATEDIFF(d, @a, @b), DATEDIFF(wk, @a, @b), DATEDIFF(ww, @a, @b), DATEDIFF(hh, @a, @b), DATEDIFF(mi, @a, @b),\n"
     "DATEDIFF(n, @a, @b), DATEDIFF(ss, @a, @b), DATEDIFF(s, @a, @b), DATEDIFF(ms, @a, @b), DATEDIFF(mcs, @a, @b),\n"
     "DATEDIFF(ns, @a, @b), DATEDIFF(NANOSECOND, @a, @b), DATEDIFF(Dw, @a, @b), DATEDIFF(w, @a, @b)",
     {"cols ,,,,,,,,,,,,,,,,,,,,,,", "row 1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,100,100,1,1"}},
    {"DATEDIFF across a year's end and over a leap day",
     "SELECT DATEDIFF(year, '2020-12-31', '2021-01-01') AS y, DATEDIFF(day, '2036-03-01', '2036-02-28') AS d, "
     "DATEDIFF(month, '2021-01-31', '2021-02-01') AS m, DATEDIFF(week, '2007-01-01', '2007-01-06') AS same_week",
     {"cols y,d,m,same_week", "row 1,-2,1,0"}},
    {"DATEDIFF of a table's columns and of variables",
     "SELECT DATEDIFF(day, startDate, endDate) AS 'Duration' FROM dbo.Duration;\n"
     "DECLARE @startdate DATETIME2 = '2007-05-05 12:10:09.3312722';\n"
     "DECLARE @enddate DATETIME2 = '2007-05-04 12:10:09.3312722';\n"
     "SELECT DATEDIFF(day, @startdate, @enddate) AS d, DATEDIFF(day, '2007-05-07 09:53:01.0376635', '2007-05-08 "
     "09:53:01.0376635') AS e",
     {"cols Duration", "row 1", "cols d,e", "row -1,1"}},
    {"DATEDIFF ignores DATEFIRST: its weeks begin on Sunday",
     "SET DATEFIRST 1\n"
     "SELECT DATEDIFF(week, '2007-04-21', '2007-04-22') AS sat_sun, DATEDIFF(week, '2007-04-22', '2007-04-23') AS "
     "sun_mon",
     {"cols sat_sun,sun_mon", "row 1,0"}},
    {"the parts of a difference, as the DATEDIFF reference's example finds them",
     "DECLARE @date1 DATETIME = '1900-01-01 00:00:00.000', @date2 DATETIME = '2018-12-12 07:08:01.123';\n"
     "DECLARE @years INT, @months INT, @days INT, @hours INT, @minutes INT, @seconds INT, @milliseconds INT;\n"
     "SELECT @years = DATEDIFF(yy, @date1, @date2)\n"
     "IF DATEADD(yy, -@years, @date2) < @date1 SELECT @years = @years - 1\n"
     "SET @date2 = DATEADD(yy, -@years, @date2)\n"
     "SELECT @months = DATEDIFF(mm, @date1, @date2)\n"
     "IF DATEADD(mm, -@months, @date2) < @date1 SELECT @months = @months - 1\n"
     "SET @date2 = DATEADD(mm, -@months, @date2)\n"
     "SELECT @days = DATEDIFF(dd, @date1, @date2)\n"
     "IF DATEADD(dd, -@days, @date2) < @date1 SELECT @days = @days - 1\n"
     "SET @date2 = DATEADD(dd, -@days, @date2)\n"
     "SELECT @hours = DATEDIFF(hh, @date1, @date2)\n"
     "IF DATEADD(hh, -@hours, @date2) < @date1 SELECT @hours = @hours - 1\n"
     "SET @date2 = DATEADD(hh, -@hours, @date2)\n"
     "SELECT @minutes = DATEDIFF(mi, @date1, @date2)\n"
     "IF DATEADD(mi, -@minutes, @date2) < @date1 SELECT @minutes = @minutes - 1\n"
     "SET @date2 = DATEADD(mi, -@minutes, @date2)\n"
     "SELECT @seconds = DATEDIFF(s, @date1, @date2)\n"
     "IF DATEADD(s, -@seconds, @date2) < @date1 SELECT @seconds = @seconds - 1\n"
     "SET @date2 = DATEADD(s, -@seconds, @date2)\n"
     "SELECT @milliseconds = DATEDIFF(ms, @date1, @date2)\n"
     "SELECT @years AS years, @months AS months, @days AS days, @hours AS hours, @minutes AS minutes, @seconds AS "
     "seconds, @milliseconds AS milliseconds",
     {"cols years,months,days,hours,minutes,seconds,milliseconds", "row 118,11,11,7,8,1,123"}},
    {"DATEDIFF compares times with their offsets",
     "SELECT DATEDIFF(hour, '2007-05-10 00:00:00 +05:00', '2007-05-10 00:00:00 +00:00') AS h, DATEDIFF(day, "
     "'2007-05-10 23:00:00 -02:00', '2007-05-11 00:30:00 +00:00') AS d",
     {"cols h,d", "row 5,0"}},
    {"DATEDIFF_BIG counts what overflows DATEDIFF's int",
     "SELECT DATEDIFF_BIG(millisecond, '2000-01-01', '2000-02-01') AS ms",
     {"cols ms", "row 2678400000"}},
    {"DATEDIFF beyond an int",
     "SELECT DATEDIFF(day, '2000-01-01', '2000-02-01') AS d\n"
     "SELECT DATEDIFF(millisecond, '2000-01-01', '2000-02-01') AS ms",
     {"cols d", "row 31"},
     535,
     2,
     "The datediff function resulted in an overflow. The number of dateparts separating two date/time instances is "
     "too large. Try to use datediff with a less precise datepart."},
    {"DATEDIFF does not count time zone offsets",
     "SELECT DATEDIFF(tz, '2007-05-10 00:00:01 +05:10', '2007-05-10 00:00:01 +01:00')",
     {},
     9806,
     1,
     "The datepart tz is not supported by date function datediff."},

    {"DATEADD of a month keeps the day or takes the month's last",
     "SELECT DATEADD(month, 1, '20060830') AS a, DATEADD(month, 1, '20060831') AS b, DATEADD(month, 1, "
     "CAST('2024-01-31' AS date)) AS leap, DATEADD(year, 1, CAST('2024-02-29' AS date)) AS after_leap",
     {"cols a,b,leap,after_leap", "row 2006-09-30 00:00:00.000,2006-09-30 00:00:00.000,2024-02-29,2025-02-28"}},
    {"DATEADD of each datepart to a datetime2",
     KOVRA_DT2 "SELECT 'year', DATEADD(year,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'quarter',DATEADD(quarter,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'month',DATEADD(month,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'dayofyear',DATEADD(dayofyear,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'day',DATEADD(day,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'week',DATEADD(week,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'weekday',DATEADD(weekday,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'hour',DATEADD(hour,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'minute',DATEADD(minute,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'second',DATEADD(second,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'millisecond',DATEADD(millisecond,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'microsecond',DATEADD(microsecond,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT 'nanosecond',DATEADD(nanosecond,1,@datetime2);",
     {"cols ,", "row year,2008-01-01 13:10:10.1111111", "row quarter,2007-04-01 13:10:10.1111111",
      "row month,2007-02-01 13:10:10.1111111", "row dayofyear,2007-01-02 13:10:10.1111111",
      "row day,2007-01-02 13:10:10.1111111", "row week,2007-01-08 13:10:10.1111111",
      "row weekday,2007-01-02 13:10:10.1111111", "row hour,2007-01-01 14:10:10.1111111",
      "row minute,2007-01-01 13:11:10.1111111", "row second,2007-01-01 13:10:11.1111111",
      "row millisecond,2007-01-01 13:10:10.1121111", "row microsecond,2007-01-01 13:10:10.1111121",
      "row nanosecond,2007-01-01 13:10:10.1111111"}},
    {"DATEADD carries into the next datepart",
     "DECLARE @datetime2 datetime2 = '2007-01-01 01:01:01.1111111';\n"
     "SELECT DATEADD(quarter,4,@datetime2) AS q, DATEADD(month,13,@datetime2) AS m, "
     "DATEADD(dayofyear,365,@datetime2) AS dy, DATEADD(day,365,@datetime2) AS d, DATEADD(week,5,@datetime2) AS wk,\n"
     "DATEADD(weekday,31,@datetime2) AS dw, DATEADD(hour,23,@datetime2) AS h, DATEADD(minute,59,@datetime2) AS mi, "
     "DATEADD(second,59,@datetime2) AS s, DATEADD(millisecond,1,@datetime2) AS ms",
     {"cols q,m,dy,d,wk,dw,h,mi,s,ms",
      "row 2008-01-01 01:01:01.1111111,2008-02-01 01:01:01.1111111,2008-01-01 01:01:01.1111111,2008-01-01 "
      "01:01:01.1111111,2007-02-05 01:01:01.1111111,2007-02-01 01:01:01.1111111,2007-01-02 "
      "00:01:01.1111111,2007-01-01 02:00:01.1111111,2007-01-01 01:02:00.1111111,2007-01-01 01:01:01.1121111"}},
    {"DATEADD of fractions of a second, nanoseconds rounded to the type's",
     KOVRA_DT2 "SELECT '1 millisecond', DATEADD(millisecond,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT '2 milliseconds', DATEADD(millisecond,2,@datetime2)\n"
               "UNION ALL\n"
               "SELECT '1 microsecond', DATEADD(microsecond,1,@datetime2)\n"
               "UNION ALL\n"
               "SELECT '2 microseconds', DATEADD(microsecond,2,@datetime2)\n"
               "UNION ALL\n"
               "SELECT '49 nanoseconds', DATEADD(nanosecond,49,@datetime2)\n"
               "UNION ALL\n"
               "SELECT '50 nanoseconds', DATEADD(nanosecond,50,@datetime2)\n"
               "UNION ALL\n"
               "SELECT '150 nanoseconds', DATEADD(nanosecond,150,@datetime2);",
     {"cols ,", "row 1 millisecond,2007-01-01 13:10:10.1121111", "row 2 milliseconds,2007-01-01 13:10:10.1131111",
      "row 1 microsecond,2007-01-01 13:10:10.1111121", "row 2 microseconds,2007-01-01 13:10:10.1111131",
      "row 49 nanoseconds,2007-01-01 13:10:10.1111111", "row 50 nanoseconds,2007-01-01 13:10:10.1111112",
      "row 150 nanoseconds,2007-01-01 13:10:10.1111113"}},
    {"DATEADD keeps its date's type: a datetime, rounded to its 1/300 s",
     "DECLARE @days INT = 365, @datetime DATETIME = '2000-01-01 01:01:01.111';\n"
     "SELECT DATEADD(day, @days, @datetime) AS d",
     {"cols d", "row 2000-12-31 01:01:01.110"}},
    {"DATEADD keeps its date's type: time, smalldatetime and datetimeoffset",
     "DECLARE @t time(0) = '23:30:00', @s smalldatetime = '2007-05-08 12:35:00', @o datetimeoffset = '2007-05-10 "
     "00:00:01.1234567 +05:10';\n"
     "SELECT DATEADD(hour, 1, @t) AS t, DATEADD(second, 29, @s) AS s29, DATEADD(second, 30, @s) AS s30, "
     "DATEADD(second, -30, @s) AS s_30, DATEADD(millisecond, 29998, @s) AS ms29998, DATEADD(millisecond, 29999, @s) "
     "AS ms29999, DATEADD(day, 1, @o) AS o",
     {"cols t,s29,s30,s_30,ms29998,ms29999,o",
      "row 00:30:00,2007-05-08 12:35:00,2007-05-08 12:36:00,2007-05-08 12:35:00,2007-05-08 12:35:00,2007-05-08 "
      "12:36:00,2007-05-11 00:00:01.1234567 +05:10"}},
    {"DATEADD of a column keeps the column's type and precision, in a computed column and a recursive query too",
     "CREATE TABLE dbo.Slots (s datetime2(0), s3 datetime2(3), t time(0), o datetimeoffset(0), ends AS "
     "DATEADD(minute, 20, s));\n"
     "INSERT dbo.Slots (s, s3, t, o) VALUES ('2024-01-08T09:15:00', '2024-01-08T09:15:00', '09:15', '2024-01-08 "
     "09:15 +01:00');\n"
     "SELECT DATEADD(minute, 15, s) AS s0, DATEADD(minute, 15, s3) AS s3, DATEADD(hour, 15, t) AS t0, DATEADD(day, "
     "1, o) AS o0, ends, DATEADD(day, 1, DATEADD(minute, 5, s)) AS nested, SWITCHOFFSET(o, '-05:00') AS switched "
     "FROM dbo.Slots;\n"
     "WITH r AS (SELECT 1 AS n, s FROM dbo.Slots UNION ALL SELECT n + 1, DATEADD(day, 7, s) FROM r WHERE n < 2)\n"
     "SELECT n, s FROM r",
     {"(1 rows)", "cols s0,s3,t0,o0,ends,nested,switched",
      "row 2024-01-08 09:30:00,2024-01-08 09:30:00.000,00:15:00,2024-01-09 09:15:00 +01:00,2024-01-08 09:35:00,"
      "2024-01-09 09:20:00,2024-01-08 03:15:00 -05:00",
      "cols n,s", "row 1,2024-01-08 09:15:00", "row 2,2024-01-15 09:15:00"}},
    {"DATEADD of a number of days to a number: the datetime 1900-01-01 plus that many days",
     "SELECT DATEADD(day, 1, 0) AS a, DATEADD(dd, 0, DATEDIFF(dd, 0, '2026-12-14 09:05:03.250')) AS midnight",
     {"cols a,midnight", "row 1900-01-02 00:00:00.000,2026-12-14 00:00:00.000"}},
    {"DATEADD past the end of datetime",
     "SELECT DATEADD(year, 1, '20060731') AS y\nSELECT DATEADD(year,2147483647, '20060731');",
     {"cols y", "row 2007-07-31 00:00:00.000"},
     517,
     2,
     "Adding a value to a 'datetime' column caused an overflow."},
    {"DATEADD of a number beyond an int",
     "SELECT DATEADD(year,-2147483649, '20060731');",
     {},
     8115,
     1,
     "Arithmetic overflow error converting expression to data type int."},
    {"DATEADD of microseconds to a datetime",
     "SELECT DATEADD(microsecond, 1, '20060731')",
     {},
     9810,
     1,
     "The datepart microsecond is not supported by date function dateadd for data type datetime."},

    {"DATEPART of each datepart and its abbreviations",
     KOVRA_WHEN
     "SELECT DATEPART(year, @w) AS y, DATEPART(yyyy, @w) AS yyyy, DATEPART(qq, @w) AS q, DATEPART(m, @w) AS m,\n"
     "DATEPART(dy, @w) AS dy, DATEPART(d, @w) AS d, DATEPART(wk, @w) AS wk, DATEPART(dw, @w) AS dw,\n"
     "DATEPART(hh, @w) AS h, DATEPART(n, @w) AS n, DATEPART(ss, @w) AS s, DATEPART(ms, @w) AS ms,\n"
     "DATEPART(mcs, @w) AS mcs, DATEPART(ns, @w) AS ns, DATEPART(tz, @w) AS tz, DATEPART(isowk, @w) AS isowk,\n"
     "DATEPART(ISO_WEEK, @w) AS iso, DATEPART(tzoffset, '2007-05-10  00:00:01.1234567 +05:10') AS literal_tz",
     {"cols y,yyyy,q,m,dy,d,wk,dw,h,n,s,ms,mcs,ns,tz,isowk,iso,literal_tz",
      "row 2007,2007,4,10,303,30,44,3,12,15,32,123,123456,123456700,310,44,44,310"}},
    {"DATEPART of week and weekday under each SET DATEFIRST",
     "SET DATEFIRST 1\n"
     "SELECT DATEPART(week, '2007-04-21 '), DATEPART(weekday, '2007-04-21 '), @@DATEFIRST\n"
     "SET DATEFIRST 2\n"
     "SELECT DATEPART(week, '2007-04-21 '), DATEPART(weekday, '2007-04-21 '), @@DATEFIRST\n"
     "SET DATEFIRST 3\n"
     "SELECT DATEPART(week, '2007-04-21 '), DATEPART(weekday, '2007-04-21 '), @@DATEFIRST\n"
     "SET DATEFIRST 4\n"
     "SELECT DATEPART(week, '2007-04-21 '), DATEPART(weekday, '2007-04-21 '), @@DATEFIRST\n"
     "SET DATEFIRST 5\n"
     "SELECT DATEPART(week, '2007-04-21 '), DATEPART(weekday, '2007-04-21 '), @@DATEFIRST\n"
     "SET DATEFIRST 6\n"
     "SELECT DATEPART(week, '2007-04-21 '), DATEPART(weekday, '2007-04-21 '), @@DATEFIRST\n"
     "SET DATEFIRST 7\n"
     "SELECT DATEPART(week, '2007-04-21 '), DATEPART(weekday, '2007-04-21 '), @@DATEFIRST",
     {"cols ,,", "row 16,6,1", "cols ,,", "row 17,5,2", "cols ,,", "row 17,4,3", "cols ,,", "row 17,3,4", "cols ,,",
      "row 17,2,5", "cols ,,", "row 17,1,6", "cols ,,", "row 16,7,7"}},
    {"DATEPART of weekday follows the session's DATEFIRST",
     "SET DATEFIRST 7;\n"
     "SELECT DATEPART(dw, '1999-1-1') AS DayOfWeek;\n"
     "SET DATEFIRST 3;\n"
     "SELECT DATEPART(dw, '1999-1-1') AS DayOfWeek, DATEPART(wk, 'Jan 1, 2027') AS first_week;",
     {"cols DayOfWeek", "row 6", "cols DayOfWeek,first_week", "row 3,1"}},
    {"DATEPART of what a literal leaves out, of a number and of US dates",
     "SELECT DATEPART(year, '12:10:30.123'), DATEPART(month, '12:10:30.123'), DATEPART(day, '12:10:30.123'), "
     "DATEPART(dayofyear, '12:10:30.123'), DATEPART(weekday, '12:10:30.123')\n"
     "SELECT DATEPART(year, 0), DATEPART(month, 0), DATEPART(day, 0), DATEPART(day, '12/20/1974'), DATEPART(year, "
     "'12/20/1974')\n"
     "SELECT DATEPART(millisecond, '00:00:01.1234567'), DATEPART(microsecond, '00:00:01.1234567'), "
     "DATEPART(nanosecond, '00:00:01.1234567')",
     {"cols ,,,,", "row 1900,1,1,1,2", "cols ,,,,", "row 1900,1,1,20,1974", "cols ,,", "row 123,123456,123456700"}},
    {"dates written in the forms the server reads",
     "SELECT DATEPART(hour, '2007-05-10T13:10:00') AS iso, DATEPART(month, 'April 15, 1998') AS alpha, "
     "DATEPART(day, '15 April 1998') AS alpha2, DATEPART(year, '19980415') AS unseparated, DATEPART(minute, "
     "'1998-04-15 3:45PM') AS pm, DATEPART(hour, '1998-04-15 3:45PM') AS pm_hour",
     {"cols iso,alpha,alpha2,unseparated,pm,pm_hour", "row 13,4,15,1998,45,15"}},
    {"DATEPART of a part a time does not hold",
     "DECLARE @t time = '12:10:30.123';\nSELECT DATEPART(year, @t);",
     {},
     9810,
     2,
     "The datepart year is not supported by date function datepart for data type time."},
    {"DATENAME of a part a date does not hold",
     "DECLARE @d date = '2007-10-30';\nSELECT DATENAME(month, @d) AS m\nSELECT DATENAME(hour, @d)",
     {"cols m", "row October"},
     9810,
     3,
     "The datepart hour is not supported by date function datename for data type date."},
    {"DATEDIFF_BIG's datepart",
     "SELECT DATEDIFF_BIG(fortnight, '2007-10-30', '2007-11-30')",
     {},
     155,
     1,
     "'fortnight' is not a recognized datediff_big option."},
    {"SET DATEFIRST out of range", "SET DATEFIRST 8", {}, 2742, 1, "SET DATEFIRST 8 is out of range."},
    {"DATENAME of each datepart",
     KOVRA_WHEN
     "SELECT DATENAME(year, @w) AS y, DATENAME(quarter, @w) AS q, DATENAME(month, @w) AS m,\n"
     "DATENAME(dayofyear, @w) AS dy, DATENAME(day, @w) AS d, DATENAME(week, @w) AS wk, DATENAME(weekday, @w) AS dw,\n"
     "DATENAME(hour, @w) AS h, DATENAME(minute, @w) AS n, DATENAME(second, @w) AS s,\n"
     "DATENAME(millisecond, @w) AS ms, DATENAME(microsecond, @w) AS mcs, DATENAME(nanosecond, @w) AS ns,\n"
     "DATENAME(TZoffset, @w) AS tz, DATENAME(ISOWW, @w) AS iso",
     {"cols y,q,m,dy,d,wk,dw,h,n,s,ms,mcs,ns,tz,iso",
      "row 2007,4,October,303,30,44,Tuesday,12,15,32,123,123456,123456700,+05:10,44"}},
    {"DATENAME of an offset west of UTC, and of a value without one",
     "SELECT DATENAME(tz, '2007-10-30 12:15:32.1234567 -00:30') AS a, DATENAME(tzoffset, SYSDATETIME()) AS b",
     {"cols a,b", "row -00:30,0"}},
    {"DATENAME of what a literal leaves out",
     "SELECT DATENAME(year, '12:10:30.123'), DATENAME(month, '12:10:30.123'), DATENAME(day, '12:10:30.123'), "
     "DATENAME(dayofyear, '12:10:30.123'), DATENAME(weekday, '12:10:30.123');",
     {"cols ,,,,", "row 1900,January,1,1,Monday"}},
    {"the datepart is a keyword: an unknown one",
     "SELECT DATEPART(year, '2007-10-30') AS y\nSELECT DATEPART(decade, '2007-10-30')",
     {"cols y", "row 2007"},
     155,
     2,
     "'decade' is not a recognized datepart option."},
    {"the datepart is a keyword: a quoted one",
     "SELECT 1 AS one;\nSELECT DATEADD('month', 1, '2007-10-30')",
     {"cols one", "row 1"},
     1023,
     2,
     "Invalid parameter 1 specified for dateadd."},
    {"the datepart is a keyword: a variable",
     "DECLARE @part varchar(10) = 'day';\nSELECT DATEDIFF(@part, '2007-10-30', '2007-10-31')",
     {},
     1023,
     2,
     "Invalid parameter 1 specified for datediff."},
    {"a text that is no date",
     "SELECT DATEPART(day, 'the 30th')",
     {},
     241,
     1,
     "Conversion failed when converting date and/or time from character string."},
    {"NULL dates and numbers give NULL",
     "SELECT DATEADD(day, 1, NULL) AS a, DATEADD(day, NULL, '2007-10-30') AS b, DATEDIFF(day, NULL, '2007-10-30') AS "
     "c, DATEPART(day, NULL) AS d, DATENAME(month, NULL) AS e",
     {"cols a,b,c,d,e", "row NULL,NULL,NULL,NULL,NULL"}},
    {"the clock's date functions",
     "SELECT GETDATE() AS now, GETUTCDATE() AS utc, SYSDATETIME() AS precise, SYSUTCDATETIME() AS precise_utc, "
     "DATEADD(hour, 1, SYSDATETIME()) AS later",
     {"cols now,utc,precise,precise_utc,later",
      "row 2026-12-14 09:05:03.250,2026-12-14 09:05:03.250,2026-12-14 09:05:03.2500000,2026-12-14 "
      "09:05:03.2500000,2026-12-14 10:05:03.2500000"}},    // DATETRUNC and DATE_BUCKET: the examples of their reference pages.
    {"DATETRUNC cuts a datetime2 to each datepart, weeks from DATEFIRST",
     "DECLARE @d datetime2 = '2021-12-08 11:30:15.1234567';\n"
     "SELECT DATETRUNC(year, @d) AS y, DATETRUNC(quarter, @d) AS q, DATETRUNC(month, @d) AS m, DATETRUNC(week, @d) "
     "AS wk, DATETRUNC(iso_week, @d) AS iso, DATETRUNC(dayofyear, @d) AS dy, DATETRUNC(day, @d) AS d,\n"
     "DATETRUNC(hour, @d) AS h, DATETRUNC(minute, @d) AS mi, DATETRUNC(second, @d) AS s, DATETRUNC(millisecond, @d) "
     "AS ms, DATETRUNC(microsecond, @d) AS mcs;\n"
     "SET DATEFIRST 3;\nSELECT DATETRUNC(wk, @d) AS w3;\nSET DATEFIRST 4;\nSELECT DATETRUNC(ww, @d) AS w4",
     {"cols y,q,m,wk,iso,dy,d,h,mi,s,ms,mcs",
      "row 2021-01-01 00:00:00.0000000,2021-10-01 00:00:00.0000000,2021-12-01 00:00:00.0000000,2021-12-05 "
      "00:00:00.0000000,2021-12-06 00:00:00.0000000,2021-12-08 00:00:00.0000000,2021-12-08 00:00:00.0000000,2021-12-08 "
      "11:00:00.0000000,2021-12-08 11:30:00.0000000,2021-12-08 11:30:15.0000000,2021-12-08 11:30:15.1230000,2021-12-08 "
      "11:30:15.1234560",
      "cols w3", "row 2021-12-08 00:00:00.0000000", "cols w4", "row 2021-12-02 00:00:00.0000000"}},
    {"DATETRUNC reads a text as datetime2(7) and keeps a value at its type's precision",
     "DECLARE @c char(200) = '2021-12-08', @n nvarchar(max) = '2021-12-08 11:12:11', @dt datetime = '2021-12-08 "
     "11:30:15.123', @day date = '2021-12-08', @sd smalldatetime = '2021-12-08 11:31:15';\n"
     "SELECT DATETRUNC(month, '2021-12-08') AS a, DATETRUNC(yyyy, '2021-12-08 11:30:15.1234567') AS b, "
     "DATETRUNC(millisecond, @c) AS c, DATETRUNC(minute, @n) AS d, DATETRUNC(m, SYSDATETIME()) AS e,\n"
     "DATETRUNC(yyyy, CONVERT(date, '2021-12-1')) AS f, DATETRUNC(millisecond, @dt) AS g, DATETRUNC(day, @day) AS h, "
     "DATETRUNC(minute, @sd) AS i, DATETRUNC(second, @sd) AS j, DATETRUNC(day, CAST(NULL AS date)) AS k",
     {"cols a,b,c,d,e,f,g,h,i,j,k",
      "row 2021-12-01 00:00:00.0000000,2021-01-01 00:00:00.0000000,2021-12-08 00:00:00.0000000,2021-12-08 "
      "11:12:00.0000000,2026-12-01 00:00:00.0000000,2021-01-01,2021-12-08 11:30:15.123,2021-12-08,2021-12-08 "
      "11:31:00,2021-12-08 11:31:00,NULL"}},
    {"DATETRUNC answers its date's type",
     "DECLARE @o datetimeoffset(3) = '2021-12-08 11:30:15.123 +05:00', @t time(4) = '11:30:15.1234';\n"
     "SELECT DATETRUNC(month, '2021-12-08') AS a, DATETRUNC(second, @o) AS b, DATETRUNC(hour, @t) AS c INTO Cut;\n"
     "SELECT * FROM Cut;\n"
     "SELECT name, TYPE_NAME(system_type_id) AS t, scale FROM sys.columns WHERE object_id = OBJECT_ID('Cut') ORDER "
     "BY name",
     {"(1 rows)", "cols a,b,c", "row 2021-12-01 00:00:00.0000000,2021-12-08 11:30:15.000 +05:00,11:00:00.0000",
      "cols name,t,scale", "row a,datetime2,7", "row b,datetimeoffset,3", "row c,time,4"}},
    {"DATETRUNC to a part of the calendar of a time",
     "DECLARE @d time = '12:12:12';\nSELECT DATETRUNC(year, @d);",
     {},
     9810,
     2,
     "The datepart year is not supported by date function datetrunc for data type time."},
    {"DATETRUNC of a column of a type it does not cut to the datepart, over no rows",
     "DECLARE @e TABLE (t time);\nSELECT DATETRUNC(year, t) FROM @e",
     {},
     9810,
     2,
     "The datepart year is not supported by date function datetrunc for data type time."},
    {"DATETRUNC to a fraction finer than the type keeps",
     "DECLARE @d datetime2(3) = '2021-12-12 12:12:12.12345';\nSELECT DATETRUNC(microsecond, @d);",
     {},
     9810,
     2,
     "The datepart microsecond is not supported by date function datetrunc for data type datetime2."},
    {"DATETRUNC to the week before the type's first day",
     "DECLARE @d date = '0001-01-01 00:00:00';\nSELECT DATETRUNC(week, @d);",
     {},
     9837,
     2,
     "An invalid date value was encountered: The date value is less than the minimum date value allowed for the "
     "data type."},
    {"DATETRUNC to a datepart it does not take",
     "SELECT DATETRUNC(nanosecond, SYSDATETIME())",
     {},
     9810,
     1,
     "The datepart nanosecond is not supported by date function datetrunc for data type datetime2."},
    {"DATETRUNC of a word that is no datepart",
     "SELECT DATETRUNC(fortnight, SYSDATETIME())",
     {},
     155,
     1,
     "'fortnight' is not a recognized datetrunc option."},
    {"DATE_BUCKET counts buckets from 1900-01-01 or from its origin",
     "DECLARE @date datetime2 = '2020-04-15 21:22:11', @later datetime2 = '2020-06-15 21:22:11', @origin datetime2 = "
     "'2019-01-01 00:00:00';\n"
     "SELECT DATE_BUCKET(WEEK, 1, @date) AS w1, DATE_BUCKET(WEEK, 2, @date) AS w2, DATE_BUCKET(WEEK, 3, @date) AS w3, "
     "DATE_BUCKET(WEEK, 4, @date) AS w4, DATE_BUCKET(WEEK, 6, @date) AS w6, DATE_BUCKET(WEEK, 5, @date) AS w5,\n"
     "DATE_BUCKET(WEEK, 5, @later, @origin) AS o5, DATE_BUCKET(HOUR, 2, @later, @origin) AS h2",
     {"cols w1,w2,w3,w4,w6,w5,o5,h2",
      "row 2020-04-13 00:00:00.0000000,2020-04-13 00:00:00.0000000,2020-04-13 00:00:00.0000000,2020-04-13 "
      "00:00:00.0000000,2020-04-13 00:00:00.0000000,2020-04-06 00:00:00.0000000,2020-06-09 00:00:00.0000000,2020-06-15 "
      "20:00:00.0000000"}},
    {"DATE_BUCKET of a width of 1 for each datepart",
     "DECLARE @date DATETIME2 = '2020-04-30 21:21:21';\n"
     "SELECT 'Week', DATE_BUCKET(WEEK, 1, @date)\nUNION ALL\nSELECT 'Day', DATE_BUCKET(DAY, 1, @date)\nUNION ALL\n"
     "SELECT 'Hour', DATE_BUCKET(HOUR, 1, @date)\nUNION ALL\nSELECT 'Minutes', DATE_BUCKET(MINUTE, 1, @date)\n"
     "UNION ALL\nSELECT 'Seconds', DATE_BUCKET(SECOND, 1, @date);",
     {"cols ,", "row Week,2020-04-27 00:00:00.0000000", "row Day,2020-04-30 00:00:00.0000000",
      "row Hour,2020-04-30 21:00:00.0000000", "row Minutes,2020-04-30 21:21:00.0000000",
      "row Seconds,2020-04-30 21:21:21.0000000"}},
    {"DATE_BUCKET of variables, expressions and the clock",
     "DECLARE @days INT = 365, @datetime DATETIME2 = '2000-01-01 01:01:01.1110000';\n"
     "SELECT DATE_BUCKET(DAY, @days, @datetime) AS a, DATE_BUCKET(WEEK, 10, SYSDATETIME()) AS b, DATE_BUCKET(DAY, "
     "10, SYSUTCDATETIME()) AS c, DATE_BUCKET(WEEK, (10/2), SYSDATETIME()) AS d, DATE_BUCKET(DAY, 1, CAST(NULL AS "
     "date)) AS n",
     {"cols a,b,c,d,n",
      "row 1999-12-08 00:00:00.0000000,2026-11-16 00:00:00.0000000,2026-12-06 00:00:00.0000000,2026-11-16 "
      "00:00:00.0000000,NULL"}},
    {"DATE_BUCKET of a width beyond int",
     "DECLARE @date DATETIME2 = '2020-04-30 00:00:00';\nSELECT DATE_BUCKET(DAY, 2147483648, @date);",
     {},
     8115,
     2,
     "Arithmetic overflow error converting expression to data type int."},
    {"DATE_BUCKET of a width that is not positive",
     "DECLARE @date DATETIME2 = '2020-04-30 00:00:00';\nSELECT DATE_BUCKET(DAY, -1, @date);",
     {},
     9834,
     2,
     "Invalid bucket width value passed to DATE_BUCKET function. Only positive values are allowed."},
    {"DATE_BUCKET of a date before its origin is refused",
     "SELECT DATE_BUCKET(DAY, 1, CAST('1890-01-01' AS date))",
     {},
     40517,
     1,
     "Keyword or statement option 'DATE_BUCKET of a date before its origin' is not supported in this version of SQL "
     "Server."},
    {"DATE_BUCKET of a text is refused",
     "SELECT DATE_BUCKET(DAY, 1, '2020-04-30')",
     {},
     40517,
     1,
     "Keyword or statement option 'DATE_BUCKET of a value that is not a date, time, datetime, smalldatetime or "
     "datetime2' is not supported in this version of SQL Server."},
};

#undef KOVRA_BOUNDARY
#undef KOVRA_WHEN
#undef KOVRA_DT2

class DateFunctions : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        Clock::install(std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3, 250), Qt::UTC)));
        run(QStringLiteral("CREATE TABLE dbo.Duration (startDate datetime2, endDate datetime2)"));
        run(QStringLiteral("INSERT INTO dbo.Duration(startDate, endDate) VALUES ('2007-05-06 12:10:09', '2007-05-07 "
                           "12:10:09')"));
    }
    void TearDown() override
    {
        Clock::install(nullptr);
        LocalDbFixture::TearDown();
    }
};

const QueryCase kWindowCases[] = {
    {"DENSE_RANK, RANK and ROW_NUMBER within partitions",
     "SELECT ProductID, Name, LocationID, Quantity,\n"
     "DENSE_RANK() OVER (PARTITION BY LocationID ORDER BY Quantity DESC) AS Rank,\n"
     "RANK() OVER (PARTITION BY LocationID ORDER BY Quantity DESC) AS R,\n"
     "ROW_NUMBER() OVER (PARTITION BY LocationID ORDER BY Quantity DESC, ProductID) AS N\n"
     "FROM ProductInventory WHERE LocationID BETWEEN 3 AND 4 ORDER BY LocationID, Quantity DESC, ProductID",
     {"cols ProductID,Name,LocationID,Quantity,Rank,R,N", "row 494,Paint - Silver,3,49,1,1,1",
      "row 495,Paint - Blue,3,49,1,1,2", "row 493,Paint - Red,3,41,2,3,3", "row 496,Paint - Yellow,3,30,3,4,4",
      "row 492,Paint - Black,3,17,4,5,5", "row 495,Paint - Blue,4,35,1,1,1", "row 496,Paint - Yellow,4,25,2,2,2",
      "row 493,Paint - Red,4,24,3,3,3", "row 492,Paint - Black,4,14,4,4,4", "row 494,Paint - Silver,4,12,5,5,5"}},
    {"NTILE deals the rows into groups, the larger first",
     "SELECT FirstName, LastName, NTILE(4) OVER(ORDER BY SalesYTD DESC) AS Quartile FROM SalesPerson ORDER BY "
     "SalesYTD DESC",
     {"cols FirstName,LastName,Quartile", "row Linda,Mitchell,1", "row Jae,Pak,1", "row Michael,Blythe,1",
      "row Jillian,Carson,1", "row Ranjit,Varkey Chudukatil,2", "row José,Saraiva,2", "row Shu,Ito,2",
      "row Tsvi,Reiter,2", "row Rachel,Valdez,3", "row Tete,Mensa-Annan,3", "row David,Campbell,3",
      "row Garrett,Vargas,4", "row Lynn,Tsoflias,4", "row Pamela,Ansman-Wolfe,4"}},
    {"NTILE of a variable's number of groups in each partition",
     "DECLARE @NTILE_Var int = 4;\n"
     "SELECT FirstName, LastName, NTILE(@NTILE_Var) OVER(PARTITION BY PostalCode ORDER BY SalesYTD DESC) AS "
     "Quartile, PostalCode FROM SalesPerson ORDER BY PostalCode, SalesYTD DESC",
     {"cols FirstName,LastName,Quartile,PostalCode", "row Linda,Mitchell,1,98027", "row Michael,Blythe,1,98027",
      "row Jillian,Carson,2,98027", "row Tsvi,Reiter,2,98027", "row Garrett,Vargas,3,98027",
      "row Pamela,Ansman-Wolfe,4,98027", "row Jae,Pak,1,98055", "row Ranjit,Varkey Chudukatil,1,98055",
      "row José,Saraiva,2,98055", "row Shu,Ito,2,98055", "row Rachel,Valdez,3,98055", "row Tete,Mensa-Annan,3,98055",
      "row David,Campbell,4,98055", "row Lynn,Tsoflias,4,98055"}},
    {"ROW_NUMBER over a named window",
     "SELECT ROW_NUMBER() OVER win AS \"Row Number\", LastName, PostalCode FROM SalesPerson\n"
     "WINDOW win AS (PARTITION BY PostalCode ORDER BY SalesYTD DESC)\n"
     "ORDER BY PostalCode, \"Row Number\"",
     {"cols Row Number,LastName,PostalCode", "row 1,Mitchell,98027", "row 2,Blythe,98027", "row 3,Carson,98027",
      "row 4,Reiter,98027", "row 5,Vargas,98027", "row 6,Ansman-Wolfe,98027", "row 1,Pak,98055",
      "row 2,Varkey Chudukatil,98055", "row 3,Saraiva,98055", "row 4,Ito,98055", "row 5,Valdez,98055",
      "row 6,Mensa-Annan,98055", "row 7,Campbell,98055", "row 8,Tsoflias,98055"}},
    {"the first rows of each partition, filtered outside the query that numbers them",
     "SELECT LastName, PostalCode FROM (SELECT LastName, PostalCode, ROW_NUMBER() OVER (PARTITION BY PostalCode "
     "ORDER BY SalesYTD DESC) AS rn FROM SalesPerson) AS ranked WHERE rn <= 2 ORDER BY PostalCode, rn",
     {"cols LastName,PostalCode", "row Mitchell,98027", "row Blythe,98027", "row Pak,98055",
      "row Varkey Chudukatil,98055"}},
    {"LAG with a default for the first row",
     "SELECT BusinessEntityID, YEAR(QuotaDate) AS SalesYear, SalesQuota AS CurrentQuota, LAG(SalesQuota, 1, 0) OVER "
     "(ORDER BY QuotaDate) AS PreviousQuota FROM SalesPersonQuotaHistory WHERE BusinessEntityID = 275 AND "
     "YEAR(QuotaDate) IN (2005, 2006) ORDER BY QuotaDate",
     {"cols BusinessEntityID,SalesYear,CurrentQuota,PreviousQuota", "row 275,2005,367000.0000,0.0000",
      "row 275,2005,556000.0000,367000.0000", "row 275,2006,502000.0000,556000.0000",
      "row 275,2006,550000.0000,502000.0000", "row 275,2006,1429000.0000,550000.0000",
      "row 275,2006,1324000.0000,1429000.0000"}},
    {"LAG within partitions",
     "SELECT TerritoryName, BusinessEntityID, SalesYTD, LAG (SalesYTD, 1, 0) OVER (PARTITION BY TerritoryName ORDER "
     "BY SalesYTD DESC) AS PrevRepSales FROM vSalesPerson WHERE TerritoryName IN (N'Northwest', N'Canada') ORDER BY "
     "TerritoryName, SalesYTD DESC;",
     {"cols TerritoryName,BusinessEntityID,SalesYTD,PrevRepSales", "row Canada,282,2604540.7172,0.0000",
      "row Canada,278,1453719.4653,2604540.7172", "row Northwest,284,1576562.1966,0.0000",
      "row Northwest,283,1573012.9383,1576562.1966", "row Northwest,280,1352577.1325,1573012.9383"}},
    {"LAG of arbitrary expressions, the default in the value's type",
     "SELECT b, c, LAG(2*c, b*(SELECT MIN(b) FROM T), -c/2.0) OVER (ORDER BY a) AS i FROM T ORDER BY a",
     {"cols b,c,i", "row 1,-3,1", "row 2,4,-2", "row 1,NULL,8", "row 3,1,-6", "row 2,NULL,NULL", "row 1,5,NULL"}},
    {"LAG, LEAD, FIRST_VALUE and LAST_VALUE answer in their value's type, the default converted to it",
     "CREATE TABLE Prices (k int, p decimal(5,2), i int)\nINSERT INTO Prices VALUES (1, 1.5, 1), (2, 2, 2)\n"
     "SELECT k, LAG(p, 1, 0) OVER (ORDER BY k) AS lg, LEAD(p) OVER (ORDER BY k) AS ld, FIRST_VALUE(p) OVER (ORDER BY "
     "k) AS f, LAST_VALUE(p) OVER (ORDER BY k) AS l, LAG(i, 1, 0.5) OVER (ORDER BY k) AS li FROM Prices ORDER BY k\n"
     "SELECT LAG(v, 1, 0) OVER (ORDER BY v) AS n FROM (VALUES (1.5), (2.5)) x(v) ORDER BY n",
     {"(2 rows)", "cols k,lg,ld,f,l,li", "row 1,0.00,2.00,1.50,1.50,0", "row 2,1.50,NULL,1.50,2.00,1", "cols n",
      "row 0.0", "row 1.5"}},
    {"LAG's default takes an integer or decimal value's type on a row whose own value is NULL or whole",
     "CREATE TABLE Waves (k int, n int, s decimal(4,1))\nINSERT INTO Waves VALUES (1, NULL, 7), (2, 3, NULL)\n"
     "SELECT k, LAG(n, 1, 2.7) OVER (ORDER BY k) AS n_prev, LAG(s, 1, 2.25) OVER (ORDER BY k) AS s_prev FROM Waves "
     "ORDER BY k",
     {"(2 rows)", "cols k,n_prev,s_prev", "row 1,2,2.3", "row 2,NULL,7.0"}},
    {"a text default of LAG that is no number beside a decimal value",
     "CREATE TABLE Waves (k int, s decimal(4,1))\nINSERT INTO Waves VALUES (1, 7.5)\n"
     "SELECT k, LAG(s, 1, 'none') OVER (ORDER BY k) AS s_prev FROM Waves",
     {"(1 rows)"}, 8114, 3, "Error converting data type varchar to numeric."},
    {"a text default of LEAD beside a date is read as that date type, shown and compared as one",
     "CREATE TABLE Spans (k int, d datetime2(0))\nINSERT INTO Spans VALUES (1, '2024-02-10 12:00')\n"
     "SELECT LEAD(d, 1, '9999-12-31') OVER (ORDER BY k) AS t, IIF(LEAD(d, 1, '9999-12-31') OVER (ORDER BY k) = "
     "'9999-12-31', 1, 0) AS open_ended FROM Spans",
     {"(1 rows)", "cols t,open_ended", "row 9999-12-31 00:00:00,1"}},
    {"arithmetic over LAG, LEAD, FIRST_VALUE and window sums keeps the decimal types",
     "CREATE TABLE Prices (k int, p decimal(8,2))\nINSERT INTO Prices VALUES (1, 10), (2, 12), (3, 11.5)\n"
     "SELECT p - LAG(p, 1, p) OVER (ORDER BY k) AS a, LEAD(p) OVER (ORDER BY k) * 2 AS b, p - FIRST_VALUE(p) OVER "
     "(ORDER BY k) AS c, SUM(p) OVER () - p AS d, SUM(p) OVER (ORDER BY k) - 1 AS e FROM Prices ORDER BY k",
     {"(3 rows)", "cols a,b,c,d,e", "row 0.00,24.00,0.00,23.50,9.00", "row 2.00,23.00,2.00,21.50,21.00",
      "row -0.50,NULL,1.50,22.00,32.50"}},
    {"LEAD, FIRST_VALUE and LAST_VALUE",
     "SELECT a, LEAD(a) OVER (ORDER BY a) AS next_a, LEAD(a, 2, 0) OVER (ORDER BY a) AS after_next,\n"
     "FIRST_VALUE(a) OVER (PARTITION BY b ORDER BY a) AS first_a, LAST_VALUE(a) OVER (PARTITION BY b ORDER BY a) AS "
     "last_so_far,\n"
     "LAST_VALUE(a) OVER (PARTITION BY b ORDER BY a ROWS BETWEEN UNBOUNDED PRECEDING AND UNBOUNDED FOLLOWING) AS "
     "last_a FROM T ORDER BY a",
     {"cols a,next_a,after_next,first_a,last_so_far,last_a", "row 1,2,3,1,1,6", "row 2,3,4,2,2,5", "row 3,4,5,1,3,6",
      "row 4,5,6,4,4,4", "row 5,6,0,2,5,5", "row 6,NULL,0,1,6,6"}},
    {"FIRST_VALUE over a result and over partitions",
     "SELECT Name, ListPrice, FIRST_VALUE(Name) OVER (ORDER BY ListPrice ASC) AS LeastExpensive FROM Product ORDER "
     "BY ListPrice, Name\n"
     "SELECT JobTitle, LastName, VacationHours, FIRST_VALUE(LastName) OVER (PARTITION BY JobTitle ORDER BY "
     "VacationHours ASC ROWS UNBOUNDED PRECEDING) AS FewestVacationHours FROM Employee ORDER BY JobTitle, "
     "VacationHours",
     {"cols Name,ListPrice,LeastExpensive",
      "row Patch Kit/8 Patches,2.2900,Patch Kit/8 Patches",
      "row Road Tire Tube,3.9900,Patch Kit/8 Patches",
      "row Mountain Tire Tube,4.9900,Patch Kit/8 Patches",
      "row Touring Tire Tube,4.9900,Patch Kit/8 Patches",
      "row LL Road Tire,21.4900,Patch Kit/8 Patches",
      "row LL Mountain Tire,24.9900,Patch Kit/8 Patches",
      "row ML Road Tire,24.9900,Patch Kit/8 Patches",
      "row Touring Tire,28.9900,Patch Kit/8 Patches",
      "row ML Mountain Tire,29.9900,Patch Kit/8 Patches",
      "row HL Road Tire,32.6000,Patch Kit/8 Patches",
      "row HL Mountain Tire,35.0000,Patch Kit/8 Patches",
      "cols JobTitle,LastName,VacationHours,FewestVacationHours",
      "row Accountant,Moreland,58,Moreland",
      "row Accountant,Seamans,59,Moreland",
      "row Accounts Manager,Liu,57,Liu",
      "row Accounts Payable Specialist,Tomic,63,Tomic",
      "row Accounts Payable Specialist,Sheperdigian,64,Tomic",
      "row Accounts Receivable Specialist,Poe,60,Poe",
      "row Accounts Receivable Specialist,Spoon,61,Poe",
      "row Accounts Receivable Specialist,Walton,62,Poe"}},
    {"aggregates over one named window for several functions",
     "SELECT SalesOrderID, ProductID, OrderQty, SUM(OrderQty) OVER win AS Total, COUNT(OrderQty) OVER win AS "
     "\"Count\", COUNT_BIG(*) OVER win AS Rows, MIN(OrderQty) OVER win AS \"Min\", MAX(OrderQty) OVER win AS "
     "\"Max\"\n"
     "FROM SalesOrderDetail WHERE SalesOrderID IN (43659, 43664)\n"
     "WINDOW win AS (PARTITION BY SalesOrderID) ORDER BY SalesOrderID, ProductID",
     {"cols SalesOrderID,ProductID,OrderQty,Total,Count,Rows,Min,Max",
      "row 43659,709,6,26,12,12,1,6",
      "row 43659,711,4,26,12,12,1,6",
      "row 43659,712,2,26,12,12,1,6",
      "row 43659,714,3,26,12,12,1,6",
      "row 43659,716,1,26,12,12,1,6",
      "row 43659,771,1,26,12,12,1,6",
      "row 43659,772,1,26,12,12,1,6",
      "row 43659,773,2,26,12,12,1,6",
      "row 43659,774,1,26,12,12,1,6",
      "row 43659,776,1,26,12,12,1,6",
      "row 43659,777,3,26,12,12,1,6",
      "row 43659,778,1,26,12,12,1,6",
      "row 43664,714,1,14,8,8,1,4",
      "row 43664,716,1,14,8,8,1,4",
      "row 43664,771,3,14,8,8,1,4",
      "row 43664,772,1,14,8,8,1,4",
      "row 43664,773,1,14,8,8,1,4",
      "row 43664,775,4,14,8,8,1,4",
      "row 43664,777,2,14,8,8,1,4",
      "row 43664,778,1,14,8,8,1,4"}},
    {"SUM, AVG and LAG of decimals and money over a named window keep their types' scales",
     "CREATE TABLE #p (id int, dept char(1), amt decimal(9,2), pay money)\n"
     "INSERT #p VALUES (1, 'a', 100.5, 1), (2, 'a', 90, 2.5), (3, 'b', 7, 3)\n"
     "SELECT id, SUM(amt) OVER w AS s, AVG(amt) OVER w AS a, LAG(amt) OVER w AS l, SUM(pay) OVER w * 2 AS p FROM #p\n"
     "WINDOW w AS (PARTITION BY dept ORDER BY id) ORDER BY id",
     {"(3 rows)", "cols id,s,a,l,p", "row 1,100.50,100.500000,NULL,2.0000", "row 2,190.50,95.250000,100.50,7.0000",
      "row 3,7.00,7.000000,NULL,6.0000"}},
    {"a named window used inside CAST, ISNULL and parentheses is the query's own",
     "CREATE TABLE #q (id int, dept char(1), amt decimal(9,2))\n"
     "INSERT #q VALUES (1, 'a', 100.5), (2, 'a', 90), (3, 'b', 7)\n"
     "SELECT id, CAST(PERCENT_RANK() OVER w AS decimal(4,3)) AS pr, ISNULL(LAG(amt) OVER w, 0) AS l, (SUM(amt) OVER w) "
     "AS s FROM #q\nWINDOW w AS (PARTITION BY dept ORDER BY amt) ORDER BY id",
     {"(3 rows)", "cols id,pr,l,s", "row 1,1.000,90.00,190.50", "row 2,0.000,0.00,90.00", "row 3,0.000,0.00,7.00"}},
    {"running aggregates: a window ordered, refined in OVER, and framed by rows",
     "SELECT SalesOrderID AS OrderNumber, ProductID, OrderQty AS Qty, SUM(OrderQty) OVER win AS Total,\n"
     "COUNT(OrderQty) OVER(win ROWS BETWEEN UNBOUNDED PRECEDING AND 1 FOLLOWING) AS Count\n"
     "FROM SalesOrderDetail WHERE SalesOrderID IN(43659,43664) AND ProductID LIKE '71%'\n"
     "WINDOW win AS (ORDER BY SalesOrderID, ProductID) ORDER BY SalesOrderID, ProductID",
     {"cols OrderNumber,ProductID,Qty,Total,Count", "row 43659,711,4,4,2", "row 43659,712,2,6,3", "row 43659,714,3,9,4",
      "row 43659,716,1,10,5", "row 43664,714,1,11,6", "row 43664,716,1,12,6"}},
    {"named windows referring forward and backward, a partition added to an ordered window",
     "SELECT SalesOrderID AS OrderNumber, ProductID, SUM(OrderQty) OVER win2 AS Total, SUM(OrderQty) OVER win1 AS "
     "PerOrder\n"
     "FROM SalesOrderDetail WHERE SalesOrderID IN(43659,43664) AND ProductID LIKE '71%'\n"
     "WINDOW win1 AS (win3), win2 AS (ORDER BY SalesOrderID, ProductID), win3 AS (win2 PARTITION BY SalesOrderID)\n"
     "ORDER BY SalesOrderID, ProductID",
     {"cols OrderNumber,ProductID,Total,PerOrder", "row 43659,711,4,4", "row 43659,712,6,6", "row 43659,714,9,9",
      "row 43659,716,10,10", "row 43664,714,11,1", "row 43664,716,12,2"}},
    {"frames of rows before, around and after the current one",
     "SELECT object_id, count(*) over(order by object_id ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW ) AS "
     "preceding, count(*) over(order by object_id ROWS BETWEEN 2 PRECEDING AND 2 FOLLOWING ) AS central, count(*) "
     "over(order by object_id ROWS BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING) AS following, count(*) over(order by "
     "object_id ROWS 1 PRECEDING) AS pair FROM Objects ORDER BY object_id asc",
     {"cols object_id,preceding,central,following,pair", "row 3,1,3,5,1", "row 5,2,4,4,2", "row 6,3,5,3,2",
      "row 7,4,4,2,2", "row 8,5,3,1,2"}},
    {"MIN and MAX over partitions, and ordered: from the partition's start to the current row",
     "SELECT object_id, type, min(object_id) over(partition by type) AS [min], max(object_id) over(partition by "
     "type) AS [max], max(object_id) over(partition by type order by object_id) AS running_max FROM Objects ORDER BY "
     "type, object_id",
     {"cols object_id,type,min,max,running_max", "row 6,PK,6,8,6", "row 8,PK,6,8,8", "row 3,S ,3,7,3", "row 5,S ,3,7,5",
      "row 7,S ,3,7,7"}},
    {"a window function in ORDER BY, over an aggregate of groups, and in INSERT ... SELECT",
     "SELECT a FROM T ORDER BY ROW_NUMBER() OVER (ORDER BY a DESC)\n"
     "SELECT b, SUM(SUM(a)) OVER () AS total, SUM(a) AS s FROM T GROUP BY b ORDER BY b\n"
     "INSERT INTO Numbered (n, a) SELECT ROW_NUMBER() OVER (ORDER BY a DESC), a FROM T\n"
     "SELECT n, a FROM Numbered WHERE n <= 2 ORDER BY n",
     {"cols a", "row 6", "row 5", "row 4", "row 3", "row 2", "row 1", "cols b,total,s", "row 1,21,10", "row 2,21,7",
      "row 3,21,4", "(6 rows)", "cols n,a", "row 1,6", "row 2,5"}},
    {"CUME_DIST and PERCENT_RANK",
     "SELECT Quantity, CUME_DIST() OVER (ORDER BY Quantity) AS cd, PERCENT_RANK() OVER (ORDER BY Quantity) AS pr "
     "FROM ProductInventory WHERE LocationID = 4 ORDER BY Quantity",
     {"cols Quantity,cd,pr", "row 12,0.2,0", "row 14,0.4,0.25", "row 24,0.6,0.5", "row 25,0.8,0.75", "row 35,1,1"}},

    {"NULLs order first, ties share a rank, DESC reverses both",
     "SELECT a, c, RANK() OVER (ORDER BY c) AS rk, DENSE_RANK() OVER (ORDER BY c) AS dr, RANK() OVER (ORDER BY c DESC) "
     "AS rkd, ROW_NUMBER() OVER (ORDER BY c DESC, a) AS rn FROM T ORDER BY c, a",
     {"cols a,c,rk,dr,rkd,rn", "row 3,NULL,1,1,5,5", "row 5,NULL,1,1,5,6", "row 1,-3,3,2,4,4", "row 4,1,4,3,3,3",
      "row 2,4,5,4,2,2", "row 6,5,6,5,1,1"}},
    {"the default frame takes the current row's peers, ROWS does not",
     "SELECT a, b, SUM(a) OVER (ORDER BY b) AS range_sum, COUNT(*) OVER (ORDER BY b RANGE CURRENT ROW) AS peers, "
     "SUM(a) OVER (ORDER BY b, a ROWS UNBOUNDED PRECEDING) AS row_sum, SUM(a) OVER (ORDER BY b RANGE BETWEEN "
     "CURRENT ROW AND UNBOUNDED FOLLOWING) AS rest FROM T ORDER BY b, a",
     {"cols a,b,range_sum,peers,row_sum,rest", "row 1,1,10,3,1,21", "row 3,1,10,3,4,21", "row 6,1,10,3,10,21",
      "row 2,2,17,2,12,11", "row 5,2,17,2,17,11", "row 4,3,21,1,21,4"}},
    {"frames stop at the partition's edges; a frame past them is empty",
     "SELECT a, b, SUM(a) OVER (PARTITION BY b ORDER BY a ROWS BETWEEN 1 PRECEDING AND 1 FOLLOWING) AS around, "
     "SUM(a) OVER (PARTITION BY b ORDER BY a ROWS BETWEEN 2 FOLLOWING AND 3 FOLLOWING) AS later, COUNT(c) OVER "
     "(PARTITION BY b ORDER BY a ROWS BETWEEN 2 FOLLOWING AND 3 FOLLOWING) AS n FROM T ORDER BY b, a",
     {"cols a,b,around,later,n", "row 1,1,4,6,1", "row 3,1,10,NULL,0", "row 6,1,9,NULL,0", "row 2,2,7,NULL,0",
      "row 5,2,7,NULL,0", "row 4,3,4,NULL,0", kNullsEliminated, "(6 rows)"}},
    {"LAG's offset converts to a bigint, LEAD's default stands only past the partition",
     "SELECT a, LAG(a, 1.9) OVER (ORDER BY a) AS back, LEAD(a, 0) OVER (ORDER BY a) AS here, LEAD(c, 1, 0) OVER "
     "(ORDER BY a) AS next_c FROM T ORDER BY a",
     {"cols a,back,here,next_c", "row 1,NULL,1,4", "row 2,1,2,NULL", "row 3,2,3,1", "row 4,3,4,NULL", "row 5,4,5,5",
      "row 6,5,6,0"}},
    {"ranking functions and COUNT_BIG number in bigint, distributions and spreads in float",
     "SELECT ROW_NUMBER() OVER (ORDER BY a) AS rn, RANK() OVER (ORDER BY b) AS rk, DENSE_RANK() OVER (ORDER BY b) AS "
     "dr, NTILE(2) OVER (ORDER BY a) AS nt, COUNT_BIG(*) OVER () AS cb, COUNT(*) OVER () AS c, CUME_DIST() OVER "
     "(ORDER BY a) AS cd, STDEV(a) OVER () AS sd INTO Typed FROM T\n"
     "SELECT COLUMN_NAME, DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'Typed' ORDER BY "
     "ORDINAL_POSITION\n"
     "SELECT MAX(ROW_NUMBER() OVER (ORDER BY a) * 2147483647) FROM T",
     {"(6 rows)", "cols COLUMN_NAME,DATA_TYPE", "row rn,bigint", "row rk,bigint", "row dr,bigint", "row nt,bigint",
      "row cb,bigint", "row c,int", "row cd,float", "row sd,float"},
     4109,
     3,
     "Windowed functions cannot be used in the context of another windowed function or aggregate."},

    {"a window function in WHERE",
     "SELECT a\nFROM T\nWHERE ROW_NUMBER() OVER (ORDER BY a) = 1",
     {},
     4108,
     3,
     "Windowed functions can only appear in the SELECT or ORDER BY clauses."},
    {"a window function in GROUP BY",
     "SELECT a FROM T GROUP BY ROW_NUMBER() OVER (ORDER BY a)",
     {},
     4108,
     1,
     "Windowed functions can only appear in the SELECT or ORDER BY clauses."},
    {"a window function in the ON of a join",
     "SELECT x.a FROM T x JOIN T y\nON ROW_NUMBER() OVER (ORDER BY x.a) = y.a",
     {},
     4108,
     2,
     "Windowed functions can only appear in the SELECT or ORDER BY clauses."},
    {"a ranking function without OVER",
     "SELECT a, ROW_NUMBER() FROM T",
     {},
     10753,
     1,
     "The function 'ROW_NUMBER' must have an OVER clause."},
    {"LAG with a frame",
     "SELECT a, LAG(a) OVER (ORDER BY a ROWS UNBOUNDED PRECEDING) FROM T",
     {},
     10752,
     1,
     "The function 'LAG' may not have a window frame."},
    {"STDEV with DISTINCT over a window",
     "SELECT a, STDEV(DISTINCT a) OVER () FROM T",
     {},
     10759,
     1,
     "Use of DISTINCT is not allowed with the OVER clause."},
    {"LAG of a NULL offset is refused",
     "SELECT a, LAG(a, NULL) OVER (ORDER BY a) FROM T",
     {},
     40517,
     1,
     "Keyword or statement option 'a NULL offset of LAG or LEAD' is not supported in this version of SQL Server."},
    {"a window function in the SET of an UPDATE",
     "SELECT a FROM T GROUP BY a HAVING COUNT(*) = 1 ORDER BY a\nUPDATE T SET c = ROW_NUMBER() OVER (ORDER BY a)",
     {"cols a", "row 1", "row 2", "row 3", "row 4", "row 5", "row 6"},
     4108,
     2,
     "Windowed functions can only appear in the SELECT or ORDER BY clauses."},
    {"ROW_NUMBER without ORDER BY",
     "SELECT a,\n  ROW_NUMBER() OVER (PARTITION BY b) FROM T",
     {},
     4112,
     2,
     "The function 'ROW_NUMBER' must have an OVER clause with ORDER BY."},
    {"RANK over a named window without ORDER BY",
     "SELECT a, RANK() OVER w FROM T\nWINDOW w AS (PARTITION BY b)",
     {},
     5366,
     1,
     "The function 'RANK' must have an OVER clause or a WINDOW with ORDER BY."},
    {"FIRST_VALUE without ORDER BY",
     "SELECT a, FIRST_VALUE(a) OVER (PARTITION BY b) FROM T",
     {},
     4112,
     1,
     "The function 'FIRST_VALUE' must have an OVER clause with ORDER BY."},
    {"named windows that refer to each other",
     "SELECT a, SUM(a) OVER w1 FROM T\nWINDOW w1 AS (w2 ORDER BY a), w2 AS (w1 PARTITION BY b)",
     {},
     5365,
     2,
     "Cyclic window references are not permitted."},
    {"a window's ORDER BY given again in OVER",
     "SELECT a, SUM(a) OVER (w ORDER BY b) FROM T\nWINDOW w AS (ORDER BY a)",
     {},
     4123,
     1,
     "Window element in OVER clause can not also be specified in WINDOW clause."},
    {"a window name defined twice",
     "SELECT a, SUM(a) OVER w FROM T\nWINDOW w AS (ORDER BY a), w AS (ORDER BY b)",
     {},
     16211,
     2,
     "Cannot repeat window name in the WINDOW clause."},
    {"a window that is not defined",
     "SELECT a, SUM(a) OVER (w ORDER BY a) FROM T",
     {},
     5362,
     1,
     "Window 'w' is undefined."},
    {"a frame for a ranking function",
     "SELECT a, DENSE_RANK() OVER (ORDER BY a ROWS UNBOUNDED PRECEDING) FROM T",
     {},
     10752,
     1,
     "The function 'DENSE_RANK' may not have a window frame."},
    {"a frame without ORDER BY",
     "SELECT a, SUM(a) OVER (PARTITION BY b ROWS UNBOUNDED PRECEDING) FROM T",
     {},
     10756,
     1,
     "Window frame with ROWS or RANGE must have an ORDER BY clause."},
    {"a RANGE of rows",
     "SELECT a, SUM(a) OVER (ORDER BY a RANGE BETWEEN 1 PRECEDING AND CURRENT ROW) FROM T",
     {},
     4194,
     1,
     "RANGE is only supported with UNBOUNDED and CURRENT ROW window frame delimiters."},
    {"DISTINCT in a windowed aggregate",
     "SELECT a, COUNT(DISTINCT b) OVER () FROM T",
     {},
     10759,
     1,
     "Use of DISTINCT is not allowed with the OVER clause."},
    {"a position to order a window by",
     "SELECT a, ROW_NUMBER() OVER (ORDER BY 1) FROM T",
     {},
     5308,
     1,
     "Windowed functions, aggregates and NEXT VALUE FOR functions do not support integer indices as ORDER BY clause "
     "expressions."},
    {"a window function inside an aggregate",
     "SELECT SUM(ROW_NUMBER() OVER (ORDER BY a)) FROM T",
     {},
     4109,
     1,
     "Windowed functions cannot be used in the context of another windowed function or aggregate."},
    {"OVER after a function that is no window function",
     "SELECT a, UPPER(b) OVER (ORDER BY a) FROM T",
     {},
     4113,
     1,
     "The function 'UPPER' is not a valid windowing function, and cannot be used with the OVER clause."},
    {"NTILE of no groups",
     "SELECT a, NTILE(0) OVER (ORDER BY a) FROM T",
     {},
     4116,
     1,
     "The function 'ntile' takes only a positive int or bigint expression as its input."},
    {"LAG of a negative offset",
     "SELECT a, LAG(a, -1) OVER (ORDER BY a) FROM T",
     {},
     8730,
     1,
     "Offset parameter for Lag and Lead functions cannot be a negative value."},
    {"IGNORE NULLS",
     "SELECT a, LAST_VALUE(c) IGNORE NULLS OVER (ORDER BY a) FROM T",
     {},
     40517,
     1,
     "Keyword or statement option 'IGNORE NULLS' is not supported in this version of SQL Server."},
    {"PERCENTILE_CONT interpolates and PERCENTILE_DISC picks a value in each partition",
     "SELECT DISTINCT b, PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY a) OVER (PARTITION BY b) AS pc,\n"
     "PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY a) OVER (PARTITION BY b) AS pd FROM T ORDER BY b",
     {"cols b,pc,pd", "row 1,3,3", "row 2,3.5,2", "row 3,4,4"}},
    {"percentiles pass over NULLs and DESC reverses the order",
     "SELECT DISTINCT PERCENTILE_CONT(0.25) WITHIN GROUP (ORDER BY c DESC) OVER () AS pc,\n"
     "PERCENTILE_DISC(0.25) WITHIN GROUP (ORDER BY c DESC) OVER () AS pd,\n"
     "PERCENTILE_DISC(0) WITHIN GROUP (ORDER BY c) OVER () AS low, PERCENTILE_CONT(1) WITHIN GROUP (ORDER BY c) "
     "OVER () AS high FROM T",
     {"cols pc,pd,low,high", "row 4.25,5,-3,5"}},
    {"PERCENTILE_DISC answers in its key's type",
     "SELECT DISTINCT PostalCode, PERCENTILE_DISC(0.5) WITHIN GROUP (ORDER BY SalesYTD) OVER (PARTITION BY "
     "PostalCode) AS m FROM SalesPerson ORDER BY PostalCode",
     {"cols PostalCode,m", "row 98027,2315185.6100", "row 98055,1827066.7100"}},
    {"PERCENTILE_CONT of a text is refused",
     "SELECT PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY Name) OVER () FROM Product",
     {},
     40517,
     1,
     "Keyword or statement option 'PERCENTILE_CONT ordered by a nvarchar value' is not supported in this version of "
     "SQL Server."},
};

class WindowFunctions : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral(
            "CREATE TABLE ProductInventory (ProductID int, Name nvarchar(40), LocationID int, Quantity int)\n"
            "INSERT INTO ProductInventory VALUES (494, N'Paint - Silver', 3, 49), (495, N'Paint - Blue', 3, 49), "
            "(493, N'Paint - Red', 3, 41), (496, N'Paint - Yellow', 3, 30), (492, N'Paint - Black', 3, 17), (495, "
            "N'Paint - Blue', 4, 35), (496, N'Paint - Yellow', 4, 25), (493, N'Paint - Red', 4, 24), (492, N'Paint - "
            "Black', 4, 14), (494, N'Paint - Silver', 4, 12)"));
        run(QStringLiteral(
            "CREATE TABLE SalesPerson (FirstName nvarchar(20), LastName nvarchar(30), SalesYTD money, PostalCode "
            "nvarchar(10))\n"
            "INSERT INTO SalesPerson VALUES (N'Linda', N'Mitchell', 4251368.55, N'98027'), (N'Jae', N'Pak', "
            "4116871.23, N'98055'), (N'Michael', N'Blythe', 3763178.18, N'98027'), (N'Jillian', N'Carson', "
            "3189418.37, N'98027'), (N'Ranjit', N'Varkey Chudukatil', 3121616.32, N'98055'), (N'José', N'Saraiva', "
            "2604540.72, N'98055'), (N'Shu', N'Ito', 2458535.62, N'98055'), (N'Tsvi', N'Reiter', 2315185.61, "
            "N'98027'), (N'Rachel', N'Valdez', 1827066.71, N'98055'), (N'Tete', N'Mensa-Annan', 1576562.20, "
            "N'98055'), (N'David', N'Campbell', 1573012.94, N'98055'), (N'Garrett', N'Vargas', 1453719.47, "
            "N'98027'), (N'Lynn', N'Tsoflias', 1421810.92, N'98055'), (N'Pamela', N'Ansman-Wolfe', 1352577.13, "
            "N'98027')"));
        run(QStringLiteral(
            "CREATE TABLE SalesPersonQuotaHistory (BusinessEntityID int, QuotaDate datetime, SalesQuota money)\n"
            "INSERT INTO SalesPersonQuotaHistory VALUES (275, '2005-07-01', 367000), (275, '2005-10-01', 556000), "
            "(275, '2006-01-01', 502000), (275, '2006-04-01', 550000), (275, '2006-07-01', 1429000), (275, "
            "'2006-10-01', 1324000), (276, '2006-01-01', 1000)"));
        run(QStringLiteral(
            "CREATE TABLE vSalesPerson (TerritoryName nvarchar(20), BusinessEntityID int, SalesYTD money)\n"
            "INSERT INTO vSalesPerson VALUES (N'Canada', 282, 2604540.7172), (N'Canada', 278, 1453719.4653), "
            "(N'Northwest', 284, 1576562.1966), (N'Northwest', 283, 1573012.9383), (N'Northwest', 280, "
            "1352577.1325), (N'Central', 281, 10)"));
        run(QStringLiteral("CREATE TABLE T (a INT, b INT, c INT);\n"
                           "INSERT INTO T VALUES (1, 1, -3), (2, 2, 4), (3, 1, NULL), (4, 3, 1), (5, 2, NULL), (6, "
                           "1, 5);\n"
                           "CREATE TABLE Numbered (n bigint, a int)"));
        run(QStringLiteral(
            "CREATE TABLE Product (Name nvarchar(30), ListPrice money)\n"
            "INSERT INTO Product VALUES (N'Patch Kit/8 Patches', 2.29), (N'Road Tire Tube', 3.99), (N'Touring Tire "
            "Tube', 4.99), (N'Mountain Tire Tube', 4.99), (N'LL Road Tire', 21.49), (N'ML Road Tire', 24.99), (N'LL "
            "Mountain Tire', 24.99), (N'Touring Tire', 28.99), (N'ML Mountain Tire', 29.99), (N'HL Road Tire', "
            "32.60), (N'HL Mountain Tire', 35.00)"));
        run(QStringLiteral(
            "CREATE TABLE Employee (JobTitle nvarchar(40), LastName nvarchar(20), VacationHours int)\n"
            "INSERT INTO Employee VALUES (N'Accountant', N'Moreland', 58), (N'Accountant', N'Seamans', 59), "
            "(N'Accounts Manager', N'Liu', 57), (N'Accounts Payable Specialist', N'Tomic', 63), (N'Accounts Payable "
            "Specialist', N'Sheperdigian', 64), (N'Accounts Receivable Specialist', N'Poe', 60), (N'Accounts "
            "Receivable Specialist', N'Spoon', 61), (N'Accounts Receivable Specialist', N'Walton', 62)"));
        run(QStringLiteral(
            "CREATE TABLE SalesOrderDetail (SalesOrderID int, ProductID int, OrderQty int)\n"
            "INSERT INTO SalesOrderDetail VALUES (43659, 776, 1), (43659, 777, 3), (43659, 778, 1), (43659, 771, 1), "
            "(43659, 772, 1), (43659, 773, 2), (43659, 774, 1), (43659, 714, 3), (43659, 716, 1), (43659, 709, 6), "
            "(43659, 712, 2), (43659, 711, 4), (43664, 772, 1), (43664, 775, 4), (43664, 714, 1), (43664, 716, 1), "
            "(43664, 777, 2), (43664, 771, 3), (43664, 773, 1), (43664, 778, 1), (43660, 762, 1)"));
        run(QStringLiteral("CREATE TABLE Objects (object_id int, type char(2))\n"
                           "INSERT INTO Objects VALUES (3, 'S'), (5, 'S'), (6, 'PK'), (7, 'S'), (8, 'PK')"));
    }
};

} // namespace

TEST_P(DateFunctions, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, DateFunctions, ::testing::ValuesIn(kDateCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_P(WindowFunctions, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, WindowFunctions, ::testing::ValuesIn(kWindowCases),
                         [](const auto &info) { return testName(info.param.title); });
