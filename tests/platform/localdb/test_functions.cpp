#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kCases[] = {
    {"scalar function with parameters", "SELECT dbo.fnAdd(2, 3) AS s", {"cols s", "row 5"}},
    {"scalar function per row",
     "SELECT id, dbo.fnAdd(id, 10) AS n FROM Numbers ORDER BY id",
     {"cols id,n", "row 1,11", "row 2,12", "row 3,13"}},
    {"function with statements", "SELECT dbo.fnGrade(95) AS a, dbo.fnGrade(50) AS b", {"cols a,b", "row A,B"}},
    {"the return value takes the declared type", "SELECT dbo.fnShort('abcdef') AS s", {"cols s", "row abc"}},
    {"function calling itself", "SELECT dbo.fnFact(5) AS f", {"cols f", "row 120"}},
    {"function in SET, DECLARE and WHERE",
     "DECLARE @x int = dbo.fnAdd(1, 1)\nSET @x = dbo.fnAdd(@x, 5)\nSELECT @x AS x, COUNT(*) AS n FROM Numbers WHERE "
     "dbo.fnAdd(id, 0) >= 2",
     {"cols x,n", "row 7,2"}},
    {"a function may not change a table",
     "CREATE FUNCTION dbo.fnLog (@n int) RETURNS int AS\nBEGIN\n  DECLARE @t TABLE (n int)\n  INSERT INTO @t VALUES "
     "(@n)\n  UPDATE x SET n = 0 FROM @t x\n  DELETE FROM Numbers WHERE id = @n\n  RETURN @n\nEND",
     {},
     443,
     6,
     "Invalid use of a side-effecting operator 'DELETE' within a function."},
    {"a function may not draw NEWID",
     "CREATE FUNCTION dbo.fnId () RETURNS uniqueidentifier AS\nBEGIN\n  RETURN NEWID()\nEND",
     {},
     443,
     3,
     "Invalid use of a side-effecting operator 'newid' within a function."},
    {"a function may not PRINT",
     "CREATE FUNCTION dbo.fnSay () RETURNS int AS\nBEGIN\n  PRINT 'x'\n  RETURN 1\nEND",
     {},
     443,
     3,
     "Invalid use of a side-effecting operator 'PRINT' within a function."},
    {"a function may not return rows to the client; SELECT assigning a variable is no output",
     "CREATE FUNCTION dbo.fnShow (@n int) RETURNS int AS\nBEGIN\n  DECLARE @x int\n  SELECT @x = @n\n  SELECT @n AS "
     "n\n  RETURN @x\nEND",
     {},
     444,
     5,
     "Select statements included within a function cannot return data to a client."},
    {"a function may not EXEC a text",
     "CREATE FUNCTION dbo.fnDynamic () RETURNS int AS\nBEGIN\n  EXEC ('SELECT 1')\n  RETURN 1\nEND",
     {},
     443,
     3,
     "Invalid use of a side-effecting operator 'EXECUTE STRING' within a function."},
    {"a function may not SET DATEFIRST; a variable it may",
     "CREATE FUNCTION dbo.fnWeek () RETURNS int AS\nBEGIN\n  DECLARE @d int\n  SET @d = 1\n  SET DATEFIRST 1\n"
     "  RETURN @d\nEND",
     {},
     443,
     5,
     "Invalid use of a side-effecting operator 'SET COMMAND' within a function."},
    {"a function may not begin a transaction",
     "CREATE FUNCTION dbo.fnTran () RETURNS int AS\nBEGIN\n  BEGIN TRAN\n  RETURN 1\nEND",
     {},
     443,
     3,
     "Invalid use of a side-effecting operator 'BEGIN TRANSACTION' within a function."},
    {"a function may not read a temporary table",
     "CREATE FUNCTION dbo.fnTemp () RETURNS int AS\nBEGIN\n  RETURN (SELECT COUNT(*) FROM #work)\nEND",
     {},
     2772,
     3,
     "Cannot access temporary tables from within a function."},
    {"a function's last statement is a RETURN even when both branches of an IF before it return",
     "CREATE FUNCTION dbo.fnBranch (@n int) RETURNS int AS BEGIN IF @n > 0 RETURN 1 ELSE RETURN 0 END",
     {},
     455,
     1,
     "The last statement included within a function must be a return statement."},
    {"a multi-statement table-valued function ends in RETURN too",
     "CREATE FUNCTION dbo.fnFill () RETURNS @t TABLE (a int) AS BEGIN INSERT INTO @t VALUES (1) END",
     {},
     455,
     1,
     "The last statement included within a function must be a return statement."},
    {"a multi-statement table-valued function's RETURN takes no value",
     "CREATE FUNCTION dbo.fnList () RETURNS @t TABLE (a int) AS\nBEGIN\n  INSERT INTO @t VALUES (1)\n  RETURN 1\nEND",
     {},
     178,
     4,
     "A RETURN statement with a return value cannot be used in this context."},
    {"a scalar function's RETURN without a value is refused",
     "CREATE FUNCTION dbo.fnNothing () RETURNS int AS\nBEGIN\n  RETURN\nEND",
     {},
     40517,
     3,
     "Keyword or statement option 'RETURN without a value in a scalar function' is not supported in this version of "
     "SQL Server."},
    {"a function assigning with SELECT, reading its table variable and ending in RETURN is made and runs",
     "EXEC('CREATE FUNCTION dbo.fnCount (@n int) RETURNS int AS BEGIN DECLARE @t TABLE (a int) DECLARE @c int "
     "INSERT INTO @t SELECT id FROM Numbers WHERE id <= @n; WITH s AS (SELECT a FROM @t) SELECT @c = COUNT(*) FROM s "
     "IF @c = 0 SET @c = -1 RETURN @c END')\nSELECT dbo.fnCount(2) AS two, dbo.fnCount(0) AS none",
     {"cols two,none", "row 2,-1"}},
    {"an error inside a function ends the statement that called it, not the batch",
     "SELECT id, dbo.fnInverse(id - 2) AS v FROM Numbers\nPRINT 'goes on'",
     {"cols id,v", "row 1,-10", "msg 0/0: goes on"},
     8134,
     5,
     "Divide by zero error encountered.",
     "fnInverse"},
    {"too few arguments",
     "SELECT dbo.fnAdd(1)",
     {},
     313,
     1,
     "An insufficient number of arguments were supplied for the procedure or function dbo.fnAdd."},
    {"DEFAULT passes the parameter's declared default",
     "SELECT dbo.fnScale(DEFAULT, DEFAULT) AS a, dbo.fnScale(2, DEFAULT) AS b, dbo.fnScale(DEFAULT, 'x') AS c",
     {"cols a,b,c", "row 30:y,20:y,30:x"}},
    {"DEFAULT in SET, DECLARE and per row",
     "DECLARE @s varchar(20) = dbo.fnScale(DEFAULT, 'd')\nSET @s = @s + '/' + dbo.fnScale(-1, DEFAULT)\nSELECT @s AS s, "
     "dbo.fnScale(id, DEFAULT) AS r FROM Numbers WHERE id = 2",
     {"cols s,r", "row 30:d/-10:y,20:y"}},
    {"DEFAULT for a parameter without one",
     "SELECT dbo.fnAdd(1, DEFAULT)",
     {},
     313,
     1,
     "An insufficient number of arguments were supplied for the procedure or function dbo.fnAdd."},
    {"DEFAULT does not stand for a missing argument",
     "SELECT dbo.fnScale(DEFAULT)",
     {},
     313,
     1,
     "An insufficient number of arguments were supplied for the procedure or function dbo.fnScale."},
    {"too many arguments",
     "SELECT dbo.fnAdd(1, 2, 3)",
     {},
     8144,
     1,
     "Procedure or function dbo.fnAdd has too many arguments specified."},
    // A function may name a procedure in EXEC; running it is the error.
    {"a scalar function that runs a procedure is 557 when the EXEC runs",
     "SELECT dbo.fnCalls(0) AS z\nSELECT dbo.fnCalls(1) AS o",
     {"cols z", "row 0"},
     557,
     5,
     "Only functions and some extended stored procedures can be executed from within a function.",
     "fnCalls"},
    {"a table-valued function that runs a system procedure is 557",
     "SELECT a FROM dbo.fnRows()",
     {},
     557,
     4,
     "Only functions and some extended stored procedures can be executed from within a function.",
     "fnRows"},
    {"RETURNS NULL ON NULL INPUT answers NULL for any NULL argument without running the body",
     "DECLARE @v int = dbo.fnNullSafe(1, NULL)\nSELECT @v AS v, dbo.fnNullSafe(NULL, 2) AS w, dbo.fnNullSafe(1, 2) AS "
     "x, dbo.fnCalled(NULL) AS y",
     {"cols v,w,x,y", "row NULL,NULL,4,7"}},
    {"EXEC of a scalar function binds its arguments as a procedure's and gives its answer to the variable",
     "DECLARE @r int\nEXEC @r = dbo.fnAdd 1, 2\nSELECT @r AS a\nEXEC @r = dbo.fnAdd @b = 5, @a = 1\nSELECT @r AS b\n"
     "DECLARE @s varchar(20)\nEXEC @s = dbo.fnScale @tag = 'z'\nSELECT @s AS c\nEXEC dbo.fnAdd 1, 2\n"
     "EXEC @r = dbo.fnAdd 1",
     {"cols a", "row 3", "cols b", "row 6", "cols c", "row 30:z"},
     201,
     10,
     "Procedure or function 'fnAdd' expects parameter '@b', which was not supplied."},
    {"a function's decimal answer keeps its declared scale, shown, in arithmetic and as text",
     "EXEC('CREATE FUNCTION dbo.fnPrice (@x decimal(8,2)) RETURNS decimal(8,2) AS BEGIN RETURN @x END')\n"
     "SELECT dbo.fnPrice(10) AS a, dbo.fnPrice(id) - 1 AS b, CAST(dbo.fnPrice(2.5) AS varchar(20)) AS c, "
     "dbo.fnPrice(1) + dbo.fnPrice(id) AS d FROM Numbers WHERE id = 3",
     {"cols a,b,c,d", "row 10.00,2.00,2.50,4.00"}},
    {"CONTEXT_INFO() is NULL until SET CONTEXT_INFO, then its value padded with zeros to 128 bytes",
     "SELECT CONTEXT_INFO() AS before\nSET CONTEXT_INFO 0x0102\n"
     "SELECT DATALENGTH(CONTEXT_INFO()) AS d, SUBSTRING(CONTEXT_INFO(), 1, 3) AS s, "
     "CASE WHEN CONTEXT_INFO() = 0x0102 THEN 1 ELSE 0 END AS same",
     {"cols before", "row NULL", "cols d,s,same", "row 128,0x010200,1"}},
    {"the context information a procedure sets from a variable outlives the procedure",
     "EXEC('CREATE PROCEDURE dbo.SetContext AS BEGIN DECLARE @b varbinary(128) = 0xAB; SET CONTEXT_INFO @b END')\n"
     "EXEC dbo.SetContext\nSELECT SUBSTRING(CONTEXT_INFO(), 1, 2) AS s",
     {"cols s", "row 0xAB00"}},
    {"sp_set_session_context keeps a key's value for SESSION_CONTEXT; NULL frees it, an unknown key is NULL",
     "EXEC sp_set_session_context @key = N'user_id', @value = 4\nEXEC sp_set_session_context N'lang', 'English'\n"
     "SELECT CAST(SESSION_CONTEXT(N'user_id') AS int) + 1 AS u, SESSION_CONTEXT(N'lang') AS l, SESSION_CONTEXT(N'none') AS n\n"
     "EXEC sp_set_session_context N'lang', NULL\nSELECT SESSION_CONTEXT(N'lang') AS l",
     {"cols u,l,n", "row 5,English,NULL", "cols l", "row NULL"}},
    {"a key set read-only keeps its value: 15664",
     "EXEC sp_set_session_context N'user_id', 4, 1\nEXEC sp_set_session_context N'user_id', 5\n"
     "SELECT SESSION_CONTEXT(N'user_id') AS u",
     {"cols u", "row 4"},
     15664,
     1,
     "Cannot set key 'user_id' in the session context. The key has been set as read_only for this session.",
     "sp_set_session_context"},
};

class Functions : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Numbers (id int)\nINSERT INTO Numbers VALUES (1), (2), (3)"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnAdd (@a int, @b int)\nRETURNS int\nAS\nBEGIN\n  RETURN @a + "
                           "@b\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnGrade (@n int)\nRETURNS varchar(10)\nAS\nBEGIN\n  DECLARE @r "
                           "varchar(10)\n  IF @n >= 90\n    SET @r = 'A'\n  ELSE\n    SET @r = 'B'\n  RETURN @r\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnShort (@s nvarchar(20))\nRETURNS nvarchar(3)\nAS\nBEGIN\n  RETURN "
                           "@s\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnScale (@n int = 3, @tag varchar(5) = 'y')\nRETURNS varchar(20)\nAS\n"
                           "BEGIN\n  RETURN CAST(@n * 10 AS varchar(10)) + ':' + @tag\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnInverse (@n int)\nRETURNS int\nAS\nBEGIN\n  DECLARE @x int = 10 / "
                           "@n\n  RETURN @x\nEND"));
        run(QStringLiteral("CREATE PROCEDURE uspOne AS SELECT 1 AS one"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnCalls (@n int)\nRETURNS int\nAS\nBEGIN\n  IF @n > 0 EXEC uspOne\n"
                           "  RETURN @n\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnRows ()\nRETURNS @t TABLE (a int) AS\nBEGIN\n  EXEC sp_who\n"
                           "  INSERT INTO @t VALUES (1)\n  RETURN\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnFact (@n int)\nRETURNS int\nAS\nBEGIN\n  IF @n <= 1\n    RETURN "
                           "1\n  RETURN @n * dbo.fnFact(@n - 1)\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnNullSafe (@a int, @b int)\nRETURNS int WITH RETURNS NULL ON NULL "
                           "INPUT\nAS\nBEGIN\n  RETURN ISNULL(@a, 0) + ISNULL(@b, 0) + 1\nEND"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnCalled (@a int)\nRETURNS int WITH CALLED ON NULL INPUT\nAS\nBEGIN\n"
                           "  RETURN ISNULL(@a, 7)\nEND"));
    }
};

} // namespace

TEST_P(Functions, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Functions, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(LocalDbFixture, AnAlteredFunctionRunsItsNewBody)
{
    run(QStringLiteral("CREATE FUNCTION dbo.fnOne ()\nRETURNS int\nAS\nBEGIN\n  RETURN 1\nEND"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT dbo.fnOne() AS v"))), (QList<QStringList>{{"1"}}));
    run(QStringLiteral("ALTER FUNCTION dbo.fnOne ()\nRETURNS int\nAS\nBEGIN\n  RETURN 2\nEND"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT dbo.fnOne() AS v"))), (QList<QStringList>{{"2"}}));
}

// A function's body ends at its first error: a loop whose every round fails does not go round
// again, whether the function returns a value or a table.
TEST_F(LocalDbFixture, AFunctionEndsAtItsFirstErrorEvenInALoop)
{
    run(QStringLiteral("CREATE FUNCTION dbo.fnSpin (@n int)\nRETURNS int\nAS\nBEGIN\n  DECLARE @i int = 0\n  WHILE "
                       "@i < @n\n    SET @i = @i + 1 / 0\n  RETURN @i\nEND"));
    run(QStringLiteral("CREATE FUNCTION dbo.fnSpinRows (@n int)\nRETURNS @r TABLE (i int)\nAS\nBEGIN\n  DECLARE @i "
                       "int = 0\n  WHILE @i < @n\n  BEGIN\n    INSERT INTO @r VALUES (@i)\n    SET @i = @i + "
                       "CAST('x' AS int)\n  END\n  RETURN\nEND"));
    const struct
    {
        const char *call;
        int number;
        int line;
        const char *procedure;
    } cases[] = {{"SELECT dbo.fnSpin(3) AS v", 8134, 7, "fnSpin"},
                 {"SELECT i FROM dbo.fnSpinRows(3)", 245, 9, "fnSpinRows"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        const localdb::ServerMessage m = fail(QString::fromLatin1(c.call));
        EXPECT_EQ(m.number, c.number);
        EXPECT_EQ(m.line, c.line);
        EXPECT_EQ(m.procedure, QString::fromLatin1(c.procedure));
    }
}

// A function may change its own table variables, by any form of INSERT, UPDATE or DELETE.
TEST_F(LocalDbFixture, AFunctionChangesItsTableVariablesWithTopToo)
{
    run(QStringLiteral("CREATE FUNCTION dbo.fnTrim ()\nRETURNS int\nAS\nBEGIN\n  DECLARE @t TABLE (i int)\n  INSERT "
                       "INTO @t VALUES (1), (2), (3)\n  DELETE TOP (1) FROM @t\n  UPDATE TOP (50) PERCENT @t SET i = "
                       "0\n  RETURN (SELECT COUNT(*) FROM @t)\nEND"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT dbo.fnTrim() AS n"))), (QList<QStringList>{{"2"}}));
}

// A function keeps the SET QUOTED_IDENTIFIER it was created under, as procedures and views do.
TEST_F(LocalDbFixture, AFunctionReadsItsTextUnderTheQuotedIdentifierItWasCreatedWith)
{
    run(QStringLiteral("SET QUOTED_IDENTIFIER OFF"));
    run(QStringLiteral("CREATE FUNCTION dbo.fnText ()\nRETURNS varchar(10)\nAS\nBEGIN\n  RETURN \"text\"\nEND"));
    run(QStringLiteral("SET QUOTED_IDENTIFIER ON"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT dbo.fnText() AS v"))), (QList<QStringList>{{"text"}}));
}

// The FROM of IS [NOT] DISTINCT FROM is no FROM clause of DELETE or UPDATE.
TEST_F(LocalDbFixture, DistinctFromInDeleteAndUpdateIsNoFromClause)
{
    run(QStringLiteral("CREATE TABLE D (a int)\nINSERT INTO D VALUES (1), (2), (NULL)"));
    run(QStringLiteral("DELETE FROM D WHERE a IS NOT DISTINCT FROM NULL"));
    run(QStringLiteral("UPDATE D SET a = 5 WHERE a IS DISTINCT FROM 1"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT a FROM D ORDER BY a"))), (QList<QStringList>{{"1"}, {"5"}}));
}
