// Values the query translator computes as the server does: + and - with dates, values of no type
// the statement tells compared with numbers, TOP ... WITH TIES over several ORDER BY items,
// grouping sets in more places, conversions to text and bit, and decimal columns of tables made
// before they rounded.

#include "BatchCases.h"
#include "LocalDbFixture.h"
#include "platform/localdb/Instance.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteStatement.h"

#include <sqlite3.h>

using namespace localdb;

namespace {

// A datetime or smalldatetime takes a number as days after 1900-01-01; the newer types refuse it.
const QueryCase kDateArithmeticCases[] = {
    {"a number of days and a fraction of one",
     "DECLARE @d datetime = '2024-01-31 10:00'\nSELECT @d + 1 AS a, @d - 1 AS b, 1 + @d AS c, @d + 1.5 AS d, "
     "@d - 0.25 AS e",
     {"cols a,b,c,d,e", "row 2024-02-01 10:00:00.000,2024-01-30 10:00:00.000,2024-02-01 10:00:00.000,2024-02-01 "
      "22:00:00.000,2024-01-31 04:00:00.000"}},
    {"smalldatetime keeps its type, a text is a datetime, two datetimes subtract",
     "DECLARE @s smalldatetime = '2024-02-28 23:59'\nDECLARE @d datetime = '2024-01-31'\nSELECT @s + 1 AS a, "
     "@d + '12:00' AS b, @d - CAST('2024-01-01' AS datetime) + 1 AS c, CAST(@d - 1 AS date) AS e",
     {"cols a,b,c,e", "row 2024-02-29 23:59:00,2024-01-31 12:00:00.000,1900-02-01 00:00:00.000,2024-01-30"}},
    {"a column and GETDATE compare after the arithmetic",
     "CREATE TABLE #d (d datetime, n int)\nINSERT #d VALUES ('2024-03-01', 2)\nSELECT d - n AS x FROM #d WHERE d - 1 > "
     "'2024-02-28'\nSELECT CASE WHEN GETDATE() - 1 < GETDATE() THEN 'yes' END AS y, "
     "DATEADD(day, 1, CAST('2024-01-01' AS datetime)) - 1 AS z",
     {"(1 rows)", "cols x", "row 2024-02-28 00:00:00.000", "cols y,z", "row yes,2024-01-01 00:00:00.000"}},
    {"a column compared with a number compares as a date",
     "CREATE TABLE #c (d datetime, s smalldatetime)\nINSERT #c VALUES ('2024-01-02', '2024-01-02 10:00')\n"
     "SELECT (SELECT COUNT(*) FROM #c WHERE d > 1) AS a, (SELECT COUNT(*) FROM #c WHERE d > 50000) AS b, "
     "(SELECT COUNT(*) FROM #c WHERE d = 45291) AS c, (SELECT COUNT(*) FROM #c WHERE 45291.5 > s) AS e",
     {"(1 rows)", "cols a,b,c,e", "row 1,0,1,1"}},
    {"past the last datetime is 8115", "SELECT CAST('9999-12-31' AS datetime) + 1 AS x", {}, 8115, 1,
     "Arithmetic overflow error converting expression to data type datetime."},
    {"a date with a number is 206", "DECLARE @x date = '2024-01-01'\nSELECT @x + 1 AS x", {}, 206, 2,
     "Operand type clash: date is incompatible with int"},
    {"a datetime2 less a number is 206", "DECLARE @x datetime2 = '2024-01-01'\nSELECT @x - 1 AS x", {}, 206, 2,
     "Operand type clash: datetime2 is incompatible with int"},
    {"a datetime does not multiply", "DECLARE @x datetime = '2024-01-01'\nSELECT @x * 2 AS x", {}, 8117, 2,
     "Operand data type datetime is invalid for multiply operator."},
};

// A derived table's computed column holds values of a type the outer query cannot tell: compared
// with a number, a text among them converts to the number's type rather than comparing greater.
const QueryCase kUntypedComparisonCases[] = {
    {"texts of digits compare as numbers",
     "SELECT x FROM (SELECT CAST(id AS varchar(5)) AS x FROM Tree) t WHERE x > 3\nSELECT x FROM (SELECT "
     "CONVERT(varchar(5), id) + '' AS x FROM Tree) t WHERE x = 4\nSELECT x FROM (SELECT SUBSTRING('123', 1, id) AS x "
     "FROM Tree) t WHERE x > 100 ORDER BY x",
     {"cols x", "row 4", "cols x", "row 4", "cols x", "row 123", "row 123"}},
    {"numbers pass unchanged",
     "SELECT x FROM (SELECT id * 2.5 AS x FROM Tree) t WHERE x > 5 AND x < 10\nSELECT x FROM (SELECT SUM(id) AS x "
     "FROM Tree) t WHERE 9 < x",
     {"cols x", "row 7.5", "cols x", "row 10"}},
    {"a text that is no number is 245",
     "SELECT x FROM (SELECT 'a' + CAST(id AS varchar(5)) AS x FROM Tree) t WHERE x > 5", {}, 245, 1,
     "Conversion failed when converting the varchar value 'a1' to data type int."},
    {"a text that is no number beside a decimal is 8114",
     "SELECT x FROM (SELECT 'a' + CAST(id AS varchar(5)) AS x FROM Tree) t WHERE x > 5.5", {}, 8114, 1,
     "Error converting data type varchar to numeric."},
};

// TOP ... WITH TIES ranks the rows by every ORDER BY item.
const QueryCase kTiesCases[] = {
    {"two items, the last tie included",
     "SELECT TOP (2) WITH TIES region, product, qty FROM Sales ORDER BY region, product\nSELECT TOP (1) WITH TIES "
     "region, product FROM Sales ORDER BY region DESC, product",
     {"cols region,product,qty", "row E,a,1", "row E,b,2", "cols region,product", "row W,a", "row W,a"}},
    {"a position and an expression",
     "SELECT TOP 2 WITH TIES product, qty FROM Sales ORDER BY 1, qty * 0",
     {"cols product,qty", "row a,1", "row a,3", "row a,3"}},
};

// ROLLUP and CUBE inside GROUPING SETS, with DISTINCT, and in a derived table.
const QueryCase kGroupingCases[] = {
    {"ROLLUP inside GROUPING SETS adds its sets",
     "SELECT region, product, SUM(qty) AS t FROM Sales GROUP BY GROUPING SETS (ROLLUP (region, product), product) "
     "ORDER BY region, product, t",
     {"cols region,product,t", "row NULL,NULL,9", "row NULL,a,7", "row NULL,b,2", "row E,NULL,3", "row E,a,1",
      "row E,b,2", "row W,NULL,6", "row W,a,6"}},
    {"DISTINCT over all the sets' rows",
     "SELECT DISTINCT product, COUNT(*) AS k FROM Sales GROUP BY CUBE (region, product) ORDER BY product, k",
     {"cols product,k", "row NULL,2", "row NULL,4", "row a,1", "row a,2", "row a,3", "row b,1"}},
    {"in a derived table",
     "SELECT d.region, d.t FROM (SELECT region, SUM(qty) AS t FROM Sales GROUP BY ROLLUP (region)) d WHERE d.t > 3 "
     "ORDER BY d.t",
     {"cols region,t", "row W,6", "row NULL,9"}},
    {"in a common table expression and in the query after one",
     "WITH r AS (SELECT region, SUM(qty) AS t FROM Sales GROUP BY ROLLUP (region))\nSELECT region, t FROM r WHERE t > "
     "3 ORDER BY t;\nWITH s AS (SELECT region, qty FROM Sales WHERE product = 'a')\nSELECT region, SUM(qty) AS t, "
     "GROUPING(region) AS g FROM s GROUP BY CUBE (region) ORDER BY g, region",
     {"cols region,t", "row W,6", "row NULL,9", "cols region,t,g", "row E,1,0", "row W,6,0", "row NULL,7,1"}},
    {"a window function over the sets' rows is refused",
     "SELECT region, SUM(qty) AS t, SUM(SUM(qty)) OVER () AS g FROM Sales GROUP BY ROLLUP (region)", {}, 40517, 1,
     "Keyword or statement option 'a window function in a query grouped by ROLLUP, CUBE or GROUPING SETS' is not "
     "supported in this version of SQL Server."},
    {"a window function inside a call over the sets' rows is refused as well",
     "SELECT region, CAST(100.0 * SUM(qty) / SUM(SUM(qty)) OVER () AS decimal(5,1)) AS pct FROM Sales GROUP BY ROLLUP "
     "(region)",
     {},
     40517,
     1,
     "Keyword or statement option 'a window function in a query grouped by ROLLUP, CUBE or GROUPING SETS' is not "
     "supported in this version of SQL Server."},
    {"with TOP is refused",
     "SELECT TOP 1 region, SUM(qty) AS t FROM Sales GROUP BY ROLLUP (region)", {}, 40517, 1,
     "Keyword or statement option 'GROUP BY ROLLUP, CUBE or GROUPING SETS with TOP' is not supported in this version "
     "of SQL Server."},
};

// A float written as text keeps six significant digits (style 0); a text beside a float converts;
// a bit is 1 for any number but 0 and for 'TRUE'; SIGN keeps its argument's type. Texts read as
// integers, money and floats as the server reads them; a NULL style is NULL; the pairs of types
// the server never converts are 529, for TRY_CAST and TRY_CONVERT too; assigned they are 206, and
// those it converts only by CAST or CONVERT 257.
// A derived table's decimal or money column is shown at its scale.
const QueryCase kConversionCases[] = {
    {"a derived table's decimal column keeps its scale",
     "SELECT d FROM (SELECT CAST(10 AS decimal(5,1)) AS d) s\n"
     "SELECT s.d, x.e FROM (SELECT 1 AS k, CAST(10 AS decimal(5,2)) AS d) s JOIN (SELECT 1 AS k, CAST(2 AS money) "
     "AS e) AS x ON s.k = x.k",
     {"cols d", "row 10.0", "cols d,e", "row 10.00,2.0000"}},
    {"six significant digits, three exponent digits",
     "DECLARE @f float = 123456.789\nSELECT CAST(@f AS varchar(30)) AS a, CONVERT(varchar(30), @f) AS b, 'x' + "
     "CAST(@f AS nvarchar(30)) AS c, CAST(CAST(1e20 AS float) AS varchar(30)) AS d, CAST(CAST(0.00001 AS float) AS "
     "varchar(20)) AS e, CAST(CAST(0.1 AS float) AS varchar(20)) AS f",
     {"cols a,b,c,d,e,f", "row 123457,123457,x123457,1e+020,1e-005,0.1"}},
    {"a text of a number beside a float adds", "DECLARE @f float = 2\nSELECT @f + '1.5' AS a", {"cols a", "row 3.5"}},
    {"a text that is no number beside a float is 8114", "DECLARE @f float = 2\nSELECT @f + 'x' AS a", {}, 8114, 2,
     "Error converting data type varchar to float."},
    {"bits of numbers and texts",
     "DECLARE @b bit = 'true'\nSELECT CAST('true' AS bit) AS a, CAST('FALSE' AS bit) AS b, CAST(2 AS bit) AS c, "
     "CAST('2' AS bit) AS d, CAST(-1 AS bit) AS e, CAST(0.5 AS bit) AS f, CAST(NULL AS bit) AS g, CONVERT(bit, 0) AS h, "
     "@b AS i",
     {"cols a,b,c,d,e,f,g,h,i", "row 1,0,1,1,1,1,NULL,0,1"}},
    {"SIGN answers in its argument's type",
     "SELECT SIGN(-2.5) AS a, SIGN(CAST(3 AS float)) AS b, SIGN(0) AS c, SIGN(CAST(-4 AS money)) AS d",
     {"cols a,b,c,d", "row -1.0,1,0,-1.0000"}},
    {"a bit compares with 'TRUE' and 'FALSE' as they are assigned to it",
     "DECLARE @b bit = 1\nCREATE TABLE #f (f bit)\nINSERT INTO #f VALUES (1), (0), (NULL)\n"
     "SELECT CASE WHEN @b = 'true' THEN 1 ELSE 0 END AS a, CASE WHEN 'FALSE' <> @b THEN 1 ELSE 0 END AS b, "
     "CASE @b WHEN 'false' THEN 'off' WHEN 'True' THEN 'on' END AS c, CASE WHEN @b = '2' THEN 1 ELSE 0 END AS d, "
     "(SELECT COUNT(*) FROM #f WHERE f = 'TRUE') AS e, (SELECT COUNT(*) FROM #f WHERE f IN ('false')) AS g, "
     "(SELECT COUNT(*) FROM #f WHERE f NOT IN ('true', 'false')) AS h",
     {"(3 rows)", "cols a,b,c,d,e,g,h", "row 1,1,on,1,1,1,0"}},
    {"a bit compared with a word that is no bit", "DECLARE @b bit = 1\nSELECT CASE WHEN @b = 'yes' THEN 1 END AS a",
     {}, 245, 2, "Conversion failed when converting the varchar value 'yes' to data type bit."},
    {"an integer's IN list and simple CASE convert their texts",
     "DECLARE @i int = 2\nSELECT CASE WHEN @i IN ('1', '2') THEN 1 ELSE 0 END AS a, CASE @i WHEN '2' THEN 'two' END "
     "AS b\nSELECT CASE @i WHEN 'x' THEN 1 END AS c",
     {"cols a,b", "row 1,two"}, 245, 3, "Conversion failed when converting the varchar value 'x' to data type int."},
    {"a national text an integer column cannot read is named as nvarchar",
     "CREATE TABLE #n (i int)\nDECLARE @v nvarchar(10) = N' 42 '\nINSERT #n VALUES (@v)\nSELECT i FROM #n\n"
     "SET @v = N'4x'\nINSERT #n VALUES (@v)",
     {"(1 rows)", "cols i", "row 42"}, 245, 6, "Conversion failed when converting the nvarchar value '4x' to data type int."},
    {"a text that is no bit is 245", "SELECT CAST('abc' AS bit) AS a", {}, 245, 1,
     "Conversion failed when converting the varchar value 'abc' to data type bit."},
    {"a text becomes a uniqueidentifier in capitals, braces allowed, past 36 characters cut",
     "SELECT CAST('6f9619ff-8b86-d011-b42d-00c04fc964ffEXTRA' AS uniqueidentifier) AS g,\n"
     "CONVERT(uniqueidentifier, '{6F9619FF-8B86-D011-B42D-00C04FC964FF}') AS c\n"
     "SELECT CAST('not a guid' AS uniqueidentifier) AS bad",
     {"cols g,c", "row 6F9619FF-8B86-D011-B42D-00C04FC964FF,6F9619FF-8B86-D011-B42D-00C04FC964FF"}, 8169, 3,
     "Conversion failed when converting from a character string to uniqueidentifier."},
    {"a text written into a uniqueidentifier variable or column is read as one",
     "DECLARE @g uniqueidentifier = '{6f9619ff-8b86-d011-b42d-00c04fc964ff}'\nCREATE TABLE #g (g uniqueidentifier)\n"
     "INSERT #g VALUES ('6f9619ff-8b86-d011-b42d-00c04fc964fe')\nSELECT @g AS v, g FROM #g\n"
     "INSERT #g VALUES ('not a guid')",
     {"(1 rows)", "cols v,g", "row 6F9619FF-8B86-D011-B42D-00C04FC964FF,6F9619FF-8B86-D011-B42D-00C04FC964FE"}, 8169, 5,
     "Conversion failed when converting from a character string to uniqueidentifier."},
    {"a uniqueidentifier parameter reads a text argument as CAST does, 8114 naming the text's type for one that is none",
     "EXEC('CREATE PROCEDURE ShowGuid @g uniqueidentifier AS SELECT @g AS g')\n"
     "EXEC ShowGuid '{6f9619ff-8b86-d011-b42d-00c04fc964ff}'\nEXEC ShowGuid N'not-a-guid'",
     {"cols g", "row 6F9619FF-8B86-D011-B42D-00C04FC964FF"}, 8114, 0,
     "Error converting data type nvarchar to uniqueidentifier.", "ShowGuid"},
    {"a text fetched into a uniqueidentifier variable is read as one",
     "CREATE TABLE #k (s varchar(40))\nINSERT #k VALUES ('6f9619ff-8b86-d011-b42d-00c04fc964ff'), ('bad')\n"
     "DECLARE @g uniqueidentifier\nDECLARE k CURSOR LOCAL FOR SELECT s FROM #k\nOPEN k\nFETCH k INTO @g\n"
     "SELECT @g AS g\nFETCH k INTO @g",
     {"(2 rows)", "cols g", "row 6F9619FF-8B86-D011-B42D-00C04FC964FF"}, 8169, 8,
     "Conversion failed when converting from a character string to uniqueidentifier."},
    {"a sign alone is an integer's 0",
     "SELECT CAST('+' AS int) AS a, CAST('-' AS bigint) AS b, CONVERT(smallint, N'-') AS c\nDECLARE @i int = '+'\n"
     "SELECT @i AS d",
     {"cols a,b,c", "row 0,0,0", "cols d", "row 0"}},
    {"money reads an empty text, a currency symbol and thousands separators",
     "SELECT CAST('' AS money) AS a, CAST('$' AS money) AS b, CAST('$1,000.50' AS money) AS c, CAST('1,000' AS "
     "smallmoney) AS d\nDECLARE @m money = ''\nSELECT @m AS e, TRY_CAST('1e2' AS money) AS f",
     {"cols a,b,c,d", "row 0.0000,0.0000,1000.5000,1000.0000", "cols e,f", "row 0.0000,NULL"}},
    {"money reads no exponent", "SELECT CAST('1.5' AS money) AS a\nSELECT CAST('1e2' AS money) AS b",
     {"cols a", "row 1.5000"}, 235, 2, "Cannot convert a char value to money. The char value has incorrect syntax."},
    {"a money variable reads no exponent", "DECLARE @m smallmoney = '2E1'", {}, 235, 1,
     "Cannot convert a char value to smallmoney. The char value has incorrect syntax."},
    {"a float variable takes an empty text as 0 and refuses a word with 8114",
     "DECLARE @f float = ''\nSELECT @f AS a\nDECLARE @g float = 'abc'", {"cols a", "row 0"}, 8114, 3,
     "Error converting data type varchar to float."},
    {"a NULL style converts to NULL",
     "DECLARE @s int, @t int = 101\nSELECT CONVERT(varchar(10), GETDATE(), NULL) AS a, CONVERT(int, '12', NULL) AS b, "
     "CONVERT(varchar(30), GETDATE(), @s) AS c, CONVERT(varchar(10), CAST('2024-01-02' AS datetime), @t) AS d, "
     "TRY_CONVERT(int, '12', NULL) AS e",
     {"cols a,b,c,d,e", "row NULL,NULL,NULL,01/02/2024,NULL"}},
    {"TRY_CAST of a number to xml is 529, not NULL", "SELECT TRY_CAST(4 AS xml) AS Result", {}, 529, 1,
     "Explicit conversion from data type int to xml is not allowed."},
    {"TRY_CONVERT of a number to xml is 529", "SELECT 1 AS a\nSELECT TRY_CONVERT(xml, 4) AS Result", {"cols a", "row 1"},
     529, 2, "Explicit conversion from data type int to xml is not allowed."},
    {"an xml value is no number", "DECLARE @x xml = '<a>1</a>'\nSELECT CAST(@x AS int) AS a", {}, 529, 2,
     "Explicit conversion from data type xml to int is not allowed."},
    {"money is no xml", "DECLARE @m money = 1\nSELECT CONVERT(xml, @m) AS a", {}, 529, 2,
     "Explicit conversion from data type money to xml is not allowed."},
    {"a uniqueidentifier is no number", "DECLARE @g uniqueidentifier = NEWID()\nSELECT CAST(@g AS int) AS a", {}, 529,
     2, "Explicit conversion from data type uniqueidentifier to int is not allowed."},
    {"a number is no uniqueidentifier", "SELECT CAST(1 AS uniqueidentifier) AS a", {}, 529, 1,
     "Explicit conversion from data type int to uniqueidentifier is not allowed."},
    {"a datetime is no uniqueidentifier", "SELECT CONVERT(uniqueidentifier, GETDATE()) AS a", {}, 529, 1,
     "Explicit conversion from data type datetime to uniqueidentifier is not allowed."},
    {"a number is no text", "SELECT CAST(1 AS text) AS a", {}, 529, 1,
     "Explicit conversion from data type int to text is not allowed."},
    {"an ntext column is no number", "CREATE TABLE #n (n ntext)\nSELECT CAST(n AS int) AS a FROM #n", {}, 529, 2,
     "Explicit conversion from data type ntext to int is not allowed."},
    {"a number and a date are no image", "SELECT CAST(GETDATE() AS image) AS a\nSELECT CAST(12 AS image) AS b", {}, 529,
     1, "Explicit conversion from data type datetime to image is not allowed."},
    {"a CAST to hierarchyid is refused by name", "SELECT 1 AS a\nSELECT CAST('/1/2/' AS hierarchyid).GetLevel() AS l",
     {"cols a", "row 1"},
     40517, 2, "Keyword or statement option 'data type hierarchyid' is not supported in this version of SQL Server."},
    {"a static member of geography is refused by name", "SELECT 1 AS a\nSELECT geography::Point(1, 2, 4326) AS g",
     {"cols a", "row 1"},
     40517, 2, "Keyword or statement option 'data type geography' is not supported in this version of SQL Server."},
    {"a date is no time", "SELECT CAST(CAST('2024-01-01' AS date) AS time) AS a", {}, 529, 1,
     "Explicit conversion from data type date to time is not allowed."},
    {"a time is no date", "DECLARE @t time = '10:00'\nSELECT CONVERT(date, @t) AS a", {}, 529, 2,
     "Explicit conversion from data type time to date is not allowed."},
    {"a uniqueidentifier keeps its 36 characters in a text long enough, NULL for TRY_CAST in a shorter one",
     "DECLARE @g uniqueidentifier = '6F9619FF-8B86-D011-B42D-00C04FC964FF'\nSELECT CAST(@g AS char(38)) + '|' AS a, "
     "CONVERT(nvarchar(max), @g) AS b, TRY_CAST(@g AS varchar(35)) AS c, TRY_CONVERT(char(5), @g) AS d",
     {"cols a,b,c,d", "row 6F9619FF-8B86-D011-B42D-00C04FC964FF  |,6F9619FF-8B86-D011-B42D-00C04FC964FF,NULL,NULL"}},
    {"a uniqueidentifier in a varchar of CAST's 30 characters is 8170",
     "SELECT 1 AS a\nSELECT CAST(NEWID() AS varchar) AS b", {"cols a", "row 1"}, 8170, 2,
     "Insufficient result space to convert uniqueidentifier value to char."},
    {"a datetime assigned to a number is 257", "DECLARE @i int\nSET @i = CAST('2024-01-01' AS datetime)", {}, 257, 2,
     "Implicit conversion from data type datetime to int is not allowed. Use the CONVERT function to run this query."},
    {"a datetime assigned to money is 257", "DECLARE @m money = GETDATE()", {}, 257, 1,
     "Implicit conversion from data type datetime to money is not allowed. Use the CONVERT function to run this "
     "query."},
    {"a text assigned to a binary variable is 257, a binary one to a text converts",
     "DECLARE @v varchar(4) = 0x6162\nSELECT @v AS a\nDECLARE @b varbinary(4) = 'ab'", {"cols a", "row ab"}, 257, 3,
     "Implicit conversion from data type varchar to varbinary is not allowed. Use the CONVERT function to run this "
     "query."},
    {"a uniqueidentifier assigned to an integer is 206",
     "DECLARE @g uniqueidentifier = NEWID()\nDECLARE @i int = @g", {}, 206, 2,
     "Operand type clash: uniqueidentifier is incompatible with int"},
    {"an integer assigned to a uniqueidentifier is 206, NULL passes",
     "DECLARE @n uniqueidentifier = NULL\nSELECT @n AS a\nDECLARE @i int = 1\nDECLARE @g uniqueidentifier = @i",
     {"cols a", "row NULL"}, 206, 4, "Operand type clash: int is incompatible with uniqueidentifier"},
    {"an integer assigned to an xml variable is 206, a text is read as XML",
     "DECLARE @s xml = '<a/>'\nSELECT @s AS a\nDECLARE @i int = 5\nDECLARE @x xml = @i", {"cols a", "row <a />"}, 206,
     4, "Operand type clash: int is incompatible with xml"},
    {"SET of an integer into an xml variable is 206", "DECLARE @i int = 5, @x xml\nSET @x = @i", {}, 206, 2,
     "Operand type clash: int is incompatible with xml"},
    {"a date assigned to an integer is 206", "DECLARE @d date = '2024-01-01'\nDECLARE @x int = @d", {}, 206, 2,
     "Operand type clash: date is incompatible with int"},
    {"an integer assigned to a datetime2 is 206, to a datetime it converts",
     "DECLARE @t datetime = 1\nSELECT @t AS a\nDECLARE @d datetime2\nSET @d = 1", {"cols a", "row 1900-01-02 00:00:00.000"},
     206, 4, "Operand type clash: int is incompatible with datetime2"},
    {"a datetime inserted into an integer column is 257",
     "CREATE TABLE #t (i int, s varchar(30))\nINSERT #t VALUES (1, GETDATE())\nSELECT i FROM #t\n"
     "INSERT #t VALUES (GETDATE(), 'x')",
     {"(1 rows)", "cols i", "row 1"}, 257, 4,
     "Implicit conversion from data type datetime to int is not allowed. Use the CONVERT function to run this query."},
    {"a number beside a uniqueidentifier is 206", "SELECT 1 AS a\nSELECT 1 + NEWID() AS b", {"cols a", "row 1"}, 206, 2,
     "Operand type clash: uniqueidentifier is incompatible with int"},
    {"a uniqueidentifier compared with a number is 206, not false",
     "DECLARE @g uniqueidentifier = NEWID()\nSELECT CASE WHEN @g IS NULL THEN 0 ELSE 1 END AS a\n"
     "SELECT CASE WHEN @g = 1 THEN 1 ELSE 0 END AS b",
     {"cols a", "row 1"}, 206, 3, "Operand type clash: uniqueidentifier is incompatible with int"},
    {"INSERT SELECT of a number into a uniqueidentifier column is 206, not the number kept",
     "CREATE TABLE #t (i int, g uniqueidentifier)\nINSERT #t (i) SELECT 1\nINSERT #t (i, g) SELECT 2, 5", {"(1 rows)"},
     206, 3, "Operand type clash: int is incompatible with uniqueidentifier"},
    {"INSERT SELECT of a time into a date column is 206, from any branch of a UNION",
     "CREATE TABLE #t (d date)\nINSERT #t SELECT '2024-01-02' UNION ALL SELECT CAST('10:00' AS time)", {}, 206, 2,
     "Operand type clash: time is incompatible with date"},
    {"INSERT SELECT of a datetime into an integer column is 257",
     "CREATE TABLE #t (i int)\nDECLARE @d datetime = GETDATE()\nINSERT #t SELECT @d", {}, 257, 3,
     "Implicit conversion from data type datetime to int is not allowed. Use the CONVERT function to run this query."},
    {"a date argument of an integer procedure parameter is 206 of the procedure",
     "EXEC('CREATE PROCEDURE TakesInt @i int AS SELECT @i AS i')\nEXEC TakesInt 7\n"
     "DECLARE @d date = '2024-01-02'\nEXEC TakesInt @d",
     {"cols i", "row 7"}, 206, 0, "Operand type clash: date is incompatible with int", "TakesInt"},
    {"a datetime argument of an integer procedure parameter is 257 of the procedure",
     "EXEC('CREATE PROCEDURE TakesInt @i int AS SELECT @i AS i')\nDECLARE @d datetime = GETDATE()\nEXEC TakesInt @i = @d",
     {}, 257, 0,
     "Implicit conversion from data type datetime to int is not allowed. Use the CONVERT function to run this query.",
     "TakesInt"},
    {"a number constant for a date procedure parameter is 206 of the procedure",
     "EXEC('CREATE PROCEDURE TakesDate @d date AS SELECT @d AS d')\nEXEC TakesDate '2024-01-02'\nEXEC TakesDate 5",
     {"cols d", "row 2024-01-02"}, 206, 0, "Operand type clash: int is incompatible with date", "TakesDate"},
    {"a date argument of an integer function parameter is 206",
     "EXEC('CREATE FUNCTION dbo.Twice (@i int) RETURNS int AS BEGIN RETURN @i * 2 END')\n"
     "SELECT dbo.Twice(4) AS a\nDECLARE @d date = '2024-01-02'\nSELECT dbo.Twice(@d) AS b",
     {"cols a", "row 8"}, 206, 4, "Operand type clash: date is incompatible with int"},
    {"a float beyond real's range cast to real is 232",
     "SELECT CAST(1361129467683753853853498429727072845824E0 AS real) AS r", {}, 232, 1,
     "Arithmetic overflow error for type real, value = 1361129467683753853853498429727072845824.000000."},
};

class TranslatedValues : public LocalDbFixture
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Tree (id int, parent int)\nINSERT Tree VALUES (1, NULL), (2, 1), (3, 2), (4, "
                           "1)\nCREATE TABLE Sales (region varchar(5), product varchar(5), qty int)\nINSERT Sales VALUES "
                           "('E', 'a', 1), ('E', 'b', 2), ('W', 'a', 3), ('W', 'a', 3)"));
    }
};

class DateArithmetic : public TranslatedValues, public ::testing::WithParamInterface<QueryCase>
{};
class UntypedComparisons : public TranslatedValues, public ::testing::WithParamInterface<QueryCase>
{};
class TiesOverSeveralItems : public TranslatedValues, public ::testing::WithParamInterface<QueryCase>
{};
class GroupingSetsInMorePlaces : public TranslatedValues, public ::testing::WithParamInterface<QueryCase>
{};
class Conversions : public TranslatedValues, public ::testing::WithParamInterface<QueryCase>
{};

} // namespace

TEST_P(DateArithmetic, CountsDays)
{
    expectOutcome(*m_session, GetParam());
}

TEST_P(UntypedComparisons, ConvertTextsToTheNumbersType)
{
    expectOutcome(*m_session, GetParam());
}

TEST_P(TiesOverSeveralItems, RankByEveryItem)
{
    expectOutcome(*m_session, GetParam());
}

TEST_P(GroupingSetsInMorePlaces, GroupAsTheServerGroups)
{
    expectOutcome(*m_session, GetParam());
}

TEST_P(Conversions, AnswerAsTheServerAnswers)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Conversions, ::testing::ValuesIn(kConversionCases),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Batches, DateArithmetic, ::testing::ValuesIn(kDateArithmeticCases),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Batches, UntypedComparisons, ::testing::ValuesIn(kUntypedComparisonCases),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Batches, TiesOverSeveralItems, ::testing::ValuesIn(kTiesCases),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Batches, GroupingSetsInMorePlaces, ::testing::ValuesIn(kGroupingCases),
                         [](const auto &info) { return testName(info.param.title); });

// A database made before decimal columns rounded their values: opening it adds the rounding, so
// what is stored from then on is kept at the column's scale.
TEST_F(TranslatedValues, DecimalColumnsOfAnEarlierReleaseRoundOnceOpened)
{
    run(QStringLiteral("CREATE TABLE Old (c decimal(5,2), m money)"));
    const QString table = QStringLiteral("t_") + idOf(QStringLiteral("Old"));
    m_session.reset();
    const auto file = Instance(QStringLiteral("(localdb)")).findDatabase(QStringLiteral("KovraTest"));
    ASSERT_TRUE(file);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file->second.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql = QStringLiteral("DROP TRIGGER kv_round_insert_%1_c; DROP TRIGGER kv_round_update_%1_c; "
                                          "DROP TRIGGER kv_round_insert_%1_m; DROP TRIGGER kv_round_update_%1_m")
                               .arg(table)
                               .toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    m_session = openTrusted();
    const auto result = run(QStringLiteral("INSERT Old VALUES (1.005, 1.23456)\nUPDATE Old SET c = c + 0.004\n"
                                           "SELECT c, m, (SELECT COUNT(*) FROM Old WHERE c = 1.01) AS n FROM Old"));
    EXPECT_EQ(summary(result), (QStringList{"(1 rows)", "(1 rows)", "cols c,m,n", "row 1.01,1.2346,1"}));
}

// A column without a declared type is typed by its first row; a later row's fraction or bigint is
// still read whole, not cut to that first row's int.
TEST_F(LocalDbFixture, AnUntypedColumnKeepsTheFractionsOfLaterRows)
{
    localdb::SqliteConnection db(m_dir.filePath(QStringLiteral("untyped.db")), true);
    auto query = db.prepare(QStringLiteral("SELECT 5 AS v UNION ALL SELECT 7.5 UNION ALL SELECT 8589934592"));
    const localdb::ResultItem item = localdb::readResultSet(query, {});
    ASSERT_EQ(item.rows.size(), 3);
    EXPECT_EQ(item.rows[0][0].toLongLong(), 5);
    EXPECT_EQ(item.rows[1][0].toDouble(), 7.5);
    EXPECT_EQ(item.rows[2][0].toLongLong(), 8589934592LL);
}
