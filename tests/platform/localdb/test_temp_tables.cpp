#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kTempCases[] = {
    {"temporary table: create, fill, read, change, drop",
     "CREATE TABLE #t (a int, b nvarchar(10) NOT NULL)\nINSERT INTO #t VALUES (1, N'x'), (2, N'y')\nUPDATE #t SET b "
     "= b + N'!' WHERE a = 2\nSELECT a, b FROM #t ORDER BY a\nDELETE FROM #t WHERE a = 1\nSELECT COUNT(*) AS n FROM "
     "#t\nDROP TABLE #t\nSELECT * FROM #t",
     {"(2 rows)", "(1 rows)", "cols a,b", "row 1,x", "row 2,y!", "(1 rows)", "cols n", "row 1"},
     208,
     8,
     "Invalid object name '#t'."},
    {"temporary table joined with a user table",
     "INSERT INTO Customers VALUES (1, N'Ann'), (2, N'Bob')\nCREATE TABLE #ids (id int)\nINSERT INTO #ids VALUES "
     "(2)\nSELECT c.name FROM Customers c JOIN #ids i ON i.id = c.id",
     {"(2 rows)", "(1 rows)", "cols name", "row Bob"}},
    {"temporary table that exists",
     "CREATE TABLE #t (a int)\nCREATE TABLE #t (a int)",
     {},
     2714,
     2,
     "There is already an object named '#t' in the database."},
    {"a batch that drops its temporary table and makes it again is 2714 before any statement runs",
     "PRINT 'start'\nCREATE TABLE #w (k int)\nDROP TABLE #w\nCREATE TABLE #w (k int, v int)",
     {},
     2714,
     4,
     "There is already an object named '#w' in the database."},
    {"SELECT INTO one temporary table in both branches of an IF is 2714 before any statement runs",
     "DECLARE @x int = 1\nPRINT 'start'\nIF @x = 1\n  SELECT 1 AS a INTO #t\nELSE\n  SELECT 2 AS a INTO #t",
     {},
     2714,
     6,
     "There is already an object named '#t' in the database."},
    {"dropping a temporary table that does not exist",
     "DROP TABLE IF EXISTS #none\nDROP TABLE #none",
     {},
     3701,
     2,
     "Cannot drop the table '#none', because it does not exist or you do not have permission."},
    {"OBJECT_ID through tempdb",
     "SELECT OBJECT_ID('tempdb..#t') AS before\nCREATE TABLE #t (a int)\nIF OBJECT_ID('tempdb..#t') IS NOT NULL "
     "DROP TABLE #t\nSELECT OBJECT_ID('tempdb..#t') AS after",
     {"cols before", "row NULL", "cols after", "row NULL"}},
    {"COL_LENGTH through tempdb: a temporary table's column in bytes, -1 for max, NULL for none",
     "CREATE TABLE #t (a nvarchar(30), b varchar(max), c decimal(8, 3), d datetime2(3))\n"
     "IF COL_LENGTH('tempdb..#t', 'e') IS NULL ALTER TABLE #t ADD e char(4) NULL\n"
     "SELECT COL_LENGTH('tempdb..#t', 'a') AS a, COL_LENGTH('tempdb..#t', 'b') AS b, COL_LENGTH('tempdb..#t', 'c') "
     "AS c, COL_LENGTH('tempdb..#t', 'd') AS d, COL_LENGTH('tempdb..#t', 'e') AS e, COL_LENGTH('tempdb..#t', 'f') AS "
     "f, COL_LENGTH('tempdb..#none', 'a') AS g",
     {"cols a,b,c,d,e,f,g", "row 60,-1,5,7,4,NULL,NULL"}},
    {"NOT NULL of a temporary table",
     "CREATE TABLE #t (a int NOT NULL)\nINSERT INTO #t VALUES (NULL)\nSELECT COUNT(*) AS n FROM #t",
     {"msg 3621/0: The statement has been terminated.", "cols n", "row 0"},
     515,
     2,
     "Cannot insert the value NULL into column 'a', table 'tempdb.dbo.#t'; column does not allow nulls. INSERT "
     "fails."},
    {"table variable with an identity column",
     "DECLARE @t TABLE (id int IDENTITY(1, 1), name nvarchar(10) NOT NULL)\nINSERT INTO @t (name) VALUES (N'a'), "
     "(N'b')\nSELECT id, name FROM @t ORDER BY id\nSELECT x.name FROM @t AS x WHERE x.id = 2",
     {"(2 rows)", "cols id,name", "row 1,a", "row 2,b", "cols name", "row b"}},
    {"table variable declared in a loop keeps its rows",
     "DECLARE @i int = 0\nWHILE @i < 3\nBEGIN\n  DECLARE @t TABLE (n int)\n  INSERT INTO @t VALUES (@i)\n  SET @i += "
     "1\nEND\nSELECT COUNT(*) AS n FROM @t",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols n", "row 3"}},
    {"undeclared table variable", "SELECT * FROM @none", {}, 1087, 1, "Must declare the table variable \"@none\"."},
    {"table variable used as a scalar",
     "DECLARE @t TABLE (a int)\nSELECT @t",
     {},
     137,
     2,
     "Must declare the scalar variable \"@t\"."},
    {"table variable of a procedure", "EXEC usp_Numbers 4\nEXEC usp_Numbers 2", {"cols n", "row 4", "cols n", "row 2"}},
    {"a procedure's temporary table of its caller's name is its own until it ends or drops it",
     "CREATE TABLE #t (a int)\nINSERT INTO #t VALUES (1)\nEXEC usp_Shadow\nSELECT a FROM #t",
     {"(1 rows)", "cols a", "row 1", "cols b", "row inner", "cols a", "row 1", "cols a", "row 1"}},
    {"a procedure that makes one temporary table twice is 2714",
     "CREATE TABLE #t (a int)\nEXEC ('CREATE TABLE #t (b int)\nCREATE TABLE #t (c int)')",
     {},
     2714,
     2,
     "There is already an object named '#t' in the database."},
    {"ALTER TABLE adds columns to a temporary table, its rows given NULL or the default as the server gives them",
     "CREATE TABLE #t (a int)\nINSERT INTO #t VALUES (1)\nALTER TABLE #t ADD b decimal(5,2) NULL, c varchar(3) NOT NULL "
     "DEFAULT 'xyz', d int DEFAULT 4, e int DEFAULT 5 WITH VALUES\nINSERT INTO #t (a, b) VALUES (2, 1.5)\n"
     "SELECT a, b, c, d, e FROM #t ORDER BY a",
     {"(1 rows)", "(1 rows)", "cols a,b,c,d,e", "row 1,NULL,xyz,NULL,5", "row 2,1.50,xyz,4,5"}},
    {"ALTER TABLE of a temporary table that does not exist is 4902",
     "CREATE TABLE #t (a int)\nALTER TABLE #u ADD b int",
     {},
     4902,
     2,
     "Cannot find the object \"#u\" because it does not exist or you do not have permissions."},
    {"a temporary table of an earlier batch is compiled with the batch: its missing column stops it all",
     "PRINT 'a'\nSELECT nosuch FROM #kept", {}, 207, 2, "Invalid column name 'nosuch'."},
    {"an aggregate of an aggregate over a temporary table of an earlier batch stops the batch before it runs",
     "PRINT 'a'\nSELECT SUM(MAX(a)) AS s FROM #kept", {}, 130, 2,
     "Cannot perform an aggregate function on an expression containing an aggregate or a subquery."},
};

class TempTables : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Customers (id int PRIMARY KEY, name nvarchar(20))"));
        // A temporary table the session has before the batches of the cases.
        run(QStringLiteral("CREATE TABLE #kept (a int)"));
        run(QStringLiteral("CREATE PROCEDURE usp_Numbers @count int\nAS\nSET NOCOUNT ON\nDECLARE @t TABLE (n "
                           "int)\nWHILE @count > 0\nBEGIN\n  INSERT INTO @t VALUES (@count)\n  SET @count -= 1\nEND\n"
                           "SELECT COUNT(*) AS n FROM @t"));
        run(QStringLiteral("CREATE PROCEDURE usp_Shadow AS\nSET NOCOUNT ON\nSELECT a FROM #t\nCREATE TABLE #t (b "
                           "varchar(10))\nINSERT INTO #t VALUES ('inner')\nSELECT b FROM #t\nDROP TABLE #t\n"
                           "SELECT a FROM #t"));
    }
};

} // namespace

TEST_P(TempTables, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, TempTables, ::testing::ValuesIn(kTempCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(LocalDbFixture, TemporaryTablesLiveAsLongAsTheirSession)
{
    run(QStringLiteral("CREATE TABLE #mine (a int)\nINSERT INTO #mine VALUES (7)\nCREATE TABLE ##shared (a "
                       "int)\nINSERT INTO ##shared VALUES (8)"));
    // The next batch of the session, also in another database.
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT a FROM #mine"))), (QList<QStringList>{{"7"}}));
    run(QStringLiteral("USE master"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT a FROM #mine"))), (QList<QStringList>{{"7"}}));

    auto other = openTrusted();
    try {
        other->execute(QStringLiteral("SELECT a FROM #mine"));
        ADD_FAILURE() << "another session sees #mine";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().number, 208);
    }
    EXPECT_EQ(texts(other->execute(QStringLiteral("SELECT a FROM ##shared")).items.value(0).rows),
              (QList<QStringList>{{"8"}}));
    // A session of its own has a #mine of its own.
    other->execute(QStringLiteral("CREATE TABLE #mine (b int)"));

    m_session.reset();
    try {
        other->execute(QStringLiteral("SELECT a FROM ##shared"));
        ADD_FAILURE() << "##shared outlived its session";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().number, 208);
    }
}

TEST_F(LocalDbFixture, TableVariablesEndWithTheirBatch)
{
    run(QStringLiteral("DECLARE @t TABLE (a int)\nINSERT INTO @t VALUES (1)"));
    EXPECT_EQ(fail(QStringLiteral("SELECT * FROM @t")).number, 1087);
}
