#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kCases[] = {
    {"common table expression",
     "WITH c AS (SELECT id, name FROM Staff WHERE id > 1)\nSELECT name FROM c ORDER BY name",
     {"cols name", "row Bob", "row Cy", "row Di"}},
    {"common table expressions with column lists reading each other",
     "WITH a (n) AS (SELECT 1), b AS (SELECT n + 1 AS m FROM a)\nSELECT a.n, b.m FROM a CROSS JOIN b",
     {"cols n,m", "row 1,2"}},
    {"recursive common table expression",
     "WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5)\nSELECT SUM(i) AS total FROM n",
     {"cols total", "row 15"}},
    {"recursive common table expression over a hierarchy",
     "WITH chain AS (SELECT id, name, 0 AS depth FROM Staff WHERE boss IS NULL\n  UNION ALL\n  SELECT s.id, s.name, "
     "c.depth + 1 FROM Staff s JOIN chain c ON s.boss = c.id)\nSELECT name, depth FROM chain ORDER BY depth, name",
     {"cols name,depth", "row Ann,0", "row Bob,1", "row Cy,1", "row Di,2"}},
    {"common table expression after a statement ended by a semicolon",
     "DECLARE @min int = 2;\nWITH c AS (SELECT id FROM Staff WHERE id >= @min)\nSELECT COUNT(*) AS n FROM c",
     {"cols n", "row 3"}},
    {"common table expressions with TOP and ORDER BY pick their rows",
     "WITH last2 AS (SELECT TOP 2 id, name FROM Staff ORDER BY id DESC),\n"
     "  first AS (SELECT TOP (1) name FROM Staff ORDER BY name)\n"
     "SELECT l.name, f.name AS f FROM last2 l CROSS JOIN first f ORDER BY l.id",
     {"cols name,f", "row Cy,Ann", "row Di,Ann"}},
    {"common table expressions with TOP of a variable, PERCENT and WITH TIES",
     "DECLARE @n int = 3;\nWITH v AS (SELECT TOP (@n) id FROM Staff ORDER BY id), p AS (SELECT TOP 50 PERCENT id "
     "FROM Staff ORDER BY id DESC),\n  t AS (SELECT TOP 2 WITH TIES id FROM Staff ORDER BY boss)\n"
     "SELECT (SELECT SUM(id) FROM v) AS v, (SELECT MIN(id) FROM p) AS p, (SELECT COUNT(*) FROM t) AS t",
     {"cols v,p,t", "row 6,3,3"}},
    {"TOP of a common table expression's first query of a UNION",
     "WITH c AS (SELECT TOP 1 id FROM Staff UNION ALL SELECT id FROM Staff) SELECT COUNT(*) AS n FROM c",
     {"cols n", "row 5"}},
    {"common table expression before INSERT",
     "WITH c AS (SELECT id FROM Staff)\nINSERT INTO Staff (id, name) SELECT id + 10, 'x' FROM c\nSELECT COUNT(*) AS n "
     "FROM Staff WHERE name = 'x'",
     {"(4 rows)", "cols n", "row 4"}},
    {"SELECT INTO a user table keeps the column types",
     "SELECT id, name INTO Copy FROM Staff WHERE id < 3\nSELECT id, name FROM Copy ORDER BY id\nSELECT c.name, "
     "t.name AS type, c.length FROM syscolumns c JOIN systypes t ON t.xusertype = c.xusertype WHERE c.id = "
     "OBJECT_ID('Copy') ORDER BY c.colid",
     {"(2 rows)", "cols id,name", "row 1,Ann", "row 2,Bob", "cols name,type,length", "row id,int,4",
      "row name,nvarchar,40"}},
    {"SELECT INTO keeps a (max) column (max), its values whole",
     "CREATE TABLE #w (b nvarchar(max), v varbinary(max))\nINSERT #w VALUES (N'hello world', 0x010203)\n"
     "SELECT b, v INTO Wide FROM #w\nSELECT b, v FROM Wide\nSELECT COL_LENGTH('Wide', 'b') AS b, "
     "COL_LENGTH('Wide', 'v') AS v",
     {"(1 rows)", "(1 rows)", "cols b,v", "row hello world,0x010203", "cols b,v", "row -1,-1"}},
    {"SELECT INTO a temporary table from expressions",
     "SELECT id * 10 AS ten, 'x' + name AS tag INTO #t FROM Staff WHERE id <= 2\nSELECT ten, tag FROM #t ORDER BY "
     "ten",
     {"(2 rows)", "cols ten,tag", "row 10,xAnn", "row 20,xBob"}},
    {"SELECT INTO gives a column of an expression the expression's type",
     "SELECT CAST(id AS bigint) AS b, CAST(id AS decimal(9, 3)) AS d, CONVERT(varchar(5), id) AS v, name + N'!' AS n "
     "INTO Typed FROM Staff WHERE id = 1\nSELECT b, d, v, n FROM Typed\nSELECT c.name, t.name AS type, c.length, "
     "c.xprec, c.xscale FROM syscolumns c JOIN systypes t ON t.xusertype = c.xusertype WHERE c.id = "
     "OBJECT_ID('Typed') ORDER BY c.colid",
     {"(1 rows)", "cols b,d,v,n", "row 1,1.000,1,Ann!", "cols name,type,length,xprec,xscale", "row b,bigint,8,19,0",
      "row d,decimal,5,9,3", "row v,varchar,5,0,0", "row n,nvarchar,42,0,0"}},
    {"SELECT INTO from a common table expression",
     "WITH c AS (SELECT name FROM Staff WHERE boss = 1)\nSELECT * INTO #bosses FROM c\nSELECT name FROM #bosses ORDER "
     "BY name",
     {"(2 rows)", "cols name", "row Bob", "row Cy"}},
    {"SELECT * INTO from a derived table or common table expression gives computed columns their types",
     "CREATE TABLE #s (g char(1), amt decimal(9,2), d date, code char(3))\n"
     "INSERT #s VALUES ('a', 10.10, '20240101', 'xy'), ('a', 20.20, '20240301', 'xy')\n"
     "SELECT * INTO Sums FROM (SELECT g, SUM(amt) AS s, AVG(amt) AS a, MAX(d) AS md, COUNT_BIG(*) AS n, "
     "MAX(code) + '!' AS t FROM #s GROUP BY g) x;\n"
     "WITH c AS (SELECT SUM(amt) AS s, MAX(d) AS md FROM #s) SELECT * INTO Sums2 FROM c\n"
     "SELECT g, s, a, md, n, t FROM Sums\n"
     "SELECT OBJECT_NAME(object_id) AS o, name, TYPE_NAME(system_type_id) AS t, max_length, precision, scale FROM "
     "sys.columns WHERE object_id IN (OBJECT_ID('Sums'), OBJECT_ID('Sums2')) ORDER BY o, column_id",
     {"(2 rows)", "(1 rows)", "(1 rows)", "cols g,s,a,md,n,t", "row a,30.30,15.150000,2024-03-01,2,xy !",
      "cols o,name,t,max_length,precision,scale", "row Sums,g,char,1,0,0", "row Sums,s,decimal,17,38,2",
      "row Sums,a,decimal,17,38,6", "row Sums,md,date,3,10,0", "row Sums,n,bigint,8,19,0", "row Sums,t,varchar,4,0,0",
      "row Sums2,s,decimal,17,38,2", "row Sums2,md,date,3,10,0"}},
    {"SELECT * INTO from a UNION or VALUES of texts makes the longest text's column",
     "SELECT * INTO U1 FROM (SELECT 'ab' AS t, N'x' AS w UNION ALL SELECT 'abcd', N'yz') x\n"
     "SELECT * INTO U2 FROM (VALUES (1, 'a'), (2, 'bcd')) v(i, t)\n"
     "SELECT OBJECT_NAME(object_id) AS o, name, TYPE_NAME(system_type_id) AS t, max_length FROM sys.columns WHERE "
     "object_id IN (OBJECT_ID('U1'), OBJECT_ID('U2')) ORDER BY o, column_id\n"
     "SELECT DATALENGTH(t) AS l FROM U2 ORDER BY i",
     {"(2 rows)", "(2 rows)", "cols o,name,t,max_length", "row U1,t,varchar,4", "row U1,w,nvarchar,4",
      "row U2,i,int,4", "row U2,t,varchar,3", "cols l", "row 1", "row 3"}},
    {"SELECT INTO over UNION ALL makes each column of the type all its queries' items fit in",
     "SELECT CAST('ab' AS varchar(2)) AS s, CAST(1 AS smallint) AS n, CAST(1.5 AS decimal(3,1)) AS d INTO U3\n"
     "UNION ALL SELECT 'abcd', 70000, CAST(12.25 AS decimal(4,2))\n"
     "SELECT name, TYPE_NAME(system_type_id) AS t, max_length, precision, scale FROM sys.columns WHERE object_id = "
     "OBJECT_ID('U3') ORDER BY column_id",
     {"(2 rows)", "cols name,t,max_length,precision,scale", "row s,varchar,4,0,0", "row n,int,4,10,0",
      "row d,decimal,5,4,2"}},
    {"SUM and AVG of smallmoney are money, of real float",
     "CREATE TABLE #m (v smallmoney, r real)\nINSERT #m VALUES (200000, 1.5), (200000, 2.5)\n"
     "SELECT SUM(v) AS s, AVG(v) AS a, SUM(r) AS sr INTO Totals FROM #m\nSELECT s, a, sr FROM Totals\n"
     "SELECT name, TYPE_NAME(system_type_id) AS t FROM sys.columns WHERE object_id = OBJECT_ID('Totals') ORDER BY "
     "column_id",
     {"(2 rows)", "(1 rows)", "cols s,a,sr", "row 400000.0000,200000.0000,4", "cols name,t", "row s,money",
      "row a,money", "row sr,float"}},
    {"SELECT INTO makes columns of constants and of ISNULL over a constant NOT NULL, of int precision 10",
     "SELECT 'x' AS a, -1 AS b, ISNULL(boss, 0) AS c, boss AS d INTO Flags FROM Staff\n"
     "SELECT name, precision, is_nullable FROM sys.columns WHERE object_id = OBJECT_ID('Flags') ORDER BY column_id",
     {"(4 rows)", "cols name,precision,is_nullable", "row a,0,0", "row b,10,0", "row c,10,0", "row d,10,1"}},
    {"SELECT INTO of a constant column refuses a later NULL",
     "SELECT 0 AS n INTO Zero\nINSERT INTO Zero VALUES (NULL)",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     515,
     2,
     "Cannot insert the value NULL into column 'n', table 'KovraTest.dbo.Zero'; column does not allow nulls. INSERT "
     "fails."},
    {"SELECT INTO a table that exists",
     "SELECT id INTO Staff FROM Staff",
     {},
     2714,
     1,
     "There is already an object named 'Staff' in the database."},
    {"SELECT INTO a column without a name",
     "SELECT id + 1 INTO #t FROM Staff",
     {},
     1038,
     1,
     "An object or column name is missing or empty. For SELECT INTO statements, verify each column has a name. For "
     "other statements, look for empty alias names. Aliases defined as \"\" or [] are not allowed. Change the alias "
     "to a valid name."},
};

class QueriesInto : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Staff (id int PRIMARY KEY, name nvarchar(20) NOT NULL, boss int NULL)"));
        run(QStringLiteral("INSERT INTO Staff VALUES (1, N'Ann', NULL), (2, N'Bob', 1), (3, N'Cy', "
                           "1), (4, N'Di', 2)"));
    }
};

} // namespace

TEST_P(QueriesInto, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, QueriesInto, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });
