// Queries whose answers used to come back wrong without any error: the scale of decimals through
// derived tables, common table expressions, set operations, views and functions; the default
// collation on values that are no table's columns; single-precision real values; SUBSTRING, LIKE and
// numbers cast to too short a text.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kDecimalScales[] = {
    {"a common table expression keeps a decimal's scale",
     "WITH c(x) AS (SELECT CAST(1.5 AS decimal(5,2))) SELECT x FROM c\n"
     ";WITH c AS (SELECT CAST(1.5 AS decimal(5,2)) AS x, CAST(2 AS decimal(5,2)) * 2 AS y) SELECT c.x, y FROM c",
     {"cols x", "row 1.50", "cols x,y", "row 1.50,4.00"}},
    {"a derived table with a column list keeps a decimal's scale and names",
     "SELECT x FROM (SELECT CAST(1.5 AS decimal(5,2))) AS d(x)\n"
     "CREATE TABLE Prices (p decimal(5,2))\nINSERT INTO Prices VALUES (1.5)\n"
     "SELECT y FROM (SELECT p FROM Prices) d(y)",
     {"cols x", "row 1.50", "(1 rows)", "cols y", "row 1.50"}},
    {"a derived table with a column list joins and compares under the default collation",
     "SELECT a.n, b.k FROM (SELECT 1, 'x') a(n, k) JOIN (SELECT 'X' AS t) b(k) ON a.k = b.k",
     {"cols n,k", "row 1,X"}},
    {"a derived table with a column list of another width",
     "SELECT n FROM (SELECT 1, 2) a(n)",
     {},
     8158,
     1,
     "'a' has more columns than were specified in the column list."},
    {"a set operation answers the largest scale of its branches",
     "SELECT CAST(1.5 AS decimal(5,2)) AS u UNION SELECT CAST(2.25 AS decimal(6,3)) ORDER BY u\n"
     "SELECT CAST(1.5 AS decimal(5,1)) AS u UNION ALL SELECT CAST(2.25 AS decimal(6,3))",
     {"cols u", "row 1.500", "row 2.250", "cols u", "row 1.500", "row 2.250"}},
    {"rows inserted from a query into a table variable keep the column's scale",
     "DECLARE @t TABLE (x decimal(5,2))\nINSERT INTO @t SELECT 1.5\nSELECT x FROM @t",
     {"(1 rows)", "cols x", "row 1.50"}},
    {"TRY_CAST and TRY_CONVERT to a decimal show its scale",
     "SELECT TRY_CAST('1.5' AS decimal(5,2)) AS c, TRY_CONVERT(decimal(5,2), 2) AS d, "
     "TRY_CAST('x' AS decimal(5,2)) AS e",
     {"cols c,d,e", "row 1.50,2.00,NULL"}},
    {"CONCAT_WS shows a decimal at its scale",
     "SELECT CONCAT_WS('-', 1, 2.50, NULL, CAST(3 AS money)) AS a",
     {"cols a", "row 1-2.50-3.00"}},
    {"an aggregate over a window answers in the aggregate's type, in arithmetic too",
     "CREATE TABLE Pay (id int, sal decimal(10,2))\nINSERT INTO Pay VALUES (1, 100), (2, 200), (3, 350)\n"
     "SELECT id, SUM(sal) OVER () AS total, sal / SUM(sal) OVER () AS share, MAX(sal) OVER () AS highest FROM Pay "
     "ORDER BY id",
     {"(3 rows)", "cols id,total,share,highest", "row 1,650.00,0.1538461538461538461538461538,350.00",
      "row 2,650.00,0.3076923076923076923076923077,350.00", "row 3,650.00,0.5384615384615384615384615385,350.00"}},
    {"a derived table of values keeps a decimal's scale, through aggregates too",
     "SELECT x FROM (VALUES (CAST(1.5 AS decimal(5,2)))) v(x)\n"
     "SELECT MAX(d) AS mx, MIN(d) AS mn, SUM(d) AS s, AVG(d) AS a FROM (VALUES (CAST(1.5 AS decimal(5,2))), (CAST(2 "
     "AS decimal(5,2)))) v(d)",
     {"cols x", "row 1.50", "cols mx,mn,s,a", "row 2.00,1.50,3.50,1.750000"}},
    {"CASE, IIF, NULLIF, CHOOSE and a subquery of a column show the decimal or money type they answer in",
     "CREATE TABLE Hours (h decimal(5,2), m money, i int)\nINSERT INTO Hours VALUES (38, 2, 1)\n"
     "SELECT CASE WHEN h > 40 THEN 40 ELSE h END AS a, IIF(h > 40, 40, h) AS b, NULLIF(h, 0) AS c, "
     "CHOOSE(i, h, 1) AS d, CASE i WHEN 1 THEN m END AS e, (SELECT TOP 1 h FROM Hours ORDER BY i) AS f, "
     "(SELECT h) AS g FROM Hours",
     {"(1 rows)", "cols a,b,c,d,e,f,g", "row 38.00,38.00,38.00,38.00,2.0000,38.00,38.00"}},
    {"expressions over a derived source's decimal column are typed by that column",
     ";WITH c AS (SELECT CAST(1.5 AS decimal(5,2)) AS d) SELECT d * 2 AS a, CAST(d AS varchar(10)) AS b, "
     "CONCAT(d, '') AS c, ABS(-d) AS e, ROUND(d, 1) AS f FROM c\n"
     "SELECT d * 2 AS a, t.d + 1 AS b FROM (SELECT CAST(1.5 AS decimal(5,2)) AS d) t\n"
     "SELECT d * 2 AS a, d / 2 AS g FROM (VALUES (1.50), (2.25)) v(d)\n"
     "SELECT y * 2 AS a FROM (SELECT CAST(1.5 AS decimal(5,2))) t(y)\n"
     ";WITH c AS (SELECT CAST(1.5 AS decimal(5,2)) AS d) SELECT x.d * 2 AS a FROM c AS x",
     {"cols a,b,c,e,f", "row 3.00,1.50,1.50,1.50,1.50", "cols a,b", "row 3.00,2.50", "cols a,g",
      "row 3.00,0.750000", "row 4.50,1.125000", "cols a", "row 3.00", "cols a", "row 3.00"}},
};

// Run over an Items table (d decimal(10,2) 3.50, q int 3), a view and an inline function of it.
const QueryCase kSourceColumnTypes[] = {
    {"a view's and a function's columns keep their types in expressions",
     "SELECT d * 2 AS a, d + 1 AS b, d / 4 AS c, q / 2.0 AS e FROM ItemView\n"
     "SELECT v.d * 2 AS a, v.q / 2 AS b FROM ItemView AS v\n"
     "SELECT d * q AS a, CAST(d AS varchar(10)) AS b FROM dbo.ItemRows()\n"
     "SELECT f.d - 1 AS a FROM dbo.ItemRows() f JOIN ItemView v ON v.q = f.q\n"
     "SELECT m * 2 AS a, CAST(m AS varchar(20)) AS b FROM (SELECT CAST(d AS money) AS m FROM ItemView) x",
     {"cols a,b,c,e", "row 7.00,4.50,0.875000,1.500000", "cols a,b", "row 7.00,1", "cols a,b", "row 10.50,3.50",
      "cols a", "row 2.50", "cols a,b", "row 7.0000,3.50"}},
    {"a view's and an inline function's columns keep their types when their query starts with WITH",
     "EXEC('CREATE VIEW CteView AS WITH c AS (SELECT q, d FROM Items), s AS (SELECT q, d, q * 2 AS q2 FROM c) "
     "SELECT q, d, q2 FROM s')\n"
     "EXEC('CREATE FUNCTION dbo.CteRows (@k int) RETURNS TABLE AS RETURN WITH c AS (SELECT q * @k AS qk FROM Items) "
     "SELECT qk FROM c')\n"
     "SELECT q / 2.0 AS a, q2 / 4 AS b, d * 2 AS c, q2 * 1.0 AS e FROM CteView\nSELECT qk / 2.0 AS a FROM "
     "dbo.CteRows(3)",
     {"cols a,b,c,e", "row 1.500000,1,7.00,6.0", "cols a", "row 4.500000"}},
    {"a derived source's integer column divides as an integer",
     "SELECT q / 2.0 AS a, q / 2 AS b, q * 2 AS c FROM (SELECT q FROM Items) x\n"
     ";WITH c AS (SELECT q FROM Items) SELECT q / 2.0 AS a, q / CAST(2 AS decimal(5,2)) AS b FROM c\n"
     "SELECT a / 2.0 AS h, a / 2 AS i FROM (VALUES (7), (1)) AS x(a)\n"
     "SELECT n / 2.0 AS h FROM (SELECT q FROM Items UNION ALL SELECT 5) u(n) ORDER BY h",
     {"cols a,b,c", "row 1.500000,1,6", "cols a,b", "row 1.500000,1.500000", "cols h,i", "row 3.500000,3",
      "row 0.500000,0", "cols h", "row 1.500000", "row 2.500000"}},
    {"integers beside NULLs or smaller integers keep an integer column",
     "SET ANSI_WARNINGS OFF\nSELECT AVG(x) AS a, SUM(x) / 2 AS b FROM (VALUES (1), (2), (NULL)) t(x)\n"
     "SELECT AVG(x) AS a FROM (SELECT NULL UNION ALL SELECT 2 UNION ALL SELECT 1) t(x)\n"
     "SELECT AVG(x) AS a FROM (VALUES (CAST(1 AS tinyint)), (2)) t(x)",
     {"cols a,b", "row 1,1", "cols a", "row 1", "cols a", "row 1"}},
    {"a subquery read as a value has its item's type, in a text variable too",
     "DECLARE @w varchar(20) = (SELECT d FROM Items), @v varchar(20)\nSET @v = (SELECT MAX(d) FROM ItemView)\n"
     "SELECT (SELECT d FROM Items) * 2 AS a, @w AS w, @v AS v, (SELECT q FROM ItemView) / 2 AS b",
     {"cols a,w,v,b", "row 7.00,3.50,3.50,1"}},
};

const QueryCase kDefaultCollation[] = {
    {"DISTINCT and COUNT DISTINCT over written values ignore case",
     "SELECT UPPER(x) AS x FROM (SELECT DISTINCT x FROM (VALUES ('a'),('A')) v(x)) d\n"
     "SELECT COUNT(DISTINCT x) AS n FROM (VALUES ('a'),('A'),('b')) v(x)",
     {"cols x", "row A", "cols n", "row 2"}},
    {"GROUP BY over written values ignores case",
     "SELECT UPPER(x) AS x, COUNT(*) AS n FROM (VALUES ('a'),('A'),('b')) v(x) GROUP BY x ORDER BY 1",
     {"cols x,n", "row A,2", "row B,1"}},
    {"comparisons with columns built from literals ignore case",
     "SELECT COUNT(*) AS n FROM (VALUES ('a'),('A')) v(x) WHERE x = 'A'\n"
     "SELECT COUNT(*) AS n FROM (SELECT 'abc' AS x) d WHERE x = 'ABC'\n"
     ";WITH c AS (SELECT 'abc' AS x) SELECT COUNT(*) AS n FROM c WHERE x = 'ABC'\n"
     ";WITH c(x) AS (SELECT 'abc' + 'd') SELECT COUNT(*) AS n FROM c WHERE x = 'ABCD'",
     {"cols n", "row 2", "cols n", "row 1", "cols n", "row 1", "cols n", "row 1"}},
    {"a union of literals that differ in case is one row",
     "SELECT UPPER(u) AS u FROM (SELECT 'a' AS u UNION SELECT 'A') d",
     {"cols u", "row A"}},
    {"a simple CASE and NULLIF compare texts under the default collation",
     "SELECT CASE 'A' WHEN 'a' THEN 'equal' ELSE 'differ' END AS c, NULLIF('a', 'A') AS n, NULLIF('a', 'b') AS m, "
     "CASE UPPER('x') WHEN 'x' THEN 1 WHEN 'y' THEN 2 END AS u",
     {"cols c,n,m,u", "row equal,NULL,a,1"}},
    {"a simple CASE over a text operand answers in its results' type of highest precedence",
     "DECLARE @s varchar(20) = 'LASTNAME'\nDECLARE @t TABLE (n int, s varchar(10))\nINSERT @t VALUES (1, 'Adams')\n"
     "SELECT CASE @s WHEN 'lastname' THEN 1 ELSE 2.5 END AS a, CASE 'X' WHEN 'x' THEN 1 ELSE 2.5 END AS b\n"
     "SELECT n FROM @t ORDER BY CASE @s WHEN 'lastname' THEN s ELSE n END",
     {"(1 rows)", "cols a,b", "row 1.0,1.0"}, 245, 5, "Conversion failed when converting the varchar value 'Adams' to data type int."},
    {"NULLIF answers in its first argument's type",
     "DECLARE @m money = 2.5\nSELECT NULLIF(CAST(1.50 AS decimal(5, 2)), 2) AS d, NULLIF(@m, 0) AS m, "
     "NULLIF(CAST(1.50 AS decimal(5, 2)), 1.5) AS n",
     {"cols d,m,n", "row 1.50,2.5000,NULL"}},
    {"IIF answers in the type of its branches of higher precedence",
     "SELECT IIF(1 = 1, 1, 2.5) AS a, IIF(1 = 0, 1, 2.50) + 1 AS b, IIF(1 = 1, 'p', 'q') AS c\n"
     "SELECT IIF(1 = 0, 1, 'x') AS d",
     {"cols a,b,c", "row 1.0,3.50,p"}, 245, 2, "Conversion failed when converting the varchar value 'x' to data type int."},
    {"IIF compares texts under the default collation",
     "DECLARE @s varchar(5) = 'a'\nSELECT IIF('a' = 'A', 'equal', 'differ') AS a, "
     "IIF(@s = 'A', 'equal', 'differ') AS b",
     {"cols a,b", "row equal,equal"}},
    {"ORDER BY over written values sorts letters together whatever their case",
     "SELECT UPPER(x) AS x FROM (VALUES ('b'),('A'),('a'),('B')) v(x) ORDER BY v.x",
     {"cols x", "row A", "row A", "row B", "row B"}},
};

const QueryCase kRealValues[] = {
    {"CAST to real keeps single precision",
     "SELECT CAST(0.1 AS real) AS a, CAST(1 AS real) / 3 AS b, CASE WHEN CAST(0.1 AS real) = 0.1 THEN 'equal' "
     "ELSE 'differ' END AS c",
     {"cols a,b,c", "row 0.1,0.3333333,differ"}},
    {"real variables and columns hold single precision",
     "DECLARE @r real = 0.1\nSELECT @r AS r, CASE WHEN @r = 0.1 THEN 'equal' ELSE 'differ' END AS c\n"
     "CREATE TABLE Readings (r real)\nINSERT INTO Readings VALUES (0.1), (CAST(1 AS float) / 3)\n"
     "SELECT r FROM Readings ORDER BY r\nSELECT COUNT(*) AS n FROM Readings WHERE r = 0.1",
     {"cols r,c", "row 0.1,differ", "(2 rows)", "cols r", "row 0.1", "row 0.3333333", "cols n", "row 0"}},
};

const QueryCase kTextsAndNumbers[] = {
    {"SUBSTRING counts a start before the first character as positions before it",
     "SELECT SUBSTRING('abcdef', -1, 4) AS a, SUBSTRING('abcdef', 0, 3) AS b, SUBSTRING('abcdef', 5, 10) AS c, "
     "'[' + SUBSTRING('abc', 4, 1) + ']' AS d, SUBSTRING('abc', -5, 2) AS e, SUBSTRING(NULL, 1, 1) AS f",
     {"cols a,b,c,d,e,f", "row ab,ab,ef,[],,NULL"}},
    {"SUBSTRING with a negative length",
     "SELECT SUBSTRING('abc', 1, -1)",
     {},
     537,
     1,
     "Invalid length parameter passed to the LEFT or SUBSTRING function."},
    {"LIKE passes over the matched text's trailing blanks, not the pattern's",
     "SELECT CASE WHEN 'abc ' LIKE 'abc' THEN 1 ELSE 0 END AS a, CASE WHEN 'abc' LIKE 'abc ' THEN 1 ELSE 0 END AS b, "
     "CASE WHEN 'abc ' LIKE 'abc_' THEN 1 ELSE 0 END AS c, CASE WHEN ' abc' LIKE 'abc' THEN 1 ELSE 0 END AS d",
     {"cols a,b,c,d", "row 1,0,1,0"}},
    {"an integer too long for a char or varchar shows a star",
     "SELECT CAST(123 AS varchar(2)) AS a, CAST(123 AS char(2)) AS b, CAST(123 AS varchar(3)) AS c, CAST(-5 AS "
     "char(3)) AS d",
     {"cols a,b,c,d", "row *,* ,123,-5 "}},
    {"an integer too long for an nvarchar",
     "SELECT CAST(123 AS nvarchar(2))",
     {},
     8115,
     1,
     "Arithmetic overflow error converting expression to data type nvarchar."},
    {"a decimal too long for a varchar",
     "SELECT CAST(12.5 AS varchar(3))",
     {},
     8115,
     1,
     "Arithmetic overflow error converting numeric to data type varchar."},
    {"a decimal too long for a text variable is 8115 whether DECLARE, SET or SELECT assigns it",
     "DECLARE @d decimal(6,2) = 100, @s varchar(5) = 'x', @n nvarchar(6)\n"
     "BEGIN TRY\nDECLARE @a varchar(5) = @d\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nSET @s = @d\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nSELECT @s = @d\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "SET @n = @d\nSELECT @s AS s, @n AS n",
     {"msg 0/0: Arithmetic overflow error converting numeric to data type varchar.",
      "msg 0/0: Arithmetic overflow error converting numeric to data type varchar.",
      "msg 0/0: Arithmetic overflow error converting numeric to data type varchar.", "cols s,n", "row x,100.00"}},
    {"AVG of integers over a window is an integer, the quotient truncated",
     "CREATE TABLE Marks (g int, v int)\nINSERT INTO Marks VALUES (1, 10), (1, 20), (1, 25), (1, 40)\n"
     "SELECT v, AVG(v) OVER () AS a0, AVG(v) OVER (ORDER BY v) AS a1, AVG(v) OVER (ORDER BY v ROWS BETWEEN "
     "1 PRECEDING AND CURRENT ROW) AS a2, AVG(-v) OVER (PARTITION BY g ORDER BY v) AS a3 FROM Marks ORDER BY v",
     {"(4 rows)", "cols v,a0,a1,a2,a3", "row 10,23,10,10,-10", "row 20,23,15,15,-15", "row 25,23,18,22,-18",
      "row 40,23,23,32,-23"}},
    {"CONVERT of money or float with style 0 writes the form without a style",
     "SELECT CONVERT(varchar(30), CAST(12.5 AS money), 0) AS m0, CONVERT(varchar(30), CAST(1234567.891 AS float), 0) "
     "AS f0, CONVERT(varchar(30), CAST(1234567.891 AS money), 1) AS m1",
     {"cols m0,f0,m1", "row 12.50,1.23457e+006,1,234,567.89"}},
    {"CONVERT of money of more than 15 digits with styles 1 and 2 keeps every digit; a decimal or an integer has no "
     "style",
     "DECLARE @m money = 92233720368547.5807, @n money = -1234567890123.455\n"
     "SELECT CONVERT(varchar(30), @m, 1) AS m1, CONVERT(varchar(30), @n, 1) AS n1, CONVERT(varchar(30), @m, 2) AS m2, "
     "CONVERT(varchar(20), CAST(1234.5 AS decimal(10,2)), 1) AS d1, CONVERT(varchar(20), 1234567, 1) AS i1, "
     "CONVERT(varchar(20), CAST(-999.995 AS money), 1) AS r1",
     {"cols m1,n1,m2,d1,i1,r1", "row 92,233,720,368,547.58,-1,234,567,890,123.46,92233720368547.5807,1234.50,1234567,"
      "-1,000.00"}},
    {"CONVERT of money with style 126 writes four decimals as style 2 does",
     "DECLARE @m money = 1234567.891\n"
     "SELECT CONVERT(varchar(30), @m, 126) AS m126, CONVERT(varchar(30), CAST(-0.5 AS smallmoney), 126) AS s126",
     {"cols m126,s126", "row 1234567.8910,-0.5000"}},
    {"CONVERT of a float with styles 1 and 2 writes 8 and 16 digits in scientific notation",
     "DECLARE @r real = -0.5\nCREATE TABLE #Readings (f float)\nINSERT INTO #Readings VALUES (123.45678)\n"
     "SELECT CONVERT(varchar(30), CAST(123.45678 AS float), 1) AS f1, CONVERT(varchar(30), f, 2) AS f2, "
     "CONVERT(nvarchar(30), @r, 1) AS r1, CONVERT(varchar(30), CAST(0 AS float), 2) AS z, "
     "CONVERT(varchar(30), CAST(1234567.891 AS float), 2) AS g, CONVERT(char(16), CAST(1e-300 AS float), 1) AS t "
     "FROM #Readings",
     {"(1 rows)", "cols f1,f2,r1,z,g,t",
      "row 1.2345678e+002,1.234567800000000e+002,-5.0000000e-001,0.000000000000000e+000,1.234567891000000e+006,"
      "1.0000000e-300  "}},
    {"a float too long for the text of its style",
     "SELECT CAST(CAST(1.5 AS float) AS varchar(3)) AS a\nSELECT CONVERT(varchar(10), CAST(123.45678 AS float), 1)",
     {"cols a", "row 1.5"},
     232,
     2,
     "Arithmetic overflow error for type varchar, value = 123.456780."},
    {"CONVERT of a float with another scientific style is refused",
     "SELECT CONVERT(varchar(30), CAST(1234567.891 AS float), 3) AS f3",
     {},
     40517,
     1,
     "Keyword or statement option 'CONVERT of float or real to text with style 3' is not supported in this version "
     "of SQL Server."},
    {"CONVERT of a time to text writes the style of a time of day and refuses those of dates",
     "DECLARE @t time(7) = '14:07:09.1234567'\nSELECT CONVERT(varchar(20), @t, 108) AS a\n"
     "SELECT CONVERT(varchar(20), @t, 100) AS c",
     {"cols a", "row 14:07:09"},
     40517,
     3,
     "Keyword or statement option 'CONVERT of time to text with style 100' is not supported in this version of SQL "
     "Server."},
    {"CONVERT of a datetime2 to text with milliseconds after a colon is refused",
     "DECLARE @d datetime2 = '2024-03-05 14:07:09.1234567'\nSELECT CONVERT(varchar(40), @d, 109) AS a",
     {},
     40517,
     2,
     "Keyword or statement option 'CONVERT of datetime2 to text with style 109' is not supported in this version of "
     "SQL Server."},
    {"SET and DECLARE of a text variable write a float in six digits, a real in its own",
     "DECLARE @f float = 3.14159265358979, @r real = 0.1\nDECLARE @v varchar(30) = @f * 2, @w nvarchar(30) = "
     "1234567.891E0\nSET @f = @f / 3\nDECLARE @x varchar(30)\nSET @x = @f\nPRINT @r\n"
     "SELECT @v AS v, @w AS w, @x AS x, @r AS r",
     {"msg 0/0: 0.1", "cols v,w,x,r", "row 6.28319,1.23457e+006,1.0472,0.1"}},
    {"CONCAT, a multi-statement function's and a view's columns give a float to a text in six digits",
     "CREATE TABLE Pi (x float, t datetime)\nINSERT INTO Pi VALUES (3.14159265358979, '2024-01-03 13:05')\n"
     "EXEC('CREATE VIEW PiView AS SELECT x, t FROM Pi')\n"
     "EXEC('CREATE FUNCTION dbo.PiRows() RETURNS @r TABLE (x float, d decimal(5,2)) AS BEGIN INSERT @r VALUES "
     "(2.718281828459, 2.5) RETURN END')\n"
     "DECLARE @a varchar(30), @b varchar(30), @c varchar(30), @d varchar(30), @e varchar(30)\n"
     "SELECT @a = x FROM dbo.PiRows()\nSELECT @b = f.d FROM dbo.PiRows() AS f\nSELECT @c = x, @d = t FROM PiView\n"
     "SET @e = (SELECT x FROM dbo.PiRows())\n"
     "SELECT CONCAT(x, '|') AS f, CONCAT_WS('-', 'a', x) AS g, @a AS a, @b AS b, @c AS c, @d AS d, @e AS e FROM Pi",
     {"(1 rows)", "cols f,g,a,b,c,d,e", "row 3.14159|,a-3.14159,2.71828,2.50,3.14159,Jan  3 2024  1:05PM,2.71828"}},
    {"INSERT ... SELECT from a view or a multi-statement function writes texts as CAST does",
     "CREATE TABLE Pi (x float, t datetime)\nINSERT INTO Pi VALUES (3.14159265358979, '2024-01-03 13:05')\n"
     "EXEC('CREATE VIEW PiView AS SELECT x, t FROM Pi')\n"
     "EXEC('CREATE FUNCTION dbo.PiRows() RETURNS @r TABLE (x float, d decimal(5,2)) AS BEGIN INSERT @r VALUES "
     "(2.718281828459, 2.5) RETURN END')\n"
     "CREATE TABLE Texts (a varchar(30), b varchar(30))\nINSERT INTO Texts SELECT x, t FROM PiView\n"
     "INSERT INTO Texts SELECT f.x, f.d FROM dbo.PiRows() AS f\nSELECT a, b FROM Texts ORDER BY a",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols a,b", "row 2.71828,2.50", "row 3.14159,Jan  3 2024  1:05PM"}},
    {"a recursive expression's float is assigned to a text as CAST writes it",
     "DECLARE @v varchar(30)\nSELECT @v = x FROM (SELECT 'a' AS x UNION ALL SELECT 'b') s WHERE x = 'b'\nSELECT @v AS v\n"
     ";WITH r AS (SELECT CAST(3.14159265358979 AS float) AS x, 1 AS n UNION ALL SELECT x, n + 1 FROM r WHERE n < 2) "
     "SELECT @v = x FROM r\nSELECT @v AS v",
     {"cols v", "row b", "cols v", "row 3.14159"}},
    {"TRY_CONVERT and TRY_CAST of a number to a text write it as CONVERT does",
     "DECLARE @m money = 1234.5, @d decimal(10,3) = 2.5, @f float = 123.45678\n"
     "SELECT TRY_CONVERT(varchar(20), @m) AS a, TRY_CAST(@m AS nvarchar(20)) AS b, TRY_CONVERT(varchar(20), @d) AS c, "
     "TRY_CAST(@f AS varchar(20)) AS d, TRY_CONVERT(varchar(3), @m) AS e, "
     "TRY_CONVERT(varchar(20), CAST(12.5 AS money)) AS g, TRY_CONVERT(varchar(20), CAST(1 AS smallmoney)) AS h, "
     "TRY_CONVERT(varchar(1), 12) AS i, TRY_CONVERT(nvarchar(1), 12) AS j",
     {"cols a,b,c,d,e,g,h,i,j", "row 1234.50,1234.50,2.500,123.457,NULL,12.50,1.00,*,NULL"}},
};

const QueryCase kGroupingSets[] = {
    {"the grand total of ROLLUP and CUBE is one row where nothing is aggregated",
     "CREATE TABLE Sales (region varchar(5), qty int)\nINSERT INTO Sales VALUES ('E', 1), ('E', 2), ('W', 3)\n"
     "SELECT region, GROUPING(region) AS g FROM Sales GROUP BY CUBE (region) ORDER BY g, region\n"
     "SELECT region FROM Sales GROUP BY ROLLUP (region) ORDER BY region",
     {"(3 rows)", "cols region,g", "row E,0", "row W,0", "row NULL,1", "cols region", "row NULL", "row E", "row W"}},
};

class ResultFidelity : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
};

class SourceColumnTypes : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Items (d decimal(10,2), q int)\nINSERT INTO Items VALUES (3.50, 3)"));
        run(QStringLiteral("CREATE VIEW ItemView AS SELECT d, q FROM Items"));
        run(QStringLiteral("CREATE FUNCTION ItemRows() RETURNS TABLE AS RETURN SELECT d, q FROM Items"));
    }
};

} // namespace

TEST_P(ResultFidelity, AnswersAsTheServerDoes)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(DecimalScales, ResultFidelity, ::testing::ValuesIn(kDecimalScales),
                         [](const auto &info) { return testName(info.param.title); });
TEST_P(SourceColumnTypes, TypeTheExpressionsOverThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceColumnTypes, ::testing::ValuesIn(kSourceColumnTypes),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(DefaultCollation, ResultFidelity, ::testing::ValuesIn(kDefaultCollation),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(TextsAndNumbers, ResultFidelity, ::testing::ValuesIn(kTextsAndNumbers),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(GroupingSets, ResultFidelity, ::testing::ValuesIn(kGroupingSets),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(RealValues, ResultFidelity, ::testing::ValuesIn(kRealValues),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(ResultFidelity, ViewsAndFunctionsKeepADecimalsScale)
{
    run("CREATE VIEW Amounts AS SELECT CAST(1.5 AS decimal(5,2)) AS x, CAST(2 AS decimal(5,2)) * 2 AS y");
    run("CREATE FUNCTION Amount() RETURNS TABLE AS RETURN SELECT CAST(1.5 AS decimal(5,2)) AS x");
    EXPECT_EQ(texts(rows("SELECT x, y FROM Amounts")), QList<QStringList>({{"1.50", "4.00"}}));
    EXPECT_EQ(texts(rows("SELECT a.x FROM Amounts a")), QList<QStringList>({{"1.50"}}));
    EXPECT_EQ(texts(rows("SELECT x FROM Amount()")), QList<QStringList>({{"1.50"}}));
}
