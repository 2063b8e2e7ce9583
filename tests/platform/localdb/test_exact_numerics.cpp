// Exact numerics and the errors of arithmetic and conversion, as the server answers them.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kExactNumerics[] = {
    {"decimal division follows the result precision and scale rules",
     "SELECT CAST(10 AS decimal(5,2)) / CAST(3 AS decimal(5,2)) AS q, 1.0 / 3 AS c, CAST(1.5 AS decimal(3,1)) * "
     "CAST(2.25 AS decimal(4,2)) AS p",
     {"cols q,c,p", "row 3.33333333,0.333333,3.375"}},
    {"results beyond 38 digits lose scale as the server reduces it",
     "SELECT CAST(1 AS decimal(38,10)) / CAST(3 AS decimal(38,10)) AS q, CAST(1.5 AS decimal(38,10)) * CAST(2 AS "
     "decimal(38,10)) AS p",
     {"cols q,p", "row 0.333333,3.000000"}},
    {"a product of two wide decimals is cut to the reduced scale, rounded half away from zero",
     "DECLARE @a decimal(38,28) = 1234567890.1234567890123456789012345678\n"
     "SELECT CAST(1.5 AS decimal(38,20)) * CAST(2 AS decimal(38,20)) AS p, @a * @a AS sq, CAST(1.5 AS decimal(38,20)) "
     "* CAST(-2.0000005 AS decimal(38,20)) AS n",
     {"cols p,sq,n", "row 3.000000,1524157875323883675.04953515625666819,-3.000001"}},
    {"a quotient of two wide decimals is made at the reduced scale, rounded half away from zero",
     "SELECT CAST(1000000000000000000000000000 AS decimal(38,10)) / CAST(2 AS decimal(38,10)) AS a, CAST(1.5 AS "
     "decimal(38,37)) / CAST(0.5 AS decimal(38,37)) AS b, CAST(-2 AS decimal(38,37)) / CAST(3 AS decimal(38,37)) AS c",
     {"cols a,b,c", "row 500000000000000000000000000.000000,3.000000,-0.666667"}},
    {"arithmetic of two small integers keeps their type; beside an int it is int",
     "DECLARE @t tinyint = 255, @s smallint = 3\nSELECT @t + 1 AS a, @t - @s AS b, -@t AS c, @s * @s AS d",
     {"cols a,b,c,d", "row 256,252,-255,9"}},
    {"a subquery read as a value shows its decimal or money column's scale",
     "CREATE TABLE q (id int, a decimal(9,2), m money)\nINSERT INTO q VALUES (1, 110.5, 2)\nSELECT (SELECT TOP 1 a "
     "FROM q ORDER BY id) AS t, (SELECT x.m) AS c FROM q x",
     {"(1 rows)", "cols t,c", "row 110.50,2.0000"}},
    {"a subquery's unqualified column of the row around it, in a VALUES row too, shows its scale",
     "CREATE TABLE qv (a decimal(9,2), b decimal(9,2))\nINSERT INTO qv VALUES (100, 110.5)\nSELECT (SELECT MAX(v) FROM "
     "(VALUES (a), (b)) AS x(v)) AS m, (SELECT a) AS s FROM qv",
     {"(1 rows)", "cols m,s", "row 110.50,100.00"}},
    {"a number cast to an integer is truncated however many decimals it has",
     "SELECT CAST(3.9999999 AS int) AS a, CAST(CAST(199999.99 AS decimal(8,2)) / 50000 AS int) AS b, "
     "CAST(2.9999999999999996e0 AS int) AS c, CAST(-3.9999999 AS int) AS d, CAST(3.99999999 AS tinyint) AS e",
     {"cols a,b,c,d,e", "row 3,3,2,-3,3"}},
    {"a number set into an integer variable or parameter is truncated at all its decimals",
     "EXEC('CREATE PROCEDURE pn @n int AS SELECT @n AS n')\nDECLARE @i int = 3.9999999, @f float = 3.99999999\nSELECT "
     "@i AS i\nEXEC pn @f",
     {"cols i", "row 3", "cols n", "row 3"}},
    {"decimal sums are exact and keep their scale",
     "SELECT 1.10 + 2.205 AS s, CASE WHEN 0.1 + 0.2 = 0.3 THEN 'equal' ELSE 'differ' END AS d, CASE WHEN CAST(0.1 AS "
     "float) + CAST(0.2 AS float) = CAST(0.3 AS float) THEN 'equal' ELSE 'differ' END AS f",
     {"cols s,d,f", "row 3.305,equal,differ"}},
    {"CAST to decimal rounds and shows the scale, as text too",
     "SELECT CAST(2.999 AS decimal(5,2)) AS r, CAST(3.5 AS decimal(5,2)) AS s, CAST(CAST(3.5 AS decimal(5,2)) AS "
     "varchar(10)) AS t, CAST('2.345' AS decimal(4,2)) AS x, CONCAT('[', CAST(1 AS money), ']') AS c",
     {"cols r,s,t,x,c", "row 3.00,3.50,3.50,2.35,[1.00]"}},
    {"more digits than a double holds",
     "SELECT CAST(12345678901234567890.12 AS decimal(22,2)) + 1 AS a, 12345678901234567890.12 * 2 AS b",
     {"cols a,b", "row 12345678901234567891.12,24691357802469135780.24"}},
    {"money has four decimals, two as text",
     "DECLARE @m money = 2, @d decimal(5,2) = 3.5\nPRINT @m\nPRINT @d\n"
     "SELECT CAST(5 AS money) AS m, CAST(10 AS money) / 3 AS q, CAST(2.5 AS money) * 2 AS p, CAST(@m AS varchar(10)) "
     "AS t",
     {"msg 0/0: 2.00", "msg 0/0: 3.50", "cols m,q,p,t", "row 5.0000,3.3333,5.0000,2.00"}},
    {"money constants are money: four decimals, rounded, in arithmetic, comparisons, rows and text",
     "SELECT $12.50 AS a, -$3 AS b, $.5 AS c, $1.23456 AS d, $12.5 + 1 AS e, $10 / 3 AS f, £7 AS g, $2 * 1.5 "
     "AS h\nCREATE TABLE Fees (id int, m money DEFAULT $5)\nINSERT INTO Fees (id) VALUES (1)\n"
     "INSERT INTO Fees VALUES (2, $4.20), (3, -$1)\n"
     "SELECT id, m FROM Fees WHERE m BETWEEN $0 AND $5 OR m IN (-$1) ORDER BY id\n"
     "DECLARE @m money = $100\nSET @m = @m + $0.25\nPRINT @m\nPRINT $7\nSELECT @m AS m",
     {"cols a,b,c,d,e,f,g,h", "row 12.5000,-3.0000,0.5000,1.2346,13.5000,3.3333,7.0000,3.00000", "(1 rows)",
      "(2 rows)", "cols id,m", "row 1,5.0000", "row 2,4.2000", "row 3,-1.0000", "msg 0/0: 100.25", "msg 0/0: 7.00",
      "cols m", "row 100.2500"}},
    {"money written into an integer rounds where a decimal is cut: CAST, variables, INSERT and UPDATE",
     "DECLARE @m money = 2.5, @n smallmoney = -0.5, @d decimal(5,1) = 2.5, @i int, @j int\n"
     "SET @i = @m\nSET @j = @d\n"
     "SELECT CAST($0.8 AS int) AS a, CAST(-$2.5 AS int) AS b, CONVERT(tinyint, @m) AS c, CAST(@n AS smallint) AS d, "
     "@i AS i, @j AS j\n"
     "CREATE TABLE Whole (i int, s smallint)\nINSERT INTO Whole VALUES (@m, @d)\nINSERT INTO Whole SELECT @d, @m\n"
     "UPDATE Whole SET i = @m WHERE s = 3\nSELECT i, s FROM Whole ORDER BY s",
     {"cols a,b,c,d,i,j", "row 1,-3,3,-1,3,2", "(1 rows)", "(1 rows)", "(1 rows)", "cols i,s", "row 3,2", "row 3,3"}},
    {"a money constant may carry its sign after the currency sign",
     "SELECT CEILING($123.45) AS a, CEILING($-123.45) AS b, $-1.5 AS c, $+2 AS d, -$-.5 AS e, $-1.5-1 AS f\n"
     "CREATE TABLE SignedFees (id int, m money DEFAULT $-3.5, n money DEFAULT -$-1)\n"
     "INSERT INTO SignedFees (id) VALUES (1)\nSELECT m, n FROM SignedFees",
     {"cols a,b,c,d,e,f", "row 124.0000,-123.0000,-1.5000,2.0000,0.5000,-2.5000", "(1 rows)", "cols m,n",
      "row -3.5000,1.0000"}},
    {"a comma ends a money constant: the digits after it are another item",
     "SELECT $555,123.45 AS x",
     {"cols ,x", "row 555.0000,123.45"}},
    {"ROUND with positions and the truncating argument",
     "SELECT ROUND(123.9994, 3) AS a, ROUND(123.9995, 3) AS b, ROUND(123.45, -2) AS c, ROUND(150.75, 0) AS d, "
     "ROUND(150.75, 0, 1) AS e, ROUND(748.58, -1) AS f, ROUND(748.58, -4) AS g, ROUND(1234, -2) AS h",
     {"cols a,b,c,d,e,f,g,h", "row 123.9990,124.0000,100.00,151.00,150.00,750.00,0.00,1200"}},
    {"ROUND beyond the type's precision", "SELECT ROUND(748.58, -3) AS r", {}, 8115, 1,
     "Arithmetic overflow error converting expression to data type numeric."},
    {"ROUND of a tinyint or smallint is an int, of a bigint a bigint, of a long constant a numeric",
     "SELECT ROUND(CAST(32767 AS smallint), -1) AS a, ROUND(CAST(250 AS tinyint), -1) AS b, "
     "ROUND(9223372036854775807, -1) AS c, ROUND(2147483647, -1, 1) AS d, "
     "ROUND(CAST(-9223372036854775807 AS bigint), -2) AS e",
     {"cols a,b,c,d,e", "row 32770,250,9223372036854775810,2147483640,-9223372036854775800"}},
    {"ROUND of an int beyond int", "SELECT 1 AS x\nDECLARE @i int = 2147483647\nSELECT ROUND(@i, -1) AS r", {"cols x", "row 1"},
     8115, 3, "Arithmetic overflow error converting expression to data type int."},
    {"ROUND of a bigint beyond bigint", "SELECT ROUND(CAST(9223372036854775807 AS bigint), -1) AS r", {}, 8115, 1,
     "Arithmetic overflow error converting expression to data type bigint."},
    {"modulo of exact numbers keeps their type", "SELECT 7 % 2.5 AS a, 7.5 % 2 AS b, $7.5 % 2 AS c, -7 % 3 AS d",
     {"cols a,b,c,d", "row 2.0,1.5,1.5000,-1"}},
    {"modulo of a float", "DECLARE @f float = 2\nSELECT 5 % @f AS r", {}, 8117, 2,
     "Operand data type float is invalid for modulo operator."},
    {"modulo of a real", "SELECT 7 % CAST(2 AS real) AS r", {}, 8117, 1,
     "Operand data type real is invalid for modulo operator."},
    {"a sql_variant does not add", "DECLARE @v sql_variant = 4\nSELECT @v + 1 AS r", {}, 8117, 2,
     "Operand data type sql_variant is invalid for add operator."},
    {"a sql_variant column does not divide a number", "CREATE TABLE Variants (v sql_variant)\nSELECT 10 / v AS r FROM Variants",
     {}, 8117, 2, "Operand data type sql_variant is invalid for divide operator."},
    {"decimal and money variables round to their scale",
     "DECLARE @d decimal(5,2) = 2.999, @m money = 1.23456\nSELECT @d AS d, @m AS m, @d * 2 AS d2",
     {"cols d,m,d2", "row 3.00,1.2346,6.00"}},
    {"stored decimals compare, sort and add up exactly",
     "CREATE TABLE Prices (id int, price decimal(10,2), fee money)\n"
     "INSERT INTO Prices VALUES (1, 3.5, 2), (2, 10.25, 1.5), (3, 0.1, 0.2), (4, 0.2, 0)\n"
     "SELECT id, price, fee, price * 2 AS twice FROM Prices WHERE price + fee > 0.25 ORDER BY price DESC\n"
     "SELECT SUM(price) AS s, MIN(price) AS lo, MAX(fee) AS hi FROM Prices\n"
     "SELECT id FROM Prices WHERE price + 0.2 = 0.3",
     {"(4 rows)", "cols id,price,fee,twice", "row 2,10.25,1.5000,20.50", "row 1,3.50,2.0000,7.00",
      "row 3,0.10,0.2000,0.20", "cols s,lo,hi", "row 14.05,0.10,2.0000", "cols id", "row 3"}},
    {"SUM and AVG of decimals and money are exact, AVG of integers an integer",
     "CREATE TABLE Sales (k int, p decimal(10,2), m money)\n"
     "INSERT INTO Sales VALUES (1, 0.1, 1), (1, 0.2, 2), (2, 1, 2), (2, 2, 2), (2, 2, 2)\n"
     "SELECT k, SUM(p) AS s, AVG(p) AS a, AVG(m) AS am, AVG(k) AS ak FROM Sales GROUP BY k HAVING SUM(p) = 0.3 OR "
     "k = 2 ORDER BY k",
     {"(5 rows)", "cols k,s,a,am,ak", "row 1,0.30,0.150000,1.5000,1", "row 2,5.00,1.666666,2.0000,2"}},
    {"SUM and AVG of decimals and money over a window are exact, AVG truncated",
     "CREATE TABLE Marks (g int, p decimal(20,2), m money)\n"
     "INSERT INTO Marks VALUES (1, 3.95, 1.10), (1, 3.05, 2.25), (1, 3.10, 2.95), (2, 12345678901234567.20, 1), (2, 0.10, 2)\n"
     "SELECT p, AVG(p) OVER (PARTITION BY g) AS a, SUM(p) OVER (PARTITION BY g ORDER BY p) AS s, AVG(p) OVER (ORDER BY "
     "p ROWS 1 PRECEDING) AS r, AVG(m) OVER (PARTITION BY g) AS am, SUM(m) OVER () AS sm FROM Marks ORDER BY p",
     {"(5 rows)", "cols p,a,s,r,am,sm", "row 0.10,6172839450617283.650000,0.10,0.100000,1.5000,9.3000",
      "row 3.05,3.366666,3.05,1.575000,2.1000,9.3000", "row 3.10,3.366666,6.15,3.075000,2.1000,9.3000",
      "row 3.95,3.366666,10.10,3.525000,2.1000,9.3000",
      "row 12345678901234567.20,6172839450617283.650000,12345678901234567.30,6172839450617285.575000,1.5000,9.3000"}},
    {"SUM and AVG of distinct decimals and money are exact",
     "CREATE TABLE Marks (g int, p decimal(20,2), m money)\n"
     "INSERT INTO Marks VALUES (1, 3.90, 1.10), (1, 3.1, 1.1), (1, 3.10, 2), (1, 12345678901234567.20, NULL), (2, NULL, NULL)\n"
     "SELECT g, SUM(DISTINCT p) AS s, AVG(DISTINCT p) AS a, AVG(DISTINCT m) AS am, SUM(DISTINCT m) AS sm FROM Marks "
     "GROUP BY g ORDER BY g",
     {"(5 rows)", "cols g,s,a,am,sm", "row 1,12345678901234574.20,4115226300411524.733333,1.5500,3.1000",
      "row 2,NULL,NULL,NULL,NULL",
      "msg 8153/10: Warning: Null value is eliminated by an aggregate or other SET operation.", "(2 rows)"}},
    {"a wide decimal column keeps every digit a double holds and a text as its number",
     "CREATE TABLE Wide (d decimal(38,10), m money)\n"
     "INSERT INTO Wide VALUES (123456.789, 2), ('3.5', '4.25'), (99999.1234567891, 1)\n"
     "SELECT d, m FROM Wide WHERE d > 3.25 ORDER BY d DESC\nSELECT SUM(d) AS s FROM Wide WHERE d = '3.50'",
     {"(3 rows)", "cols d,m", "row 123456.7890000000,2.0000", "row 99999.1234567891,1.0000",
      "row 3.5000000000,4.2500", "cols s", "row 3.5000000000"}},
    {"whole-number constants beyond bigint are exact numerics of up to 38 digits",
     "SELECT 12345678901234567890123 AS a, 12345678901234567890123 + 1 AS b, -12345678901234567890123 AS c, "
     "99999999999999999999999999999999999999 AS d, -12345678901234567890.12 AS e, 12345678901234567890123 * 2 AS f",
     {"cols a,b,c,d,e,f",
      "row 12345678901234567890123,12345678901234567890124,-12345678901234567890123,"
      "99999999999999999999999999999999999999,-12345678901234567890.12,24691357802469135780246"}},
    {"a minus sign keeps every digit of a decimal or money operand",
     "DECLARE @d decimal(38,0) = 12345678901234567890123, @m money = 2.5, @i int = 3\n"
     "SELECT -@d AS a, -(@d) + 1 AS b, 1 - -@d AS c, -@m AS m, -@i AS i, 5 - @i AS j, -CAST(1.5 AS decimal(5,2)) AS k",
     {"cols a,b,c,m,i,j,k",
      "row -12345678901234567890123,-12345678901234567890122,12345678901234567890124,-2.5000,-3,2,-1.50"}},
    {"a chain that starts with a parenthesis keeps the operators' precedence",
     "DECLARE @m int = 8\nSELECT (@m - 1) / 3 + 1 AS q, (2) * 3 + 1 AS a, (@m) * @m - 1 AS b, (@m - 1) % 3 + 1 AS c, "
     "(CAST(1.5 AS decimal(3,1))) * 2 + 1 AS d\nDECLARE @x int = (2) * 3 + 1\nSELECT @x AS x WHERE (2) * 3 + 1 = 7",
     {"cols q,a,b,c,d", "row 3,7,63,2,4.0", "cols x", "row 7"}},
    {"CAST to binary lays out a text's and an integer's bytes",
     "DECLARE @s varchar(5) = 'ab', @n nvarchar(5) = N'ab'\n"
     "SELECT CAST('ab' AS varbinary(4)) AS a, CAST(@n AS varbinary(8)) AS n, CAST('ab' AS binary(4)) AS f, "
     "CONVERT(varbinary(8), 258) AS i, CAST(123456 AS binary(2)) AS t, CAST(1 AS binary(3)) AS p, "
     "CAST(0x6162 AS binary(3)) AS b, CAST(@s AS varbinary(1)) AS c, CAST(CAST(-1 AS bigint) AS varbinary(8)) AS g, "
     "CAST(CAST(5 AS tinyint) AS binary(1)) AS y, CAST('ab' AS varbinary) AS d",
     {"cols a,n,f,i,t,p,b,c,g,y,d",
      "row 0x6162,0x61006200,0x61620000,0x00000102,0xE240,0x000001,0x616200,0x61,0xFFFFFFFFFFFFFFFF,0x05,0x6162"}},
    {"binary constants are bytes, and convert to texts byte for byte or in hexadecimal",
     "SELECT 0x6162 AS a, 0x123 AS b, CAST(0x6162 AS varchar(10)) AS t, CAST(0x61006200 AS nvarchar(10)) AS w, "
     "CAST(0x616263 AS char(2)) AS c, CONVERT(varchar(10), 0x6162, 1) AS c1, CONVERT(varchar(10), 0x6162, 2) AS c2, "
     "CONVERT(varchar(10), 0x6162, 0) AS c0, CONVERT(varbinary(4), '0x6162', 1) AS h1, "
     "CONVERT(varbinary(4), '6162', 2) AS h2, CONVERT(binary(3), '0x6162', 1) AS h3",
     {"cols a,b,t,w,c,c1,c2,c0,h1,h2,h3", "row 0x6162,0x0123,ab,ab,ab,0x6162,6162,ab,0x6162,0x6162,0x616200"}},
    {"binary variables and columns keep their bytes",
     "DECLARE @b varbinary(8) = 0x6162\n"
     "SELECT @b AS b, CAST(@b AS binary(4)) AS p, DATALENGTH(@b) AS l, SUBSTRING(@b, 2, 1) AS s, LEFT(@b, 1) AS lf, "
     "@b + 0x63 AS j, 0x61 + 0x62 AS k, CASE WHEN @b = 0x6162 THEN 'y' ELSE 'n' END AS e\n"
     "CREATE TABLE Bytes (id int, v varbinary(8))\nINSERT INTO Bytes VALUES (1, 0x0A0B), (2, 0x01)\n"
     "UPDATE Bytes SET v = v + 0xFF WHERE v = 0x01\nSELECT id, v, DATALENGTH(v) AS d FROM Bytes ORDER BY v",
     {"cols b,p,l,s,lf,j,k,e", "row 0x6162,0x61620000,2,0x62,a,0x616263,0x6162,y", "(2 rows)", "(1 rows)",
      "cols id,v,d", "row 2,0x01FF,2", "row 1,0x0A0B,2"}},
    {"binary variables and parameters take a constant's bytes at their length",
     "DECLARE @f binary(4) = 0x01, @v varbinary(1) = 0x0102\nSELECT @f AS f, @v AS v\n"
     "EXEC sp_executesql N'SELECT @x AS x, @n AS n', N'@x varbinary(4), @n int', @x = 0x0102, @n = 0x0103",
     {"cols f,v", "row 0x01000000,0x01", "cols x,n", "row 0x0102,259"}},
    {"two binaries compare as if the shorter were padded with zeros",
     "DECLARE @b varbinary(4) = 0x0100\nCREATE TABLE Keys (k varbinary(4))\nINSERT INTO Keys VALUES (0x01), (0x0102)\n"
     "SELECT CASE WHEN 0x01 = 0x0100 THEN 'y' ELSE 'n' END AS a, CASE WHEN 0x = 0x00 THEN 'y' ELSE 'n' END AS b, "
     "CASE WHEN 0x20 = 0x2020 THEN 'y' ELSE 'n' END AS c, CASE WHEN @b > 0x01 THEN 'y' ELSE 'n' END AS d, "
     "CASE WHEN 0x010002 > 0x01 THEN 'y' ELSE 'n' END AS e, CASE WHEN @b IN (0x02, 0x01) THEN 'y' ELSE 'n' END AS f, "
     "CASE WHEN 0x01 NOT IN (0x0100) THEN 'y' ELSE 'n' END AS g\nSELECT k FROM Keys WHERE k = @b",
     {"(2 rows)", "cols a,b,c,d,e,f,g", "row y,y,n,n,y,y,n", "cols k", "row 0x01"}},
    {"a binary IN a query's binaries compares without trailing zeros too",
     "CREATE TABLE Keys (k varbinary(4), n int)\nINSERT INTO Keys VALUES (0x01, 1), (0x0100, 2), (0x02, 3), (NULL, 4)\n"
     "SELECT n FROM Keys WHERE k IN (SELECT k FROM Keys WHERE n = 2) ORDER BY n\n"
     "SELECT n FROM Keys WHERE k NOT IN (SELECT DISTINCT k AS x FROM Keys WHERE n = 1) ORDER BY n",
     {"(4 rows)", "cols n", "row 1", "row 2", "cols n", "row 3"}},
    {"binaries that differ only in trailing zeros group, partition and count as one value",
     "CREATE TABLE Bins (v varbinary(4), n int)\nINSERT INTO Bins VALUES (0x01, 1), (0x0100, 2), (0x010000, 3), "
     "(0x02, 4), (NULL, 5), (0x, 6), (0x00, 7)\n"
     "SELECT COUNT(*) AS c, MIN(n) AS m FROM Bins GROUP BY v ORDER BY m\n"
     "SELECT COUNT(*) AS d FROM (SELECT DISTINCT v FROM Bins) AS x\n"
     "SELECT DISTINCT v FROM Bins WHERE n >= 4 AND n < 6 ORDER BY v\n"
     "SELECT COUNT(DISTINCT v) AS a, COUNT_BIG(DISTINCT v) AS b FROM Bins\n"
     "SELECT n, COUNT(*) OVER (PARTITION BY v) AS c FROM Bins WHERE n < 5 ORDER BY n\n"
     "SELECT v FROM Bins WHERE n = 4 UNION SELECT v FROM Bins WHERE n = 1 ORDER BY v",
     {"(7 rows)", "cols c,m", "row 3,1", "row 1,4", "row 1,5", "row 2,6", "cols d", "row 4", "cols v", "row NULL",
      "row 0x02", "cols a,b", "row 3,3", kNullsEliminated, "(1 rows)", "cols n,c", "row 1,3", "row 2,3", "row 3,3", "row 4,1", "cols v", "row 0x01",
      "row 0x02"}},
    {"a duplicate decimal or money key is shown with its scale",
     "CREATE TABLE Prices (p decimal(8,2) CONSTRAINT PK_Prices PRIMARY KEY, m money CONSTRAINT UQ_Prices "
     "UNIQUE)\nINSERT Prices VALUES (1.5, 2)\n"
     "BEGIN TRY INSERT Prices VALUES (1.5, 3) END TRY BEGIN CATCH PRINT ERROR_MESSAGE() END CATCH\n"
     "INSERT Prices VALUES (2, 2)",
     {"(1 rows)",
      "msg 0/0: Violation of PRIMARY KEY constraint 'PK_Prices'. Cannot insert duplicate key in object "
      "'dbo.Prices'. The duplicate key value is (1.50).",
      "msg 3621/0: The statement has been terminated."},
     2627,
     4,
     "Violation of UNIQUE KEY constraint 'UQ_Prices'. Cannot insert duplicate key in object 'dbo.Prices'. The "
     "duplicate key value is (2.0000)."},
    {"a binary key is one key whatever its trailing zeros, checked when the UPDATE ends",
     "CREATE TABLE BinKeys (v varbinary(4) PRIMARY KEY, n int)\nINSERT INTO BinKeys VALUES (0x01, 1), (0x02, 2)\n"
     "UPDATE BinKeys SET v = CASE WHEN n = 1 THEN 0x0200 ELSE 0x0100 END\nSELECT v, n FROM BinKeys ORDER BY n",
     {"(2 rows)", "(2 rows)", "cols v,n", "row 0x0200,1", "row 0x0100,2"}},
    {"a binary key that differs from another only in trailing zeros is a duplicate",
     "CREATE TABLE BinKeys (v binary(2), w varbinary(4), CONSTRAINT UQ_BinKeys UNIQUE (v, w))\n"
     "INSERT INTO BinKeys VALUES (0x01, 0x01), (0x01, 0x02), (NULL, 0x01)\nINSERT INTO BinKeys VALUES (0x0100, 0x010000)\n"
     "SELECT COUNT(*) AS n FROM BinKeys",
     {"(3 rows)", "msg 3621/0: The statement has been terminated.", "cols n", "row 3"},
     2627,
     3,
     "Violation of UNIQUE KEY constraint 'UQ_BinKeys'. Cannot insert duplicate key in object 'dbo.BinKeys'. The "
     "duplicate key value is (0x0100, 0x010000)."},
    {"a unique index over a binary too",
     "CREATE TABLE BinKeys (v varbinary(4))\nCREATE UNIQUE INDEX IX_BinKeys ON BinKeys (v)\nINSERT INTO BinKeys VALUES "
     "(0x01)\nINSERT INTO BinKeys VALUES (0x010000)",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     2601,
     4,
     "Cannot insert duplicate key row in object 'dbo.BinKeys' with unique index 'IX_BinKeys'. The duplicate key value "
     "is (0x010000)."},
    {"a temporary table's binary key too, checked when the UPDATE ends",
     "CREATE TABLE #bk (v varbinary(4) CONSTRAINT PK_bk PRIMARY KEY, n int)\nINSERT INTO #bk VALUES (0x01, 1), (0x02, 2)\n"
     "UPDATE #bk SET v = CASE WHEN n = 1 THEN 0x0200 ELSE 0x0100 END\nINSERT INTO #bk VALUES (0x020000, 3)\n"
     "SELECT v, n FROM #bk ORDER BY n",
     {"(2 rows)", "(2 rows)", "msg 3621/0: The statement has been terminated.", "cols v,n", "row 0x0200,1",
      "row 0x0100,2"},
     2627,
     4,
     "Violation of PRIMARY KEY constraint 'PK_bk'. Cannot insert duplicate key in object 'dbo.#bk'. The duplicate key "
     "value is (0x020000)."},
    {"a temporary table's key of several columns, one of them binary",
     "CREATE TABLE #bk (v varbinary(4), w int, CONSTRAINT UQ_bk UNIQUE (w, v))\nINSERT INTO #bk VALUES (0x01, 1), "
     "(0x01, 2)\nINSERT INTO #bk VALUES (0x0100, 1)\nSELECT COUNT(*) AS n FROM #bk",
     {"(2 rows)", "msg 3621/0: The statement has been terminated.", "cols n", "row 2"},
     2627,
     3,
     "Violation of UNIQUE KEY constraint 'UQ_bk'. Cannot insert duplicate key in object 'dbo.#bk'. The duplicate key "
     "value is (1, 0x0100)."},
    {"and a table variable's",
     "DECLARE @bk TABLE (v varbinary(4) PRIMARY KEY)\nINSERT INTO @bk VALUES (0x01)\nBEGIN TRY\n  INSERT INTO @bk VALUES "
     "(0x010000)\nEND TRY\nBEGIN CATCH\n  PRINT ERROR_NUMBER()\nEND CATCH\nSELECT COUNT(*) AS n FROM @bk",
     {"(1 rows)", "msg 0/0: 2627", "cols n", "row 1"}},
    {"so is one whose later query gives such a binary",
     "CREATE TABLE Bins (v varbinary(4))\nINSERT INTO Bins VALUES (0x01), (0x0100)\n"
     "SELECT v FROM Bins WHERE DATALENGTH(v) = 1 UNION SELECT v FROM Bins WHERE DATALENGTH(v) = 2",
     {"(2 rows)"},
     40517,
     3,
     "Keyword or statement option 'UNION, INTERSECT or EXCEPT of binary values ending in zero bytes' is not supported "
     "in this version of SQL Server."},
    {"a UNION of binaries ending in zero bytes is refused, not answered byte by byte",
     "CREATE TABLE Bins (v varbinary(4))\nINSERT INTO Bins VALUES (0x01), (0x0100)\n"
     "SELECT v FROM Bins WHERE v = 0x01 UNION SELECT CAST(0x0100 AS varbinary(4))",
     {"(2 rows)"},
     40517,
     3,
     "Keyword or statement option 'UNION, INTERSECT or EXCEPT of binary values ending in zero bytes' is not supported "
     "in this version of SQL Server."},
    {"a binary meets an integer or a text converted to its type",
     "DECLARE @flags int = 5, @m varbinary(4) = 0x04, @i int = 0x0102, @t varchar(5) = 0x6162\n"
     "SELECT 0x0F | 1 AS o, 6 & 0x03 AS n, @flags & 0x01 AS f, @flags & @m AS g, 0x01 + 1 AS a, @i AS i, @t AS t, "
     "CAST(0xFFFFFFFF AS int) AS x, CAST(0x0100 AS tinyint) AS y, CAST(0xFFFF AS smallint) AS z, "
     "CAST(0x0102 AS bit) AS bt, CASE WHEN 1 = 0x01 THEN 'y' ELSE 'n' END AS e, "
     "CASE WHEN 0x61 = 'a' THEN 'y' ELSE 'n' END AS c\n"
     "CREATE TABLE Numbers (n int, b bigint, s varchar(4))\nINSERT INTO Numbers VALUES (0x0102, 0x0103, 0x6364)\n"
     "INSERT INTO Numbers (n) SELECT 0x0105\nSELECT n, b, s FROM Numbers ORDER BY n",
     {"cols o,n,f,g,a,i,t,x,y,z,bt,e,c", "row 15,2,1,4,2,258,ab,-1,0,-1,1,y,y", "(1 rows)", "(1 rows)", "cols n,b,s",
      "row 258,259,cd", "row 261,NULL,NULL"}},
    {"SUBSTRING of a binary is a binary of its length in a bitwise operation, in parentheses or not; of a longer "
     "type, its value's bytes",
     "DECLARE @b varbinary(8) = 0x0406\nSELECT SUBSTRING(0x0406, 2, 1) & 2 AS a, 3 & SUBSTRING(0x0407, 2, 1) AS b, "
     "SUBSTRING(0x0406, 1, 1) AS c, (SUBSTRING(0x0406, 2, 1)) & 2 AS d, 1 | (0x02) AS e, ((0x07)) & 5 AS f\n"
     "SELECT SUBSTRING(@b, 2, 1) & 2 AS v, @b | 1 AS w",
     {"cols a,b,c,d,e,f", "row 2,3,0x04,2,3,5", "cols v,w", "row 2,1031"}},
    {"+ - & ^ | are one level read left to right, below * / %",
     "DECLARE @a int = 5, @n int, @t tinyint = 5\nSET @a = @a ^ 3\n"
     "SELECT @a AS a, 1 & 2 + 3 AS b, 2 + 3 & 1 AS c, 6 ^ 3 * 2 AS d, 1 | 2 - 1 AS e, @n ^ 1 AS f, ~@t AS g, "
     "~@t ^ CAST(255 AS tinyint) AS h, CAST(12 AS bigint) ^ 10 AS i\n"
     "SELECT x FROM (SELECT 1 AS x UNION SELECT 2) AS t WHERE x ^ 3 = 1",
     {"cols a,b,c,d,e,f,g,h,i", "row 6,3,1,0,2,NULL,250,5,6", "cols x", "row 2"}},
    {"the complement of a bit is a bit and that of a smallint a smallint: in a query, an UPDATE and SELECT INTO",
     "DECLARE @t bit = 1, @f bit = 0, @s smallint = 3\nCREATE TABLE Flags (id int, active bit)\n"
     "INSERT INTO Flags VALUES (1, 1), (2, 0), (3, NULL)\nUPDATE Flags SET active = ~active\n"
     "SELECT ~@t AS a, ~@f AS b, ~@s AS c\nSELECT id, active FROM Flags WHERE ~active = 0 OR active IS NULL ORDER BY id\n"
     "SELECT ~@t AS na, ~@s AS ns INTO Flipped\nSELECT c.name, t.name AS type FROM sys.columns c JOIN sys.types t "
     "ON t.user_type_id = c.user_type_id WHERE c.object_id = OBJECT_ID('Flipped') ORDER BY c.column_id",
     {"(3 rows)", "(3 rows)", "cols a,b,c", "row 0,1,-4", "cols id,active", "row 2,true", "row 3,NULL", "(1 rows)",
      "cols name,type", "row na,bit", "row ns,smallint"}},
    {"decimals of more than 15 digits compare by their values",
     "DECLARE @a decimal(38,20) = 10.00000000000000000001, @b decimal(38,20) = 9.00000000000000000001, "
     "@n decimal(38,20) = -2.5\n"
     "SELECT IIF(@a > @b, 1, 0) AS gt, IIF(@a = 10.000000000000000000010, 1, 0) AS eq, IIF(@a - @b = 1, 1, 0) AS "
     "diff, IIF(@n < -2.25, 1, 0) AS neg, IIF(@a <> 10, 1, 0) AS ne, IIF(@a > 10.5e0, 1, 0) AS fl, "
     "IIF('9.00000000000000000002' > @b, 1, 0) AS tx\n"
     "SELECT IIF(@a BETWEEN 10 AND 10.00000000000000000002, 1, 0) AS bt, IIF(@b IN (9, 9.00000000000000000001), 1, "
     "0) AS i, CASE @a WHEN 10 THEN 'ten' WHEN 10.000000000000000000010 THEN 'a' END AS c, "
     "NULLIF(@a, 10.000000000000000000010) AS nf, IIF(@a IS DISTINCT FROM 10.000000000000000000010, 1, 0) AS d, "
     "IIF(@a IS NOT DISTINCT FROM @b, 1, 0) AS nd",
     {"cols gt,eq,diff,neg,ne,fl,tx", "row 1,1,1,1,1,0,1", "cols bt,i,c,nf,d,nd", "row 1,1,a,NULL,0,0"}},
    {"decimals and money of more than 15 digits sort and take MIN and MAX by their values",
     "DECLARE @a decimal(38,20) = 10.00000000000000000001, @b decimal(38,20) = 9.00000000000000000001, "
     "@n decimal(38,20) = -2.5, @m money = 223456789012.3456, @k money = 1234567890123.4567\n"
     "SELECT v FROM (VALUES (@a), (@b), (@n)) x(v) ORDER BY v DESC\n"
     "SELECT MIN(v) AS lo, MAX(v) AS hi, (SELECT MAX(m) FROM (VALUES (@m), (@k)) y(m)) AS mm "
     "FROM (VALUES (@a), (@b), (@n)) x(v)\n"
     "SELECT v, MAX(v) OVER (ORDER BY v ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) AS m, RANK() OVER (ORDER BY v "
     "DESC) AS r FROM (VALUES (@a), (@b), (@n)) x(v) ORDER BY 1\n"
     "SELECT TOP 1 WITH TIES v FROM (VALUES (@a), (@b), (@a)) x(v) ORDER BY v DESC\n"
     "SELECT CAST(10 AS decimal(38,20)) AS u UNION SELECT 10 UNION SELECT @b ORDER BY u",
     {"cols v", "row 10.00000000000000000001", "row 9.00000000000000000001", "row -2.50000000000000000000",
      "cols lo,hi,mm", "row -2.50000000000000000000,10.00000000000000000001,1234567890123.4567", "cols v,m,r",
      "row -2.50000000000000000000,-2.50000000000000000000,3",
      "row 9.00000000000000000001,9.00000000000000000001,2",
      "row 10.00000000000000000001,10.00000000000000000001,1", "cols v", "row 10.00000000000000000001",
      "row 10.00000000000000000001", "cols u", "row 9.00000000000000000001", "row 10.00000000000000000000"}},
    {"a UNION of money meets equal values in one row and sorts them by value",
     "SELECT CAST(5 AS money) AS m UNION SELECT -123456789012.3456 UNION SELECT 5 UNION SELECT NULL ORDER BY m\n"
     "SELECT CAST(5 AS money) AS m UNION ALL SELECT 123456789012.3456 ORDER BY 1 DESC",
     {"cols m", "row NULL", "row -123456789012.3456", "row 5.0000", "cols m", "row 123456789012.3456",
      "row 5.0000"}},
    {"a UNION in a derived table or common table expression meets equal long decimals in one row",
     "DECLARE @a decimal(38,20) = 10.00000000000000000001\n"
     "SELECT v FROM (SELECT CAST(10 AS decimal(38,20)) AS v UNION SELECT 10) x;\n"
     "WITH c AS (SELECT @a AS v UNION SELECT 10.00000000000000000001 UNION SELECT 9) "
     "SELECT TOP 1 WITH TIES v FROM c ORDER BY v DESC;\n"
     "SELECT MAX(v) AS hi, MIN(v) AS lo FROM (SELECT @a AS v UNION ALL SELECT 9 UNION ALL SELECT 100) x",
     {"cols v", "row 10.00000000000000000000", "cols v", "row 10.00000000000000000001", "cols hi,lo",
      "row 100.00000000000000000000,9.00000000000000000000"}},
    {"columns of a view and of a multi-statement function over long decimals compare and sort by value",
     "CREATE TABLE dbo.L (v decimal(38,20))\n"
     "INSERT INTO dbo.L VALUES (10.00000000000000000001), (9.00000000000000000001), (-1)\n"
     "EXEC('CREATE VIEW dbo.LV AS SELECT v FROM dbo.L')\n"
     "EXEC('CREATE FUNCTION dbo.LF() RETURNS @r TABLE (v decimal(38,20)) AS BEGIN "
     "INSERT INTO @r SELECT v FROM dbo.L RETURN END')\n"
     "SELECT v FROM dbo.LV WHERE v > 9.5\nSELECT v FROM dbo.LF() ORDER BY v DESC",
     {"(3 rows)", "cols v", "row 10.00000000000000000001", "cols v", "row 10.00000000000000000001",
      "row 9.00000000000000000001", "row -1.00000000000000000000"}},
    {"a variable and a column of one long decimal type hold one value in one form",
     "DECLARE @a decimal(38,20) = 3.5, @b decimal(38,20) = 10.00000000000000000001\n"
     "DECLARE @t TABLE (v decimal(38,20))\nINSERT INTO @t VALUES (3.5), (@b)\n"
     "SELECT IIF(@a IN (SELECT v FROM @t), 1, 0) AS i, IIF(@b IN (SELECT v FROM @t), 1, 0) AS j\n"
     "SELECT v, COUNT(*) AS n FROM (SELECT v FROM @t UNION ALL SELECT @a) x GROUP BY v ORDER BY v",
     {"(2 rows)", "cols i,j", "row 1,1", "cols v,n", "row 3.50000000000000000000,2",
      "row 10.00000000000000000001,1"}},
    {"a table column keeps a decimal of more digits than a double holds",
     "CREATE TABLE Wide (d decimal(38,10))\nINSERT INTO Wide VALUES (12345678901234567890.5)\nSELECT d FROM Wide",
     {"(1 rows)", "cols d", "row 12345678901234567890.5000000000"}},
    {"table variables, temporary tables and tables keep every digit of such a value",
     "DECLARE @a decimal(38,20) = 10.00000000000000000001, @b decimal(38,20) = 9.00000000000000000001\n"
     "DECLARE @t TABLE (v decimal(38,20))\nINSERT INTO @t VALUES (@a), (@b), (3.5)\n"
     "CREATE TABLE #w (v decimal(38,20) PRIMARY KEY, m money)\n"
     "INSERT INTO #w VALUES (@a, 123456789012.3456), (@b, 2)\n"
     "CREATE TABLE dbo.W (v decimal(38,20) UNIQUE)\nINSERT INTO dbo.W SELECT v FROM @t\n"
     "SELECT v FROM @t ORDER BY v\nSELECT v, m FROM #w WHERE v > 9.5 OR m < 3 ORDER BY m DESC\n"
     "SELECT w.v FROM dbo.W w JOIN #w t ON t.v = w.v ORDER BY w.v\n"
     "SELECT MAX(v) AS hi, COUNT(DISTINCT v) AS n, SUM(v) AS s FROM dbo.W\n"
     "SELECT TOP 1 WITH TIES v FROM #w ORDER BY v DESC",
     {"(3 rows)", "(2 rows)", "(3 rows)", "cols v", "row 3.50000000000000000000", "row 9.00000000000000000001",
      "row 10.00000000000000000001", "cols v,m", "row 10.00000000000000000001,123456789012.3456",
      "row 9.00000000000000000001,2.0000", "cols v", "row 9.00000000000000000001", "row 10.00000000000000000001",
      "cols hi,n,s", "row 10.00000000000000000001,3,22.50000000000000000002", "cols v",
      "row 10.00000000000000000001"}},
    {"a value IN a query of long decimals compares by exact value, a set operation's column too",
     "CREATE TABLE A (d decimal(38,10))\nCREATE TABLE B (d decimal(38,10))\n"
     "INSERT INTO A VALUES (12345678901234567.1234567890)\nINSERT INTO B VALUES (1.50)\n"
     "SELECT IIF(1.5 IN (SELECT d FROM A UNION SELECT d FROM B), 1, 0) AS i, "
     "IIF(12345678901234567.123456789 IN (SELECT d FROM A UNION SELECT d FROM B), 1, 0) AS j, "
     "IIF(CAST(1.5 AS decimal(38,10)) IN (SELECT d FROM B), 1, 0) AS k, "
     "IIF(1.5 NOT IN (SELECT d FROM A UNION ALL SELECT d FROM B), 1, 0) AS n, "
     "IIF(2 IN (SELECT d FROM A UNION SELECT d FROM B), 1, 0) AS t, IIF(1.5e0 IN (SELECT d FROM B), 1, 0) AS f, "
     "IIF(1.5 = (SELECT d FROM B UNION SELECT d FROM B), 1, 0) AS v",
     {"(1 rows)", "(1 rows)", "cols i,j,k,n,t,f,v", "row 1,1,1,0,0,1,1"}},
    {"a set operation's column has the type of its highest item, a decimal wide enough for all",
     "SELECT x FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x UNION ALL SELECT CAST(2 AS decimal(7,3))) t\n"
     "SELECT x FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x UNION ALL SELECT 2.125) t\n"
     "SELECT x FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x UNION ALL SELECT CAST(2 AS float)) t\n"
     "SELECT x FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x UNION ALL SELECT $2) t\n"
     "SELECT x * 2 AS d, CAST(x AS varchar(10)) AS v FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x UNION ALL "
     "SELECT CAST(2 AS decimal(7,3))) t\n"
     "SELECT x FROM (VALUES (CAST(1.5 AS decimal(5,2))), (2.125)) s(x)\n"
     "SELECT x FROM (VALUES (CAST(1.5 AS decimal(5,2))), (CAST(2 AS float))) s(x)\n"
     "SELECT CAST(1.5 AS decimal(5,2)) AS u UNION ALL SELECT CAST(2.5 AS float)",
     {"cols x", "row 1.500", "row 2.000", "cols x", "row 1.500", "row 2.125", "cols x", "row 1.5", "row 2", "cols x",
      "row 1.5000", "row 2.0000", "cols d,v", "row 3.000,1.500", "row 4.000,2.000", "cols x", "row 1.500",
      "row 2.125", "cols x", "row 1.5", "row 2", "cols u", "row 1.5", "row 2.5"}},
    {"a common table expression's items over a view keep the view's column types",
     "CREATE TABLE Nets (net decimal(10,2))\nINSERT INTO Nets VALUES (100), (55.55)\n"
     "EXEC('CREATE VIEW NetView AS SELECT net FROM Nets');\n"
     "WITH x AS (SELECT net FROM NetView) SELECT MAX(net) / 3 AS a, MIN(net) * 2 AS m FROM x;\n"
     "WITH y AS (SELECT * FROM NetView) SELECT MIN(net) * 2 AS m FROM y",
     {"(2 rows)", "cols a,m", "row 33.333333,111.10", "cols m", "row 111.10"}},
    {"TRY_CAST and TRY_CONVERT of a text in exponent form to a decimal are NULL",
     "DECLARE @s varchar(10) = '1e3'\n"
     "SELECT TRY_CAST(@s AS decimal(10,2)) AS a, TRY_CONVERT(numeric(10,2), '1.5E2') AS b, "
     "TRY_CAST(@s AS float) AS f, TRY_CAST(' 150 ' AS decimal(10,2)) AS c",
     {"cols a,b,f,c", "row NULL,NULL,1000,150.00"}},
    {"a star of a derived table, common table expression or view keeps its tables' column types",
     "CREATE TABLE Amounts (k int, amount decimal(10,2), price money)\n"
     "INSERT INTO Amounts VALUES (1, 20.00, 3), (2, NULL, 1.5)\n"
     "EXEC('CREATE VIEW AllAmounts AS SELECT * FROM Amounts')\n"
     "SELECT ISNULL(s.amount, 0) AS i, s.amount * 2 AS m, s.k / 2.0 AS h, s.price + 1 AS p "
     "FROM (SELECT DISTINCT * FROM Amounts) AS s ORDER BY s.k;\n"
     "WITH c AS (SELECT a.* FROM Amounts AS a) SELECT SUM(amount) AS s, AVG(amount) AS a FROM c\n"
     "SELECT ISNULL(amount, 0) - 1 AS d FROM AllAmounts ORDER BY k\n"
     "SELECT amount + 1 AS d FROM (SELECT *, 1 AS one FROM (SELECT * FROM Amounts) AS i) AS o WHERE k = 1",
     {"(2 rows)", "cols i,m,h,p", "row 20.00,40.00,0.500000,4.0000", "row 0.00,NULL,1.000000,2.5000",
      "cols s,a", "row 20.00,20.000000", kNullsEliminated, "(1 rows)", "cols d", "row 19.00", "row -1.00", "cols d",
      "row 21.00"}},
    {"a float of a set operation's or VALUES list's column is assigned to a text as a float",
     "DECLARE @v varchar(30), @w varchar(30)\n"
     "SELECT @v = x FROM (SELECT CAST(3.14159265358979 AS float) AS x UNION ALL SELECT 2.5) s WHERE x > 3\n"
     "SELECT @w = x FROM (VALUES (CAST(3.14159265358979 AS float)), (2.5)) s(x) WHERE x > 3\nSELECT @v AS v, @w AS w\n"
     "SELECT @v = x FROM (SELECT v AS x FROM (VALUES (CAST(2.71828182845905 AS float))) q(v) UNION ALL SELECT 2.5) s "
     "WHERE x > 2.6\nSELECT @v AS v",
     {"cols v,w", "row 3.14159,3.14159", "cols v", "row 2.71828"}},
    {"SELECT * of a derived table or VALUES list shows its decimals at their scale",
     "SELECT * FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x, 2 AS n) t\n"
     "SELECT * FROM (VALUES (CAST(1.5 AS decimal(5,2))), (2.125)) v(x) ORDER BY x DESC\n"
     "SELECT * FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x UNION ALL SELECT $2) t WHERE x > 1",
     {"cols x,n", "row 1.50,2", "cols x", "row 2.125", "row 1.500", "cols x", "row 1.5000", "row 2.0000"}},
    {"a star over a common table expression, a view, joined derived tables or beside other items shows their scales",
     "CREATE TABLE Lines (id int, amt decimal(9,2), m money)\nINSERT INTO Lines VALUES (1, 1.5, 2)\n"
     "EXEC ('CREATE VIEW LineTotals AS SELECT id, amt * 3 AS tri, m / 3 AS third FROM Lines');\n"
     "WITH c AS (SELECT id, amt * 2 AS d, m + 1 AS mm FROM Lines) SELECT * FROM c\n"
     "SELECT * FROM LineTotals\n"
     "SELECT a.*, b.e FROM (SELECT id, amt * 2 AS d FROM Lines) a JOIN (SELECT id, m * 2 AS e FROM Lines) b ON "
     "a.id = b.id\n"
     "SELECT *, amt * 2 AS dbl FROM Lines",
     {"(1 rows)", "cols id,d,mm", "row 1,3.00,3.0000", "cols id,tri,third", "row 1,4.50,0.6667", "cols id,d,e",
      "row 1,3.00,4.0000", "cols id,amt,m,dbl", "row 1,1.50,2.0000,3.00"}},
    {"the statements of a batch keep the columns of their derived tables apart",
     "SELECT MAX(x) AS m FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x UNION ALL SELECT CAST(2 AS decimal(5,2))) t\n"
     "SELECT x FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x UNION ALL SELECT 2.125) t",
     {"cols m", "row 2.00", "cols x", "row 1.500", "row 2.125"}},
    {"a column of a derived table over a VALUES list of long decimals compares by value",
     "DECLARE @a decimal(38,20) = 10.00000000000000000001\n"
     "SELECT x FROM (SELECT v AS x FROM (VALUES (@a)) q(v) UNION ALL SELECT 9.5) s WHERE x > 100\n"
     "SELECT x FROM (SELECT v AS x FROM (VALUES (@a)) q(v) UNION ALL SELECT 200.5) s ORDER BY x\n"
     "SELECT x FROM (SELECT v AS x FROM (VALUES (@a)) q(v)) s WHERE x > 10",
     {"cols x", "cols x", "row 10.00000000000000000001", "row 200.50000000000000000000", "cols x",
      "row 10.00000000000000000001"}},
    {"a long decimal of a recursive common table expression compares with a number by value",
     ";WITH r AS (SELECT CAST(99999999999999999.99 AS decimal(38,2)) AS v, 1 AS n UNION ALL SELECT v, n + 1 FROM r "
     "WHERE n < 2)\nSELECT n, CASE WHEN v > 9 THEN 1 ELSE 0 END AS gt, CASE WHEN v < 100000000000000000 THEN 1 ELSE 0 "
     "END AS lt, CASE WHEN v = 99999999999999999.98 THEN 1 ELSE 0 END AS eq FROM r",
     {"cols n,gt,lt,eq", "row 1,1,1,0", "row 2,1,1,0"}},
    {"CEILING and FLOOR keep money, POWER and SIGN answer in their argument's type",
     "CREATE TABLE T (d decimal(5,2), m money, i int, f float)\nINSERT INTO T VALUES (1.25, 1.5, 3, 2.5)\n"
     "SELECT CEILING(m) AS cm, FLOOR(m) AS fm, CEILING(d) AS cd, POWER(d, 2) AS pd, POWER(i, 2) AS pi, "
     "POWER(m, 2) AS pm, SIGN(d) AS sd, SIGN(m) AS sm, POWER(f, 2) AS pf, POWER(2.0, 3) AS p FROM T",
     {"(1 rows)", "cols cm,fm,cd,pd,pi,pm,sd,sm,pf,p", "row 2.0000,1.0000,2,1.56,9,2.2500,1.00,1.0000,6.25,8.0"}},
    {"ABS and CAST to bigint of a long decimal keep its digits, and a later row's bigint is not cut",
     "CREATE TABLE T (d decimal(38,10))\nINSERT INTO T VALUES (12345678901234567.1234567890), (-1.5)\n"
     "SELECT ABS(d) AS a, CAST(d AS bigint) AS b, CAST(-d AS bigint) * 2 AS c FROM T ORDER BY d",
     {"(2 rows)", "cols a,b,c", "row 1.5000000000,-1,2", "row 12345678901234567.1234567890,12345678901234567,"
      "-24691357802469134"}},
    {"POWER of a decimal or money to a whole exponent is exact at the argument's scale",
     "DECLARE @x decimal(38,20) = 1.1, @r decimal(10,5) = 0.3, @m money = 1.05\n"
     "SELECT POWER(@x, 30) AS a, POWER(@r, -5) AS b, POWER(CAST(2 AS decimal(38,0)), 100) AS c, POWER(@m, 10) AS d, "
     "POWER(CAST(-1.5 AS decimal(10,2)), 3) AS e, POWER(CAST(7 AS decimal(5,1)), 0) AS f, "
     "POWER(CAST(4 AS decimal(10,2)), 0.5) AS g",
     {"cols a,b,c,d,e,f,g",
      "row 17.44940226888640731856,411.52263,1267650600228229401496703205376,1.6289,-3.38,1.0,2.00"}},
    {"money reads texts with a currency symbol and thousands separators, decimal and int do not",
     "CREATE TABLE P (m money, s smallmoney)\nINSERT INTO P VALUES ('$1,234.50', '1,000')\n"
     "UPDATE P SET m = N'\u00a32,000.25' WHERE s = 1000\nDECLARE @m money = '-$9,999.99'\n"
     "SELECT m, s, @m AS v, CAST('$1,234.50' AS money) AS c, TRY_CONVERT(money, '$-5') AS t, "
     "TRY_CAST('$1,234.50' AS int) AS i, TRY_CAST('1,234' AS decimal(10,2)) AS d, TRY_CAST('1.2.3' AS money) AS x FROM P",
     {"(1 rows)", "(1 rows)", "cols m,s,v,c,t,i,d,x",
      "row 2000.2500,1000.0000,-9999.9900,1234.5000,-5.0000,NULL,NULL,NULL"}},
    {"TRY_CAST of a text to decimal is exact and NULL beyond the type",
     "SELECT TRY_CAST('1000' AS decimal(3,0)) AS a, TRY_CAST('12345678901234567.89' AS decimal(38,2)) AS b, "
     "TRY_CAST('1.235' AS decimal(5,2)) AS c, TRY_CONVERT(smallmoney, '300000') AS d",
     {"cols a,b,c,d", "row NULL,12345678901234567.89,1.24,NULL"}},
    {"TRY_CAST and TRY_CONVERT of a number to a decimal or money too small for it are NULL, rounding where it fits",
     "DECLARE @x decimal(5,1) = 123.4, @f float = 1e10, @i int = 5\n"
     "SELECT TRY_CONVERT(decimal(3,1), 123.4) AS a, TRY_CAST(99.94 AS numeric(3,1)) AS b, TRY_CAST(@x AS "
     "decimal(3,1)) AS c, TRY_CAST(@f AS decimal(5,0)) AS d, TRY_CAST(@i AS decimal(2,1)) AS e, TRY_CAST(1e20 AS "
     "money) AS f, TRY_CAST(300000 AS smallmoney) AS g, TRY_CAST(2.5 AS smallmoney) AS h",
     {"cols a,b,c,d,e,f,g,h", "row NULL,99.9,NULL,NULL,5.0,NULL,NULL,2.5000"}},
    {"CASE, IIF and COALESCE of a decimal and money answer a decimal with room for both",
     "DECLARE @d decimal(5,2), @m money = 3\n"
     "SELECT CASE WHEN 1 = 1 THEN 1.5 ELSE $2 END AS a, COALESCE(NULL, 1.25, $3) AS b, "
     "CASE WHEN 1 = 1 THEN 1.5 ELSE 2.25 END AS c, IIF(1 = 1, 1.5, $2) AS d, COALESCE(@d, @m) AS f",
     {"cols a,b,c,d,f", "row 1.5000,1.2500,1.50,1.5000,3.0000"}},
    {"a text beside a decimal converts to that decimal's type, beside money to money",
     "DECLARE @s varchar(10) = '2.25', @d decimal(6,2) = 1\n"
     "SELECT '1.5' + 1.50 AS a, '1.5' + $2 AS b, 1.50 + '1.5' AS c, '2' * 1.50 AS e, '1.555' + 1.50 AS f, "
     "'3' - $0.5 AS g, 7.00 / '2' AS h, @s + @d AS s, @d * @s AS m",
     {"cols a,b,c,e,f,g,h,s,m", "row 3.00,3.5000,3.00,3.0000,3.06,2.5000,3.500000,3.25,2.2500"}},
    {"an APPLY's decimal and money columns show their scale, over the left side's columns too",
     "CREATE TABLE S (i int, d decimal(6,3), m money)\nINSERT INTO S VALUES (1, 2.5, 3), (2, 1, 4)\n"
     "SELECT a.y, a.v, b.w, a.y + 1 AS p FROM S CROSS APPLY (SELECT S.d * 2 AS y, S.m AS v) a OUTER APPLY (SELECT "
     "TOP 1 t.d AS w FROM S t WHERE t.i > S.i ORDER BY t.i) b ORDER BY S.i\n"
     "SELECT a.x FROM (VALUES (1)) v (i) CROSS APPLY (SELECT CAST(7.5 AS decimal(5,2)) AS x) a",
     {"(2 rows)", "cols y,v,w,p", "row 5.000,3.0000,1.000,6.000", "row 2.000,4.0000,NULL,3.000", "cols x",
      "row 7.50"}},
    {"a recursive expression's long decimal column sorts, shows and takes MIN and MAX by its value",
     ";WITH r (n, v) AS (SELECT 1, CAST(12345678901234567.5 AS decimal(30,2)) UNION ALL SELECT n + 1, CASE n WHEN 1 "
     "THEN CAST(-12345678901234567.5 AS decimal(30,2)) ELSE CAST(2.5 AS decimal(30,2)) END FROM r WHERE n < 3)\n"
     "SELECT n, v FROM r ORDER BY v\n"
     ";WITH r (n, v) AS (SELECT 1, CAST(99999999999999999.5 AS decimal(30,2)) UNION ALL SELECT n + 1, "
     "CAST(-99999999999999999.25 AS decimal(30,2)) FROM r WHERE n < 2)\nSELECT MIN(v) AS mn, MAX(v) AS mx FROM r",
     {"cols n,v", "row 2,-12345678901234567.50", "row 3,2.50", "row 1,12345678901234567.50", "cols mn,mx",
      "row -99999999999999999.25,99999999999999999.50"}},
    {"arithmetic on a recursive expression's long decimal is exact",
     ";WITH r AS (SELECT CAST(12345678901234567.89 AS decimal(30,2)) AS v, 1 AS n UNION ALL SELECT v, n + 1 FROM r "
     "WHERE n < 2) SELECT v + 1 AS w FROM r",
     {"cols w", "row 12345678901234568.89", "row 12345678901234568.89"}},
    {"a recursive expression's columns take its anchor's types",
     ";WITH r (n, v) AS (SELECT 1, CAST(1.5 AS decimal(10,2)) UNION ALL SELECT n + 1, CAST(v * 2 AS decimal(10,2)) "
     "FROM r WHERE n < 3)\nSELECT n, v, v / 4 AS q FROM r ORDER BY n",
     {"cols n,v,q", "row 1,1.50,0.375000", "row 2,3.00,0.750000", "row 3,6.00,1.500000"}},
    {"a recursive expression's decimal column read from a table shows its scale when the member joins",
     "CREATE TABLE Leg (s int, a char(3), b char(3), km decimal(8,1))\n"
     "INSERT INTO Leg VALUES (1, 'BER', 'LEJ', 190.5), (1, 'LEJ', 'EMA', 1020.0), (2, 'BOS', 'JFK', 306.0)\n"
     ";WITH r AS (SELECT l.s, l.b, l.km FROM Leg l WHERE l.a IN ('BER', 'BOS') UNION ALL SELECT r.s, n.b, "
     "CAST(r.km + n.km AS decimal(8,1)) FROM r JOIN Leg n ON n.s = r.s AND n.a = r.b)\n"
     "SELECT s, km, r.km AS k2 FROM r ORDER BY s, km",
     {"(3 rows)", "cols s,km,k2", "row 1,190.5,190.5", "row 1,1210.5,1210.5", "row 2,306.0,306.0"}},
    {"an aggregate that passes over a NULL is followed by the warning, once per statement",
     "CREATE TABLE N (i int, s varchar(5), k int NOT NULL)\nINSERT INTO N VALUES (1, 'a', 1), (NULL, NULL, 2), "
     "(3, 'B', 3)\nSELECT SUM(i) AS a, MAX(s) AS m, COUNT(i) AS c FROM N\nSELECT SUM(i) AS a FROM N WHERE i IS NOT "
     "NULL\nSELECT MAX(k) AS g, COUNT(*) AS n, COUNT(1) AS o FROM N\nSELECT s, COUNT(i) AS c FROM N GROUP BY s ORDER "
     "BY s\nDECLARE @x int\nSELECT @x = AVG(i) FROM N\nSELECT @x AS x\nSET ANSI_WARNINGS OFF\n"
     "SELECT SUM(i) AS a FROM N",
     {"(3 rows)", "cols a,m,c", "row 4,B,2", kNullsEliminated, "(1 rows)", "cols a", "row 4", "cols g,n,o", "row 3,3,3",
      "cols s,c", "row NULL,0", "row a,1", "row B,1", kNullsEliminated, "(3 rows)", kNullsEliminated, "cols x", "row 2",
      "cols a", "row 4"}},
    {"adding to a decimal of 38 digits keeps its scale unless its whole digits need the room",
     "DECLARE @a decimal(38,10) = 1.25, @b decimal(38,2) = 2.5, @c decimal(30,2) = 1, @d decimal(36,20) = 1\n"
     "SELECT @a + @a AS a, @b - 1 AS b, @c + @a AS c, @d + @b AS d\n"
     "SELECT SUM(v) - 1 AS s FROM (VALUES (CAST(1.5 AS decimal(8,2))), (2)) x(v)",
     {"cols a,b,c,d", "row 2.5000000000,1.50,2.2500000000,3.50", "cols s", "row 2.50"}},
    {"derived tables joined by commas are tables, not values",
     "SELECT * FROM (VALUES (1), (2)) a (x), (SELECT 1 AS y UNION ALL SELECT 2) b ORDER BY x, y\n"
     "SELECT b.y, a.x FROM (SELECT CAST(1.5 AS decimal(5,2)) AS x) a, (SELECT 2 AS y) b",
     {"cols x,y", "row 1,1", "row 1,2", "row 2,1", "row 2,2", "cols y,x", "row 2,1.50"}},
    {"smallmoney keeps its type beside an integer or itself, and is a decimal(10,4) beside a decimal",
     "DECLARE @s smallmoney = 1.5\nSELECT @s * 2 AS a, @s + @s AS b, @s * $2 AS c, @s * 1.5 AS d, -@s AS e INTO dbo.T\n"
     "SELECT COLUMN_NAME, DATA_TYPE, NUMERIC_PRECISION, NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE "
     "TABLE_NAME = 'T' ORDER BY ORDINAL_POSITION\nSELECT a, b, c, d, e FROM dbo.T",
     {"(1 rows)", "cols COLUMN_NAME,DATA_TYPE,NUMERIC_PRECISION,NUMERIC_SCALE", "row a,smallmoney,10,4",
      "row b,smallmoney,10,4", "row c,money,19,4", "row d,decimal,13,5", "row e,smallmoney,10,4", "cols a,b,c,d,e",
      "row 3.0000,3.0000,3.0000,2.25000,-1.5000"}},
    {"SQL_VARIANT_PROPERTY tells the precision and scale of money and decimal arithmetic and a column's base type",
     "CREATE TABLE sv (a numeric(7,3), b decimal(10,2), m money, c nvarchar(5))\nINSERT INTO sv VALUES (1, 2, 3, N'x')\n"
     "SELECT SQL_VARIANT_PROPERTY(m * b, 'Precision') AS p, SQL_VARIANT_PROPERTY(m * b, 'Scale') AS s, "
     "SQL_VARIANT_PROPERTY(b / 3, 'Scale') AS q, SQL_VARIANT_PROPERTY(a, 'BaseType') AS t, "
     "SQL_VARIANT_PROPERTY(sv.b, 'BaseType') AS u, SQL_VARIANT_PROPERTY(c, 'MaxLength') AS l, "
     "SQL_VARIANT_PROPERTY(m, 'Scale') AS ms FROM sv",
     {"(1 rows)", "cols p,s,q,t,u,l,ms", "row 30,6,6,numeric,decimal,10,4"}},
    {"SQL_VARIANT_PROPERTY's base type of decimal arithmetic and of an integer constant past int is numeric",
     "DECLARE @m money = 12.3456, @d decimal(10,2) = 2.5\nSELECT SQL_VARIANT_PROPERTY(@m * @d, 'BaseType') AS md, "
     "SQL_VARIANT_PROPERTY(@d + @d, 'BaseType') AS dd, SQL_VARIANT_PROPERTY(@d, 'BaseType') AS d, "
     "SQL_VARIANT_PROPERTY(2147483648, 'BaseType') AS big, SQL_VARIANT_PROPERTY(@m * 2, 'BaseType') AS m2",
     {"cols md,dd,d,big,m2", "row numeric,numeric,decimal,numeric,money"}},
    {"SQL_VARIANT_PROPERTY of a NULL is NULL; a decimal constant is numeric, an integer one int",
     "DECLARE @d decimal(5,1)\nSELECT SQL_VARIANT_PROPERTY(@d, 'Precision') AS p, SQL_VARIANT_PROPERTY(1.50, "
     "'BaseType') AS t, SQL_VARIANT_PROPERTY(1.50, 'Precision') AS tp, SQL_VARIANT_PROPERTY(3, 'BaseType') AS i",
     {"cols p,t,tp,i", "row NULL,numeric,3,int"}},
    {"SQL_VARIANT_PROPERTY tells the precision and scale of the date and time types",
     "CREATE TABLE dt (d date, t time(3), d2 datetime2(0), o datetimeoffset(2))\n"
     "INSERT INTO dt VALUES ('2026-01-01', '10:00', '2026-01-01', '2026-01-01 10:00 +01:00')\n"
     "SELECT SQL_VARIANT_PROPERTY(d, 'Precision') AS dp, SQL_VARIANT_PROPERTY(t, 'Precision') AS tp, "
     "SQL_VARIANT_PROPERTY(t, 'Scale') AS ts, SQL_VARIANT_PROPERTY(DATEADD(MINUTE, 15, d2), 'Precision') AS ap, "
     "SQL_VARIANT_PROPERTY(o, 'Precision') AS op, SQL_VARIANT_PROPERTY(SYSUTCDATETIME(), 'Precision') AS sp, "
     "SQL_VARIANT_PROPERTY(SYSUTCDATETIME(), 'Scale') AS ss FROM dt",
     {"(1 rows)", "cols dp,tp,ts,ap,op,sp,ss", "row 10,12,3,19,29,27,7"}},
};

const QueryCase kArithmeticErrors[] = {
    {"a text too wide for the decimal beside it", "SELECT '9.5' + 1.5 AS a\nSELECT '10' + 1.5 AS o",
     {"cols a", "row 11.0"}, 8115, 2, "Arithmetic overflow error converting varchar to data type numeric."},
    {"money beyond its range", "DECLARE @m money = 922337203685477.5807\nSELECT @m - 1 AS a\nSELECT @m + $0.0001 AS b",
     {"cols a", "row 922337203685476.5807"}, 8115, 3,
     "Arithmetic overflow error converting expression to data type money."},
    {"a text that is no money beside money", "SELECT 'x' + $1 AS m", {}, 235, 1,
     "Cannot convert a char value to money. The char value has incorrect syntax."},
    {"a key of a decimal of more than 15 digits is one value at any scale",
     "CREATE TABLE dbo.K (v decimal(38,20) CONSTRAINT PK_K PRIMARY KEY)\n"
     "INSERT INTO dbo.K VALUES (10.00000000000000000001)\nINSERT INTO dbo.K VALUES (10.000000000000000000010)",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."}, 2627, 3,
     "Violation of PRIMARY KEY constraint 'PK_K'. Cannot insert duplicate key in object 'dbo.K'. The duplicate key "
     "value is (10.00000000000000000001)."},
    {"a text compared with a decimal of more than 15 digits converts to it",
     "DECLARE @a decimal(38,20) = 1\nSELECT IIF(@a = 'one', 1, 0) AS x", {}, 8114, 2,
     "Error converting data type varchar to numeric."},
    {"a text compared with a decimal column converts to the column's type",
     "CREATE TABLE Fees (id int, amount decimal(9,2))\nINSERT INTO Fees VALUES (1, 10.50), (2, 1.23)\n"
     "SELECT id FROM Fees WHERE amount = '10.5' OR '1.23' = amount ORDER BY id\nSELECT id FROM Fees WHERE amount = 'ten'",
     {"(2 rows)", "cols id", "row 1", "row 2"}, 8114, 4, "Error converting data type varchar to numeric."},
    {"a text in an IN list of a decimal column converts to the column's type",
     "CREATE TABLE Fees (id int, amount decimal(9,2))\nINSERT INTO Fees VALUES (1, 10.50), (2, 3)\n"
     "SELECT id FROM Fees WHERE amount IN ('3', 7) ORDER BY id\nSELECT id FROM Fees WHERE amount NOT IN (3, N'x')",
     {"(2 rows)", "cols id", "row 2"}, 8114, 4, "Error converting data type nvarchar to numeric."},
    {"a numeric constant of more than 38 digits", "SELECT 1 AS a\nSELECT 123456789012345678901234567890123456789 AS v",
     {}, 1007, 2,
     "The number '123456789012345678901234567890123456789' is out of the range for numeric representation (maximum "
     "precision 38)."},
    {"int overflow", "PRINT 'x'\nSELECT 2147483647 + 1 AS v", {"msg 0/0: x"}, 8115, 2,
     "Arithmetic overflow error converting expression to data type int."},
    {"bigint overflow", "SELECT CAST(9223372036854775807 AS bigint) + 1 AS v", {}, 8115, 1,
     "Arithmetic overflow error converting expression to data type bigint."},
    {"tinyint minus tinyint below zero", "DECLARE @a tinyint = 2, @b tinyint = 3\nSELECT @a - @b AS v", {}, 8115, 2,
     "Arithmetic overflow error converting expression to data type tinyint."},
    {"tinyint columns added beyond 255",
     "CREATE TABLE Small (a tinyint)\nINSERT INTO Small VALUES (200)\nSELECT a + a AS v FROM Small", {"(1 rows)"}, 8115,
     3, "Arithmetic overflow error converting expression to data type tinyint."},
    {"smallint times smallint beyond 32767", "DECLARE @s smallint = 32767\nSELECT @s * @s AS v", {}, 8115, 2,
     "Arithmetic overflow error converting expression to data type smallint."},
    {"negation of the lowest int", "DECLARE @i int = -2147483648\nSELECT -@i AS v", {}, 8115, 2,
     "Arithmetic overflow error converting expression to data type int."},
    {"negation of the lowest bigint", "DECLARE @i bigint = -9223372036854775808\nSELECT -@i AS v", {}, 8115, 2,
     "Arithmetic overflow error converting expression to data type bigint."},
    {"CAST beyond smallmoney's range", "SELECT CAST(214748.3647 AS smallmoney) AS a\nSELECT CAST(214748.3648 AS smallmoney) AS v",
     {"cols a", "row 214748.3647"}, 8115, 2, "Arithmetic overflow error converting numeric to data type smallmoney."},
    {"smallmoney arithmetic answers smallmoney and overflows at its range",
     "DECLARE @s smallmoney = 200000, @t smallmoney = 1.5\nSELECT @t * 3 AS a, @t + @t AS b, @t * $2 AS c\n"
     "SELECT @s + @s * $1 AS m\nSELECT @s * 2 AS v",
     {"cols a,b,c", "row 4.5000,3.0000,3.0000", "cols m", "row 400000.0000"}, 8115, 4,
     "Arithmetic overflow error converting expression to data type smallmoney."},
    {"a smallmoney variable beyond its range", "DECLARE @m smallmoney = -214748.3649", {}, 8115, 1,
     "Arithmetic overflow error converting numeric to data type smallmoney."},
    {"a text in exponent form to decimal", "SELECT CAST('1e2' AS decimal(5,0)) AS v", {}, 8114, 1,
     "Error converting data type varchar to numeric."},
    {"a text in exponent form assigned to a decimal variable", "DECLARE @d decimal(10,2) = '1e3'", {}, 8114, 1,
     "Error converting data type varchar to numeric."},
    {"a text in exponent form inserted into a decimal column",
     "CREATE TABLE Texts (d decimal(10,2))\nINSERT INTO Texts VALUES ('2.5E1')", {}, 8114, 2,
     "Error converting data type varchar to numeric."},
    {"a text column in exponent form inserted into a decimal column by a query",
     "CREATE TABLE Staged (v nvarchar(10))\nINSERT INTO Staged VALUES (N'12.345'), (N'1e3')\n"
     "CREATE TABLE Typed (d decimal(10,2))\nINSERT INTO Typed SELECT v FROM Staged WHERE v NOT LIKE '%e%'\n"
     "INSERT INTO Typed (d) SELECT v FROM Staged",
     {"(2 rows)", "(1 rows)"}, 8114, 5, "Error converting data type nvarchar to numeric."},
    {"a text in exponent form in arithmetic with a decimal",
     "CREATE TABLE Texts (v varchar(10))\nINSERT INTO Texts VALUES ('2.5E1')\nSELECT v * 1.5 AS p FROM Texts",
     {"(1 rows)"}, 8114, 3, "Error converting data type varchar to numeric."},
    {"CAST to tinyint out of range", "SELECT CAST(256 AS tinyint) AS v", {}, 220, 1,
     "Arithmetic overflow error for data type tinyint, value = 256."},
    {"CAST to a decimal too small", "SELECT CAST(123.45 AS decimal(4,2)) AS v", {}, 8115, 1,
     "Arithmetic overflow error converting numeric to data type numeric."},
    {"division by zero", "SELECT 1 / 0 AS v", {}, 8134, 1, "Divide by zero error encountered."},
    {"modulo by zero", "DECLARE @z int = 0\nSELECT 1 % @z AS v", {}, 8134, 2, "Divide by zero error encountered."},
    {"decimal division by zero", "SELECT 1.5 / 0 AS v", {}, 8134, 1, "Divide by zero error encountered."},
    {"division by zero reaches CATCH",
     "BEGIN TRY\nSELECT 1 / 0 AS v\nEND TRY\nBEGIN CATCH\nSELECT ERROR_NUMBER() AS n, ERROR_LINE() AS l\nEND CATCH",
     {"cols n,l", "row 8134,2"}},
    {"under SET ANSI_WARNINGS OFF and ARITHABORT ON division by zero ends the batch and its transaction",
     "CREATE TABLE Kept (n int)\nSET ANSI_WARNINGS OFF\nSET ARITHABORT ON\nBEGIN TRAN\nINSERT INTO Kept VALUES (1)\n"
     "SELECT 1 / 0 AS v\nPRINT 'never'",
     {"(1 rows)"}, 8134, 6, "Divide by zero error encountered."},
    {"under SET ANSI_WARNINGS OFF and ARITHABORT OFF an overflow is refused, not answered",
     "SET ANSI_WARNINGS OFF\nSET ARITHABORT OFF\nSELECT 2147483647 + 1 AS v", {}, 40517, 3,
     "Keyword or statement option 'divide by zero or arithmetic overflow under SET ANSI_WARNINGS OFF without SET "
     "ARITHABORT ON' is not supported in this version of SQL Server."},
    {"CONVERT of a text that is no number", "SELECT CONVERT(int, 'abc') AS v", {}, 245, 1,
     "Conversion failed when converting the varchar value 'abc' to data type int."},
    {"CAST of a text with a fraction to int", "SELECT CAST('2.9' AS int) AS v", {}, 245, 1,
     "Conversion failed when converting the varchar value '2.9' to data type int."},
    {"CAST of numbers to int cuts toward zero",
     "SELECT CAST(2.9 AS int) AS a, CAST(-2.9 AS int) AS b, CAST(' 42 ' AS int) AS c, -7 / 2 AS d, -7 % 2 AS e",
     {"cols a,b,c,d,e", "row 2,-2,42,-3,-1"}},
    {"a text and a number add as numbers", "SELECT '1' + 1 AS a, 10 - '4' AS b", {"cols a,b", "row 2,6"}},
    {"a text compared with an integer system variable converts to its type",
     "IF '0' = @@TRANCOUNT PRINT 'none open'\nSELECT CASE WHEN N'1' = @@TRANCOUNT + 1 THEN 'y' ELSE 'n' END AS a, "
     "CASE WHEN CAST(@@SPID AS nvarchar(10)) = @@SPID THEN 'y' ELSE 'n' END AS b WHERE @@ERROR = '0'",
     {"msg 0/0: none open", "cols a,b", "row y,y"}},
    {"a text that is no number does not add", "SELECT 'a' + 1 AS v", {}, 245, 1,
     "Conversion failed when converting the varchar value 'a' to data type int."},
    {"ISNULL answers in its first argument's type, COALESCE and CASE in the highest",
     "DECLARE @c varchar(2), @d decimal(5,2), @i int\n"
     "SELECT ISNULL(@c, 'abcdef') AS a, ISNULL(@d, 1) AS b, COALESCE(@d, 2.5, 1) AS c, COALESCE(NULL, '7', 1) + 1 "
     "AS d, ISNULL(@i, '12') AS e, CASE WHEN 1 = 1 THEN 1.5 ELSE 2 END AS f, CASE 2 WHEN 1 THEN 'x' WHEN 2 THEN '5' "
     "ELSE 3 END + 1 AS g",
     {"cols a,b,c,d,e,f,g", "row ab,1.00,2.50,8,12,1.5,6"}},
    {"ISNULL of a bit, tinyint or smallint converts an integer replacement to that type",
     "DECLARE @b bit, @t tinyint, @s smallint\n"
     "SELECT ISNULL(@b, 5) AS b, ISNULL(@t, 200) AS t, ISNULL(@s, CAST(7 AS tinyint)) AS s, COALESCE(@t, 300) AS c",
     {"cols b,t,s,c", "row 1,200,7,300"}},
    {"ISNULL of a smallint whose integer replacement is beyond smallint",
     "DECLARE @s smallint\nSELECT ISNULL(@s, 70000) AS s", {}, 220, 2,
     "Arithmetic overflow error for data type smallint, value = 70000."},
    {"ISNULL of the NULL constant answers in its second argument's type",
     "SELECT ISNULL(NULL, 2.50) AS a, ISNULL(NULL, CAST(1 AS decimal(5,3))) AS b, ISNULL(NULL, 'abc') AS c",
     {"cols a,b,c", "row 2.50,1.000,abc"}},
    {"a CASE of ints with a text result that is no number", "SELECT CASE WHEN 1 = 1 THEN 'a' ELSE 1 END AS v", {},
     245, 1, "Conversion failed when converting the varchar value 'a' to data type int."},
    {"COALESCE of a text and an int", "SELECT COALESCE('x', 1) AS v", {}, 245, 1,
     "Conversion failed when converting the varchar value 'x' to data type int."},
    {"INSERT of a number too large for a decimal column",
     "CREATE TABLE Amounts (a decimal(5,2))\nINSERT INTO Amounts VALUES (999.99)\nINSERT INTO Amounts VALUES (1234.5)",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."}, 8115, 3,
     "Arithmetic overflow error converting numeric to data type numeric."},
    {"INSERT of a national text that is no number into a decimal column",
     "CREATE TABLE Amounts (a decimal(5,2))\nINSERT INTO Amounts VALUES (N'abc')", {}, 8114, 2,
     "Error converting data type nvarchar to numeric."},
    {"INSERT of a whole number beyond an int into a decimal column names numeric",
     "CREATE TABLE Amounts (a decimal(5,2))\nINSERT INTO Amounts VALUES (3000000000)",
     {"msg 3621/0: The statement has been terminated."}, 8115, 2,
     "Arithmetic overflow error converting numeric to data type numeric."},
    {"UPDATE of a decimal column by a whole decimal product too large for it names numeric",
     "CREATE TABLE Amounts (a decimal(9,2))\nINSERT INTO Amounts VALUES (10.50)\nUPDATE Amounts SET a = a * 1.25\n"
     "UPDATE Amounts SET a = a * 1000000000",
     {"(1 rows)", "(1 rows)", "msg 3621/0: The statement has been terminated."}, 8115, 4,
     "Arithmetic overflow error converting numeric to data type numeric."},
    {"INSERT of a bigint too large for a decimal column names bigint",
     "CREATE TABLE Amounts (a decimal(5,2))\nDECLARE @b bigint = 1000\nINSERT INTO Amounts VALUES (@b)",
     {"msg 3621/0: The statement has been terminated."}, 8115, 3,
     "Arithmetic overflow error converting bigint to data type numeric."},
    {"INSERT of a float too large for a decimal column names float",
     "CREATE TABLE Amounts (a decimal(5,2))\nINSERT INTO Amounts VALUES (1e3)",
     {"msg 3621/0: The statement has been terminated."}, 8115, 2,
     "Arithmetic overflow error converting float to data type numeric."},
    {"an int too wide for a decimal variable names int, in DECLARE, SET and SELECT alike",
     "DECLARE @i int = 12, @d decimal(4,2)\nSET @d = @i\nSELECT @d AS d\nSELECT @d = -@i * 2\nSELECT @d AS e\n"
     "DECLARE @e decimal(4,2) = 100",
     {"cols d", "row 12.00", "cols e", "row -24.00"}, 8115, 6,
     "Arithmetic overflow error converting int to data type numeric."},
    {"assignment to a tinyint out of range", "DECLARE @t tinyint\nSET @t = 256", {}, 220, 2,
     "Arithmetic overflow error for data type tinyint, value = 256."},
    {"assignment of a text to an int", "DECLARE @i int\nSET @i = 'x'", {}, 245, 2,
     "Conversion failed when converting the varchar value 'x' to data type int."},
    {"assignment to a decimal too small", "DECLARE @d decimal(5,2)\nSET @d = 1234.5", {}, 8115, 2,
     "Arithmetic overflow error converting numeric to data type numeric."},
    {"INSERT of a number beyond a tinyint column ends only the statement",
     "CREATE TABLE Small (a tinyint, b smallint)\nINSERT INTO Small (a) VALUES (300)\nUPDATE Small SET b = 1\n"
     "SELECT COUNT(*) AS n FROM Small",
     {"msg 3621/0: The statement has been terminated.", "(0 rows)", "cols n", "row 0"}, 220, 2,
     "Arithmetic overflow error for data type tinyint, value = 300."},
    {"UPDATE of a smallint column beyond its range",
     "CREATE TABLE Small (b smallint)\nINSERT INTO Small VALUES (1)\nUPDATE Small SET b = 40000",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."}, 220, 3,
     "Arithmetic overflow error for data type smallint, value = 40000."},
    {"INSERT of a number beyond an int column", "CREATE TABLE Whole (a int)\nINSERT INTO Whole VALUES (3000000000)",
     {"msg 3621/0: The statement has been terminated."}, 8115, 2,
     "Arithmetic overflow error converting expression to data type int."},
    {"INSERT of a text that is no number into an int column",
     "CREATE TABLE Whole (a int)\nINSERT INTO Whole VALUES ('12'), (' 13 ')\nINSERT INTO Whole VALUES ('abc')",
     {"(2 rows)"}, 245, 3, "Conversion failed when converting the varchar value 'abc' to data type int."},
    {"INSERT of a text that is no bit into a bit column", "CREATE TABLE Flags (f bit)\nINSERT INTO Flags VALUES ('yes')",
     {}, 245, 2, "Conversion failed when converting the varchar value 'yes' to data type bit."},
    {"INSERT of a text that is no number into a float column",
     "CREATE TABLE Measures (f float)\nINSERT INTO Measures VALUES ('x')", {}, 8114, 2,
     "Error converting data type varchar to float."},
    {"a text that is no number beside a decimal",
     "SELECT '2.5' + CAST(1.50 AS decimal(5, 2)) - 4 AS v\nSELECT 'a' + CAST(1.50 AS decimal(5, 2)) AS w",
     {"cols v", "row 0.00"}, 8114, 2, "Error converting data type varchar to numeric."},
    {"a text with a currency symbol is no decimal", "SELECT CAST('$1' AS money) AS m\nSELECT CAST('$1' AS decimal(5,2)) AS d",
     {"cols m", "row 1.0000"}, 8114, 2, "Error converting data type varchar to numeric."},
    {"POWER of a decimal beyond 38 digits", "SELECT POWER(CAST(10 AS decimal(38,0)), 37) AS a\n"
     "SELECT POWER(CAST(10 AS decimal(38,0)), 38) AS b",
     {"cols a", "row 10000000000000000000000000000000000000"}, 8115, 2,
     "Arithmetic overflow error converting float to data type numeric."},
    {"INSERT of a text that is no number into a money column",
     "CREATE TABLE Prices (m money)\nINSERT INTO Prices VALUES ('x')", {}, 235, 2,
     "Cannot convert a char value to money. The char value has incorrect syntax."},
    {"integer and bit columns keep what the server keeps of a fraction, a text and a number",
     "CREATE TABLE Kept (i int, t tinyint, b bit)\nINSERT INTO Kept VALUES (2.7, 3.9, 5)\n"
     "INSERT INTO Kept VALUES (-2.7, 0, 'true')\nSELECT i, t, b FROM Kept WHERE i IN (2, -2) AND b = 1 ORDER BY i",
     {"(1 rows)", "(1 rows)", "cols i,t,b", "row -2,0,true", "row 2,3,true"}},
    {"CAST of a float beyond int", "SELECT CAST(1e10 AS int) AS v", {}, 232, 1,
     "Arithmetic overflow error for type int, value = 10000000000.000000."},
    {"a float beyond an integer wherever it is written names the value; a decimal beyond one does not",
     "CREATE TABLE W (i int, t tinyint)\nINSERT INTO W VALUES (1, 1)\nDECLARE @f float = 40000.5, @s smallint\n"
     "BEGIN TRY\nSELECT CONVERT(smallint, @f)\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nSET @s = @f\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nSELECT @s = @f\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nDECLARE @i int = 3e9\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nINSERT INTO W (i) VALUES (-3e9)\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nINSERT INTO W (t) SELECT 256e0\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nUPDATE W SET i = 5e9\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nSET @s = 40000.5\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "SET @s = 2.7e0\nUPDATE W SET i = -2.7e0\nSELECT @s AS s, i FROM W",
     {"(1 rows)", "msg 0/0: Arithmetic overflow error for type smallint, value = 40000.500000.",
      "msg 0/0: Arithmetic overflow error for type smallint, value = 40000.500000.",
      "msg 0/0: Arithmetic overflow error for type smallint, value = 40000.500000.",
      "msg 0/0: Arithmetic overflow error for type int, value = 3000000000.000000.",
      "msg 0/0: Arithmetic overflow error for type int, value = -3000000000.000000.",
      "msg 0/0: Arithmetic overflow error for type tinyint, value = 256.000000.",
      "msg 0/0: Arithmetic overflow error for type int, value = 5000000000.000000.",
      "msg 0/0: Arithmetic overflow error converting numeric to data type smallint.", "(1 rows)", "cols s,i",
      "row 2,-2"}},
    {"CAST of a text beyond int", "SELECT CAST('12345678901' AS int) AS v", {}, 248, 1,
     "The conversion of the varchar value '12345678901' overflowed an int column."},
    {"CAST of a text beyond smallint", "SELECT CAST('40000' AS smallint) AS v", {}, 244, 1,
     "The conversion of the varchar value '40000' overflowed an INT2 column. Use a larger integer column."},
    {"a varchar column's text beyond a tinyint column it is inserted into names the text",
     "CREATE TABLE Src (v varchar(10))\nCREATE TABLE Dst (t tinyint)\nINSERT INTO Src VALUES ('255'), ('256')\n"
     "INSERT INTO Dst (t) SELECT v FROM Src",
     {"(2 rows)"}, 244, 4,
     "The conversion of the varchar value '256' overflowed an INT1 column. Use a larger integer column."},
    {"CAST of a text that is no number to float", "SELECT CONVERT(float, 'abc') AS v", {}, 8114, 1,
     "Error converting data type varchar to float."},
    {"CAST of a Unicode text that is no number to real names nvarchar",
     "DECLARE @n nvarchar(10) = N'1.5q'\nSELECT CAST(N' 2.5 ' AS float) AS f\nSELECT CAST(@n AS real) AS v", {"cols f", "row 2.5"},
     8114, 3, "Error converting data type nvarchar to real."},
    {"a Unicode text that is no number written into a float column or a real variable names nvarchar",
     "CREATE TABLE Measures (f float, r real)\nINSERT INTO Measures VALUES (N'1.5', N' 2 ')\n"
     "BEGIN TRY\nINSERT INTO Measures (f) VALUES (N'abc')\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\n"
     "BEGIN TRY\nDECLARE @r real = N'x'\nEND TRY\nBEGIN CATCH\nPRINT ERROR_MESSAGE()\nEND CATCH\nSELECT f, r FROM Measures",
     {"(1 rows)", "msg 0/0: Error converting data type nvarchar to float.",
      "msg 0/0: Error converting data type nvarchar to real.", "cols f,r", "row 1.5,2"}},
    {"ABS of the lowest int", "DECLARE @i int = -2147483648\nSELECT ABS(@i) AS v", {}, 8115, 2,
     "Arithmetic overflow error converting expression to data type int."},
    {"SUM of int values beyond int",
     "CREATE TABLE Whole (a int)\nINSERT INTO Whole VALUES (2147483647), (1)\nSELECT SUM(a) AS s FROM Whole", {"(2 rows)"},
     8115, 3, "Arithmetic overflow error converting expression to data type int."},
    {"AVG of int values adds them as an int",
     "CREATE TABLE Whole (a int)\nINSERT INTO Whole VALUES (2147483647), (1)\nSELECT AVG(CAST(a AS bigint)) AS b FROM Whole"
     "\nSELECT AVG(a) AS s FROM Whole",
     {"(2 rows)", "cols b", "row 1073741824"}, 8115, 4, "Arithmetic overflow error converting expression to data type int."},
    {"SUM over a window of int values beyond int",
     "CREATE TABLE Whole (a int)\nINSERT INTO Whole VALUES (2147483647), (-1), (1)\n"
     "SELECT a, SUM(a) OVER (ORDER BY a ROWS UNBOUNDED PRECEDING) AS s, AVG(a) OVER (ORDER BY a ROWS 1 PRECEDING) AS v "
     "FROM Whole WHERE a < 2\nSELECT a, SUM(a) OVER () AS s FROM Whole WHERE a > 0",
     {"(3 rows)", "cols a,s,v", "row -1,-1,-1", "row 1,0,0"}, 8115, 4,
     "Arithmetic overflow error converting expression to data type int."},
    {"SUM of money beyond its range",
     "DECLARE @m money = 922337203685477.5807\nSELECT SUM(m) AS s FROM (VALUES (@m), (CAST(-1 AS money))) t(m)\n"
     "SELECT SUM(m) AS s FROM (VALUES (@m), ($1)) t(m)",
     {"cols s", "row 922337203685476.5807"}, 8115, 3,
     "Arithmetic overflow error converting expression to data type money."},
    {"SUM of a bit", "CREATE TABLE Flags (f bit)\nSELECT SUM(f) AS s FROM Flags", {}, 8117, 2,
     "Operand data type bit is invalid for sum operator."},
    {"MAX of a bit", "CREATE TABLE Flags (f bit)\nSELECT MAX(f) OVER () AS s FROM Flags", {}, 8117, 2,
     "Operand data type bit is invalid for max operator."},
    {"AVG of a text", "CREATE TABLE Words (w nvarchar(9))\nSELECT COUNT(w) AS c, MIN(w) AS m FROM Words\n"
     "SELECT AVG(w) AS a FROM Words", {"cols c,m", "row 0,NULL"}, 8117, 3,
     "Operand data type nvarchar is invalid for avg operator."},
    {"AVG of a date", "SELECT AVG(d) AS a FROM (VALUES (CAST('2024-01-02' AS date))) t(d)", {}, 8117, 1,
     "Operand data type date is invalid for avg operator."},
    {"SUM of NULL", "SELECT SUM(NULL) AS s", {}, 8117, 1, "Operand data type NULL is invalid for sum operator."},
};

class ExactNumerics : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
};

} // namespace

TEST_P(ExactNumerics, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Decimals, ExactNumerics, ::testing::ValuesIn(kExactNumerics),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Errors, ExactNumerics, ::testing::ValuesIn(kArithmeticErrors),
                         [](const auto &info) { return testName(info.param.title); });
