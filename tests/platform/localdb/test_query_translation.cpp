#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

#define RECURSION_EXHAUSTED(n)                                                                                         \
    "The statement terminated. The maximum recursion " n " has been exhausted before statement completion."

// Recursive common table expressions stop where the server stops them: past 100 levels unless
// OPTION (MAXRECURSION n) says otherwise, 0 for no limit.
const QueryCase kRecursionCases[] = {
    {"past the default 100 levels is 530",
     "WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 200) SELECT COUNT(*) AS n FROM c",
     {},
     530,
     1,
     RECURSION_EXHAUSTED("100")},
    {"100 levels below the anchor are allowed",
     "WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 101) SELECT COUNT(*) AS n FROM c",
     {"cols n", "row 101"}},
    {"MAXRECURSION raises the limit",
     "WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 200)\nSELECT MAX(n) AS n FROM c OPTION "
     "(MAXRECURSION 300)",
     {"cols n", "row 200"}},
    {"MAXRECURSION 0 is no limit",
     "WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 1000) SELECT COUNT(*) AS n FROM c OPTION "
     "(MAXRECURSION 0)",
     {"cols n", "row 1000"}},
    {"MAXRECURSION lowers the limit",
     "PRINT 'x';\nWITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 5)\nSELECT COUNT(*) AS n FROM c "
     "OPTION (MAXRECURSION 2)",
     {"msg 0/0: x"},
     530,
     2,
     RECURSION_EXHAUSTED("2")},
    {"the rows made before 530 are sent before it",
     "WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 10)\nSELECT n FROM c OPTION (MAXRECURSION 3)\n"
     "PRINT 'never'",
     {"cols n", "row 1", "row 2", "row 3", "row 4"},
     530,
     1,
     RECURSION_EXHAUSTED("3")},
    {"inside TRY the rows made before 530 are sent and CATCH runs",
     "BEGIN TRY\n  WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 10)\n  SELECT n FROM c OPTION "
     "(MAXRECURSION 1)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS e, ERROR_LINE() AS l\nEND CATCH",
     {"cols n", "row 1", "row 2", "cols e,l", "row 530,2"}},
    {"a statement's MAXRECURSION holds for the recursive expression of an inline function it reads",
     "EXEC ('CREATE FUNCTION dbo.Upto (@n int) RETURNS TABLE AS RETURN\n"
     "WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < @n) SELECT n FROM c')\n"
     "SELECT COUNT(*) AS n FROM dbo.Upto(150) OPTION (MAXRECURSION 200)\n"
     "SELECT COUNT(*) AS n FROM dbo.Upto(10) OPTION (MAXRECURSION 3)",
     {"cols n", "row 150"},
     530,
     4,
     RECURSION_EXHAUSTED("3")},
    {"a MAXRECURSION past 32767 is 310",
     "WITH c AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM c WHERE n < 5) SELECT n FROM c OPTION (MAXRECURSION 40000)",
     {},
     310,
     1,
     "The value 40000 specified for the MAXRECURSION option exceeds the allowed maximum of 32767."},
    {"named columns, an alias of the previous level and * show no level column",
     "WITH c (n, label) AS (SELECT 1, 'a' UNION ALL SELECT p.n + 1, 'b' FROM c AS p WHERE p.n < 3) SELECT * FROM c",
     {"cols n,label", "row 1,a", "row 2,b", "row 3,b"}},
    {"an anchor of * over a table walks a tree",
     "WITH t AS (SELECT * FROM Tree WHERE parent IS NULL UNION ALL SELECT c.* FROM Tree c JOIN t ON c.parent = t.id)\n"
     "SELECT * FROM t ORDER BY id",
     {"cols id,parent", "row 1,NULL", "row 2,1", "row 3,2", "row 4,1"}},
    {"a recursive expression reads one written before it",
     "WITH a AS (SELECT 3 AS last), c AS (SELECT 1 AS n UNION ALL SELECT c.n + 1 FROM c, a WHERE c.n < a.last)\n"
     "SELECT n FROM c",
     {"cols n", "row 1", "row 2", "row 3"}},
    {"a cycle in the data ends at the limit, not in an endless loop",
     "INSERT Tree VALUES (1, 3);\nWITH t AS (SELECT id FROM Tree WHERE id = 1 UNION ALL SELECT c.id FROM Tree c JOIN t "
     "ON c.parent = t.id)\nSELECT COUNT(*) AS n FROM t",
     {"(1 rows)"},
     530,
     2,
     RECURSION_EXHAUSTED("100")},
    // An expression that reads itself is recursive, and needs UNION ALL (252).
    {"a recursive expression joined by UNION is 252",
     "WITH c AS (SELECT 1 AS n UNION SELECT n + 1 FROM c WHERE n < 3) SELECT n FROM c", {}, 252, 1,
     "Recursive common table expression 'c' does not contain a top-level UNION ALL operator."},
    {"an expression named after the table it reads reads itself: 252",
     "WITH Tree AS (SELECT id FROM Tree WHERE parent IS NULL) SELECT id FROM Tree", {}, 252, 1,
     "Recursive common table expression 'Tree' does not contain a top-level UNION ALL operator."},
    // Only a table reference to its own name makes an expression recursive: a column or an alias
    // spelled like it does not.
    {"a column named like its expression is no reference to it",
     "WITH m AS (SELECT parent AS M, COUNT(*) AS n FROM Tree GROUP BY parent) SELECT M, n FROM m ORDER BY M",
     {"cols M,n", "row NULL,1", "row 1,2", "row 2,1"}},
    {"a table alias named like its expression is no reference to it",
     "WITH t AS (SELECT t.id FROM Tree t WHERE t.parent = 1) SELECT id FROM t ORDER BY id",
     {"cols id", "row 2", "row 4"}},
    // The anchor comes first (246); a member reads the expression once (253), not in a subquery (465).
    {"a recursive member before any anchor is 246",
     "WITH t AS (SELECT c.id FROM Tree c JOIN t ON c.parent = t.id UNION ALL SELECT id FROM Tree WHERE parent IS NULL) "
     "SELECT id FROM t",
     {}, 246, 1, "No anchor member was specified for recursive query \"t\"."},
    {"a query that does not read the expression after one that does is 247",
     "WITH t AS (SELECT id FROM Tree WHERE parent IS NULL UNION ALL SELECT c.id FROM Tree c JOIN t ON c.parent = t.id "
     "UNION ALL SELECT 9) SELECT id FROM t",
     {}, 247, 1, "An anchor member was found in the recursive part of recursive query \"t\"."},
    {"a member reading the expression twice is 253",
     "WITH t AS (SELECT id FROM Tree WHERE parent IS NULL UNION ALL SELECT c.id FROM Tree c JOIN t a ON c.parent = a.id "
     "JOIN t b ON b.id = a.id) SELECT id FROM t",
     {}, 253, 1, "Recursive member of a common table expression 't' has multiple recursive references."},
    {"a member reading the expression in a subquery is 465",
     "WITH t AS (SELECT id FROM Tree WHERE parent IS NULL UNION ALL SELECT c.id FROM Tree c WHERE c.parent IN (SELECT "
     "id FROM t)) SELECT id FROM t",
     {}, 465, 1, "Recursive references are not allowed in subqueries."},
    {"a column list shorter than the anchor's items is 8158",
     "WITH t (id) AS (SELECT id, 0 FROM Tree WHERE parent IS NULL UNION ALL SELECT c.id, 1 FROM Tree c JOIN t ON "
     "c.parent = t.id) SELECT id FROM t",
     {}, 8158, 1, "'t' has more columns than were specified in the column list."},
    {"two common table expressions of one name are 239",
     "WITH t AS (SELECT 1 AS a), t AS (SELECT 2 AS a) SELECT a FROM t", {}, 239, 1,
     "Duplicate common table expression name 't' was specified."},
    {"a column list longer than the items is 8159",
     "WITH t (id, parent, depth) AS (SELECT id, parent FROM Tree) SELECT id FROM t", {}, 8159, 1,
     "'t' has fewer columns than were specified in the column list."},
    // A recursive member takes no DISTINCT, TOP, outer join, grouping or aggregate (460-467).
    {"an aggregate in a recursive member is 467",
     "WITH t AS (SELECT id FROM Tree WHERE parent IS NULL UNION ALL SELECT MAX(c.id) FROM Tree c JOIN t ON c.parent = "
     "t.id) SELECT id FROM t",
     {}, 467, 1,
     "GROUP BY, HAVING, or aggregate functions are not allowed in the recursive part of a recursive common table "
     "expression 't'."},
    {"an outer join in a recursive member is 462",
     "WITH t AS (SELECT id FROM Tree WHERE parent IS NULL UNION ALL SELECT c.id FROM t LEFT JOIN Tree c ON c.parent = "
     "t.id) SELECT id FROM t",
     {}, 462, 1, "Outer join is not allowed in the recursive part of a recursive common table expression 't'."},
    {"TOP in a recursive member is 461",
     "WITH t AS (SELECT id FROM Tree WHERE parent IS NULL UNION ALL SELECT TOP (1) c.id FROM Tree c JOIN t ON c.parent "
     "= t.id) SELECT id FROM t",
     {}, 461, 1, "TOP operator is not allowed in the recursive part of a recursive common table expression 't'."},
    {"DISTINCT in a recursive member is 460",
     "WITH t AS (SELECT id FROM Tree WHERE parent IS NULL UNION ALL SELECT DISTINCT c.id FROM Tree c JOIN t ON "
     "c.parent = t.id) SELECT id FROM t",
     {}, 460, 1, "DISTINCT operator is not allowed in the recursive part of a recursive common table expression 't'."},
    // A recursive member's columns must have the anchor's very types (240), lengths included.
    {"a path grown from a shorter text is 240",
     "SELECT 1 AS x;\nWITH t AS (SELECT id, CAST('r' AS varchar(50)) AS path FROM Tree WHERE parent IS NULL\n"
     "UNION ALL SELECT c.id, t.path + '/' FROM Tree c JOIN t ON c.parent = t.id) SELECT * FROM t",
     {"cols x", "row 1"},
     240,
     2,
     "Types don't match between the anchor and the recursive part in column \"path\" of recursive query \"t\"."},
    {"a wider integer in the member is 240",
     "WITH c AS (SELECT CAST(1 AS tinyint) AS n UNION ALL SELECT n + 1 FROM c WHERE n < 3) SELECT n FROM c",
     {},
     240,
     1,
     "Types don't match between the anchor and the recursive part in column \"n\" of recursive query \"c\"."},
    {"a decimal of another precision is 240",
     "WITH c (n, d) AS (SELECT 1, CAST(1.5 AS decimal(5,1)) UNION ALL SELECT n + 1, d * 2 FROM c WHERE n < 3)\n"
     "SELECT n FROM c",
     {},
     240,
     1,
     "Types don't match between the anchor and the recursive part in column \"d\" of recursive query \"c\"."},
    {"a balance less a ROUND of its interest is 240",
     "WITH s (k, bal) AS (SELECT 1, CAST(100.00 AS decimal(12,2)) UNION ALL SELECT k + 1, bal - ROUND(bal * 0.01, 2) "
     "FROM s WHERE k < 3)\nSELECT k, bal FROM s",
     {},
     240,
     1,
     "Types don't match between the anchor and the recursive part in column \"bal\" of recursive query \"s\"."},
    {"FLOOR of the anchor's decimal has scale 0: 240",
     "WITH s (k, bal) AS (SELECT 1, CAST(10.25 AS decimal(6,2)) UNION ALL SELECT k + 1, FLOOR(bal) FROM s WHERE k < 3)\n"
     "SELECT k, bal FROM s",
     {},
     240,
     1,
     "Types don't match between the anchor and the recursive part in column \"bal\" of recursive query \"s\"."},
    {"ROUND and ABS of the anchor's decimal keep its type and run",
     "WITH s (k, bal) AS (SELECT 1, CAST(-10.25 AS decimal(6,2)) UNION ALL SELECT k + 1, ROUND(ABS(bal), 1) FROM s "
     "WHERE k < 3)\nSELECT k, bal FROM s",
     {"cols k,bal", "row 1,-10.25", "row 2,10.30", "row 3,10.30"}},
    {"the member cast back to the anchor's type runs",
     "WITH t AS (SELECT id, CAST('r' AS varchar(50)) AS path FROM Tree WHERE parent IS NULL\n"
     "UNION ALL SELECT c.id, CAST(t.path + '/' + CAST(c.id AS varchar(5)) AS varchar(50)) FROM Tree c JOIN t ON "
     "c.parent = t.id)\nSELECT path FROM t ORDER BY id",
     {"cols path", "row r", "row r/2", "row r/2/3", "row r/4"}},
    {"a member that names the previous level by an alias is typed too: a product of decimals is 240",
     "WITH x AS (SELECT id, CAST(1 AS decimal(9,3)) AS q FROM Tree WHERE parent IS NULL UNION ALL SELECT c.id, p.q * "
     "c.id FROM Tree c JOIN x AS p ON c.parent = p.id) SELECT * FROM x",
     {},
     240,
     1,
     "Types don't match between the anchor and the recursive part in column \"q\" of recursive query \"x\"."},
    {"a binary sort key grows level by level",
     "WITH t AS (SELECT id, CAST(CAST(id AS binary(2)) AS varbinary(max)) AS k FROM Tree WHERE parent IS NULL\n"
     "UNION ALL SELECT c.id, t.k + CAST(c.id AS binary(2)) FROM Tree c JOIN t ON c.parent = t.id)\n"
     "SELECT id, k FROM t ORDER BY k DESC",
     {"cols id,k", "row 4,0x00010004", "row 3,0x000100020003", "row 2,0x00010002", "row 1,0x0001"}},
    {"a window function in a recursive member is refused",
     "WITH t AS (SELECT id, 1 AS n FROM Tree WHERE parent IS NULL UNION ALL SELECT c.id, CAST(ROW_NUMBER() OVER "
     "(ORDER BY c.id) AS int) FROM Tree c JOIN t ON c.parent = t.id) SELECT * FROM t",
     {},
     40517,
     1,
     "Keyword or statement option 'a window function in the recursive part of a recursive common table expression' "
     "is not supported in this version of SQL Server."},
    {"a (max) text grows without 240",
     "WITH c AS (SELECT 1 AS n, CAST('x' AS nvarchar(max)) AS p UNION ALL SELECT n + 1, p + N'y' FROM c WHERE n < 3)\n"
     "SELECT p FROM c",
     {"cols p", "row x", "row xy", "row xyy"}},
};

// Results of functions and operators sort and group under the default collation (case-insensitive),
// as their columns do, not byte by byte.
const QueryCase kCollationCases[] = {
    {"ORDER BY an operator's result", "SELECT x FROM Words ORDER BY x + ''", {"cols x", "row a", "row b", "row C", "row D"}},
    {"ORDER BY a function's result, descending",
     "SELECT x FROM Words ORDER BY LEFT(x, 1) DESC, x",
     {"cols x", "row D", "row C", "row b", "row a"}},
    {"ORDER BY a function's result with OFFSET",
     "SELECT x FROM Words ORDER BY REPLACE(x, 'z', '') OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY",
     {"cols x", "row b", "row C"}},
    {"a column and a position keep their own order",
     "SELECT x, x + '' AS y FROM Words ORDER BY 2 DESC",
     {"cols x,y", "row D,D", "row C,C", "row b,b", "row a,a"}},
    {"GROUP BY a function's result folds case",
     "SELECT COUNT(*) AS n FROM (SELECT UPPER(LEFT(x, 1)) + LOWER(x) AS k FROM Words UNION ALL SELECT 'aA') s GROUP BY "
     "k + '' ORDER BY n DESC, MIN(k)",
     {"cols n", "row 2", "row 1", "row 1", "row 1"}},
    {"computed texts compare without regard to case",
     "SELECT COUNT(*) AS a FROM Words WHERE UPPER(x) = 'b' OR x + '' = 'c' OR LEFT(x, 1) IN ('a')\n"
     "SELECT CASE WHEN LOWER(x) = 'D' THEN 1 ELSE 0 END AS d FROM Words WHERE x = 'd'",
     {"cols a", "row 3", "cols d", "row 1"}},
    {"DISTINCT, COUNT(DISTINCT) and MAX of computed texts",
     "SELECT DISTINCT UPPER(x) AS u FROM Words WHERE x IN ('a', 'b') ORDER BY u\nSELECT COUNT(DISTINCT x + '') AS n, MAX(x + '') "
     "AS m FROM (SELECT x FROM Words UNION ALL SELECT 'A') s",
     {"cols u", "row A", "row B", "cols n,m", "row 4,D"}},
    {"an explicit collation is kept",
     "SELECT x FROM Words ORDER BY x + '' COLLATE Latin1_General_BIN",
     {"cols x", "row C", "row D", "row a", "row b"}},
};

// A decimal, numeric or money value is kept at its column's scale, so comparisons see the stored
// value.
const QueryCase kDecimalStorageCases[] = {
    {"INSERT rounds to the column's scale",
     "INSERT Amounts (c, m) VALUES (1.005, 1.23456), (-1.005, 0)\nSELECT c, m FROM Amounts WHERE c = 1.01 OR c = -1.01 "
     "ORDER BY c",
     {"(2 rows)", "cols c,m", "row -1.01,0.0000", "row 1.01,1.2346"}},
    {"UPDATE rounds to the column's scale",
     "INSERT Amounts (c) VALUES (1)\nUPDATE Amounts SET c = 2.345\nSELECT COUNT(*) AS n FROM Amounts WHERE c = 2.35",
     {"(1 rows)", "(1 rows)", "cols n", "row 1"}},
    {"sums add the stored values",
     "INSERT Amounts (c) VALUES (0.005), (0.005), (0.005)\nSELECT SUM(c) AS s FROM Amounts",
     {"(3 rows)", "cols s", "row 0.03"}},
    {"a column added later, a temporary table and a table variable round too",
     "ALTER TABLE Amounts ADD e numeric(4,1)\nINSERT Amounts (e) VALUES (1.25)\nCREATE TABLE #t (c decimal(5,2))\n"
     "INSERT #t SELECT 0.125\nDECLARE @t TABLE (c decimal(5,2))\nINSERT @t VALUES (0.125)\n"
     "SELECT (SELECT COUNT(*) FROM Amounts WHERE e = 1.3) AS a, (SELECT COUNT(*) FROM #t WHERE c = 0.13) AS b, "
     "(SELECT COUNT(*) FROM @t WHERE c = 0.13) AS c",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols a,b,c", "row 1,1,1"}},
    {"a value that rounds past the precision is 8115",
     "INSERT Amounts (c) VALUES (999.995)",
     {"msg 3621/0: The statement has been terminated."},
     8115,
     1,
     "Arithmetic overflow error converting numeric to data type numeric."},
};

// Operands of no type the statement tells (a derived table's columns, computed texts) are taken as
// the server takes the values they hold, never as SQLite's reading of a text as the number 0.
const QueryCase kUntypedCases[] = {
    {"computed texts are joined",
     "SELECT UPPER(LEFT(x, 1)) + LOWER(x) AS k FROM Words WHERE x = 'b'\nSELECT k + '!' AS k FROM (SELECT x AS k FROM "
     "Words WHERE x = 'C') s",
     {"cols k", "row Bb", "cols k", "row C!"}},
    {"a text of digits meets a number as a number, a decimal as that decimal's type",
     "SELECT k + 1 AS a, k * 2.5 AS b, k / 2 AS c FROM (SELECT '7' AS k) s",
     {"cols a,b,c", "row 8,17.50,3"}},
    {"a text that is no number is 245", "SELECT k + 1 AS a FROM (SELECT 'ab' AS k) s", {}, 245, 1,
     "Conversion failed when converting the varchar value 'ab' to data type int."},
    {"texts do not subtract", "SELECT k - 'a' AS a FROM (SELECT 'b' AS k) s", {}, 8117, 1,
     "Operand data type varchar is invalid for subtract operator."},
    {"a zero divisor is 8134", "SELECT k / z AS a FROM (SELECT 7 AS k, 0 AS z) s", {}, 8134, 1,
     "Divide by zero error encountered."},
    {"a text compared with an integer converts to it",
     "CREATE TABLE #c (x varchar(5))\nINSERT #c VALUES ('10'), ('3')\nSELECT x FROM #c WHERE x > 5\nSELECT COUNT(*) "
     "AS n FROM Tree WHERE '2' = id\nDECLARE @v varchar(5) = '10'\nSELECT CASE WHEN @v > 5 THEN 'yes' ELSE 'no' END "
     "AS a",
     {"(2 rows)", "cols x", "row 10", "cols n", "row 1", "cols a", "row yes"}},
    {"a text that is no number compared with an integer is 245", "SELECT x FROM Words WHERE x = 1", {}, 245, 1,
     "Conversion failed when converting the varchar value 'b' to data type int."},
    {"a date written as a text of a derived table converts to the number it is added to",
     "SELECT d + 1 AS x FROM (SELECT CAST('2024-01-01' AS varchar(10)) AS d) s", {}, 245, 1,
     "Conversion failed when converting the varchar value '2024-01-01' to data type int."},
    {"a CASE over a derived table's columns answers in their type of highest precedence",
     "SELECT CASE WHEN n > 0 THEN s ELSE n END AS x FROM (SELECT 1 AS n, 'Adams' AS s) v", {}, 245, 1,
     "Conversion failed when converting the varchar value 'Adams' to data type int."},
    {"a CASE over a VALUES list's text column converts it to the number beside it",
     "SELECT CASE WHEN n = 1 THEN k ELSE 2.5 END AS r FROM (VALUES ('3', 1), ('4', 2)) AS v(k, n)\n"
     "SELECT CASE WHEN v.n = 2 THEN v.n ELSE v.k END AS r FROM (VALUES ('b', 1), ('c', 2)) AS v(k, n)",
     {"cols r", "row 3.0", "row 2.5"}, 245, 2, "Conversion failed when converting the varchar value 'b' to data type int."},
    {"an ORDER BY CASE over a derived set operation's text column converts it",
     "SELECT k FROM (SELECT 'b' AS k, 1 AS n UNION ALL SELECT 'a', 2) d ORDER BY CASE WHEN n = 2 THEN n ELSE k END",
     {}, 245, 1, "Conversion failed when converting the varchar value 'b' to data type int."},
    {"a text in a float CASE converts to float",
     "SELECT CASE n WHEN 1 THEN k ELSE CAST(n AS float) END AS r FROM (VALUES ('3.5', 1), ('4', 2)) AS v(k, n)\n"
     "SELECT CASE WHEN x = 'b' THEN x ELSE 1e0 END AS r FROM Words WHERE x = 'b'",
     {"cols r", "row 3.5", "row 2"}, 8114, 2, "Error converting data type varchar to float."},
    {"texts of a table or variable do not subtract, multiply or divide",
     "DECLARE @k nvarchar(5) = N'b'\nSELECT @k * x AS a FROM Words", {},
     8117, 2, "Operand data type nvarchar is invalid for multiply operator."},
};

// TOP n and TOP n PERCENT (a share of the rows, rounded up) of the outermost query.
const QueryCase kTopCases[] = {
    {"TOP PERCENT rounds the share up",
     "SELECT TOP (40) PERCENT id FROM Tree ORDER BY id DESC\nSELECT TOP 50 PERCENT id FROM Tree WHERE id > 1 ORDER BY id",
     {"cols id", "row 4", "row 3", "cols id", "row 2", "row 3"}},
    {"TOP 0 PERCENT gives no row", "SELECT TOP (0) PERCENT id FROM Tree", {"cols id"}},
    {"TOP of a variable", "DECLARE @n int = 1\nSELECT TOP (@n) id FROM Tree ORDER BY id", {"cols id", "row 1"}},
    {"a share past 100 is 1031", "SELECT TOP 150 PERCENT id FROM Tree", {}, 1031, 1,
     "Percent values must be between 0 and 100."},
    {"TOP of the first query of a UNION limits it alone, not all",
     "(SELECT TOP 1 id FROM Tree ORDER BY id DESC) UNION ALL SELECT id FROM Tree ORDER BY id",
     {"cols id", "row 1", "row 2", "row 3", "row 4", "row 4"}},
    {"WITH TIES adds the rows tying with the last",
     "SELECT TOP (2) WITH TIES id FROM Tree ORDER BY parent DESC\nSELECT TOP 1 WITH TIES id, parent AS p FROM Tree "
     "WHERE parent IS NOT NULL ORDER BY p",
     {"cols id", "row 3", "row 2", "row 4", "cols id,p", "row 2,1", "row 4,1"}},
    {"WITH TIES: NULLs sort first, a position, fewer rows than asked, a variable over groups",
     "SELECT TOP (1) WITH TIES id, parent FROM Tree ORDER BY 2\nSELECT TOP (9) WITH TIES id FROM Tree ORDER BY id\n"
     "DECLARE @n int = 1\nSELECT TOP (@n) WITH TIES parent, COUNT(*) AS c FROM Tree GROUP BY parent ORDER BY COUNT(*) "
     "DESC",
     {"cols id,parent", "row 1,NULL", "cols id", "row 1", "row 2", "row 3", "row 4", "cols parent,c", "row 1,2"}},
    {"WITH TIES ordered by a window function: the first row of each group",
     "SELECT id FROM (SELECT TOP (1) WITH TIES id FROM Tree ORDER BY ROW_NUMBER() OVER (PARTITION BY parent ORDER BY "
     "id DESC)) AS x ORDER BY id\nSELECT id FROM (SELECT TOP 1 WITH TIES id FROM Tree ORDER BY COUNT(*) OVER "
     "(PARTITION BY parent) DESC, parent) AS x ORDER BY id",
     {"cols id", "row 1", "row 3", "row 4", "cols id", "row 2", "row 4"}},
    {"WITH TIES of no rows gives none; of a share, the share rounded up and its ties",
     "SELECT TOP (0) WITH TIES id FROM Tree ORDER BY parent\nSELECT id FROM (SELECT TOP (50) PERCENT WITH TIES id FROM "
     "Tree ORDER BY parent DESC) AS x ORDER BY id",
     {"cols id", "cols id", "row 2", "row 3", "row 4"}},
    {"WITH TIES without ORDER BY is 1062", "SELECT TOP (1) WITH TIES id FROM Tree", {}, 1062, 1,
     "The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY clause."},
    {"DISTINCT TOP ... WITH TIES is refused", "SELECT DISTINCT TOP (1) WITH TIES id FROM Tree ORDER BY id", {},
     40517, 1,
     "Keyword or statement option 'SELECT DISTINCT TOP ... WITH TIES' is not supported in this version of SQL "
     "Server."},
    {"SELECT DISTINCT sorts by its items only",
     "SELECT DISTINCT parent AS p, t.id FROM Tree AS t WHERE id < 3 ORDER BY p, id DESC\n"
     "SELECT DISTINCT TOP (2) parent FROM Tree AS t ORDER BY t.id",
     {"cols p,id", "row NULL,1", "row 1,2"}, 145, 2,
     "ORDER BY items must appear in the select list if SELECT DISTINCT is specified."},
};

// A derived table of rows written out, its columns named by its alias.
const QueryCase kValuesTableCases[] = {
    {"rows with named columns",
     "SELECT * FROM (VALUES (1, 'x'), (3, 'y')) AS t(a, b) ORDER BY a DESC",
     {"cols a,b", "row 3,y", "row 1,x"}},
    {"joined and in a list of tables",
     "SELECT t.id, v.qty FROM Tree t JOIN (VALUES (1, 10), (2, 20)) v (id, qty) ON v.id = t.id WHERE v.qty > 10\n"
     "SELECT COUNT(*) AS n FROM Tree, (VALUES (1), (2)) AS v(x)",
     {"cols id,qty", "row 2,20", "cols n", "row 8"}},
    {"rows of different widths are 10709", "SELECT * FROM (VALUES (1, 2), (3)) AS t(a, b)", {}, 10709, 1,
     "The number of columns for each row in a table value constructor must be the same."},
    {"fewer names than columns are 8158", "SELECT * FROM (VALUES (1, 2)) AS t(a)", {}, 8158, 1,
     "'t' has more columns than were specified in the column list."},
    {"no names are 8155", "SELECT * FROM (VALUES (1, 2)) AS t", {}, 8155, 1,
     "No column name was specified for column 1 of 't'."},
    {"a name given twice is 8156", "SELECT * FROM (VALUES (1, 2)) AS t(a, A)", {}, 8156, 1,
     "The column 'A' was specified multiple times for 't'."},
};

// The columns of a derived table or common table expression need names of their own: a nameless
// or repeated one is an error, not a column SQLite names.
const QueryCase kSourceColumnNameCases[] = {
    {"columns named by schema, table and column, and schema.table.*, are read under the table's name",
     "SELECT dbo.Sales.region, SUM(dbo.Sales.qty) AS total FROM dbo.Sales WHERE dbo.Sales.product = 'a' GROUP BY "
     "dbo.Sales.region ORDER BY dbo.Sales.region DESC\nSELECT dbo.Sales.* FROM dbo.Sales WHERE qty = 3",
     {"cols region,total", "row W,3", "row E,1", "cols region,product,qty", "row W,a,3"}},
    {"a derived table's repeated column is 8156",
     "SELECT * FROM Tree t JOIN (SELECT 1 AS id) u ON u.id = t.id\nSELECT * FROM (SELECT t.id, p.id FROM Tree t JOIN "
     "Tree p ON p.id = t.parent) x",
     {"cols id,parent,id", "row 1,NULL,1"},
     8156,
     2,
     "The column 'id' was specified multiple times for 'x'."},
    {"a derived table's nameless column is 8155", "SELECT * FROM (SELECT id, id + 1 FROM Tree) AS x", {}, 8155, 1,
     "No column name was specified for column 2 of 'x'."},
    {"a column list's repeated name is 8156", "SELECT * FROM (SELECT id, parent FROM Tree) AS x (a, a)", {}, 8156, 1,
     "The column 'a' was specified multiple times for 'x'."},
    {"a common table expression's nameless and repeated columns",
     "WITH c AS (SELECT 1 AS a, 2 AS b) SELECT * FROM c;\nWITH c AS (SELECT 1 AS a, 2) SELECT * FROM c",
     {"cols a,b", "row 1,2"},
     8155,
     2,
     "No column name was specified for column 2 of 'c'."},
    {"a common table expression's column list with a name twice is 8156",
     "WITH c (a, a) AS (SELECT 1, 2) SELECT * FROM c", {}, 8156, 1,
     "The column 'a' was specified multiple times for 'c'."},
};

// Common table expressions before INSERT, UPDATE, DELETE and MERGE.
const QueryCase kChangingCases[] = {
    {"before INSERT, recursive too",
     "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 3) INSERT Tree (id) SELECT i + 10 FROM n\n"
     "SELECT COUNT(*) AS n FROM Tree WHERE id > 10",
     {"(3 rows)", "cols n", "row 3"}},
    {"before DELETE and UPDATE, read in a subquery and a join",
     "WITH leaf AS (SELECT id FROM Tree WHERE id NOT IN (SELECT parent FROM Tree WHERE parent IS NOT NULL))\n"
     "DELETE FROM Tree WHERE id IN (SELECT id FROM leaf);\nWITH m AS (SELECT MAX(id) AS top_id FROM Tree)\n"
     "UPDATE t SET parent = 0 FROM Tree t JOIN m ON t.id = m.top_id\nSELECT id, parent FROM Tree ORDER BY id",
     {"(2 rows)", "(1 rows)", "cols id,parent", "row 1,NULL", "row 2,0"}},
    {"before MERGE as its source",
     "WITH s (id, parent) AS (SELECT 1, 7 UNION ALL SELECT 9, 1)\nMERGE Tree AS t USING s ON t.id = s.id\n"
     "WHEN MATCHED THEN UPDATE SET parent = s.parent WHEN NOT MATCHED THEN INSERT (id, parent) VALUES (s.id, s.parent);"
     "\nSELECT id, parent FROM Tree WHERE id IN (1, 9) ORDER BY id",
     {"(2 rows)", "cols id,parent", "row 1,7", "row 9,1"}},
    {"the recursion limit holds",
     "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 500) INSERT Tree (id) SELECT i FROM n", {}, 530,
     1, RECURSION_EXHAUSTED("100")},
    {"DELETE, UPDATE and INSERT through an expression of one table change that table's rows",
     "WITH c AS (SELECT * FROM Tree WHERE parent = 1) DELETE FROM c;\nWITH r AS (SELECT id, parent FROM Tree WHERE "
     "parent IS NULL) UPDATE r SET r.parent = id + 10 OUTPUT deleted.parent AS was, inserted.parent AS now;\n"
     "WITH a AS (SELECT id FROM Tree) INSERT INTO a VALUES (7);\nSELECT id, parent FROM Tree ORDER BY id",
     {"(2 rows)", "cols was,now", "row NULL,11", "(1 rows)", "cols id,parent", "row 1,11", "row 3,2",
      "row 7,NULL"}},
    {"TOP with its ORDER BY chooses the rows an UPDATE or DELETE through an expression or a view changes",
     "WITH nxt AS (SELECT TOP (1) * FROM Tree WHERE parent IS NOT NULL ORDER BY id DESC) UPDATE nxt SET parent = 0 "
     "OUTPUT inserted.id;\nWITH c AS (SELECT TOP 50 PERCENT id FROM Tree ORDER BY id) DELETE FROM c;\n"
     "EXEC('CREATE VIEW LastTwo AS SELECT TOP (2) id, parent FROM Tree ORDER BY id DESC')\n"
     "UPDATE LastTwo SET parent = 5 WHERE id > 2\nSELECT id, parent FROM Tree ORDER BY id",
     {"cols id", "row 4", "(2 rows)", "(2 rows)", "cols id,parent", "row 3,5", "row 4,5"}},
    {"an ORDER BY of several keys under TOP chooses the rows of a queue's expression or view, hints and all",
     "DECLARE @gone TABLE (id int);\nWITH q AS (SELECT TOP (2) * FROM Tree WITH (ROWLOCK, READPAST, UPDLOCK) ORDER BY "
     "parent DESC, id) DELETE FROM q OUTPUT deleted.id INTO @gone;\nEXEC('CREATE VIEW Firsts AS SELECT TOP (1) id, "
     "parent FROM Tree ORDER BY parent, id')\nUPDATE Firsts SET parent = 9\nSELECT id FROM @gone ORDER BY id\n"
     "SELECT id, parent FROM Tree ORDER BY id",
     {"(2 rows)", "(1 rows)", "cols id", "row 2", "row 3", "cols id,parent", "row 1,9", "row 4,1"}},
    {"a queue kept in a table variable is served through an expression, its columns qualified [@q].name",
     "DECLARE @q TABLE (pos int IDENTITY, member int, at datetime);\nINSERT @q (member, at) VALUES (5, '2024-12-01'), "
     "(6, '2024-11-30'), (7, '2024-12-02');\nWITH nxt AS (SELECT TOP (1) member, at FROM @q ORDER BY at) DELETE FROM nxt "
     "OUTPUT deleted.member;\nWITH r AS (SELECT member, ROW_NUMBER() OVER (ORDER BY at DESC) AS rn FROM @q) UPDATE r "
     "SET member = member * 10 + rn;\nSELECT [@q].pos, [@q].member FROM @q ORDER BY [@q].pos",
     {"(3 rows)", "cols member", "row 6", "(2 rows)", "cols pos,member", "row 1,52", "row 3,71"}},
    {"an expression with DISTINCT or GROUP BY cannot be changed: 4403",
     "WITH c AS (SELECT parent, COUNT(*) AS n FROM Tree GROUP BY parent) UPDATE c SET parent = 0", {}, 4403, 1,
     "Cannot update the view or function 'c' because it contains aggregates, or a DISTINCT or GROUP BY clause, or "
     "PIVOT or UNPIVOT operator."},
    {"DELETE through an expression that numbers its rows removes the duplicates it finds",
     "INSERT Tree VALUES (5, 1), (6, 2);\nWITH d AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY parent ORDER BY id DESC) AS "
     "rn FROM Tree WHERE parent IS NOT NULL) DELETE FROM d WHERE rn > 1;\nSELECT id, parent FROM Tree ORDER BY id",
     {"(2 rows)", "(3 rows)", "cols id,parent", "row 1,NULL", "row 5,1", "row 6,2"}},
    {"UPDATE through an expression reads what it computes, named alone or with the expression's name",
     "WITH n AS (SELECT id, parent, pos = ROW_NUMBER() OVER (ORDER BY id DESC) FROM Tree WHERE id > 1)\n"
     "UPDATE n SET parent = n.pos * 10 WHERE pos <> 2;\nSELECT id, parent FROM Tree ORDER BY id",
     {"(2 rows)", "cols id,parent", "row 1,NULL", "row 2,30", "row 3,2", "row 4,10"}},
    {"OUTPUT of what an expression computes is refused",
     "WITH d AS (SELECT id, ROW_NUMBER() OVER (ORDER BY id) AS rn FROM Tree) DELETE FROM d OUTPUT deleted.id, "
     "deleted.rn WHERE rn > 2",
     {},
     40517,
     1,
     "Keyword or statement option 'OUTPUT of an item the changed query computes' is not supported in this version of "
     "SQL Server."},
    {"what an expression computes cannot be changed: 4406",
     "WITH n AS (SELECT id, parent + 1 AS p FROM Tree) UPDATE n SET p = 0", {}, 4406, 1,
     "Update or insert of view or function 'n' failed because it contains a derived or constant field."},
    {"changing rows through a join or another expression is refused",
     "WITH a AS (SELECT id FROM Tree), b AS (SELECT id FROM a) DELETE FROM b", {}, 40517, 1,
     "Keyword or statement option 'DELETE of a common table expression' is not supported in this version of SQL "
     "Server."},
};

// GROUP BY ROLLUP, CUBE and GROUPING SETS with GROUPING and GROUPING_ID.
const QueryCase kGroupingSetsCases[] = {
    {"ROLLUP with GROUPING and GROUPING_ID",
     "SELECT region, product, SUM(qty) AS total, GROUPING(product) AS gp, GROUPING_ID(region, product) AS gid\n"
     "FROM Sales GROUP BY ROLLUP (region, product) ORDER BY region, product",
     {"cols region,product,total,gp,gid", "row NULL,NULL,6,1,3", "row E,NULL,3,1,1", "row E,a,1,0,0",
      "row E,b,2,0,0", "row W,NULL,3,1,1", "row W,a,3,0,0"}},
    {"a grouping column between a call's arguments reads NULL there",
     "SELECT CONCAT(region, '/', product, '.') AS k, SUM(qty) AS t FROM Sales GROUP BY ROLLUP (region, product) "
     "ORDER BY GROUPING(region), region, GROUPING(product), product",
     {"cols k,t", "row E/a.,1", "row E/b.,2", "row E/.,3", "row W/a.,3", "row W/.,3", "row /.,6"}},
    {"CUBE", "SELECT region, SUM(qty) AS total FROM Sales GROUP BY CUBE (region) ORDER BY total, region",
     {"cols region,total", "row E,3", "row W,3", "row NULL,6"}},
    {"GROUPING SETS with the empty set",
     "SELECT region, product, COUNT(*) AS n FROM Sales GROUP BY GROUPING SETS ((region), (product), ()) ORDER BY "
     "region, product",
     {"cols region,product,n", "row NULL,NULL,3", "row NULL,a,2", "row NULL,b,1", "row E,NULL,2", "row W,NULL,1"}},
    {"a plain column beside ROLLUP, WHERE and HAVING",
     "SELECT region, product, SUM(qty) AS t FROM Sales WHERE qty > 0 GROUP BY region, ROLLUP (product) HAVING "
     "SUM(qty) > 1 ORDER BY region, product",
     {"cols region,product,t", "row E,NULL,3", "row E,b,2", "row W,NULL,3", "row W,a,3"}},
    {"GROUPING and GROUPING_ID in ORDER BY sort as in the select list",
     "SELECT region, product, SUM(qty) AS total FROM Sales GROUP BY ROLLUP (region, product)\n"
     "ORDER BY GROUPING(region) DESC, GROUPING_ID(region, product), region, product",
     {"cols region,product,total", "row NULL,NULL,6", "row E,a,1", "row E,b,2", "row W,a,3", "row E,NULL,3",
      "row W,NULL,3"}},
    {"GROUPING in ORDER BY beside a nameless column and a position",
     "SELECT region, SUM(qty) FROM Sales GROUP BY CUBE (region) ORDER BY GROUPING(region), 2 DESC, 1",
     {"cols region,", "row E,3", "row W,3", "row NULL,6"}},
    {"ORDER BY a grouping column the select list does not show, or shows inside an expression",
     "SELECT product, SUM(qty) AS total FROM Sales GROUP BY ROLLUP (region, product) ORDER BY region DESC, product\n"
     "SELECT ISNULL(region, 'all') AS r, SUM(qty) AS total FROM Sales GROUP BY ROLLUP (region) ORDER BY "
     "GROUPING(region), region DESC",
     {"cols product,total", "row NULL,3", "row a,3", "row NULL,3", "row a,1", "row b,2", "row NULL,6", "cols r,total",
      "row W,3", "row E,3", "row all,6"}},
    {"GROUP BY ... WITH ROLLUP and WITH CUBE group as ROLLUP and CUBE of the same columns",
     "SELECT region, product, SUM(qty) AS total, GROUPING(product) AS gp FROM Sales GROUP BY region, product WITH "
     "ROLLUP ORDER BY GROUPING(region), region, gp, product\nSELECT region, product, COUNT(*) AS n FROM Sales GROUP BY "
     "region, product WITH CUBE HAVING GROUPING(region) = 1 ORDER BY product",
     {"cols region,product,total,gp", "row E,a,1,0", "row E,b,2,0", "row E,NULL,3,1", "row W,a,3,0", "row W,NULL,3,1",
      "row NULL,NULL,6,1", "cols region,product,n", "row NULL,NULL,3", "row NULL,a,2", "row NULL,b,1"}},
    {"ORDER BY a name the select list gives sorts by that item, not by the grouping column",
     "SELECT ISNULL(region, 'zz') AS region, SUM(qty) AS total FROM Sales GROUP BY ROLLUP (region) ORDER BY region",
     {"cols region,total", "row E,3", "row W,3", "row zz,6"}},
    {"GROUPING and GROUPING_ID of a plain GROUP BY are 0",
     "SELECT region, GROUPING(region) AS g, GROUPING_ID(region, product) AS gid, COUNT(*) AS n FROM Sales\n"
     "GROUP BY region, product HAVING GROUPING(product) = 0 ORDER BY region, product",
     {"cols region,g,gid,n", "row E,0,0,1", "row E,0,0,1", "row W,0,0,1"}},
    {"GROUP BY () is one group of every row",
     "SELECT COUNT(*) AS n, SUM(qty) AS t FROM Sales GROUP BY ()", {"cols n,t", "row 3,6"}},
    {"GROUPING of a column a plain GROUP BY does not name is 8161",
     "SELECT region, GROUPING(product) AS g FROM Sales GROUP BY region", {}, 8161, 1,
     "Argument 1 of the GROUPING function does not match any of the expressions in the GROUP BY clause."},
    {"GROUPING of an expression not grouped by is 8161",
     "SELECT GROUPING(qty) AS g FROM Sales GROUP BY ROLLUP (region)", {}, 8161, 1,
     "Argument 1 of the GROUPING function does not match any of the expressions in the GROUP BY clause."},
    {"a select-list column neither grouped nor aggregated is 8120",
     "SELECT region, product, SUM(qty) AS total\nFROM Sales GROUP BY region", {}, 8120, 1,
     "Column 'Sales.product' is invalid in the select list because it is not contained in either an aggregate "
     "function or the GROUP BY clause."},
    {"in a grouped query a window aggregate's argument is judged as a plain column: 8120",
     "SELECT region,\nSUM(qty) OVER (ORDER BY region) AS run FROM Sales GROUP BY region", {}, 8120, 2,
     "Column 'Sales.qty' is invalid in the select list because it is not contained in either an aggregate "
     "function or the GROUP BY clause."},
    {"in a grouped query a window's PARTITION BY and ORDER BY columns are judged as plain ones: 8120",
     "SELECT region, ROW_NUMBER() OVER (PARTITION BY region ORDER BY product DESC) AS rn FROM Sales GROUP BY region",
     {}, 8120, 1,
     "Column 'Sales.product' is invalid in the select list because it is not contained in either an aggregate "
     "function or the GROUP BY clause."},
    {"in a grouped query a percentile's WITHIN GROUP order is judged as a plain column: 8120",
     "SELECT region, COUNT(*) AS n,\nPERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY qty) OVER (PARTITION BY region) AS m "
     "FROM Sales GROUP BY region",
     {}, 8120, 2,
     "Column 'Sales.qty' is invalid in the select list because it is not contained in either an aggregate "
     "function or the GROUP BY clause."},
    {"an aggregate without GROUP BY makes a plain column 8120, named by the source's alias",
     "SELECT s.region AS r, COUNT(*) AS n FROM Sales AS s", {}, 8120, 1,
     "Column 's.region' is invalid in the select list because it is not contained in either an aggregate function "
     "or the GROUP BY clause."},
    {"GROUP BY a position or a constant groups by no column: 164",
     "SELECT region, COUNT(*) AS n FROM Sales\nGROUP BY 1", {}, 164, 2,
     "Each GROUP BY expression must contain at least one column that is not an outer reference."},
    {"GROUP BY a variable beside a column is 164",
     "DECLARE @k int = 1\nSELECT region, COUNT(*) AS n FROM Sales GROUP BY region, (@k + 1)", {}, 164, 2,
     "Each GROUP BY expression must contain at least one column that is not an outer reference."},
    {"an ORDER BY column neither grouped nor aggregated is 8127",
     "SELECT region, COUNT(*) AS n FROM Sales GROUP BY region\nORDER BY product", {}, 8127, 2,
     "Column \"Sales.product\" is invalid in the ORDER BY clause because it is not contained in either an aggregate "
     "function or the GROUP BY clause."},
    {"a column inside a select-list expression is judged as a plain one: 8120",
     "SELECT s.region,\nISNULL(s.product, '') AS p FROM Sales AS s GROUP BY s.region", {}, 8120, 2,
     "Column 's.product' is invalid in the select list because it is not contained in either an aggregate function "
     "or the GROUP BY clause."},
    {"a column GROUP BY names only inside an expression may be shown inside that expression",
     "SELECT LEFT(s.region, 1) + 'x' AS r, COUNT(*) AS n FROM Sales AS s GROUP BY LEFT(region, 1) ORDER BY "
     "LEFT(region, 1)",
     {"cols r,n", "row Ex,2", "row Wx,1"}},
    {"a GROUP BY column or expression followed by a semicolon is still what the query groups by",
     "SELECT region FROM Sales WHERE region = 'W' GROUP BY region;\nSELECT LEFT(region, 1) AS r FROM Sales WHERE qty > 2 "
     "GROUP BY LEFT(region, 1);",
     {"cols region", "row W", "cols r", "row W"}},
    {"a column GROUP BY names only inside an expression is 8120 outside it",
     "SELECT LEN(region) AS l\nFROM Sales GROUP BY LEFT(region, 1)", {}, 8120, 1,
     "Column 'Sales.region' is invalid in the select list because it is not contained in either an aggregate "
     "function or the GROUP BY clause."},
    {"an aggregate in WHERE is 147",
     "SELECT region FROM Sales\nWHERE SUM(qty) > 1 GROUP BY region", {}, 147, 2,
     "An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a "
     "select list, and the column being aggregated is an outer reference."},
    {"an aggregate in GROUP BY is 144",
     "SELECT COUNT(*) AS n FROM Sales\nGROUP BY SUM(qty)", {}, 144, 2,
     "Cannot use an aggregate or a subquery in an expression used for the group by list of a GROUP BY clause."},
    {"a grouped query's fault is found when the batch compiles: nothing before it runs",
     "INSERT Sales VALUES ('N', 'c', 9)\nSELECT region, qty * 2 AS q FROM Sales GROUP BY region", {}, 8120, 2,
     "Column 'Sales.qty' is invalid in the select list because it is not contained in either an aggregate function "
     "or the GROUP BY clause."},
    {"a HAVING column neither grouped nor aggregated is 8121",
     "SELECT region, COUNT(*) AS n FROM Sales GROUP BY region\nHAVING COUNT(*) > 1 AND LEFT(product, 1) = 'a'", {},
     8121, 2,
     "Column 'Sales.product' is invalid in the HAVING clause because it is not contained in either an aggregate "
     "function or the GROUP BY clause."},
    {"HAVING without GROUP BY makes the whole table one group: 8121",
     "SELECT COUNT(*) AS n FROM Sales HAVING MAX(qty) > 1 OR region = 'E'", {}, 8121, 1,
     "Column 'Sales.region' is invalid in the HAVING clause because it is not contained in either an aggregate "
     "function or the GROUP BY clause."},
    {"HAVING without GROUP BY over constants: the rows are one group, even none, giving one row or none",
     "DECLARE @t TABLE (a int)\nSELECT 'none' FROM @t HAVING COUNT(*) = 0\nINSERT @t VALUES (1), (2), (3)\n"
     "SELECT 'many' AS k, 2 AS two FROM @t WHERE a > 1 HAVING COUNT(*) = 2\nSELECT 'many' FROM @t HAVING COUNT(*) > 5",
     {"cols ", "row none", "(3 rows)", "cols k,two", "row many,2", "cols "}},
    {"a select-list alias is no column in GROUP BY: 207, where a source column of the name is grouped by",
     "SELECT UPPER(product) AS product, SUM(qty) AS t FROM Sales GROUP BY product\nSELECT LEFT(region, 1) AS r, "
     "COUNT(*) AS n FROM Sales\nGROUP BY r",
     {}, 207, 3, "Invalid column name 'r'."},
    {"a select-list alias in GROUP BY of a table the batch creates is 207 when the query runs",
     "CREATE TABLE Fees (d date, amount int)\nINSERT Fees VALUES ('2024-01-05', 1)\n"
     "SELECT YEAR(d) AS y, SUM(amount) AS s FROM Fees GROUP BY y",
     {"(1 rows)"}, 207, 3, "Invalid column name 'y'."},
    {"a select-list alias is no column in HAVING: 207",
     "SELECT region AS r, n = COUNT(*) FROM Sales GROUP BY region\nHAVING r = 'E'", {}, 207, 2,
     "Invalid column name 'r'."},
    {"an ORDER BY expression over a column not grouped is 8127",
     "SELECT region, SUM(qty) AS total FROM Sales GROUP BY region ORDER BY LEN(product)", {}, 8127, 1,
     "Column \"Sales.product\" is invalid in the ORDER BY clause because it is not contained in either an aggregate "
     "function or the GROUP BY clause."},
    {"types, date parts, aliases, windows and products of aggregates in a grouped query pass",
     "SELECT CAST(region AS varchar(3)) + '-' + CONVERT(varchar(5), COUNT(*)) AS k,\n"
     "DATEPART(year, DATEADD(day, MAX(qty), '20240101')) AS y, CASE WHEN region = 'E' THEN 'east' ELSE 'west' END side,\n"
     "COUNT(*) * 10 AS tens, RANK() OVER (ORDER BY region DESC) AS r FROM Sales GROUP BY region\n"
     "HAVING SUM(qty) * 2 > 1 AND region <> '' ORDER BY CASE region WHEN 'W' THEN 0 ELSE 1 END",
     {"cols k,y,side,tens,r", "row W-1,2024,west,10,1", "row E-2,2024,east,20,2"}},
    {"STRING_AGG's order within the group passes",
     "SELECT region, STRING_AGG(product, '/') WITHIN GROUP (ORDER BY product DESC) AS ps FROM Sales GROUP BY region "
     "ORDER BY region",
     {"cols region,ps", "row E,b/a", "row W,a"}},
    {"an aggregate over an aggregate is 130",
     "SELECT region,\nMAX(COUNT(*)) AS m FROM Sales GROUP BY region", {}, 130, 2,
     "Cannot perform an aggregate function on an expression containing an aggregate or a subquery."},
    {"an aggregate over a subquery is 130", "SELECT SUM((SELECT MAX(qty) FROM Sales)) AS s FROM Sales", {}, 130, 1,
     "Cannot perform an aggregate function on an expression containing an aggregate or a subquery."},
    {"a window aggregate over a grouped aggregate runs",
     "SELECT region, SUM(COUNT(*)) OVER () AS rows_in_all, COUNT(*) AS n FROM Sales GROUP BY region ORDER BY region",
     {"cols region,rows_in_all,n", "row E,3,2", "row W,3,1"}},
    {"grouped columns, aliases, expressions and outer columns of a subquery pass",
     "SELECT s.region, total = SUM(qty), qty % 2 AS odd, (SELECT COUNT(*) FROM Sales i WHERE i.region = s.region) "
     "AS n\nFROM Sales s GROUP BY s.region, qty % 2 ORDER BY total DESC, odd, region",
     {"cols region,total,odd,n", "row W,3,1,1", "row E,2,0,2", "row E,1,1,2"}},
};

// Comparisons with ANY, SOME and ALL of a subquery, NULLs in it included.
const QueryCase kQuantifiedCases[] = {
    {"= ANY and = SOME are IN, <> ALL is NOT IN",
     "SELECT DISTINCT region FROM Sales WHERE qty = ANY (SELECT qty + 1 FROM Sales) ORDER BY region\n"
     "SELECT product FROM Sales WHERE region = SOME (SELECT 'W') ORDER BY product\n"
     "SELECT qty FROM Sales WHERE qty <> ALL (SELECT qty * 2 FROM Sales) ORDER BY qty",
     {"cols region", "row E", "row W", "cols product", "row a", "cols qty", "row 1", "row 3"}},
    {"a NULL in the subquery leaves <> ALL unknown and = ANY unmatched",
     "SELECT COUNT(*) AS n FROM Sales WHERE qty <> ALL (SELECT NULL UNION ALL SELECT 9)\n"
     "SELECT COUNT(*) AS n FROM Sales WHERE NOT (qty = ANY (SELECT NULL UNION ALL SELECT 1))",
     {"cols n", "row 0", "cols n", "row 0"}},
    {"a subquery of two columns after IN is 116",
     "SELECT region FROM Sales\nWHERE qty IN (SELECT qty, region FROM Sales)", {}, 116, 2,
     "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
    {"a subquery of two columns in an UPDATE's condition is 116",
     "UPDATE Sales SET qty = 0\nWHERE qty = (SELECT TOP (1) qty, product FROM Sales)", {}, 116, 2,
     "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
    {"a subquery of two columns in an IF's condition is 116",
     "IF 1 IN (SELECT qty, region FROM Sales) PRINT 'yes'", {}, 116, 1,
     "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
    {"a subquery of two columns in a WHILE's condition is 116",
     "DECLARE @i int = 0\nWHILE @i < (SELECT TOP (1) qty, product FROM Sales) SET @i += 1", {}, 116, 2,
     "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
    {"a subquery of two columns in a MERGE clause's condition is 116",
     "MERGE Sales AS s USING (SELECT 'E' AS r) AS src ON s.region = src.r\n"
     "WHEN MATCHED AND s.qty IN (SELECT qty, product FROM Sales) THEN DELETE;", {}, 116, 2,
     "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
    {"a subquery of two columns read as a value is 116",
     "DECLARE @x int\nSET @x = (SELECT TOP (1) qty, region FROM Sales)", {}, 116, 2,
     "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
    {"a subquery of two columns in the select list is 116",
     "SELECT region, (SELECT TOP (1) qty, product FROM Sales) AS x FROM Sales", {}, 116, 1,
     "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
    {"a subquery of two columns is found when the batch compiles: nothing before it runs",
     "PRINT 'first'\nDELETE FROM Sales WHERE qty = (SELECT TOP (1) qty, region FROM Sales)", {}, 116, 2,
     "Only one expression can be specified in the select list when the subquery is not introduced with EXISTS."},
    {"commas inside a subquery's calls and conditions are no second column",
     "SELECT region FROM Sales WHERE product = (SELECT MIN(COALESCE(product, 'z')) FROM Sales WHERE qty IN (1, 2)) "
     "ORDER BY region, qty",
     {"cols region", "row E", "row W"}},
    {"> ALL, >= ALL, < ANY and <= SOME compare with every value",
     "SELECT qty FROM Sales WHERE qty > ALL (SELECT qty FROM Sales WHERE region = 'E')\n"
     "SELECT qty FROM Sales WHERE qty >= ALL (SELECT qty FROM Sales)\n"
     "SELECT qty FROM Sales WHERE qty < ANY (SELECT qty FROM Sales WHERE region = 'W') ORDER BY qty\n"
     "SELECT qty FROM Sales WHERE qty + 1 <= SOME (SELECT 2)",
     {"cols qty", "row 3", "cols qty", "row 3", "cols qty", "row 1", "row 2", "cols qty", "row 1"}},
    {"an empty subquery makes ALL true and ANY false, for a NULL value too",
     "SELECT COUNT(*) AS n FROM Sales WHERE qty > ALL (SELECT qty FROM Sales WHERE region = 'N')\n"
     "SELECT COUNT(*) AS n FROM Sales WHERE qty < ANY (SELECT qty FROM Sales WHERE region = 'N')\n"
     "DECLARE @n int\nSELECT COUNT(*) AS n FROM Sales WHERE @n > ALL (SELECT qty FROM Sales WHERE region = 'N')\n"
     "SELECT COUNT(*) AS n FROM Sales WHERE @n > ALL (SELECT qty FROM Sales)",
     {"cols n", "row 3", "cols n", "row 0", "cols n", "row 3", "cols n", "row 0"}},
    {"a NULL among the values leaves ALL unknown unless one comparison is false, ANY unless one is true",
     "DECLARE @v TABLE (q int)\nINSERT @v VALUES (NULL), (2)\n"
     "SELECT qty FROM Sales WHERE qty > ALL (SELECT q FROM @v)\n"
     "SELECT qty FROM Sales WHERE NOT (qty > ALL (SELECT q FROM @v)) ORDER BY qty\n"
     "SELECT qty FROM Sales WHERE qty < ANY (SELECT q FROM @v)\n"
     "SELECT qty FROM Sales WHERE NOT (qty < ANY (SELECT q FROM @v))",
     {"(2 rows)", "cols qty", "cols qty", "row 1", "row 2", "cols qty", "row 1", "cols qty"}},
    {"= ALL and <> ANY",
     "SELECT qty FROM Sales WHERE qty = ALL (SELECT qty FROM Sales WHERE product = 'b')\n"
     "SELECT region FROM Sales WHERE region <> ANY (SELECT region FROM Sales) ORDER BY region\n"
     "SELECT COUNT(*) AS n FROM Sales WHERE qty = ALL (SELECT qty FROM Sales)",
     {"cols qty", "row 2", "cols region", "row E", "row E", "row W", "cols n", "row 0"}},
    {"texts compare under the default collation",
     "SELECT x FROM Words WHERE x >= ALL (SELECT x FROM Words)\nSELECT x FROM Words WHERE x = ALL (SELECT 'A')",
     {"cols x", "row D", "cols x", "row a"}},
    {"a correlated subquery and decimals of more than 15 digits",
     "SELECT region, qty FROM Sales s WHERE qty >= ALL (SELECT qty FROM Sales i WHERE i.region = s.region) "
     "ORDER BY region\nDECLARE @d TABLE (c decimal(20,2))\n"
     "INSERT @d VALUES (12345678901234567.10), (12345678901234567.20)\n"
     "SELECT c FROM @d WHERE c > ALL (SELECT c FROM @d WHERE c < 12345678901234567.15)",
     {"cols region,qty", "row E,2", "row W,3", "(2 rows)", "cols c", "row 12345678901234567.20"}},
    {"an aggregate compared with ALL is refused by name",
     "SELECT region FROM Sales GROUP BY region\nHAVING SUM(qty) > ALL (SELECT qty FROM Sales)", {}, 40517, 2,
     "Keyword or statement option 'an aggregate before > ALL (subquery)' is not supported in this version of SQL "
     "Server."},
    {"a text compared with ALL over numbers is refused by name",
     "SELECT x FROM Words\nWHERE x > ALL (SELECT qty FROM Sales)", {}, 40517, 2,
     "Keyword or statement option '> ALL (subquery) over values of other types' is not supported in this version of "
     "SQL Server."},
};

class QueryTranslation : public LocalDbFixture
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Tree (id int, parent int)\nINSERT Tree VALUES (1, NULL), (2, 1), (3, 2), (4, "
                           "1)\nCREATE TABLE Words (x varchar(10))\nINSERT Words VALUES ('b'), ('C'), ('a'), ('D')\n"
                           "CREATE TABLE Amounts (c decimal(5,2), m money)\nCREATE TABLE Sales (region varchar(5), product varchar(5), "
                           "qty int)\nINSERT Sales VALUES ('E', 'a', 1), ('E', 'b', 2), ('W', 'a', 3)"));
    }
};

class Recursion : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};
class CollatedResults : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};
class DecimalStorage : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};
class UntypedOperands : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};
class TopRows : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};
class QuantifiedComparisons : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};
class GroupingSets : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};
class ValuesTables : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};
class CommonTablesBeforeChanges : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};
class SourceColumnNames : public QueryTranslation, public ::testing::WithParamInterface<QueryCase>
{};

} // namespace

TEST_P(Recursion, StopsWhereTheServerStops)
{
    expectOutcome(*m_session, GetParam());
}

TEST_P(CollatedResults, SortAndGroupAsColumns)
{
    expectOutcome(*m_session, GetParam());
}

TEST_P(DecimalStorage, KeepsTheColumnsScale)
{
    expectOutcome(*m_session, GetParam());
}

TEST_P(UntypedOperands, ComputeAsTheirValues)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, UntypedOperands, ::testing::ValuesIn(kUntypedCases),
                         [](const auto &info) { return testName(info.param.title); });
TEST_P(TopRows, LimitTheFirstQuery)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, TopRows, ::testing::ValuesIn(kTopCases),
                         [](const auto &info) { return testName(info.param.title); });
TEST_P(ValuesTables, NameTheirColumns)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, ValuesTables, ::testing::ValuesIn(kValuesTableCases),
                         [](const auto &info) { return testName(info.param.title); });
TEST_P(CommonTablesBeforeChanges, RunWithTheirStatement)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, CommonTablesBeforeChanges, ::testing::ValuesIn(kChangingCases),
                         [](const auto &info) { return testName(info.param.title); });
TEST_P(SourceColumnNames, AreNamedOnce)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, SourceColumnNames, ::testing::ValuesIn(kSourceColumnNameCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_P(GroupingSets, GroupAsTheServerGroups)
{
    expectOutcome(*m_session, GetParam());
}

TEST_P(QuantifiedComparisons, CompareAsTheServerCompares)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, QuantifiedComparisons, ::testing::ValuesIn(kQuantifiedCases),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Batches, GroupingSets, ::testing::ValuesIn(kGroupingSetsCases),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Batches, Recursion, ::testing::ValuesIn(kRecursionCases),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Batches, CollatedResults, ::testing::ValuesIn(kCollationCases),
                         [](const auto &info) { return testName(info.param.title); });
INSTANTIATE_TEST_SUITE_P(Batches, DecimalStorage, ::testing::ValuesIn(kDecimalStorageCases),
                         [](const auto &info) { return testName(info.param.title); });
