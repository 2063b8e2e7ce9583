#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

#define KOVRA_WHEN "DECLARE @d datetime = '2026-12-14 09:05:03.250'\n"

const QueryCase kCases[] = {
    {"CONCAT treats NULL as empty", "SELECT CONCAT('a', NULL, 1, N'b') AS c", {"cols c", "row a1b"}},
    {"IIF", "SELECT IIF(1 > 2, 'yes', 'no') AS r", {"cols r", "row no"}},
    {"CHOOSE", "SELECT CHOOSE(2, 'a', 'b', 'c') AS r, CHOOSE(4, 'a', 'b', 'c') AS n", {"cols r,n", "row b,NULL"}},
    {"CHOOSE answers in its values' type of highest precedence",
     "DECLARE @i int = 2\nSELECT CHOOSE(1, 1, 2.50) AS a, CHOOSE(@i, 1, 2.50) AS b, CHOOSE(1, 1, $2) AS c, "
     "CHOOSE(3, 1.5, 2) AS n INTO #chosen\nSELECT * FROM #chosen\nSELECT CHOOSE(2, 1, 'a') AS e",
     {"(1 rows)", "cols a,b,c,n", "row 1.00,2.50,1.0000,NULL"}, 245, 4,
     "Conversion failed when converting the varchar value 'a' to data type int."},
    {"CHOOSE cuts a decimal or float index to int as CAST does",
     "SELECT CHOOSE(2.9, 'a', 'b', 'c') AS d, CHOOSE(CAST(1.99 AS float), 'a', 'b') AS f, CHOOSE(0.5, 'a') AS z",
     {"cols d,f,z", "row b,a,NULL"}},
    {"IIF whose results are both the NULL constant is error 8133",
     "DECLARE @x int = 1\nSELECT IIF(@x > 0, NULL, NULL) AS r", {}, 8133, 2,
     "At least one of the result expressions in a CASE specification must be an expression other than the NULL "
     "constant."},
    {"CASE with no ELSE whose every THEN is the NULL constant is error 8133",
     "SELECT 1 + CASE WHEN 1 = 1 THEN NULL WHEN 2 = 2 THEN NULL END AS r", {}, 8133, 1,
     "At least one of the result expressions in a CASE specification must be an expression other than the NULL "
     "constant."},
    {"TRIM", "SELECT '[' + TRIM('  x y  ') + ']' AS t", {"cols t", "row [x y]"}},
    {"LEFT, RIGHT, SUBSTRING and RTRIM of a char column answer varchar: a new table does not pad the part",
     "CREATE TABLE #c (code char(5))\nINSERT #c VALUES ('ab')\n"
     "SELECT LEFT(code, 1) AS l, SUBSTRING(code, 1, 2) AS s, RIGHT(code, 3) AS r, RTRIM(code) AS t INTO #p FROM #c\n"
     "SELECT '[' + l + ']' AS l, '[' + s + ']' AS s, '[' + r + ']' AS r, '[' + t + ']' AS t, DATALENGTH(l) AS dl "
     "FROM #p",
     {"(1 rows)", "(1 rows)", "cols l,s,r,t,dl", "row [a],[ab],[   ],[ab],1"}},
    {"TRIM of given characters, from both ends or one",
     "SELECT TRIM('.,! ' FROM '  #  test    .') AS b, TRIM('x' FROM 'xxabcxx') AS a, TRIM(LEADING 'x' FROM 'xxaxx') AS "
     "l, TRIM(TRAILING 'x' FROM 'xxaxx') AS t, TRIM(BOTH 'xy' FROM 'xyaxy') AS o",
     {"cols b,a,l,t,o", "row #  test,abc,axx,xxa,a"}},
    {"DATEFROMPARTS", "SELECT DATEFROMPARTS(2024, 2, 29) AS d", {"cols d", "row 2024-02-29"}},
    {"DATEFROMPARTS of a day that does not exist",
     "SELECT DATEFROMPARTS(2026, 2, 30) AS d",
     {},
     289,
     1,
     "Cannot construct data type date, some of the arguments have values which are not valid."},
    {"EOMONTH",
     "SELECT EOMONTH('2024-02-10') AS a, EOMONTH('2026-12-14', 2) AS b, EOMONTH('2026-01-31', -1) AS c",
     {"cols a,b,c", "row 2024-02-29,2027-02-28,2025-12-31"}},
    {"DATETIMEOFFSETFROMPARTS",
     "SELECT DATETIMEOFFSETFROMPARTS(2010, 12, 31, 14, 23, 23, 0, 12, 0, 7) AS a, DATETIMEOFFSETFROMPARTS(2011, 8, 15, "
     "14, 30, 00, 5, 12, 30, 1) AS b, DATETIMEOFFSETFROMPARTS(2011, 8, 15, 14, 30, 00, 50, 12, 30, 2) AS c, "
     "DATETIMEOFFSETFROMPARTS(2011, 8, 15, 14, 30, 00, 500, -12, -30, 3) AS d, DATETIMEOFFSETFROMPARTS(2011, 8, 15, "
     "14, 30, 00, 5, NULL, 0, 1) AS e",
     {"cols a,b,c,d,e", "row 2010-12-31 14:23:23.0000000 +12:00,2011-08-15 14:30:00.5 +12:30,2011-08-15 14:30:00.50 "
                        "+12:30,2011-08-15 14:30:00.500 -12:30,NULL"}},
    {"DATETIMEOFFSETFROMPARTS with an offset past 14 hours",
     "SELECT DATETIMEOFFSETFROMPARTS(2011, 8, 15, 14, 30, 00, 5, 15, 0, 1)",
     {},
     289,
     1,
     "Cannot construct data type datetimeoffset, some of the arguments have values which are not valid."},
    {"EOMONTH at the last month a date holds",
     "SELECT EOMONTH('9999-11-01', 1) AS a, EOMONTH('0001-02-01', -1) AS b",
     {"cols a,b", "row 9999-12-31,0001-01-31"}},
    {"EOMONTH past the last month a date holds",
     "SELECT EOMONTH('9999-12-01', 1)",
     {},
     517,
     1,
     "Adding a value to a 'date' column caused an overflow."},
    {"TRY_CONVERT and TRY_CAST",
     "SELECT TRY_CONVERT(int, 'abc') AS a, TRY_CONVERT(int, ' 42 ') AS b, TRY_CAST('12.46' AS decimal(5, 1)) AS c, "
     "TRY_CAST('x' AS date) AS d, TRY_CONVERT(date, '31/12/2026', 103) AS e, TRY_CONVERT(tinyint, 300) AS f",
     {"cols a,b,c,d,e,f", "row NULL,42,12.5,NULL,2026-12-31,NULL"}},
    {"CONVERT of a date to text with the common styles",
     KOVRA_WHEN "SELECT CONVERT(varchar(10), @d, 101) AS s101, CONVERT(varchar(10), @d, 103) AS s103, "
                "CONVERT(varchar(10), @d, 104) AS s104, CONVERT(char(8), @d, 112) AS s112, CONVERT(varchar(19), "
                "@d, 120) AS s120, CONVERT(varchar(23), @d, 121) AS s121, CONVERT(varchar(8), @d, 108) AS s108, "
                "CONVERT(varchar(11), @d, 106) AS s106, CONVERT(varchar, @d, 100) AS s100, CONVERT(varchar(30), "
                "@d, 126) AS s126, CONVERT(nvarchar(10), @d, 23) AS s23",
     {"cols s101,s103,s104,s112,s120,s121,s108,s106,s100,s126,s23",
      "row 12/14/2026,14/12/2026,14.12.2026,20261214,2026-12-14 09:05:03,2026-12-14 09:05:03.250,09:05:03,14 Dec "
      "2026,Dec 14 2026  9:05AM,2026-12-14T09:05:03.250,2026-12-14"}},
    {"CONVERT of a datetime to text in styles 22 to 25",
     "DECLARE @d datetime = '2006-04-25 13:45:30.123'\n"
     "SELECT CONVERT(varchar(30), @d, 22) AS s22, CONVERT(varchar(30), @d, 23) AS s23, CONVERT(varchar(30), @d, 24) "
     "AS s24, CONVERT(varchar(30), @d, 25) AS s25",
     {"cols s22,s23,s24,s25", "row 04/25/06  1:45:30 PM,2006-04-25,13:45:30,2006-04-25 13:45:30.123"}},
    {"CONVERT of a datetime to text in a style that has no century form",
     "SELECT CONVERT(varchar(30), GETDATE(), 124)",
     {},
     281,
     1,
     "124 is not a valid style number when converting from datetime to a character string."},
    {"CONVERT of a datetime to text in a Hijri style is refused",
     "SELECT CONVERT(varchar(30), GETDATE(), 131)",
     {},
     40517,
     1,
     "Keyword or statement option 'CONVERT to text with the Hijri style 131' is not supported in this version of SQL "
     "Server."},
    {"CONVERT of a text to a date with a style",
     "SELECT CONVERT(datetime, '14.12.2026', 104) AS a, CONVERT(date, '12/14/2026', 101) AS b",
     {"cols a,b", "row 2026-12-14 00:00:00.000,2026-12-14"}},
    {"CONVERT of a text with a style of two-digit years reads them as the cutoff 2049 does",
     "SELECT CONVERT(datetime, '25/04/06', 3) AS a, CONVERT(datetime, '04/25/06', 1) AS b, CONVERT(datetime, "
     "'06.04.25', 2) AS c, CONVERT(datetime, '060425', 12) AS d, CONVERT(date, '04/25/49', 1) AS e, CONVERT(date, "
     "'04/25/50', 1) AS f",
     {"cols a,b,c,d,e,f", "row 2006-04-25 00:00:00.000,2006-04-25 00:00:00.000,2006-04-25 00:00:00.000,2006-04-25 "
                          "00:00:00.000,2049-04-25,1950-04-25"}},
    {"CONVERT of a text with a style answers the target type's form, with the text's time",
     "SELECT CONVERT(datetime2, '25/04/2006 10:11:12.1234567', 103) AS a, CONVERT(datetime2(2), '25/04/2006', 103) "
     "AS b, CONVERT(time, '10:11:12.5', 108) AS c, CONVERT(smalldatetime, '25.04.2006 10:11:40', 104) AS d, "
     "CONVERT(datetimeoffset, '2006-04-25T10:11:12+01:00', 127) AS e",
     {"cols a,b,c,d,e", "row 2006-04-25 10:11:12.1234567,2006-04-25 00:00:00.00,10:11:12.5000000,2006-04-25 "
                        "10:12:00,2006-04-25 10:11:12.0000000 +01:00"}},
    {"CONVERT of a text with the styles of named months, ISO forms and a time alone",
     "SELECT CONVERT(datetime, '25 Apr 2006', 106) AS a, CONVERT(datetime, 'Apr 25, 2006', 107) AS b, "
     "CONVERT(datetime, '13:45:30', 108) AS c, CONVERT(datetime, '25 Apr 2006 13:45:30:123', 113) AS d, "
     "CONVERT(datetime, 'Apr 25 2006  1:45:30:123PM', 109) AS e, CONVERT(datetime, '2006-04-25T13:45:30.123Z', 127) "
     "AS f",
     {"cols a,b,c,d,e,f", "row 2006-04-25 00:00:00.000,2006-04-25 00:00:00.000,1900-01-01 13:45:30.000,2006-04-25 "
                          "13:45:30.123,2006-04-25 13:45:30.123,2006-04-25 13:45:30.123"}},
    {"CONVERT between date types with a style converts as CAST",
     "DECLARE @d datetime2 = '2006-04-25 10:11:12.1234567'\n"
     "SELECT CONVERT(datetime, @d, 121) AS a, CONVERT(date, @d, 101) AS b",
     {"cols a,b", "row 2006-04-25 10:11:12.123,2006-04-25"}},
    {"CONVERT of a text to a text with a style keeps the text as it is written",
     "DECLARE @s varchar(20) = '2024-03-05', @n nvarchar(20) = N'2024-03-05 10:11:12', @d date = '2024-03-05'\n"
     "SELECT CONVERT(varchar(30), '2024-03-05', 101) AS a, CONVERT(varchar(30), @s, 103) AS b, CONVERT(nvarchar(30), "
     "@n, 120) AS c, CONVERT(varchar(5), @s, 112) AS f, TRY_CONVERT(varchar(30), @s, 101) AS h, CONVERT(varchar(30), "
     "@d, 103) AS d",
     {"cols a,b,c,f,h,d", "row 2024-03-05,2024-03-05,2024-03-05 10:11:12,2024-,2024-03-05,05/03/2024"}},
    {"CONVERT with a style of a text that is no date",
     "SELECT CONVERT(date, '2026-14-14', 120) AS d",
     {},
     241,
     1,
     "Conversion failed when converting date and/or time from character string."},
    {"CAST of a text to each date and time type answers the type's form",
     "SELECT CAST('2007-05-10' AS date) AS d, CAST('2007-05-10 14:30:01.5' AS datetime) AS dt, CAST('20070510' AS "
     "datetime2) AS dt2, CAST('2007-05-10 14:30:29.999' AS smalldatetime) AS sdt, CAST('14:30:01.25' AS time) AS t, "
     "CAST('2007-05-10 14:30:01' AS datetimeoffset) AS dto, CAST('2007-05-10 14:30:01.1234567' AS datetime2(3)) AS "
     "dt23",
     {"cols d,dt,dt2,sdt,t,dto,dt23",
      "row 2007-05-10,2007-05-10 14:30:01.500,2007-05-10 00:00:00.0000000,2007-05-10 14:31:00,14:30:01.2500000,"
      "2007-05-10 14:30:01.0000000 +00:00,2007-05-10 14:30:01.123"}},
    {"CONVERT without a style reads a text as CAST does, in a query over a table too",
     "SELECT CONVERT(date, 'May 10, 2007') AS d, CONVERT(time, '2007-05-10 09:05') AS t, CONVERT(datetime, "
     "'2007-05-10T09:05:03.25') AS dt;\n"
     "SELECT name, CAST(CONCAT('2026-12-1', id) AS date) AS d FROM People WHERE id = 1",
     {"cols d,t,dt", "row 2007-05-10,09:05:00.0000000,2007-05-10 09:05:03.250", "cols name,d", "row Bob,2026-12-11"}},
    {"CAST of a number to datetime and smalldatetime counts days from 1900-01-01",
     "SELECT CAST(0 AS datetime) AS z, CAST(2 AS datetime) AS two, CAST(1.5 AS smalldatetime) AS half, CAST(-1 AS "
     "datetime) AS before",
     {"cols z,two,half,before",
      "row 1900-01-01 00:00:00.000,1900-01-03 00:00:00.000,1900-01-02 12:00:00,1899-12-31 00:00:00.000"}},
    {"CAST of a text that is no date",
     "SELECT CAST('2007-05-10x' AS date) AS d",
     {},
     241,
     1,
     "Conversion failed when converting date and/or time from character string."},
    {"CONVERT without a style of a text that is no time",
     "SELECT CONVERT(time, '25:10') AS t",
     {},
     241,
     1,
     "Conversion failed when converting date and/or time from character string."},
    {"TRY_CAST and TRY_CONVERT of texts to date types: the value, or NULL for no date",
     "SELECT TRY_CAST('2007-05-10' AS date) AS a, TRY_CAST('2007-02-30' AS datetime2) AS b, TRY_CONVERT(datetime, "
     "'2007-05-10 10:00') AS c, TRY_CONVERT(smalldatetime, 'tomorrow') AS d",
     {"cols a,b,c,d", "row 2007-05-10,NULL,2007-05-10 10:00:00.000,NULL"}},
    {"TRY_CAST and TRY_CONVERT of an empty or blank text to an integer give 0, as CAST does",
     "SELECT TRY_CAST('' AS int) AS a, TRY_CAST(' ' AS bigint) AS b, TRY_CONVERT(tinyint, '') AS c, CAST('' AS int) "
     "AS d, TRY_CAST('x' AS int) AS e",
     {"cols a,b,c,d,e", "row 0,0,0,0,NULL"}},
    {"TRY_CAST and TRY_CONVERT of an empty or blank text to float or real give 0, of nan or inf NULL",
     "DECLARE @s varchar(5) = ''\nSELECT TRY_CAST(@s AS float) AS a, TRY_CAST(' ' AS real) AS b, TRY_CONVERT(float, "
     "N'') AS c, TRY_CAST('nan' AS float) AS d, TRY_CAST('-inf' AS real) AS e",
     {"cols a,b,c,d,e", "row 0,0,0,NULL,NULL"}},
    {"STRING_AGG in order",
     "SELECT STRING_AGG(name, ', ') WITHIN GROUP (ORDER BY name DESC) AS names FROM People",
     {"cols names", "row Cy, Bob, Ann"}},
    {"STRING_AGG per group, NULLs left out",
     "SELECT dept, STRING_AGG(nick, ';') WITHIN GROUP (ORDER BY id) AS nicks FROM People GROUP BY dept ORDER BY "
     "dept",
     {"cols dept,nicks", "row 1,a;c", "row 2,NULL"}},
    {"STRING_AGG calls of one query in one order however written, a subquery's in its own",
     "SELECT STRING_AGG(name, ',') WITHIN GROUP (ORDER BY id) AS a, STRING_AGG(nick, ';') WITHIN GROUP (ORDER BY "
     "[id] ASC) AS b, (SELECT STRING_AGG(name, '-') WITHIN GROUP (ORDER BY name) FROM People) AS c FROM People",
     {"cols a,b,c", "row Bob,Ann,Cy,a;c,Ann-Bob-Cy"}},
    {"STRING_AGG calls of one query in different orders are 8711",
     "SELECT STRING_AGG(name, ',') WITHIN GROUP (ORDER BY id) AS a, STRING_AGG(name, ';') WITHIN GROUP (ORDER BY "
     "name) AS b FROM People",
     {},
     8711,
     1,
     "Multiple ordered aggregate functions in the same scope have mutually incompatible orderings."},
    {"STRING_AGG in order joined to the texts of calls before and after it",
     "SELECT QUOTENAME(N'L') + STRING_AGG(name, N',') WITHIN GROUP (ORDER BY id) + NCHAR(59) + CHAR(33) AS s FROM "
     "People",
     {"cols s", "row [L]Bob,Ann,Cy;!"}},
    {"STRING_AGG of a max text goes past 8000 bytes",
     "DECLARE @t TABLE (v varchar(5000), n nvarchar(3000))\n"
     "INSERT INTO @t VALUES (REPLICATE('a', 5000), REPLICATE(N'x', 3000)), (REPLICATE('b', 5000), REPLICATE(N'y', 999))\n"
     "SELECT LEN(STRING_AGG(CAST(v AS varchar(max)), ',')) AS m, LEN(STRING_AGG(n, N',')) AS f FROM @t",
     {"(2 rows)", "cols m,f", "row 10001,4000"}},
    {"STRING_AGG of a varchar shorter than max past 8000 bytes is 9829",
     "DECLARE @t TABLE (v varchar(5000))\nINSERT INTO @t VALUES (REPLICATE('a', 5000)), (REPLICATE('b', 5000))\n"
     "SELECT STRING_AGG(v, ',') AS s FROM @t",
     {"(2 rows)"},
     9829,
     3,
     "STRING_AGG aggregation result exceeded the limit of 8000 bytes. Use LOB types to avoid result truncation."},
    {"STRING_AGG of an nvarchar past 4000 characters is 9829",
     "DECLARE @t TABLE (n nvarchar(3000))\nINSERT INTO @t VALUES (REPLICATE(N'x', 3000)), (REPLICATE(N'y', 1000))\n"
     "SELECT STRING_AGG(n, N',') AS s FROM @t",
     {"(2 rows)"},
     9829,
     3,
     "STRING_AGG aggregation result exceeded the limit of 8000 bytes. Use LOB types to avoid result truncation."},
    {"STRING_AGG of numbers answers an nvarchar(4000): past 4000 characters is 9829",
     "DECLARE @t TABLE (i int)\nINSERT INTO @t SELECT value FROM GENERATE_SERIES(1000000, 1000700)\n"
     "SELECT LEN(STRING_AGG(CAST(i AS varchar(max)), ',')) AS m FROM @t\nSELECT STRING_AGG(i, ',') AS s FROM @t",
     {"(701 rows)", "cols m", "row 5607"},
     9829,
     4,
     "STRING_AGG aggregation result exceeded the limit of 8000 bytes. Use LOB types to avoid result truncation."},
    {"STRING_AGG of a derived table's values whose type is not told is refused past 4000 characters",
     "SELECT LEN(STRING_AGG(v, ',')) AS l FROM (VALUES (REPLICATE('x', 3000)), ('y')) d(v)\n"
     "SELECT LEN(STRING_AGG(v, ',')) AS l FROM (VALUES (REPLICATE('x', 5000)), (REPLICATE('y', 5000))) d(v)",
     {"cols l", "row 3002"},
     40517,
     2,
     "Keyword or statement option 'STRING_AGG of more than 4000 characters of values whose type is not known here' "
     "is not supported in this version of SQL Server."},
    {"FORMAT of numbers",
     "SELECT FORMAT(1234567.891, 'N2') AS n, FORMAT(1234.5, 'C') AS c, FORMAT(42, 'D5') AS d, FORMAT(255, 'X') AS "
     "x, FORMAT(1234.5678, '#,##0.00') AS p, FORMAT(5, '000') AS z, FORMAT(-3.25, '0.0') AS m, FORMAT(3.14159, 'F3') "
     "AS f",
     {"cols n,c,d,x,p,z,m,f", "row 1,234,567.89,$1,234.50,00042,FF,1,234.57,005,-3.3,3.142"}},
    {"FORMAT lays a number's digits into placeholders with text between them, from the right",
     "SELECT FORMAT(123456789, '###-##-####') AS a, FORMAT(12345, '###-##-####') AS b, FORMAT(5551234567, "
     "'(###) ###-####') AS c, FORMAT(7, '0#-##') AS d, FORMAT(12, '\\#0') AS e",
     {"cols a,b,c,d,e", "row 123-45-6789,-1-2345,(555) 123-4567,00-07,#12"}},
    {"FORMAT with sections: positive, negative without its sign, zero; a number that rounds to zero is zero",
     "SELECT FORMAT(-5.5, '0.0;(0.0)') AS a, FORMAT(5.5, '0.0;(0.0)') AS b, FORMAT(0, '0.0;(0.0);\"zero\"') AS c, "
     "FORMAT(-0.01, '0.0;(0.0);\"z\"') AS d, FORMAT(-0.01, '0.0;(0.0)') AS e, FORMAT(-1234.5, '#,##0.00;;\"nil\"') AS "
     "f, FORMAT(CAST(-42.5 AS money), '$#,##0.00;($#,##0.00)') AS g, FORMAT(0.004, '0.00;-0.00;\"-\"') AS h, "
     "FORMAT(-7, '+0;-0;0') AS i, FORMAT(-0.25, '0%;(0%)') AS k, FORMAT(-3, '0;\"a;b\"') AS l",
     {"cols a,b,c,d,e,f,g,h,i,k,l", "row (5.5),5.5,zero,z,0.0,-1,234.50,($42.50),-,-7,(25%),a;b"}},
    {"FORMAT rounds a number's decimal digits half away from zero",
     "SELECT FORMAT(1.005, 'N2') AS a, FORMAT(2.5, 'N0') AS b, FORMAT(0.125, 'N2') AS c, FORMAT(-2.5, 'N0') AS d, "
     "FORMAT(CAST(2.5 AS float), '0') AS e, FORMAT(0.005, '0.00') AS f, FORMAT(1.005, 'N2', 'de-DE') AS g",
     {"cols a,b,c,d,e,f,g", "row 1.01,3,0.13,-3,3,0.01,1,01"}},
    {"FORMAT of dates",
     KOVRA_WHEN "SELECT FORMAT(@d, 'yyyy-MM-dd') AS a, FORMAT(@d, 'dd/MM/yyyy HH:mm') AS b, FORMAT(@d, 'MMMM yyyy') "
                "AS c, FORMAT(@d, 'd') AS d, FORMAT(@d, 'D') AS e, FORMAT(@d, 'hh:mm tt') AS f, FORMAT(@d, 'ddd d "
                "MMM') AS g",
     {"cols a,b,c,d,e,f,g",
      "row 2026-12-14,14/12/2026 09:05,December 2026,12/14/2026,Monday, December 14, 2026,09:05 AM,Mon 14 Dec"}},
    {"FORMAT of the newer date types, whatever their precision or offset",
     "DECLARE @d2 datetime2 = '2024-03-05 14:07:09.1234567', @o datetimeoffset = '2024-03-05 14:07:09 +02:00'\n"
     "SELECT FORMAT(@d2, 'yyyy-MM-dd HH:mm:ss') AS a, FORMAT(@d2, 'h:mm tt', 'en-US') AS b, FORMAT(@o, 'dd.MM.yyyy', "
     "'de-DE') AS c",
     {"cols a,b,c", "row 2024-03-05 14:07:09,2:07 PM,05.03.2024"}},
    {"FORMAT writes every digit of a fraction finer than milliseconds",
     "DECLARE @d2 datetime2 = '2022-01-05 13:05:09.1234567', @d datetime = '2022-01-05 13:05:09.123', @o "
     "datetimeoffset = '2022-01-05 13:05:09.1234567 +01:00'\n"
     "SELECT FORMAT(@d2, 'yyyy-MM-dd HH:mm:ss.fffffff') AS a, FORMAT(@d2, 'ffff') AS b, FORMAT(@d, 'fffffff') AS c, "
     "FORMAT(@o, 'ss.fffffff', 'de-DE') AS d",
     {"cols a,b,c,d", "row 2022-01-05 13:05:09.1234567,1234,1230000,09.1234567"}},
    {"FORMAT of a time takes a duration's patterns: separators escaped, standard c, g and G",
     "DECLARE @t time = '07:35:00.25'\n"
     "SELECT FORMAT(@t, N'hh\\:mm') AS a, FORMAT(@t, N'hh\\.mm') AS b, FORMAT(@t, N'hh:mm') AS c, FORMAT(@t, "
     "'hh.mm') AS d, FORMAT(@t, 'c') AS e, FORMAT(@t, 'g') AS f, FORMAT(@t, 'G') AS g, FORMAT(@t, 'h\\:m\\:s\\.fff') "
     "AS h, FORMAT(@t, 'g', 'de-DE') AS i, FORMAT(CAST('10:05:03' AS time), 'hh\\:mm\\:ss') AS j",
     {"cols a,b,c,d,e,f,g,h,i,j",
      "row 07:35,07.35,NULL,NULL,07:35:00.2500000,7:35:00.25,0:07:35:00.2500000,7:35:0.250,7:35:00,25,10:05:03"}},
    {"YEAR, MONTH and DAY of a date-time, a date text and NULL",
     KOVRA_WHEN "SELECT YEAR(@d) AS y, MONTH(@d) AS m, DAY(@d) AS d, DAY('2024-02-29') AS leap, YEAR(NULL) AS n",
     {"cols y,m,d,leap,n", "row 2026,12,14,29,NULL"}},
    {"DATETIMEFROMPARTS, SMALLDATETIMEFROMPARTS, DATETIME2FROMPARTS and TIMEFROMPARTS",
     "SELECT DATETIMEFROMPARTS(2010, 12, 31, 23, 59, 59, 997) AS a, SMALLDATETIMEFROMPARTS(2010, 12, 31, 23, 59) AS b, "
     "DATETIME2FROMPARTS(2011, 8, 15, 14, 23, 44, 5, 1) AS c, TIMEFROMPARTS(14, 23, 44, 50, 2) AS d, "
     "TIMEFROMPARTS(14, 23, 44, 0, 0) AS e, DATETIMEFROMPARTS(2024, 1, 1, 10, 0, NULL, 0) AS f\n"
     "SELECT DATEADD(day, 1, DATETIMEFROMPARTS(2010, 12, 31, 23, 0, 0, 0)) AS g",
     {"cols a,b,c,d,e,f",
      "row 2010-12-31 23:59:59.997,2010-12-31 23:59:00,2011-08-15 14:23:44.5,14:23:44.50,14:23:44,NULL", "cols g",
      "row 2011-01-01 23:00:00.000"}},
    {"TODATETIMEOFFSET and SWITCHOFFSET keep the value's precision",
     "DECLARE @d2 datetime2 = '2024-01-01 10:00', @d datetime = '2024-01-01 10:00', @o datetimeoffset(3) = "
     "'2024-01-01 01:00:00.123 +02:00'\n"
     "SELECT TODATETIMEOFFSET(@d2, '+05:00') AS a, TODATETIMEOFFSET(@d, -120) AS b, SWITCHOFFSET(@o, '+00:00') AS c, "
     "SWITCHOFFSET(@o, NULL) AS n",
     {"cols a,b,c,n",
      "row 2024-01-01 10:00:00.0000000 +05:00,2024-01-01 10:00:00.000 -02:00,2023-12-31 23:00:00.123 +00:00,NULL"}},
    {"FROMPARTS of no moment is error 289",
     "SELECT DATETIMEFROMPARTS(2024, 2, 29, 0, 0, 0, 0) AS a\nSELECT TIMEFROMPARTS(14, 23, 44, 50, 1) AS t",
     {"cols a", "row 2024-02-29 00:00:00.000"}, 289, 2,
     "Cannot construct data type time, some of the arguments have values which are not valid."},
    {"YEAR, MONTH and DAY of a number read it as a datetime",
     "SELECT YEAR(0) AS y, MONTH(0) AS m, DAY(0) AS d, DAY(31) AS f",
     {"cols y,m,d,f", "row 1900,1,1,1"}},
    {"CEILING and FLOOR keep integers whole and round the rest outward and inward",
     "SELECT CEILING(2.1) AS a, FLOOR(-2.1) AS b, CEILING(-2.9) AS c, FLOOR(7) AS d, CEILING(NULL) AS e",
     {"cols a,b,c,d,e", "row 3,-3,-2,7,NULL"}},
    {"CEILING and FLOOR of a decimal of more than 15 digits are exact",
     "DECLARE @p decimal(20,2) = 12345678901234567.89, @n decimal(20,2) = -12345678901234567.89, @w decimal(20,2) = "
     "12345678901234567\nSELECT FLOOR(@p) AS a, CEILING(@p) AS b, FLOOR(@n) AS c, CEILING(@n) AS d, FLOOR(@w) AS e, "
     "CEILING(@w) AS f",
     {"cols a,b,c,d,e,f",
      "row 12345678901234567,12345678901234568,-12345678901234568,-12345678901234567,12345678901234567,"
      "12345678901234567"}},
    {"FORMAT of a decimal of more than 15 digits",
     "DECLARE @p decimal(20,2) = 12345678901234567.89\nSELECT FORMAT(@p, 'N2', 'en-US') AS n", {}, 40517, 2,
     "Keyword or statement option 'FORMAT of a number of more than 15 digits' is not supported in this version of SQL "
     "Server."},
    {"FORMAT of a decimal of more than 15 digits rounds half away from zero to the decimals N, P and C write",
     "DECLARE @w decimal(12,2) = 91000, @t decimal(12,2) = 90000\n"
     "SELECT FORMAT(@w / @t, 'P1', 'en-US') AS r, FORMAT(CAST('2.4999999999999999999' AS decimal(20,19)), 'N0') AS a, "
     "FORMAT(CAST('-2.5000000000000000001' AS decimal(20,19)), 'N0') AS b, "
     "FORMAT(CAST('0.1234999999999999999' AS decimal(20,19)), 'P1') AS c, "
     "FORMAT(CAST('1234567.1234567890123' AS decimal(20,13)), 'C', 'en-US') AS d, "
     "FORMAT(CAST('1234567.1254567890123' AS decimal(20,13)), 'N', 'de-DE') AS e",
     {"cols r,a,b,c,d,e", "row 101.1 %,2,-3,12.3 %,$1,234,567.12,1.234.567,13"}},
    {"COUNT_BIG counts as COUNT does",
     "SELECT COUNT_BIG(*) AS n, COUNT_BIG(nick) AS k FROM People",
     {"cols n,k", "row 3,2", kNullsEliminated, "(1 rows)"}},
    {"FORMAT of a text is refused before the statement runs",
     "DECLARE @s nvarchar(20) = N'2024-03-07'\nSELECT FORMAT(@s, 'dd/MM/yyyy') AS d",
     {},
     8116,
     2,
     "Argument data type nvarchar is invalid for argument 1 of format function."},
    {"FORMAT for another culture",
     "SELECT FORMAT(1, 'N', 'ja-JP') AS n",
     {},
     40517,
     1,
     "Keyword or statement option 'FORMAT with the culture 'ja-JP'' is not supported in this version of SQL "
     "Server."},
    {"role membership of named principals, and NULL for a role or principal the database has not",
     "CREATE ROLE Readers\nSELECT IS_ROLEMEMBER('db_owner', 'dbo') AS owner, IS_ROLEMEMBER('Readers', 'dbo') AS readers, "
     "IS_ROLEMEMBER('db_owner', 'nobody') AS nobody, IS_ROLEMEMBER('Writers') AS norole, IS_MEMBER('Writers') AS m",
     {"cols owner,readers,nobody,norole,m", "row 1,0,NULL,NULL,NULL"}},
    {"dbo holds every right on the database's objects and the database",
     "EXEC('CREATE PROCEDURE dbo.ListPeople AS SELECT name FROM People')\n"
     "SELECT HAS_PERMS_BY_NAME('dbo.People', 'OBJECT', 'SELECT') AS sel, "
     "HAS_PERMS_BY_NAME('[dbo].[ListPeople]', 'OBJECT', 'EXECUTE') AS ex, "
     "HAS_PERMS_BY_NAME(DB_NAME(), 'DATABASE', 'CREATE TABLE') AS ct, HAS_PERMS_BY_NAME(NULL, 'DATABASE', 'ANY') AS a",
     {"cols sel,ex,ct,a", "row 1,1,1,1"}},
    {"dbo holds every right on the database's schemas",
     "EXEC('CREATE SCHEMA sales')\nSELECT HAS_PERMS_BY_NAME('sales', 'SCHEMA', 'SELECT') AS sel, "
     "HAS_PERMS_BY_NAME('dbo', 'SCHEMA', 'ALTER') AS alt",
     {"cols sel,alt", "row 1,1"}},
    {"IS_MEMBER of dbo, which the server documents as in no role",
     "SELECT IS_MEMBER('db_owner') AS m", {}, 40517, 1,
     "Keyword or statement option 'IS_MEMBER for the user dbo' is not supported in this version of SQL Server."},
};

#undef KOVRA_WHEN

class Builtins : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE People (id int PRIMARY KEY, name nvarchar(20), dept int, nick nvarchar(5))"));
        run(QStringLiteral("INSERT INTO People VALUES (1, N'Bob', 1, N'a'), (2, N'Ann', 2, NULL), (3, N'Cy', 1, "
                           "N'c')"));
    }
};

} // namespace

TEST_P(Builtins, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Builtins, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });
