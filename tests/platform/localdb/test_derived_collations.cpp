// A column's declared collation reached through a view, a derived table or a common table
// expression: LIKE, CHARINDEX, REPLACE, PATINDEX, and the texts LEFT or UPPER answer, follow it.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

#define KOVRA_CS_BASE                                                                                                 \
    "CREATE TABLE CsBase (id int, c varchar(10) COLLATE Latin1_General_CS_AS, d varchar(10))\n"                       \
    "INSERT INTO CsBase VALUES (1, 'abcB', 'abcB'), (2, 'ABCb', 'ABCb')\n"

const QueryCase kDerivedCollations[] = {
    {"a view's column keeps the collation of the column it reads",
     KOVRA_CS_BASE "EXEC ('CREATE VIEW CsView AS SELECT id, c AS v, d FROM CsBase')\n"
                   "SELECT COUNT(*) AS k FROM CsView WHERE v LIKE 'a%'\n"
                   "SELECT id, CHARINDEX('B', v) AS i, REPLACE(v, 'b', 'x') AS r, PATINDEX('%b%', v) AS p, "
                   "CHARINDEX('B', d) AS n FROM CsView ORDER BY id\n"
                   "EXEC ('CREATE VIEW CsOuter AS SELECT w.v AS o FROM CsView AS w')\n"
                   "SELECT COUNT(*) AS k FROM CsOuter WHERE o NOT LIKE '%b'",
     {"(2 rows)", "cols k", "row 1", "cols id,i,r,p,n", "row 1,4,axcB,2,2", "row 2,2,ABCx,4,2", "cols k", "row 1"}},
    {"a subquery's value compares under its column's collation, a computed one's under the database's",
     KOVRA_CS_BASE "IF (SELECT d FROM CsBase WHERE id = 1) = 'ABCB' PRINT 'ci'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE (SELECT c FROM CsBase WHERE id = 1) = 'ABCB'\n"
                   "SELECT id FROM CsBase o WHERE (SELECT MAX(i.d) FROM CsBase i WHERE i.id = o.id) = 'abcb' ORDER BY id",
     {"(2 rows)", "msg 0/0: ci", "cols k", "row 0", "cols id", "row 1", "row 2"}},
    {"TRANSLATE's text keeps its argument's collation",
     KOVRA_CS_BASE "SELECT id FROM CsBase WHERE TRANSLATE(d, 'x', 'y') = 'ABCB' ORDER BY id\n"
                   "SELECT id FROM CsBase WHERE TRANSLATE(c, 'x', 'y') = 'ABCb'",
     {"(2 rows)", "cols id", "row 1", "row 2", "cols id", "row 2"}},
    {"a text keeps its collation through CAST and CONVERT",
     KOVRA_CS_BASE "DECLARE @v varchar(10) = 'abcb'\nSELECT id FROM CsBase WHERE CAST(d AS varchar(5)) = 'ABCB' AND "
                   "CONVERT(varchar(8), @v) = 'ABCB' ORDER BY id\n"
                   "SELECT id FROM CsBase WHERE CONVERT(varchar(5), c) = 'ABCb'",
     {"(2 rows)", "cols id", "row 1", "row 2", "cols id", "row 2"}},
    {"NULLIF answers its first argument's text under that one's collation",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE NULLIF(d, '') = 'ABCB'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE NULLIF(c, '') = 'ABCb'\n"
                   "SELECT COUNT(DISTINCT NULLIF(v, 'x')) AS k FROM (SELECT d AS v FROM CsBase UNION ALL SELECT 'ABCB') AS u",
     {"(2 rows)", "cols k", "row 2", "cols k", "row 1", "cols k", "row 1"}},
    {"a CAST or CONVERT of a constant or variable gives way to a column's collation",
     KOVRA_CS_BASE "CREATE TABLE Bn (k varchar(10) COLLATE Latin1_General_BIN)\nINSERT Bn VALUES ('abc')\n"
                   "DECLARE @v varchar(10) = 'abcb'\nSELECT COUNT(*) AS k FROM CsBase WHERE c = CAST(@v AS varchar(10))\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE CONVERT(varchar(10), 'ABCb') = c\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE d = CAST(@v AS varchar(10))\n"
                   "SELECT COUNT(*) AS k FROM Bn WHERE k = CAST('ABC' AS varchar(10))",
     {"(2 rows)", "(1 rows)", "cols k", "row 0", "cols k", "row 1", "cols k", "row 2", "cols k", "row 0"}},
    {"a text built-in or NULLIF over a constant gives way to a column's collation",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c = UPPER('abcb')\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE NULLIF('ABCb', '') = c",
     {"(2 rows)", "cols k", "row 0", "cols k", "row 1"}},
    {"CASE, ISNULL, COALESCE, IIF and CHOOSE of constants give way to a column's collation",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c = CASE WHEN id > 0 THEN 'abcb' END\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE ISNULL(NULL, 'ABCb') = c\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c = COALESCE(NULL, 'abcb')\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c = IIF(id = 1, 'abcB', 'abcB')\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE CHOOSE(id, 'ABCB', 'ABCb') = c",
     {"(2 rows)", "cols k", "row 0", "cols k", "row 1", "cols k", "row 0", "cols k", "row 1", "cols k", "row 1"}},
    {"constants joined by + give way to a column's collation",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c = 'abc' + 'b'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE 'ABC' + 'b' = c",
     {"(2 rows)", "cols k", "row 0", "cols k", "row 1"}},
    {"CHOOSE answers its value under that one's collation",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE CHOOSE(1, c, '') = 'ABCb'",
     {"(2 rows)", "cols k", "row 1"}},
    {"a CAST of a constant in an IN list or after BETWEEN gives way to a column's collation",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c NOT IN ('x', CAST('abcb' AS varchar(10)))\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c BETWEEN CAST('ABCB' AS varchar(10)) AND 'ABCC'",
     {"(2 rows)", "cols k", "row 2", "cols k", "row 0"}},
    {"IN, NOT IN, = ANY and <> ALL over a subquery compare under the column's collation on either side",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c IN (SELECT 'abcb')\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c NOT IN (SELECT 'abcB')\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c = ANY (SELECT UPPER('abcb'))\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c <> ALL (SELECT 'ABCb')\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE 'ABCB' IN (SELECT c FROM CsBase)\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE d IN (SELECT 'abcb')",
     {"(2 rows)", "cols k", "row 0", "cols k", "row 1", "cols k", "row 0", "cols k", "row 1", "cols k", "row 0",
      "cols k", "row 2"}},
    {"a CAST of a constant after BETWEEN's AND gives way to a column's collation",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c BETWEEN 'abcB' AND CAST('abcB' AS varchar(10))\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c NOT BETWEEN 'abcB' AND CONVERT(varchar(10), 'abcB')",
     {"(2 rows)", "cols k", "row 1", "cols k", "row 1"}},
    {"a subquery's column written before a comparison with a column of another collation is error 468",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE (SELECT c FROM CsBase WHERE id = 1) = 'abcB'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE (SELECT d FROM CsBase WHERE id = 1) = c",
     {"(2 rows)", "cols k", "row 2"}, 468, 4,
     "Cannot resolve the collation conflict between \"Latin1_General_CS_AS\" and \"SQL_Latin1_General_CP1_CI_AS\" in "
     "the equal to operation."},
    {"a derived table's and a common table expression's column keeps it",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM (SELECT c FROM CsBase) AS t WHERE c LIKE 'a%'\n"
                   ";WITH q (w) AS (SELECT c FROM CsBase) SELECT CHARINDEX('b', w) AS i FROM q ORDER BY w\n"
                   "SELECT COUNT(*) AS k FROM (SELECT * FROM (SELECT id, c AS e FROM CsBase) AS i) AS o WHERE e LIKE "
                   "'%b'\n"
                   ";WITH a AS (SELECT c FROM CsBase), b AS (SELECT c FROM a) SELECT REPLACE(c, 'B', '-') AS r FROM b "
                   "ORDER BY c",
     {"(2 rows)", "cols k", "row 1", "cols i", "row 2", "row 4", "cols k", "row 1", "cols r", "row abc-",
      "row A-Cb"}},
    {"an inline function's column, an APPLY's and a correlated reference keep it",
     KOVRA_CS_BASE "EXEC ('CREATE FUNCTION dbo.CsRows () RETURNS TABLE AS RETURN SELECT id, c FROM CsBase')\n"
                   "SELECT COUNT(*) AS k FROM dbo.CsRows() AS r WHERE r.c LIKE 'a%'\n"
                   "SELECT COUNT(*) AS k FROM CsBase CROSS APPLY (SELECT CsBase.c AS e) AS x WHERE e LIKE 'A%'\n"
                   "SELECT COUNT(*) AS k FROM CsBase AS o WHERE EXISTS (SELECT 1 FROM CsBase AS i WHERE i.id = o.id "
                   "AND o.c LIKE '%b')",
     {"(2 rows)", "cols k", "row 1", "cols k", "row 1", "cols k", "row 1"}},
    {"a set operation's column takes its column's collation over a constant's",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM (SELECT c FROM CsBase UNION ALL SELECT 'abc') AS t WHERE c LIKE 'a%'\n"
                   ";WITH r AS (SELECT c, 1 AS n FROM CsBase UNION ALL SELECT c, n + 1 FROM r WHERE n < 3)\n"
                   "SELECT COUNT(*) AS k FROM r WHERE c LIKE 'A%'",
     {"(2 rows)", "cols k", "row 2", "cols k", "row 3"}},
    {"LEFT and UPPER of such a column group, sort, compare and take DISTINCT by its collation",
     KOVRA_CS_BASE "SELECT LEFT(c, 1) AS l, COUNT(*) AS n FROM CsBase GROUP BY LEFT(c, 1) ORDER BY LEFT(c, 1)\n"
                   "SELECT COUNT(*) AS k FROM (SELECT LEFT(c, 1) AS l FROM CsBase) AS t WHERE l = 'a'\n"
                   "SELECT COUNT(*) AS k FROM (SELECT RIGHT(c, 1) AS l FROM CsBase UNION SELECT 'b') AS t\n"
                   "SELECT COUNT(*) AS k FROM (SELECT DISTINCT UPPER(LEFT(d, 1)) AS u FROM CsBase) AS t",
     {"(2 rows)", "cols l,n", "row a,1", "row A,1", "cols k", "row 1", "cols k", "row 2", "cols k", "row 1"}},
    {"CASE, ISNULL, COALESCE, IIF and + answer a text under their values' collation",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE CASE WHEN id > 0 THEN d ELSE 'x' END = 'abcb'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE CASE WHEN id > 0 THEN c ELSE 'x' END = 'abcB'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE ISNULL(c, 'x') = 'abcB'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE COALESCE(NULL, c) = 'abcB'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE IIF(id > 0, d, 'x') = 'ABCB'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c + '!' = 'abcB!'\n"
                   "SELECT COUNT(*) AS k FROM (SELECT CASE WHEN id > 0 THEN c END AS r FROM CsBase) AS t WHERE r LIKE "
                   "'a%'",
     {"(2 rows)", "cols k", "row 2", "cols k", "row 1", "cols k", "row 1", "cols k", "row 1", "cols k", "row 2",
      "cols k", "row 1", "cols k", "row 1"}},
    {"the catalogue names a text column's declared collation, else the database's",
     KOVRA_CS_BASE "SELECT c.name, c.collation_name FROM sys.columns AS c WHERE c.object_id = OBJECT_ID('CsBase') "
                   "ORDER BY c.column_id\n"
                   "SELECT COLUMN_NAME, COLLATION_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'CsBase' "
                   "AND DATA_TYPE = 'varchar' ORDER BY ORDINAL_POSITION",
     {"(2 rows)", "cols name,collation_name", "row id,NULL", "row c,Latin1_General_CS_AS",
      "row d,SQL_Latin1_General_CP1_CI_AS", "cols COLUMN_NAME,COLLATION_NAME", "row c,Latin1_General_CS_AS",
      "row d,SQL_Latin1_General_CP1_CI_AS"}},
    {"comparing columns of two collations is error 468 unless a COLLATE clause settles it",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c = d COLLATE Latin1_General_CS_AS\n"
                   "SELECT COUNT(*) AS k FROM CsBase AS a JOIN CsBase AS b ON a.c = b.c\n"
                   "SELECT COUNT(*) AS k FROM CsBase AS a JOIN CsBase AS b ON a.d = b.c",
     {"(2 rows)", "cols k", "row 2", "cols k", "row 2"}, 468, 5,
     "Cannot resolve the collation conflict between \"Latin1_General_CS_AS\" and \"SQL_Latin1_General_CP1_CI_AS\" in "
     "the equal to operation."},
    {"columns of SQL_Latin1_General_CP1_CI_AS and of Latin1_General_CI_AS conflict though both ignore case",
     "CREATE TABLE Wn (v varchar(10) COLLATE Latin1_General_CI_AS, n nvarchar(10) COLLATE Latin1_General_CI_AS)\n"
     "CREATE TABLE Sq (v varchar(10), n nvarchar(10))\nINSERT Wn VALUES ('x', N'x')\nINSERT Sq VALUES ('X', N'X')\n"
     "SELECT COUNT(*) AS k FROM Wn JOIN Sq ON Sq.v = Wn.v COLLATE DATABASE_DEFAULT AND Wn.v = Wn.n\n"
     "SELECT COUNT(*) AS k FROM Wn JOIN Sq ON Wn.n = Sq.n",
     {"(1 rows)", "(1 rows)", "cols k", "row 1"}, 468, 6,
     "Cannot resolve the collation conflict between \"SQL_Latin1_General_CP1_CI_AS\" and \"Latin1_General_CI_AS\" in "
     "the equal to operation."},
    {"a UNION of columns of SQL_Latin1_General_CP1_CI_AS and of Latin1_General_CI_AS is error 451 naming both",
     "CREATE TABLE Wu (v varchar(10) COLLATE Latin1_General_CI_AS)\nCREATE TABLE Su (v varchar(10))\n"
     "INSERT Wu VALUES ('x')\nINSERT Su VALUES ('y')\n"
     "SELECT v FROM Su UNION ALL SELECT v COLLATE DATABASE_DEFAULT FROM Wu ORDER BY v\n"
     "SELECT v FROM Su UNION SELECT v FROM Wu",
     {"(1 rows)", "(1 rows)", "cols v", "row x", "row y"}, 451, 6,
     "Cannot resolve collation conflict between \"SQL_Latin1_General_CP1_CI_AS\" and \"Latin1_General_CI_AS\" in "
     "UNION operator occurring in SELECT statement column 1."},
    {"a subquery comparing its column with one of the query around it of another collation is error 468",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase AS a WHERE EXISTS (SELECT 1 FROM CsBase AS b WHERE b.c = a.c AND "
                   "b.id <> a.id)\nSELECT COUNT(*) AS k FROM CsBase AS a WHERE EXISTS (SELECT 1 FROM CsBase AS b "
                   "WHERE b.d = a.c)",
     {"(2 rows)", "cols k", "row 0"}, 468, 4,
     "Cannot resolve the collation conflict between \"Latin1_General_CS_AS\" and \"SQL_Latin1_General_CP1_CI_AS\" in "
     "the equal to operation."},
    {"a column compared by IN with a subquery's column of another collation is error 468",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c IN (SELECT d COLLATE Latin1_General_CS_AS FROM CsBase)\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c IN (SELECT d FROM CsBase)",
     {"(2 rows)", "cols k", "row 2"}, 468, 4,
     "Cannot resolve the collation conflict between \"SQL_Latin1_General_CP1_CI_AS\" and \"Latin1_General_CS_AS\" in "
     "the equal to operation."},
    {"a column compared with a subquery's value of another collation is error 468",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c = (SELECT 'abcB')\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c = (SELECT TOP (1) d FROM CsBase ORDER BY id)",
     {"(2 rows)", "cols k", "row 1"}, 468, 4,
     "Cannot resolve the collation conflict between \"SQL_Latin1_General_CP1_CI_AS\" and \"Latin1_General_CS_AS\" in "
     "the equal to operation."},
    {"NOT IN with a subquery's column of another collation is error 468 naming the column's declared collation",
     "CREATE TABLE Ci (v varchar(10) COLLATE Latin1_General_CI_AS)\nCREATE TABLE Cs (v varchar(10) COLLATE "
     "Latin1_General_CS_AS)\nINSERT Ci VALUES ('X')\nINSERT Cs VALUES ('x')\n"
     "SELECT COUNT(*) AS k FROM Cs WHERE v NOT IN (SELECT v COLLATE Latin1_General_CS_AS FROM Ci)\n"
     "SELECT COUNT(*) AS k FROM Cs WHERE v NOT IN (SELECT v FROM Ci)",
     {"(1 rows)", "(1 rows)", "cols k", "row 1"}, 468, 6,
     "Cannot resolve the collation conflict between \"Latin1_General_CI_AS\" and \"Latin1_General_CS_AS\" in "
     "the equal to operation."},
    {"a column compared with MAX of a subquery's column of another collation is error 468",
     "CREATE TABLE Ci (v varchar(10) COLLATE Latin1_General_CI_AS)\nCREATE TABLE Cs (v varchar(10) COLLATE "
     "Latin1_General_CS_AS)\nINSERT Ci VALUES ('X')\nINSERT Cs VALUES ('x')\n"
     "SELECT COUNT(*) AS k FROM Cs WHERE v = (SELECT MAX(v) FROM Ci)",
     {"(1 rows)", "(1 rows)"}, 468, 5,
     "Cannot resolve the collation conflict between \"Latin1_General_CI_AS\" and \"Latin1_General_CS_AS\" in "
     "the equal to operation."},
    {"a column joined with a derived table's column of another collation is error 468",
     "CREATE TABLE Ci (v varchar(10))\nCREATE TABLE Cs (v varchar(10) COLLATE Latin1_General_CS_AS)\n"
     "SELECT COUNT(*) AS k FROM Ci AS a JOIN (SELECT v FROM Cs) AS s ON a.v = s.v",
     {}, 468, 3,
     "Cannot resolve the collation conflict between \"Latin1_General_CS_AS\" and \"SQL_Latin1_General_CP1_CI_AS\" in "
     "the equal to operation."},
    {"a common table expression written before UPDATE or INSERT compares its texts under their collation",
     "CREATE TABLE Lo (k varchar(10), v int)\nCREATE TABLE Up (k varchar(10), w int)\nINSERT Lo VALUES ('x', 1)\n"
     "INSERT Up VALUES ('X', 2);\nWITH s AS (SELECT k, w FROM Up) UPDATE a SET v = s.w FROM Lo AS a JOIN s ON s.k = a.k;\n"
     "WITH s AS (SELECT k, 'Y' AS y FROM Up) INSERT Lo SELECT y, 3 FROM s WHERE s.k = 'x' AND y = 'y'\n"
     "SELECT k, v FROM Lo ORDER BY v",
     {"(1 rows)", "(1 rows)", "(1 rows)", "(1 rows)", "cols k,v", "row x,2", "row Y,3"}},
    {"a common table expression's column of another collation joined before an UPDATE is error 468",
     "CREATE TABLE Lo (k varchar(10), v int)\nCREATE TABLE Cs (k varchar(10) COLLATE Latin1_General_CS_AS);\n"
     "WITH s AS (SELECT k FROM Cs) UPDATE a SET v = 1 FROM Lo AS a JOIN s ON a.k = s.k",
     {}, 468, 3,
     "Cannot resolve the collation conflict between \"Latin1_General_CS_AS\" and \"SQL_Latin1_General_CP1_CI_AS\" in "
     "the equal to operation."},
    {"an UPDATE's FROM join of columns of two collations is error 468, and no row changes",
     "CREATE TABLE Ci (v varchar(10) COLLATE Latin1_General_CI_AS, n int)\nCREATE TABLE Cs (v varchar(10) COLLATE "
     "Latin1_General_CS_AS, n int)\nINSERT Ci VALUES ('X', 1)\nINSERT Cs VALUES ('x', 0)\n"
     "UPDATE a SET n = b.n FROM Cs AS a JOIN Ci AS b ON a.v = b.v COLLATE Latin1_General_CI_AS\n"
     "UPDATE a SET n = 5 FROM Cs AS a JOIN Ci AS b ON b.n = 1 WHERE a.v = b.v",
     {"(1 rows)", "(1 rows)", "(1 rows)"}, 468, 6,
     "Cannot resolve the collation conflict between \"Latin1_General_CI_AS\" and \"Latin1_General_CS_AS\" in "
     "the equal to operation."},
    {"a MERGE whose ON clause compares columns of two collations is error 468",
     "CREATE TABLE Ci (v varchar(10) COLLATE Latin1_General_CI_AS, n int)\nCREATE TABLE Cs (v varchar(10) COLLATE "
     "Latin1_General_CS_AS, n int)\nINSERT Ci VALUES ('X', 1)\nINSERT Cs VALUES ('x', 0)\n"
     "MERGE Cs AS t USING Ci AS s ON t.v = s.v WHEN MATCHED THEN UPDATE SET n = s.n\n"
     "WHEN NOT MATCHED THEN INSERT (v, n) VALUES (s.v, s.n);",
     {"(1 rows)", "(1 rows)"}, 468, 5,
     "Cannot resolve the collation conflict between \"Latin1_General_CI_AS\" and \"Latin1_General_CS_AS\" in "
     "the equal to operation."},
    {"a column whose branches are columns of two collations is refused",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM (SELECT c FROM CsBase UNION ALL SELECT d FROM CsBase) AS t\n"
                   "WHERE c LIKE 'a%'",
     {"(2 rows)"}, 40517, 3,
     "Keyword or statement option 'a column whose queries give it different collations' is not supported in this "
     "version of SQL Server."},
    {"a text of two columns' collations may be measured, converted by COLLATE or compared beside a constant",
     KOVRA_CS_BASE "SELECT LEN(c + d) AS n, (c + d) COLLATE Latin1_General_CI_AS AS j FROM CsBase WHERE id = 1\n"
                   "SELECT c FROM CsBase WHERE id = 1 UNION SELECT d COLLATE Latin1_General_CS_AS FROM CsBase ORDER BY c\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c + 'x' = 'abcBx'",
     {"(2 rows)", "cols n,j", "row 8,abcBabcB", "cols c", "row abcB", "row ABCb", "cols k", "row 1"}},
    {"selecting + over columns of two collations is error 451",
     KOVRA_CS_BASE "SELECT id,\n c + d AS j FROM CsBase",
     {"(2 rows)"}, 451, 4,
     "Cannot resolve collation conflict between \"Latin1_General_CS_AS\" and \"SQL_Latin1_General_CP1_CI_AS\" in add "
     "operator occurring in SELECT statement column 2."},
    {"a UNION ALL of columns of two collations is error 451",
     KOVRA_CS_BASE "SELECT d FROM CsBase\nUNION ALL\nSELECT c FROM CsBase",
     {"(2 rows)"}, 451, 5,
     "Cannot resolve collation conflict between \"SQL_Latin1_General_CP1_CI_AS\" and \"Latin1_General_CS_AS\" in "
     "UNION ALL operator occurring in SELECT statement column 1."},
    {"selecting a CASE between columns of two collations is error 451",
     KOVRA_CS_BASE "SELECT CASE WHEN id = 1 THEN c ELSE d END AS r FROM CsBase",
     {"(2 rows)"}, 451, 3,
     "Cannot resolve collation conflict between \"Latin1_General_CS_AS\" and \"SQL_Latin1_General_CP1_CI_AS\" in CASE "
     "operator occurring in SELECT statement column 1."},
    {"a COLLATE clause after a CASE between columns of two collations decides its collation",
     KOVRA_CS_BASE "SELECT (CASE WHEN id > 10 THEN c ELSE d END) COLLATE Latin1_General_CI_AS AS r FROM CsBase ORDER "
                   "BY id\nSELECT COUNT(*) AS k FROM CsBase WHERE (CASE WHEN id = 1 THEN c ELSE d END) COLLATE "
                   "Latin1_General_CS_AS = 'abcB'",
     {"(2 rows)", "cols r", "row abcB", "row ABCb", "cols k", "row 1"}},
    {"inserting + over columns of two collations is error 457",
     KOVRA_CS_BASE "CREATE TABLE Joined (j varchar(20))\nINSERT INTO Joined (j) SELECT c + d FROM CsBase",
     {"(2 rows)"}, 457, 4,
     "Implicit conversion of varchar value to varchar cannot be performed because the collation of the value is "
     "unresolved due to a collation conflict between \"Latin1_General_CS_AS\" and \"SQL_Latin1_General_CP1_CI_AS\" in "
     "add operator."},
    {"assigning + over columns of two collations to a variable is error 457",
     KOVRA_CS_BASE "DECLARE @j varchar(20)\nSELECT @j = d + c FROM CsBase",
     {"(2 rows)"}, 457, 4,
     "Implicit conversion of varchar value to varchar cannot be performed because the collation of the value is "
     "unresolved due to a collation conflict between \"SQL_Latin1_General_CP1_CI_AS\" and \"Latin1_General_CS_AS\" in "
     "add operator."},
    {"comparing + over columns of two collations is error 468",
     KOVRA_CS_BASE "SELECT id FROM CsBase\nWHERE c + d = 'abcBabcB'",
     {"(2 rows)"}, 468, 4,
     "Cannot resolve the collation conflict between \"SQL_Latin1_General_CP1_CI_AS\" and \"Latin1_General_CS_AS\" in "
     "the equal to operation."},
    {"LIKE, CHARINDEX and REPLACE over + of a column and a constant search under the column's collation",
     KOVRA_CS_BASE "SELECT id FROM CsBase WHERE c + 'x' LIKE 'abcb%'\nSELECT id FROM CsBase WHERE d + 'x' LIKE 'abcb%' "
                   "ORDER BY id\nSELECT CHARINDEX('bc', c + 'x') AS i, REPLACE(c + 'x', 'ab', '-') AS r, "
                   "CHARINDEX('bc', d + 'x') AS j FROM CsBase WHERE id = 2",
     {"(2 rows)", "cols id", "cols id", "row 1", "row 2", "cols i,r,j", "row 0,ABCbx,2"}},
    {"a COLLATE clause on an operand of + belongs to that operand: the texts are joined under it",
     KOVRA_CS_BASE "SELECT c COLLATE Latin1_General_CI_AS + d AS j, d + c COLLATE Latin1_General_CS_AS + '!' AS e FROM "
                   "CsBase WHERE id = 1\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE c COLLATE Latin1_General_CI_AS + d = 'ABCBABCB'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE d + c COLLATE Latin1_General_CS_AS = 'abcBabcB'\n"
                   "SELECT COUNT(*) AS k FROM CsBase WHERE 'abcbABCB' = c COLLATE SQL_Latin1_General_CP1_CI_AS + 'abcb'",
     {"(2 rows)", "cols j,e", "row abcBabcB,abcBabcB!", "cols k", "row 2", "cols k", "row 1", "cols k", "row 2"}},
    {"comparing texts under two COLLATE clauses of different collations is error 468",
     KOVRA_CS_BASE "SELECT COUNT(*) AS k FROM CsBase WHERE c COLLATE Latin1_General_CS_AS = d COLLATE "
                   "Latin1_General_CS_AS\nSELECT COUNT(*) AS k FROM CsBase\n"
                   "WHERE c COLLATE Latin1_General_CS_AS = 'abcb' COLLATE Latin1_General_CI_AS",
     {"(2 rows)", "cols k", "row 2"}, 468, 5,
     "Cannot resolve the collation conflict between \"Latin1_General_CI_AS\" and \"Latin1_General_CS_AS\" in the "
     "equal to operation."},
    {"LIKE over + of columns of two collations is error 446",
     KOVRA_CS_BASE "SELECT id FROM CsBase\nWHERE c + d LIKE 'abc%'",
     {"(2 rows)"}, 446, 4, "Cannot resolve collation conflict for like operation."},
    {"CHARINDEX in + of columns of two collations is error 446",
     KOVRA_CS_BASE "SELECT CHARINDEX('b', d + c) AS i FROM CsBase",
     {"(2 rows)"}, 446, 3, "Cannot resolve collation conflict for charindex operation."},
};

#undef KOVRA_CS_BASE

class DerivedCollations : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
};

} // namespace

TEST_P(DerivedCollations, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sources, DerivedCollations, ::testing::ValuesIn(kDerivedCollations),
                         [](const auto &info) { return testName(info.param.title); });
