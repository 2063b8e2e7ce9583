// Date and time columns hold points in time, not the texts they were written as: every spelling of a
// value is stored, shown, sorted and compared as the one value the server keeps, at its type's
// precision; datetime becomes a number of days, the other date types are no number.

#include "BatchCases.h"
#include "LocalDbFixture.h"

#include <QDirIterator>
#include <sqlite3.h>

using namespace localdb;

namespace {

const QueryCase kStorageCases[] = {
    {"every spelling of a date is one value, sorted as dates",
     "SET DATEFORMAT mdy\n"
     "INSERT INTO Moments (id, d, day) VALUES (1, '20240103', '20240103'), (2, '2024-01-03T10:00:00', "
     "'2024-01-03T10:00:00'), (3, '01/05/2024', '01/05/2024'), (4, '3 Jan 2024', '3 Jan 2024'), (5, '20240102 "
     "10:00', '20240102 10:00')\n"
     "SELECT id, d, day FROM Moments ORDER BY d, id",
     {"(5 rows)", "cols id,d,day", "row 5,2024-01-02T10:00:00.000,2024-01-02", "row 1,2024-01-03T00:00:00.000,2024-01-03",
      "row 4,2024-01-03T00:00:00.000,2024-01-03", "row 2,2024-01-03T10:00:00.000,2024-01-03",
      "row 3,2024-01-05T00:00:00.000,2024-01-05"}},
    {"each type keeps its own precision",
     "INSERT INTO Moments (id, day, d2, d23, t, t0) SELECT 1, v, v, v, v, v FROM (SELECT "
     "'2024-01-03 10:00:29.9976789' AS v) AS s\nUPDATE Moments SET d = d2, sd = d2\n"
     "INSERT INTO Moments (id, d, sd, t) VALUES (2, '2024-01-03 10:00:00.001', '2024-01-03 10:00:29.998', "
     "'23:59:59.99999999')\n"
     "SELECT id, d, day, d2, d23, sd, t, t0 FROM Moments ORDER BY id",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols id,d,day,d2,d23,sd,t,t0",
      "row 1,2024-01-03T10:00:29.997,2024-01-03,2024-01-03 10:00:29.9976789,2024-01-03T10:00:29.998,"
      "2024-01-03 10:00:00,10:00:29.9976789,10:00:30",
      "row 2,2024-01-03T10:00:00.000,NULL,NULL,NULL,2024-01-03 10:00:00,00:00:00.0000000,NULL"}},
    {"UPDATE, INSERT SELECT, temporary tables and table variables store the value",
     "INSERT INTO Moments (id, d) VALUES (1, '2024-01-01')\n"
     "UPDATE Moments SET d = '20240229 23:59:59.999', t = '7:05'\n"
     "CREATE TABLE #m (d datetime2(2))\n"
     "INSERT INTO #m SELECT d FROM Moments\n"
     "DECLARE @m TABLE (due date)\n"
     "INSERT INTO @m VALUES ('29 February 2024')\n"
     "SELECT Moments.d, t, #m.d, due FROM Moments, #m, @m",
     {"(1 rows)", "(1 rows)", "(1 rows)", "(1 rows)", "cols d,t,d,due",
      "row 2024-03-01T00:00:00.000,07:05:00.0000000,2024-03-01 00:00:00.00,2024-02-29"}},
    {"a column compares as a date with variables, texts, casts and other date types",
     "INSERT INTO Moments (id, d, day, d2) VALUES (1, '20240103', '20240103', '20240103'), (2, '2024-01-03 10:00', "
     "'2024-01-04', '2024-01-03 10:00'), (3, '01/05/2024', '01/05/2024', '01/05/2024')\n"
     "DECLARE @d datetime = '20240103', @day date = '2024-01-04'\n"
     "SELECT @d AS v, @day AS w\n"
     "SELECT id FROM Moments WHERE d > @d ORDER BY id\n"
     "SELECT id FROM Moments WHERE d = CAST('2024-01-03' AS datetime) AND '20240103' = d2 AND day <> '2024-01-04'\n"
     "SELECT id FROM Moments WHERE d BETWEEN '20240103 10:00' AND '2024-01-05' ORDER BY id\n"
     "SELECT id FROM Moments WHERE day NOT BETWEEN @d AND @day\n"
     "SELECT id FROM Moments WHERE day = d2 OR @day < d\n"
     "SELECT id FROM Moments WHERE d IN ('20240103 10:00', @d) AND day NOT IN ('4 Jan 2024') ORDER BY id\n"
     "SELECT MIN(d) AS lo, MAX(day) AS hi FROM Moments",
     {"(3 rows)", "cols v,w", "row 2024-01-03 00:00:00.000,2024-01-04", "cols id", "row 2", "row 3", "cols id",
      "row 1", "cols id", "row 2", "row 3", "cols id", "row 3", "cols id", "row 1", "row 3", "cols id", "row 1",
      "cols lo,hi", "row 2024-01-03 00:00:00.000,2024-01-05"}},
    {"NULLIF and a simple CASE of a date read a text as the date's type, datetimeoffsets by their instants",
     "DECLARE @s datetime2(0) = '2024-09-02 09:00', @d date = '2024-09-03', @o datetimeoffset(0) = '2024-09-02 09:00 "
     "+02:00'\nSELECT NULLIF(@s, '2024-09-02 09:00') AS a, NULLIF(@d, '20240902') AS b, NULLIF(@o, '2024-09-02 "
     "07:00 +00:00') AS c, CASE @s WHEN '20240902 09:00' THEN 'nine' ELSE 'other' END AS e, CASE @d WHEN "
     "'2024-09-02' THEN 'second' WHEN '20240903' THEN 'third' END AS f, CASE @o WHEN '2024-09-02 07:00 +00:00' THEN "
     "'seven utc' END AS g",
     {"cols a,b,c,e,f,g", "row NULL,2024-09-03,NULL,nine,third,seven utc"}},
    {"a date IN a subquery of texts compares each value in the date's type, datetimeoffsets by their instants",
     "DECLARE @t TABLE (v varchar(20))\nINSERT INTO @t VALUES ('20240902'), ('2024-09-03'), (NULL)\n"
     "DECLARE @d date = '2024-09-02', @o datetimeoffset(0) = '2024-09-02 09:00 +02:00'\n"
     "SELECT CASE WHEN @d IN (SELECT v FROM @t) THEN 1 ELSE 0 END AS a, CASE WHEN @d NOT IN (SELECT v FROM @t WHERE "
     "v > '2024') THEN 1 ELSE 0 END AS b, CASE WHEN @o IN (SELECT '2024-09-02 07:00 +00:00') THEN 1 ELSE 0 END AS c",
     {"(3 rows)", "cols a,b,c", "row 1,0,1"}},
    {"SELECT INTO keeps the type's precision",
     "INSERT INTO Moments (id, d, d23) VALUES (1, '20240103', '20240103 10:00:00.12345')\n"
     "SELECT d23 INTO #copy FROM Moments\n"
     "INSERT INTO #copy VALUES ('2024-01-03 10:00:00.1239')\n"
     "SELECT CONVERT(varchar(30), d23, 121) AS v FROM #copy",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols v", "row 2024-01-03 10:00:00.123", "row 2024-01-03 10:00:00.124"}},
    {"a text that is no date is refused and the statement's rows undone",
     "INSERT INTO Moments (id, d) VALUES (1, '2024-01-03')\n"
     "INSERT INTO Moments (id, d) VALUES (2, '2024-01-04'), (3, '2024 Jan 3rd')",
     {"(1 rows)"},
     241,
     2,
     "Conversion failed when converting date and/or time from character string."},
    {"a date no calendar has is out of datetime's range but no date to the newer types",
     "INSERT INTO Moments (id, day) VALUES (1, '20241303')",
     {},
     241,
     1,
     "Conversion failed when converting date and/or time from character string."},
    {"a date no calendar has is out of datetime's and smalldatetime's range",
     "INSERT INTO Moments (id, d) VALUES (1, '2024-01-03')\n"
     "INSERT INTO Moments (id, d) VALUES (2, '2024-01-04'), (3, '20241303')\n",
     {"(1 rows)"},
     242,
     2,
     "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
    {"February 30th is out of smalldatetime's range",
     "DECLARE @ok smalldatetime = '2024-02-29'\n"
     "DECLARE @d smalldatetime = '2024-02-30'",
     {},
     242,
     2,
     "The conversion of a varchar data type to a smalldatetime data type resulted in an out-of-range value."},
    {"a date outside datetime's range is refused",
     "UPDATE Moments SET d = '1700-01-01'\n"
     "INSERT INTO Moments (id, d) VALUES (1, '1752-12-31')",
     {"(0 rows)"},
     242,
     2,
     "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
    {"a variable refuses a text that is no date on its own line",
     "DECLARE @ok date = '2024-01-01'\n"
     "DECLARE @day date = 'tomorrow'",
     {},
     241,
     2,
     "Conversion failed when converting date and/or time from character string."},
};

const QueryCase kNumberCases[] = {
    {"a datetime is days after 1900-01-01, rounded to a whole day as an integer",
     "INSERT INTO Moments (id, d, sd) VALUES (1, '2024-01-03 12:00', '2024-01-03 11:59'), (2, '1900-01-01 "
     "00:00:00.003', '1900-01-02')\n"
     "SELECT CAST(d AS float) AS f, CAST(d AS int) AS i, CONVERT(bigint, sd) AS b, CAST(sd AS decimal(9,3)) AS m "
     "FROM Moments ORDER BY id\n"
     "DECLARE @d datetime = '2024-01-03 11:59:59.997'\n"
     "SELECT CAST(@d AS int) AS i, CAST(CAST('2024-01-03 12:00' AS datetime) AS float) AS f",
     {"(2 rows)", "cols f,i,b,m", "row 45292.5,45293,45292,45292.499", "row 3.858024691358025e-08,0,1,1.000",
      "cols i,f", "row 45292,45292.5"}},
    {"a date is no number", "SELECT CAST(day AS float) FROM Moments", {}, 529, 1,
     "Explicit conversion from data type date to float is not allowed."},
    {"a datetime2 is no number", "DECLARE @n int\nSELECT @n = CONVERT(int, d2) FROM Moments", {}, 529, 2,
     "Explicit conversion from data type datetime2 to int is not allowed."},
    {"a time is no number", "DECLARE @t time = '10:00'\nSELECT CAST(@t AS decimal(5,2))", {}, 529, 2,
     "Explicit conversion from data type time to decimal is not allowed."},
    {"a date compared with a number clashes", "SELECT id FROM Moments WHERE day = 1", {}, 206, 1,
     "Operand type clash: date is incompatible with int"},
    {"a date between numbers clashes", "SELECT id FROM Moments WHERE d2 BETWEEN 1 AND 2", {}, 206, 1,
     "Operand type clash: datetime2 is incompatible with int"},
    {"a date plus a number clashes", "DECLARE @day date = '2024-01-01'\nSELECT @day + 1", {}, 206, 2,
     "Operand type clash: date is incompatible with int"},
    {"a number written into a date column clashes", "INSERT INTO Moments (id, day) VALUES (1, 20240103)", {}, 206, 1,
     "Operand type clash: int is incompatible with date"},
    {"a decimal written into a datetime2 column clashes", "SELECT 1 AS one\nINSERT INTO Moments (id, d2) VALUES (1, 1.5)", {"cols one", "row 1"},
     206, 2, "Operand type clash: numeric is incompatible with datetime2"},
    {"a number assigned to a time variable clashes", "DECLARE @t time = 5", {}, 206, 1,
     "Operand type clash: int is incompatible with time"},
    {"a number cast to a date is refused", "SELECT CAST(1 AS date)", {}, 529, 1,
     "Explicit conversion from data type int to date is not allowed."},
    {"a decimal converted to a datetimeoffset is refused", "SELECT CONVERT(datetimeoffset, 2.5)", {}, 529, 1,
     "Explicit conversion from data type numeric to datetimeoffset is not allowed."},
    {"a datetime compares with a number as days",
     "INSERT INTO Moments (id, d) VALUES (1, '1900-01-03'), (2, '2024-01-03')\n"
     "SELECT id FROM Moments WHERE d > 2",
     {"(2 rows)", "cols id", "row 2"}},
};

// Without a style a datetime or smalldatetime becomes text in style 0's form; the newer types in
// their ISO forms. Styles as the server's CONVERT reference lists them.
const QueryCase kTextCases[] = {
    {"a datetime becomes text in style 0 without a style",
     "INSERT INTO Moments (id, d, sd) VALUES (1, '2024-01-03 13:05:07.123', '2024-01-03 00:00')\n"
     "DECLARE @d datetime = '2024-11-23 09:30'\n"
     "SELECT CAST(d AS varchar(30)) AS a, CONVERT(nvarchar(30), d) AS b, CONVERT(varchar(30), d, 0) AS c, "
     "CONCAT('at ', d, '.') AS e, CAST(sd AS nvarchar(max)) AS f, CAST(d AS char(21)) + '|' AS g, "
     "CAST(d AS varchar(6)) AS h FROM Moments\n"
     "SELECT CAST(@d AS varchar(20)) AS a, CONCAT(@d, NULL) AS b, CAST(CAST(NULL AS datetime) AS varchar(9)) AS c",
     {"(1 rows)", "cols a,b,c,e,f,g,h",
      "row Jan  3 2024  1:05PM,Jan  3 2024  1:05PM,Jan  3 2024  1:05PM,at Jan  3 2024  1:05PM.,Jan  3 2024 12:00AM,"
      "Jan  3 2024  1:05PM  |,Jan  3",
      "cols a,b,c", "row Nov 23 2024  9:30AM,Nov 23 2024  9:30AM,NULL"}},
    {"PRINT and a text variable take a datetime in style 0",
     "DECLARE @d datetime = '2024-01-03 13:05', @s varchar(30) = '2024-01-03 13:05', @t nvarchar(30)\n"
     "DECLARE @u varchar(30) = @d\nSET @t = @d\nPRINT @d\nSELECT @s AS s, @t AS t, @u AS u",
     {"msg 0/0: Jan  3 2024  1:05PM", "cols s,t,u", "row 2024-01-03 13:05,Jan  3 2024  1:05PM,Jan  3 2024  1:05PM"}},
    {"a datetime written into a text column or a text variable takes style 0 too",
     "INSERT INTO Moments (id, d, sd) VALUES (1, '2024-01-03 13:05', '2024-01-03 13:05')\n"
     "CREATE TABLE Notes (id int, s varchar(30), n nvarchar(30), at datetime)\n"
     "DECLARE @d datetime = '2024-02-04 09:30', @v varchar(30), @w nvarchar(30)\n"
     "INSERT INTO Notes VALUES (1, @d, @d, @d)\n"
     "INSERT INTO Notes (id, s, n) SELECT 2, d, sd FROM Moments\n"
     "INSERT INTO Notes (n, id) VALUES ('n', 3), (@d, 4)\n"
     "UPDATE Notes SET s = @d WHERE id = 3\nUPDATE Notes SET s = at, n = at WHERE id = 1\n"
     "SELECT @v = d, @w = sd FROM Moments\n"
     "SELECT id, s, n FROM Notes ORDER BY id\nSELECT @v AS v, @w AS w",
     {"(1 rows)", "(1 rows)", "(1 rows)", "(2 rows)", "(1 rows)", "(1 rows)", "cols id,s,n",
      "row 1,Feb  4 2024  9:30AM,Feb  4 2024  9:30AM", "row 2,Jan  3 2024  1:05PM,Jan  3 2024  1:05PM",
      "row 3,Feb  4 2024  9:30AM,n", "row 4,NULL,Feb  4 2024  9:30AM", "cols v,w",
      "row Jan  3 2024  1:05PM,Jan  3 2024  1:05PM"}},
    {"a datetime written into a table variable's or a temporary table's text column takes style 0",
     "DECLARE @d datetime = '2024-02-04 21:30'\nDECLARE @t TABLE (s varchar(30))\n"
     "CREATE TABLE #t (s nvarchar(30))\nINSERT INTO @t VALUES (@d)\nINSERT INTO #t SELECT @d UNION ALL SELECT @d\n"
     "UPDATE @t SET s = DATEADD(day, 1, @d)\nSELECT s FROM @t UNION ALL SELECT s FROM #t",
     {"(1 rows)", "(2 rows)", "(1 rows)", "cols s", "row Feb  5 2024  9:30PM", "row Feb  4 2024  9:30PM",
      "row Feb  4 2024  9:30PM"}},
    {"numbers written into a text column are written as CAST writes them",
     "CREATE TABLE Notes (id int, s varchar(30))\n"
     "INSERT INTO Notes VALUES (1, CAST(2.5 AS decimal(5,2))), (2, CAST(3 AS money))\n"
     "INSERT INTO Notes SELECT 3 AS id, CAST(0.1 AS float) AS s\nUPDATE Notes SET s = 5 WHERE id = 2\n"
     "SELECT id, s FROM Notes ORDER BY id",
     {"(2 rows)", "(1 rows)", "(1 rows)", "cols id,s", "row 1,2.50", "row 2,5", "row 3,0.1"}},
    {"the newer types become text in their ISO forms",
     "INSERT INTO Moments (id, day, d2, t, d23) VALUES (1, '2024-01-03', '2024-01-03 10:05', '10:05', '2024-01-03')\n"
     "SELECT CAST(day AS varchar(10)) AS a, CAST(d2 AS varchar(30)) AS b, CAST(t AS varchar(20)) AS c, "
     "CONCAT(day, '|', t) AS e, CONVERT(varchar(30), d23) AS f FROM Moments",
     {"(1 rows)", "cols a,b,c,e,f",
      "row 2024-01-03,2024-01-03 10:05:00.0000000,10:05:00.0000000,2024-01-03|10:05:00.0000000,"
      "2024-01-03 00:00:00.000"}},
    {"CONVERT styles of a datetime",
     "DECLARE @d datetime = '2024-01-03 13:05:07.123'\n"
     "SELECT CONVERT(varchar(30), @d, 100) AS s100, CONVERT(varchar(30), @d, 101) AS s101, "
     "CONVERT(varchar(30), @d, 103) AS s103, CONVERT(varchar(30), @d, 109) AS s109, "
     "CONVERT(varchar(30), @d, 9) AS s9, CONVERT(varchar(30), @d, 112) AS s112, "
     "CONVERT(varchar(30), @d, 113) AS s113, CONVERT(varchar(30), @d, 114) AS s114, "
     "CONVERT(varchar(30), @d, 120) AS s120, CONVERT(varchar(30), @d, 121) AS s121, "
     "CONVERT(varchar(30), @d, 126) AS s126",
     {"cols s100,s101,s103,s109,s9,s112,s113,s114,s120,s121,s126",
      "row Jan  3 2024  1:05PM,01/03/2024,03/01/2024,Jan  3 2024  1:05:07:123PM,Jan  3 2024  1:05:07:123PM,"
      "20240103,03 Jan 2024 13:05:07:123,13:05:07:123,2024-01-03 13:05:07,2024-01-03 13:05:07.123,"
      "2024-01-03T13:05:07.123"}},
    {"CONVERT styles of the newer types",
     "DECLARE @d2 datetime2 = '2024-01-03 10:05:00.1234567', @t time = '22:05:00'\n"
     "SELECT CONVERT(varchar(30), @d2, 100) AS a, CONVERT(varchar(30), @t, 108) AS b, "
     "CONVERT(varchar(30), @d2, 101) AS c",
     {"cols a,b,c", "row Jan  3 2024 10:05AM,22:05:00,01/03/2024"}},
    {"CONVERT styles 14 and 114 of a time(3) write its milliseconds after a colon; a time(7) is refused",
     "DECLARE @t time(3) = '08:04:05.12'\nSELECT CONVERT(varchar(12), @t, 114) AS a, CONVERT(varchar(12), "
     "CAST('23:59:59.999' AS time(3)), 14) AS b\nDECLARE @t7 time = '13:05:09.1234567'\n"
     "SELECT CONVERT(varchar(20), @t7, 114) AS c",
     {"cols a,b", "row 08:04:05:120,23:59:59:999"},
     40517,
     4,
     "Keyword or statement option 'CONVERT of time to text with style 114' is not supported in this version of SQL "
     "Server."},
    {"CONVERT styles 21 and 121 write every digit of a datetime2's fraction",
     "DECLARE @d2 datetime2 = '2024-01-03 10:05:00.1234567', @d4 datetime2(4) = '2024-01-03 10:05:00.5'\n"
     "SELECT CONVERT(varchar(30), @d2, 121) AS a, CONVERT(varchar(30), @d4, 21) AS b",
     {"cols a,b", "row 2024-01-03 10:05:00.1234567,2024-01-03 10:05:00.5000"}},
    {"CONVERT styles 21 and 121 of a datetime2 of fewer digits write its own digits, none for datetime2(0)",
     "DECLARE @d0 datetime2(0) = '2024-01-03 10:05:00.4', @d1 datetime2(1) = '2024-01-03 10:05:00.5'\n"
     "SELECT CONVERT(varchar(30), @d0, 121) AS a, CONVERT(varchar(30), @d0, 21) AS b, CONVERT(varchar(30), @d1, 121) "
     "AS c",
     {"cols a,b,c", "row 2024-01-03 10:05:00,2024-01-03 10:05:00,2024-01-03 10:05:00.5"}},
    {"a datetime2 of one or two fraction digits and a datetimeoffset without any take every style and FORMAT",
     "DECLARE @d1 datetime2(1) = '2024-01-03 10:05:00.5', @o datetimeoffset(0) = '2024-01-03 10:05 +02:00'\n"
     "SELECT CONVERT(varchar(30), @d1, 126) AS a, CONVERT(varchar(30), @d1, 103) AS b, FORMAT(@d1, 'HH:mm:ss.f') AS c, "
     "FORMAT(@o, 'yyyy-MM-dd HH:mm') AS d",
     {"cols a,b,c,d", "row 2024-01-03T10:05:00.5,03/01/2024,10:05:00.5,2024-01-03 10:05"}},
    {"CONVERT style 126 writes every digit of a datetime2's fraction too",
     "DECLARE @d2 datetime2 = '2024-01-03 10:05:00.1234567', @d4 datetime2(4) = '2024-01-03 10:05:00.0001'\n"
     "SELECT CONVERT(varchar(30), @d2, 126) AS a, CONVERT(varchar(30), @d4, 126) AS b",
     {"cols a,b", "row 2024-01-03T10:05:00.1234567,2024-01-03T10:05:00.0001"}},
    {"CONVERT style 127 writes a datetimeoffset's offset, Z for UTC; 126 leaves it out",
     "DECLARE @o datetimeoffset(3) = '2024-03-05 10:00:00.123 +05:30', @z datetimeoffset(0) = '2024-03-05 10:00 "
     "+00:00'\nSELECT CONVERT(varchar(40), @o, 127) AS a, CONVERT(varchar(40), @z, 127) AS b, CONVERT(varchar(40), "
     "@o, 126) AS c",
     {"cols a,b,c", "row 2024-03-05T10:00:00.123+05:30,2024-03-05T10:00:00Z,2024-03-05T10:00:00.123"}},
    {"TRY_CAST and TRY_CONVERT of a datetime to a number count its days as CAST does; a date's is still 529",
     "DECLARE @d datetime = '2024-01-01 12:00'\nSELECT TRY_CAST(@d AS int) AS a, TRY_CAST(@d AS float) AS b, "
     "TRY_CONVERT(decimal(10,2), CAST(@d AS smalldatetime)) AS c\nSELECT TRY_CAST(CAST(@d AS date) AS int) AS d",
     {"cols a,b,c", "row 45291,45290.5,45290.50"},
     529,
     3,
     "Explicit conversion from data type date to int is not allowed."},
    {"ISDATE still takes only what datetime takes",
     "SELECT ISDATE('2024-01-03 10:05:00.1234567') AS finer, ISDATE('2024-01-03 10:05:00.123') AS ms",
     {"cols finer,ms", "row 0,1"}},
    {"ISDATE reads day and month in SET DATEFORMAT's order",
     "SET DATEFORMAT dmy\nSELECT ISDATE('13/01/2024') AS dmy, ISDATE('01/13/2024') AS mdy, ISDATE('2024-05-13') AS "
     "ydm\nSET DATEFORMAT mdy\nSELECT ISDATE('13/01/2024') AS dmy, ISDATE('01/13/2024') AS mdy, ISDATE('2024-05-13') "
     "AS ydm",
     {"cols dmy,mdy,ydm", "row 1,0,0", "cols dmy,mdy,ydm", "row 0,1,1"}},
    {"ISDATE of a year between month and day, and of an unseparated date with a two-digit year",
     "SET DATEFORMAT mdy\nSELECT ISDATE('04/2008/15') AS a, ISDATE('15/2008/04') AS b, ISDATE('2008/15/04') AS c, "
     "ISDATE('2008/04/15') AS d, CAST('960415' AS datetime) AS e\n"
     "SET DATEFORMAT dmy\nSELECT ISDATE('15/2008/04') AS a, CAST('15/2008/04' AS date) AS f",
     {"cols a,b,c,d,e", "row 1,0,0,1,1996-04-15 00:00:00.000", "cols a,f", "row 1,2008-04-15"}},
    {"a colon before the milliseconds counts thousandths",
     "SELECT CAST('2006-04-25 12:30:20:1' AS datetime) AS a, CAST('2006-04-25 12:30:20.1' AS datetime) AS b, "
     "CAST('12:30:20:12' AS time) AS c, CAST('2006-04-25 12:30:20:999' AS datetime) AS d",
     {"cols a,b,c,d", "row 2006-04-25 12:30:20.000,2006-04-25 12:30:20.100,12:30:20.0120000,2006-04-25 12:30:21.000"}},
    {"ISNULL and COALESCE answer a text in the date type they answer",
     "DECLARE @d datetime = NULL, @day date = NULL\n"
     "SELECT ISNULL(@d, '2024-01-03') AS i, COALESCE(NULL, @d, '20240103 10:00') AS c, "
     "COALESCE('2024-01-03', @day) AS dd",
     {"cols i,c,dd", "row 2024-01-03 00:00:00.000,2024-01-03 10:00:00.000,2024-01-03"}},
    {"a text of more than three fractional digits does not convert to datetime or smalldatetime",
     "DECLARE @d2 datetime2 = '2024-01-03 10:00:00.1234567'\n"
     "SELECT CAST('2024-01-03 10:00:00.1234' AS datetime2) AS a, CAST(@d2 AS datetime) AS b, "
     "TRY_CAST('2024-01-03 10:00:00.1234' AS datetime) AS c, CAST('2024-01-03 10:00:00.123' AS datetime) AS d\n"
     "SELECT CONVERT(datetime, '2024-01-03 10:00:00.1234') AS e",
     {"cols a,b,c,d", "row 2024-01-03 10:00:00.1234000,2024-01-03 10:00:00.123,NULL,2024-01-03 10:00:00.123"}, 241, 3,
     "Conversion failed when converting date and/or time from character string."},
    {"SET DATEFORMAT dmy reads a year-first text as year, day, month for datetime and smalldatetime only",
     "SET DATEFORMAT dmy\nDECLARE @day date = '2024-05-03'\n"
     "SELECT CAST('2024-05-03' AS datetime) AS a, CONVERT(smalldatetime, '2024/05/03 10:00') AS b, "
     "CAST('2024-05-03' AS date) AS c, CAST('2024-05-03' AS datetime2(0)) AS d, "
     "CAST('2024-05-03T10:00:00' AS datetime) AS e, CAST('20240503' AS datetime) AS f, CAST(@day AS datetime) AS g\n"
     "SELECT TRY_CAST('2024-05-13' AS datetime) AS h\nSET DATEFORMAT mdy\nSELECT CAST('2024-05-03' AS datetime) AS i",
     {"cols a,b,c,d,e,f,g",
      "row 2024-03-05 00:00:00.000,2024-03-05 10:00:00,2024-05-03,2024-05-03 00:00:00,2024-05-03 10:00:00.000,"
      "2024-05-03 00:00:00.000,2024-05-03 00:00:00.000",
      "cols h", "row NULL", "cols i", "row 2024-05-03 00:00:00.000"}},
    {"a text assigned or inserted into datetime and smalldatetime is read as their reader reads it",
     "SET DATEFORMAT dmy\nCREATE TABLE Old (d datetime, s smalldatetime, day date)\n"
     "DECLARE @d datetime = '2024-05-03', @s smalldatetime\nSET @s = '2024/05/03 10:00'\n"
     "INSERT INTO Old VALUES ('2024-05-03', '2024-05-03T10:00:00', '2024-05-03')\n"
     "SELECT @d AS d, @s AS s, DATEADD(day, 1, '2024-05-03') AS a\nSELECT d, s, day FROM Old\n"
     "SELECT COUNT(*) AS k FROM Old WHERE d = '2024-05-03' AND d IN ('2024-05-03') AND d BETWEEN '2024-04-03' AND "
     "'2024-06-03' AND day = '2024-05-03'\nINSERT INTO Old (d) VALUES ('2024-01-03 10:00:00.1234')",
     {"(1 rows)", "cols d,s,a", "row 2024-03-05 00:00:00.000,2024-03-05 10:00:00,2024-03-06 00:00:00.000",
      "cols d,s,day", "row 2024-03-05T00:00:00.000,2024-05-03 10:00:00,2024-05-03", "cols k", "row 1"},
     241, 9, "Conversion failed when converting date and/or time from character string."},
    {"a text reaching datetime through INSERT SELECT, a procedure's argument or a join is read as datetime reads it",
     "SET DATEFORMAT dmy\n"
     "EXEC('CREATE PROCEDURE ShowDate @d datetime, @s smalldatetime AS SELECT @d AS d, @s AS s')\n"
     "CREATE TABLE Old (d datetime, s smalldatetime, v varchar(30))\nINSERT INTO Old (v) VALUES ('2024-05-03')\n"
     "INSERT INTO Old (d, s) SELECT '2024-05-03', v FROM Old\nINSERT INTO Old (d) SELECT x FROM (SELECT v AS x FROM Old "
     "WHERE v IS NOT NULL) AS q\nINSERT INTO Old (d) SELECT x FROM (SELECT MAX(d) AS x "
     "FROM Old) AS q\nDECLARE @v varchar(20) = '2024/05/03', @day date = "
     "'2024-05-03'\nEXEC ShowDate '2024-05-03', @v\nEXEC ShowDate @s = '2024-05-03T10:00:00', @d = @day\n"
     "SELECT d, s FROM Old WHERE d IS NOT NULL\nSELECT x FROM (SELECT CAST('2024-05-03' AS datetime) AS x) AS q\n"
     "SELECT COUNT(*) AS k FROM Old a JOIN Old b ON a.d = b.v",
     // MAX(d) passes over the first row's NULL: the server warns of it.
     {"(1 rows)", "(1 rows)", "(1 rows)",
      "msg 8153/10: Warning: Null value is eliminated by an aggregate or other SET operation.", "(1 rows)", "cols d,s",
      "row 2024-03-05 00:00:00.000,2024-03-05 00:00:00", "cols d,s",
      "row 2024-05-03 00:00:00.000,2024-05-03 10:00:00", "cols d,s",
      "row 2024-03-05T00:00:00.000,2024-03-05 00:00:00", "row 2024-03-05T00:00:00.000,NULL",
      "row 2024-03-05T00:00:00.000,NULL", "cols x", "row 2024-03-05 00:00:00.000", "cols k", "row 3"}},
    {"under dmy a year-first text from SELECT * of a text column or a derived UNION of texts is year, day, month",
     "SET DATEFORMAT dmy\nCREATE TABLE Texts (s varchar(30))\nINSERT INTO Texts VALUES ('2024-05-03')\n"
     "CREATE TABLE Dates (v datetime)\nINSERT INTO Dates SELECT * FROM Texts\nSELECT v FROM Dates\n"
     "SELECT CAST(x AS datetime) AS c FROM (SELECT '2024-05-03' AS x UNION SELECT '2024-05-04') AS u ORDER BY c\n"
     "INSERT INTO Dates SELECT x FROM (SELECT s AS x FROM Texts UNION ALL SELECT '2024-05-04') AS u\n"
     "SELECT COUNT(*) AS k FROM Dates WHERE v = '20240305'",
     {"(1 rows)", "(1 rows)", "cols v", "row 2024-03-05T00:00:00.000", "cols c", "row 2024-03-05 00:00:00.000",
      "row 2024-04-05 00:00:00.000", "(2 rows)", "cols k", "row 2"}},
    {"INSERT SELECT of a text with four fractional digits into datetime is 241",
     "INSERT INTO Moments (id, d2) SELECT 1, '2024-01-03 10:00:00.1234'\n"
     "INSERT INTO Moments (id, d) SELECT 2, '2024-01-03 10:00:00.1234'",
     {"(1 rows)"},
     241,
     2,
     "Conversion failed when converting date and/or time from character string."},
    {"a text argument no datetime parameter takes is 8114 of the procedure",
     "EXEC('CREATE PROCEDURE ShowDate @d datetime AS SELECT @d AS d')\nEXEC ShowDate '2024-01-03 10:00:00.123'\n"
     "EXEC ShowDate '2024-01-03 10:00:00.1234'",
     {"cols d", "row 2024-01-03 10:00:00.123"},
     8114,
     0,
     "Error converting data type varchar to datetime.",
     "ShowDate"},
    {"CASE of a date type and a text answers the date type, the text read as it reads it",
     "DECLARE @d datetime = '2024-01-01'\nSET DATEFORMAT dmy\n"
     "SELECT CASE WHEN 1 = 0 THEN @d ELSE '2024-05-03' END AS a, CASE WHEN 1 = 1 THEN @d ELSE 'x' END AS b, "
     "CASE WHEN 1 = 0 THEN CAST('2024-01-01' AS date) ELSE '2024-05-03' END AS c, "
     "CASE WHEN 1 = 0 THEN NULL ELSE CAST('2024-05-03 10:00' AS smalldatetime) END AS e",
     {"cols a,b,c,e",
      "row 2024-03-05 00:00:00.000,2024-01-01 00:00:00.000,2024-05-03,2024-03-05 10:00:00"}},
    {"a UNION of a date type and texts answers the date type, the texts read as it reads them",
     "SET DATEFORMAT dmy\nDECLARE @d datetime = '2024-01-01'\n"
     "SELECT @d AS x UNION ALL SELECT '2024-05-04' UNION ALL SELECT NULL\n"
     "SELECT CAST('2024-01-01' AS date) AS y UNION SELECT '2024-05-04' ORDER BY y\n"
     "SELECT x FROM (SELECT @d AS x UNION ALL SELECT '2024-05-04') AS q ORDER BY x DESC",
     {"cols x", "row 2024-01-01 00:00:00.000", "row 2024-04-05 00:00:00.000", "row NULL", "cols y", "row 2024-01-01",
      "row 2024-05-04", "cols x", "row 2024-04-05 00:00:00.000", "row 2024-01-01 00:00:00.000"}},
    {"a VALUES column of a date type and texts answers the date type, the texts read as it reads them",
     "SET DATEFORMAT dmy\n"
     "SELECT v FROM (VALUES (CAST('2024-01-02' AS date)), ('03/04/2024'), (NULL), ('20240105')) AS t(v)\n"
     "SELECT v FROM (VALUES ('2024-05-04'), (CAST('2024-01-02' AS datetime))) AS t(v) ORDER BY v DESC\n"
     "SELECT v FROM (VALUES (CAST('10:00' AS time(0))), ('7:05')) AS t(v) ORDER BY v",
     {"cols v", "row 2024-01-02", "row 2024-04-03", "row NULL", "row 2024-01-05", "cols v",
      "row 2024-04-05 00:00:00.000", "row 2024-01-02 00:00:00.000", "cols v", "row 07:05:00", "row 10:00:00"}},
    {"SET LANGUAGE british reads the day first and starts the week on Monday, us_english as before",
     "SET LANGUAGE british\nSELECT CAST('05/03/2024' AS datetime) AS a, DATEPART(weekday, CAST('2024-05-06' AS date)) "
     "AS w, @@DATEFIRST AS f\nSET LANGUAGE us_english\nSELECT CAST('05/03/2024' AS datetime) AS a, "
     "DATEPART(weekday, CAST('2024-05-06' AS date)) AS w, @@DATEFIRST AS f\nSET LANGUAGE Deutsch",
     {"msg 5703/10: Changed language setting to British.", "cols a,w,f", "row 2024-03-05 00:00:00.000,1,1",
      "msg 5703/10: Changed language setting to us_english.", "cols a,w,f", "row 2024-05-03 00:00:00.000,2,7"},
     40517,
     5,
     "Keyword or statement option 'SET LANGUAGE Deutsch' is not supported in this version of SQL Server."},
    {"@@LANGUAGE names the language SET LANGUAGE chose",
     "SELECT @@LANGUAGE AS a\nSET LANGUAGE british\nSELECT @@LANGUAGE AS b\nSET LANGUAGE us_english\nSELECT @@LANGUAGE AS c",
     {"cols a", "row us_english", "msg 5703/10: Changed language setting to British.", "cols b", "row British",
      "msg 5703/10: Changed language setting to us_english.", "cols c", "row us_english"}},
    {"a month named in any of the alphabetic forms, apart by blanks, commas, hyphens or slashes",
     "SELECT CAST('05-Mar-2024' AS date) AS a, CAST('2024 Mar 05' AS date) AS b, CAST('Apr 1996' AS date) AS c, "
     "CAST('Apr 15, 96' AS date) AS d, CAST('15 1996 apr' AS date) AS e, CAST('1996 15 April 10:00 AM' AS datetime) AS f, "
     "TRY_CAST('Mar 15' AS date) AS g, TRY_CAST('Mar 2024 x' AS date) AS h\n"
     "SELECT CAST('Mar 32 2024' AS date) AS i",
     {"cols a,b,c,d,e,f,g,h", "row 2024-03-05,2024-03-05,1996-04-01,1996-04-15,1996-04-15,1996-04-15 10:00:00.000,NULL,NULL"},
     241, 2, "Conversion failed when converting date and/or time from character string."},
    {"an empty text is the first day of 1900",
     "DECLARE @d datetime = '2024-01-03 10:00'\n"
     "SELECT CAST('' AS date) AS a, CAST(' ' AS datetime) AS b, CAST('' AS time(0)) AS c, @d + '' AS d, "
     "DATEADD(day, 1, '') AS e",
     {"cols a,b,c,d,e",
      "row 1900-01-01,1900-01-01 00:00:00.000,00:00:00,2024-01-03 10:00:00.000,1900-01-02 00:00:00.000"}},
};

// datetimeoffset values are compared, sorted and aggregated by the instants they name.
const QueryCase kOffsetCases[] = {
    {"ORDER BY, MIN, MAX and comparisons go by the instant",
     "CREATE TABLE Stamps (id int, v datetimeoffset(0))\n"
     "INSERT INTO Stamps VALUES (1, '2024-01-01 10:00:00 +05:00'), (2, '2024-01-01 06:00:00 +00:00'), "
     "(3, '2024-01-01 07:00:00 +02:00'), (4, '2023-12-31 23:30:00 -06:00')\n"
     "SELECT id FROM Stamps ORDER BY v DESC, id\n"
     "SELECT MIN(v) AS lo, MAX(v) AS hi FROM Stamps\n"
     "SELECT id FROM Stamps WHERE v > '2024-01-01 05:30:00 +00:00'\n"
     "SELECT COUNT(*) AS same FROM Stamps WHERE v = '2024-01-01 05:00:00 +00:00'",
     {"(4 rows)", "cols id", "row 2", "row 4", "row 1", "row 3", "cols lo,hi",
      "row 2024-01-01 10:00:00 +05:00,2024-01-01 06:00:00 +00:00", "cols id", "row 2", "cols same", "row 2"}},
    {"datetimeoffset expressions sort and aggregate by the instant",
     "DECLARE @a datetimeoffset(0) = '2024-01-01 10:00 +05:00', @b datetimeoffset(0) = '2024-01-01 06:00 +00:00'\n"
     "SELECT x FROM (VALUES (CAST('2024-01-01 10:00 +05:00' AS datetimeoffset(0))), "
     "(CAST('2024-01-01 06:00 +00:00' AS datetimeoffset(0))), (CAST('2024-01-01 04:00 -03:00' AS "
     "datetimeoffset(0)))) AS v(x) ORDER BY x\n"
     "SELECT MAX(y) AS hi, MIN(y) AS lo FROM (SELECT @a AS y UNION ALL SELECT @b) s\n"
     "SELECT @a AS y UNION ALL SELECT @b ORDER BY y DESC\n"
     ";WITH c AS (SELECT @b AS y UNION ALL SELECT @a) SELECT TOP 1 y FROM c ORDER BY y\n"
     "SELECT y FROM (SELECT @a AS y UNION ALL SELECT @b) s ORDER BY CASE WHEN y IS NULL THEN @a ELSE y END DESC",
     {"cols x", "row 2024-01-01 10:00:00 +05:00", "row 2024-01-01 06:00:00 +00:00", "row 2024-01-01 04:00:00 -03:00",
      "cols hi,lo", "row 2024-01-01 06:00:00 +00:00,2024-01-01 10:00:00 +05:00", "cols y",
      "row 2024-01-01 06:00:00 +00:00", "row 2024-01-01 10:00:00 +05:00", "cols y", "row 2024-01-01 10:00:00 +05:00",
      "cols y", "row 2024-01-01 06:00:00 +00:00", "row 2024-01-01 10:00:00 +05:00"}},
    {"TODATETIMEOFFSET and SWITCHOFFSET answer values that compare and sort by the instant",
     "CREATE TABLE Local (id int, d datetime2(0), z char(6))\n"
     "INSERT INTO Local VALUES (1, '2024-01-01 10:00', '+05:00'), (2, '2024-01-01 08:00', '+00:00'), "
     "(3, '2024-01-01 09:00', '+02:00')\n"
     "SELECT id FROM Local ORDER BY TODATETIMEOFFSET(d, z)\n"
     "SELECT CASE WHEN SWITCHOFFSET(CAST('2024-01-01 10:00 +05:00' AS datetimeoffset), '+00:00') = "
     "CAST('2024-01-01 10:00 +05:00' AS datetimeoffset) THEN 1 ELSE 0 END AS eq, CASE WHEN "
     "TODATETIMEOFFSET(CAST('2024-01-01 10:00' AS datetime2), '+05:00') < TODATETIMEOFFSET(CAST('2024-01-01 06:00' "
     "AS datetime2), '+00:00') THEN 1 ELSE 0 END AS lt\n"
     "SELECT MAX(TODATETIMEOFFSET(d, z)) AS hi FROM Local",
     {"(3 rows)", "cols id", "row 1", "row 3", "row 2", "cols eq,lt", "row 1,1", "cols hi",
      "row 2024-01-01 08:00:00 +00:00"}},
    {"variables compare by the instant",
     "DECLARE @a datetimeoffset = '2024-01-01 10:00 +05:00', @b datetimeoffset = '2024-01-01 06:00 +00:00'\n"
     "SELECT CASE WHEN @a < @b THEN 'before' ELSE 'after' END AS a, "
     "CASE WHEN @a = '2024-01-01 05:00 +00:00' THEN 'same' ELSE 'other' END AS b",
     {"cols a,b", "row before,same"}},
    {"an offset's hour may be written with one digit",
     "CREATE TABLE dbo.test (ColDatetimeoffset datetimeoffset)\n"
     "INSERT INTO dbo.test VALUES ('1998-09-20 7:45:50.71345 -5:00')\n"
     "SELECT SWITCHOFFSET(ColDatetimeoffset, '-08:00') AS s, ColDatetimeoffset AS c FROM dbo.test",
     {"(1 rows)", "cols s,c", "row 1998-09-20 04:45:50.7134500 -08:00,1998-09-20 07:45:50.7134500 -05:00"}},
};

class DateStorage : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Moments (id int, d datetime, day date, d2 datetime2, d23 datetime2(3), "
                           "sd smalldatetime, t time, t0 time(0))"));
    }
};

using DateNumbers = DateStorage;
using DateTexts = DateStorage;
using DateOffsets = DateStorage;

} // namespace

TEST_P(DateStorage, KeepsOneValuePerPointInTime)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, DateStorage, ::testing::ValuesIn(kStorageCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_P(DateNumbers, ConvertAsTheServerConverts)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, DateNumbers, ::testing::ValuesIn(kNumberCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_P(DateTexts, WriteAsTheServerWrites)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, DateTexts, ::testing::ValuesIn(kTextCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_P(DateOffsets, CompareByInstant)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, DateOffsets, ::testing::ValuesIn(kOffsetCases),
                         [](const auto &info) { return testName(info.param.title); });

// A trigger reads the stored values in inserted, not the texts the statement wrote.
TEST_F(LocalDbFixture, TriggersSeeStoredDates)
{
    run(QStringLiteral("CREATE TABLE Seen (d datetime, d23 datetime2(3), day date)"));
    run(QStringLiteral("CREATE TRIGGER SeenInsert ON Seen AFTER INSERT AS SELECT d, d23, day FROM inserted"));
    const BatchResult r =
        run(QStringLiteral("INSERT INTO Seen VALUES ('20240103', '20240103 10:00:00.12345', '3 Jan 2024 10:00')"));
    EXPECT_EQ(summary(r), (QStringList{"cols d,d23,day", "row 2024-01-03T00:00:00.000,2024-01-03T10:00:00.123,2024-01-03",
                                       "(1 rows)"}));
}

// A database written before date columns were kept as values: its texts are rewritten, and new
// values are stored as values too, as a session opens it.
TEST_F(LocalDbFixture, OlderDatabasesGetTheirDatesStoredAsValues)
{
    run(QStringLiteral("CREATE TABLE Old (id int, d datetime, day date)\n"
                       "INSERT INTO Old VALUES (1, '2024-01-02', '2024-01-02')"));
    m_session.reset();
    QString file;
    for (QDirIterator it(m_dir.path(), QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (it.fileInfo().fileName().startsWith(QLatin1String("db_")) && path.endsWith(QLatin1String(".sqlite")))
            file = path;
    }
    ASSERT_FALSE(file.isEmpty());
    // What an older version left: no triggers, columns of numeric affinity, values as written.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    auto q = [&](const QString &text) {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, text.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
        sqlite3_free(error);
    };
    sqlite3_stmt *names = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                     "'kv_date%'", -1, &names, nullptr),
              SQLITE_OK);
    QStringList drops;
    QString table;
    while (sqlite3_step(names) == SQLITE_ROW) {
        drops << QStringLiteral("DROP TRIGGER \"%1\"").arg(QString::fromUtf8(
                     reinterpret_cast<const char *>(sqlite3_column_text(names, 0))));
        table = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(names, 1)));
    }
    sqlite3_finalize(names);
    ASSERT_EQ(drops.size(), 4);
    for (const QString &drop : drops)
        q(drop);
    q(QStringLiteral("ALTER TABLE %1 RENAME TO kv_old").arg(table));
    q(QStringLiteral("CREATE TABLE %1 (id int, d datetime, day date)").arg(table));
    q(QStringLiteral("INSERT INTO %1 VALUES (1, '20240103', '20240103'), (2, '2024-01-02', '2024-01-02')").arg(table));
    q(QStringLiteral("DROP TABLE kv_old"));
    sqlite3_close(db);

    m_session = openTrusted();
    run(QStringLiteral("INSERT INTO Old VALUES (3, '20240101', '3 Jan 2024')"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT id, CONVERT(varchar(30), d, 121), day FROM Old ORDER BY d"))),
              (QList<QStringList>{{"3", "2024-01-01 00:00:00.000", "2024-01-03"},
                                  {"2", "2024-01-02 00:00:00.000", "2024-01-02"},
                                  {"1", "2024-01-03 00:00:00.000", "2024-01-03"}}));
}
