// Transactions and scope: table variables outside transactions, subqueries used as values, the
// life of temporary tables made by procedures and dynamic batches, a procedure's transaction count.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const char *const kMoreThanOneValue =
    "Subquery returned more than 1 value. This is not permitted when the subquery follows =, !=, <, <= , >, >= or "
    "when the subquery is used as an expression.";

const char *const kDuplicateKey =
    "Violation of PRIMARY KEY constraint 'PK_Keys'. Cannot insert duplicate key in object 'dbo.Keys'. The duplicate "
    "key value is (1).";

const QueryCase kCases[] = {
    {"ROLLBACK leaves a table variable's rows",
     "DECLARE @t TABLE (x int)\nBEGIN TRAN\nINSERT INTO @t VALUES (1)\nROLLBACK\nSELECT COUNT(*) AS n FROM @t",
     {"(1 rows)", "cols n", "row 1"}},
    {"ROLLBACK leaves a table variable declared inside the transaction",
     "BEGIN TRAN\nDECLARE @t TABLE (x int)\nINSERT INTO @t VALUES (1), (2)\nROLLBACK\nSELECT x FROM @t ORDER BY x",
     {"(2 rows)", "cols x", "row 1", "row 2"}},
    {"ROLLBACK to a savepoint leaves a table variable's rows",
     "DECLARE @t TABLE (x int)\nBEGIN TRAN\nSAVE TRAN s\nINSERT INTO @t VALUES (1)\nINSERT INTO Nums VALUES (9)\n"
     "ROLLBACK TRAN s\nCOMMIT\nSELECT (SELECT COUNT(*) FROM @t) AS t, (SELECT COUNT(*) FROM Nums) AS n",
     {"(1 rows)", "(1 rows)", "cols t,n", "row 1,3"}},
    {"a savepoint named by a variable is rolled back to by the variable's text",
     "DECLARE @sp varchar(40) = 'before_nine'\nBEGIN TRAN\nSAVE TRAN @sp\nINSERT INTO Nums VALUES (9)\nROLLBACK TRAN @sp\n"
     "SELECT @@TRANCOUNT AS tc, (SELECT COUNT(*) FROM Nums) AS n\nCOMMIT",
     {"(1 rows)", "cols tc,n", "row 1,3"}},
    {"savepoint names compare case-sensitively: ROLLBACK TRAN a passes over a later A, and B names nothing",
     "BEGIN TRAN\nSAVE TRAN a\nINSERT INTO Nums VALUES (7)\nSAVE TRAN A\nINSERT INTO Nums VALUES (8)\nROLLBACK TRAN a\n"
     "SELECT COUNT(*) AS n FROM Nums\nROLLBACK TRAN B\nSELECT @@TRANCOUNT AS tc\nROLLBACK",
     {"(1 rows)", "(1 rows)", "cols n", "row 3", "cols tc", "row 1"},
     6401,
     8,
     "Cannot roll back B. No transaction or savepoint of that name was found."},
    {"SET ANSI_NULLS OFF compares a NULL variable or the NULL constant by null-ness; ON again, nothing equals NULL",
     "DECLARE @t TABLE (a int NULL)\nINSERT INTO @t VALUES (NULL), (0), (1)\nDECLARE @v int, @w int = 1\n"
     "SET ANSI_NULLS OFF\nSELECT (SELECT COUNT(*) FROM @t WHERE a = @v) AS eq, (SELECT COUNT(*) FROM @t WHERE a <> NULL) "
     "AS ne, (SELECT COUNT(*) FROM @t WHERE NULL = a) AS rev, (SELECT COUNT(*) FROM @t WHERE a = @w) AS one\n"
     "IF @v = NULL PRINT 'off: null'\nSET ANSI_NULLS ON\nIF @v = NULL PRINT 'on: null'\n"
     "SELECT (SELECT COUNT(*) FROM @t WHERE a = @v) AS eq, (SELECT COUNT(*) FROM @t WHERE a <> NULL) AS ne",
     {"(3 rows)", "cols eq,ne,rev,one", "row 1,2,1,1", "msg 0/0: off: null", "cols eq,ne", "row 0,0"}},
    {"a procedure runs under the ANSI_NULLS setting it was created under, whatever the caller's",
     "SET ANSI_NULLS OFF\nEXEC('CREATE PROCEDURE NullsOff @v int AS IF @v = NULL PRINT ''equal'' ELSE PRINT ''unknown''')\n"
     "SET ANSI_NULLS ON\nEXEC('CREATE PROCEDURE NullsOn @v int AS IF @v = NULL PRINT ''equal'' ELSE PRINT ''unknown''')\n"
     "EXEC NullsOff NULL\nSET ANSI_NULLS OFF\nEXEC NullsOn NULL\nIF NULL = NULL PRINT 'caller: equal'\n"
     "SELECT OBJECTPROPERTY(OBJECT_ID('NullsOff'), 'ExecIsAnsiNullsOn') AS off_proc, m.uses_ansi_nulls AS on_proc "
     "FROM sys.sql_modules m WHERE m.object_id = OBJECT_ID('NullsOn')",
     {"msg 0/0: equal", "msg 0/0: unknown", "msg 0/0: caller: equal", "cols off_proc,on_proc", "row 0,1"}},
    {"scalar and table-valued functions run under the ANSI_NULLS setting they were created under",
     "SET ANSI_NULLS OFF\nEXEC('CREATE FUNCTION NullOff (@v int) RETURNS bit AS BEGIN RETURN CASE WHEN @v = NULL THEN 1 "
     "ELSE 0 END END')\nEXEC('CREATE FUNCTION RowsOff (@v int) RETURNS @t TABLE (r bit) AS BEGIN INSERT @t SELECT CASE "
     "WHEN @v = NULL THEN 1 ELSE 0 END RETURN END')\nSET ANSI_NULLS ON\nEXEC('CREATE FUNCTION NullOn (@v int) RETURNS "
     "bit AS BEGIN RETURN CASE WHEN @v = NULL THEN 1 ELSE 0 END END')\n"
     "SELECT dbo.NullOff(NULL) AS a, dbo.NullOn(NULL) AS b, (SELECT r FROM dbo.RowsOff(NULL)) AS c\nSET ANSI_NULLS OFF\n"
     "SELECT dbo.NullOn(NULL) AS b",
     {"cols a,b,c", "row 1,0,1", "cols b", "row 0"}},
    {"SET CONCAT_NULL_YIELDS_NULL OFF joins a NULL to a text as an empty text; two NULLs stay NULL",
     "SET CONCAT_NULL_YIELDS_NULL OFF\nDECLARE @s varchar(10), @t varchar(10) = 'x'\nSET @t += @s\n"
     "SELECT 'abc' + NULL AS a, @s + @s AS b, @t AS t, 'p' + @s + 'q' AS pq\nSET CONCAT_NULL_YIELDS_NULL ON\n"
     "SELECT 'abc' + NULL AS c, @s + 'k' AS k",
     {"cols a,b,t,pq", "row abc,NULL,x,pq", "cols c,k", "row NULL,NULL"}},
    {"a subquery used as a value gives one row at most",
     "SELECT (SELECT x FROM Nums) AS v\nPRINT 'after'",
     {"msg 0/0: after"},
     512,
     1,
     kMoreThanOneValue},
    {"a subquery compared with = gives one row at most",
     "SELECT COUNT(*) AS n FROM Nums WHERE x = (SELECT x FROM Nums WHERE x > 1)",
     {},
     512,
     1,
     kMoreThanOneValue},
    {"a subquery right after WHERE gives one row at most",
     "SELECT COUNT(*) AS n FROM Nums WHERE (SELECT x FROM Nums WHERE x > 1) = 2",
     {},
     512,
     1,
     kMoreThanOneValue},
    {"a subquery used as a value without rows is NULL",
     "SELECT (SELECT x FROM Nums WHERE x > 10) AS v, (SELECT MAX(x) FROM Nums) AS m",
     {"cols v,m", "row NULL,3"}},
    {"a correlated subquery used as a value",
     "SELECT a.x, (SELECT b.x FROM Nums AS b WHERE b.x = a.x + 1) AS nxt FROM Nums AS a ORDER BY a.x",
     {"cols x,nxt", "row 1,2", "row 2,3", "row 3,NULL"}},
    {"IN and EXISTS take any number of rows",
     "SELECT COUNT(*) AS n FROM Nums WHERE x IN (SELECT x FROM Nums) AND EXISTS (SELECT x FROM Nums)",
     {"cols n", "row 3"}},
    {"a temporary table made by EXEC ends with it",
     "EXEC ('CREATE TABLE #x (a int)')\nSELECT * FROM #x",
     {},
     208,
     2,
     "Invalid object name '#x'."},
    {"a temporary table made by a procedure ends with it",
     "EXEC MakeTemp\nSELECT * FROM #p",
     {"(1 rows)"},
     208,
     2,
     "Invalid object name '#p'."},
    {"a procedure fills its caller's temporary table, which stays",
     "CREATE TABLE #c (a int)\nEXEC FillCaller\nSELECT COUNT(*) AS n FROM #c",
     {"(1 rows)", "cols n", "row 1"}},
    {"an explicit identity value needs IDENTITY_INSERT",
     "INSERT INTO Ident (id, v) VALUES (5, 'x')",
     {},
     544,
     1,
     "Cannot insert explicit value for identity column in table 'Ident' when IDENTITY_INSERT is set to OFF."},
    {"IDENTITY_INSERT ON takes explicit identity values",
     "SET IDENTITY_INSERT Ident ON\nINSERT INTO Ident (id, v) VALUES (5, 'x')\nSET IDENTITY_INSERT Ident OFF\n"
     "INSERT INTO Ident (v) VALUES ('y')\nSELECT id, v FROM Ident ORDER BY id",
     {"(1 rows)", "(1 rows)", "cols id,v", "row 5,x", "row 6,y"}},
    {"IDENTITY_INSERT ON needs a column list",
     "SET IDENTITY_INSERT Ident ON\nINSERT INTO Ident VALUES (5, 'x')",
     {},
     8101,
     2,
     "An explicit value for the identity column in table 'Ident' can only be specified when a column list is used "
     "and IDENTITY_INSERT is ON."},
    {"IDENTITY_INSERT of a table without identity",
     "SET IDENTITY_INSERT Nums ON",
     {},
     8106,
     1,
     "Table 'Nums' does not have the identity property. Cannot perform SET operation."},
    {"@@IDENTITY sees a trigger's insert, SCOPE_IDENTITY the statement's own",
     "INSERT INTO Ident (v) VALUES ('a')\nSELECT @@IDENTITY AS last, SCOPE_IDENTITY() AS own",
     {"(1 rows)", "cols last,own", "row 101,1"}},
    {"SET DATEFORMAT dmy reads the day first",
     "SET DATEFORMAT dmy\nSELECT CAST('05/03/2024' AS date) AS d\nSET DATEFORMAT mdy\nSELECT CAST('05/03/2024' AS date) AS d",
     {"cols d", "row 2024-03-05", "cols d", "row 2024-05-03"}},
    {"a procedure that leaves a transaction open",
     "EXEC OpenTran\nSELECT @@TRANCOUNT AS n\nROLLBACK",
     {"cols n", "row 1"},
     266,
     0,
     "Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. Previous count "
     "= 0, current count = 1.",
     "OpenTran"},
    {"a procedure's SET options end with it: NOCOUNT, DATEFORMAT and DATEFIRST",
     "EXEC SetsOptions\nINSERT INTO Nums VALUES (4)\nSELECT @@DATEFIRST AS df, CAST('05/03/2024' AS date) AS d",
     {"cols df,d", "row 1,2024-03-05", "(1 rows)", "cols df,d", "row 7,2024-05-03"}},
    {"a procedure's SET XACT_ABORT, ANSI_WARNINGS and ARITHABORT end with it",
     "EXEC SetsOptions\nBEGIN TRAN\nSELECT 1/0 AS v\nSELECT @@TRANCOUNT AS tc\nROLLBACK",
     {"cols df,d", "row 1,2024-03-05", "cols tc", "row 1"},
     8134,
     3,
     "Divide by zero error encountered."},
    {"a procedure's SET IDENTITY_INSERT ends with it",
     "EXEC SetsOptions\nINSERT INTO Ident (id, v) VALUES (5, 'x')",
     {"cols df,d", "row 1,2024-03-05"},
     544,
     2,
     "Cannot insert explicit value for identity column in table 'Ident' when IDENTITY_INSERT is set to OFF."},
    {"a trigger's SET options end with it",
     "INSERT INTO Nums VALUES (4)\nSELECT @@DATEFIRST AS df, CAST('05/03/2024' AS date) AS d",
     {"(1 rows)", "cols df,d", "row 7,2024-05-03"}},
    {"a dynamic batch's SET options end with it",
     "EXEC ('SET DATEFIRST 1 SET DATEFORMAT dmy SET NOCOUNT ON')\nINSERT INTO Nums VALUES (4)\n"
     "SELECT @@DATEFIRST AS df, CAST('05/03/2024' AS date) AS d",
     {"(1 rows)", "cols df,d", "row 7,2024-05-03"}},
    {"a float variable within a procedure's integer parameter is cut toward zero",
     "DECLARE @f float = 2.7\nEXEC TakesInt @f",
     {"cols i", "row 2"}},
    {"a float variable beyond a procedure's int parameter",
     "DECLARE @f float = 1e10\nEXEC TakesInt @f",
     {},
     232,
     2,
     "Arithmetic overflow error for type int, value = 10000000000.000000."},
    {"a float variable beyond a procedure's tinyint parameter",
     "DECLARE @f real = -1\nEXEC TakesTiny @f",
     {},
     232,
     2,
     "Arithmetic overflow error for type tinyint, value = -1.000000."},
    {"ROLLBACK of a name that is neither the transaction's nor a savepoint's",
     "BEGIN TRAN outer_tran\nINSERT INTO Nums VALUES (9)\nROLLBACK TRAN inner_tran\n"
     "SELECT @@TRANCOUNT AS tc\nROLLBACK TRAN outer_tran\nSELECT @@TRANCOUNT AS tc, COUNT(*) AS n FROM Nums",
     {"(1 rows)", "cols tc", "row 1", "cols tc,n", "row 0,3"},
     6401,
     3,
     "Cannot roll back inner_tran. No transaction or savepoint of that name was found."},
    {"a dynamic batch runs one level deeper than its caller, sp_executesql's two",
     "SELECT @@NESTLEVEL AS b\nEXEC NestLevels\nEXEC ('SELECT @@NESTLEVEL AS e')",
     {"cols b", "row 0", "cols p", "row 1", "cols e", "row 2", "cols s", "row 3", "cols e", "row 1"}},
    {"@@PROCID is the running procedure's, trigger's or function's id, 0 outside them",
     "SELECT @@PROCID AS outside\nEXEC NamesItself\nINSERT INTO Named VALUES (1)\nSELECT @@PROCID AS after",
     {"cols outside", "row 0", "cols f", "row fnOwnName", "cols p", "row NamesItself", "cols t", "row NamedTrigger",
      "(1 rows)", "cols after", "row 0"}},
    {"an error under a procedure's own XACT_ABORT ends its caller's batch",
     "BEGIN TRAN\nINSERT INTO Keys VALUES (2)\nEXEC AbortsOnDuplicate\nPRINT 'after'",
     {"(1 rows)"},
     2627,
     1,
     kDuplicateKey,
     "AbortsOnDuplicate"},
    {"an error under a dynamic batch's own XACT_ABORT ends its caller's batch",
     "EXEC ('SET XACT_ABORT ON; INSERT INTO Keys VALUES (1); PRINT ''inside''')\nPRINT 'after'",
     {},
     2627,
     1,
     kDuplicateKey},
    {"an error under a procedure's own XACT_ABORT dooms the transaction its caller catches it in",
     "BEGIN TRAN\nBEGIN TRY\n  EXEC AbortsOnDuplicate\nEND TRY\nBEGIN CATCH\n  SELECT XACT_STATE() AS xs, ERROR_NUMBER() "
     "AS n\n  ROLLBACK\nEND CATCH\nSELECT @@TRANCOUNT AS tc",
     {"cols xs,n", "row -1,2627", "cols tc", "row 0"}},
    {"a transaction's application lock is granted at once under its exact name and ends with the transaction",
     "DECLARE @r int\nBEGIN TRAN\nEXEC @r = sp_getapplock @Resource = 'Job', @LockMode = 'Exclusive', @LockTimeout = 0\n"
     "SELECT @r AS r, APPLOCK_MODE('public', 'Job', 'Transaction') AS m, APPLOCK_MODE('public', 'job', 'Transaction') "
     "AS lower\nCOMMIT\nBEGIN TRAN\nSELECT APPLOCK_MODE('public', 'Job', 'Transaction') AS m\nROLLBACK",
     {"cols r,m,lower", "row 0,Exclusive,NoLock", "cols m", "row NoLock"}},
    {"a session's application lock outlives a rollback and is held until released as often as it was taken",
     "DECLARE @a int, @b int, @c int\nEXEC @a = sp_getapplock 'Nightly', 'Shared', 'Session'\nBEGIN TRAN\n"
     "EXEC @b = sp_getapplock 'Nightly', 'Shared', 'Session'\nROLLBACK\nEXEC @c = sp_releaseapplock 'Nightly', 'Session'\n"
     "SELECT @a AS a, @b AS b, @c AS c, APPLOCK_MODE('public', 'Nightly', 'Session') AS held, "
     "APPLOCK_TEST('public', 'Nightly', 'Exclusive', 'Session') AS test\n"
     "EXEC sp_releaseapplock @Resource = 'Nightly', @LockOwner = 'Session'\n"
     "SELECT APPLOCK_MODE('public', 'Nightly', 'Session') AS held",
     {"cols a,b,c,held,test", "row 0,0,0,Shared,1", "cols held", "row NoLock"}},
    {"a lock asked again in a stronger mode is held in it until its last release, one asked in a weaker stays",
     "BEGIN TRAN\nEXEC sp_getapplock 'Form1', 'Shared'\nEXEC sp_getapplock 'Form1', 'Exclusive'\n"
     "EXEC sp_releaseapplock 'Form1'\nEXEC sp_getapplock 'Form2', 'Update'\nEXEC sp_getapplock 'Form2', 'IntentShared'\n"
     "SELECT APPLOCK_MODE('public', 'Form1', 'Transaction') AS f1, APPLOCK_MODE('public', 'Form2', 'Transaction') AS f2\n"
     "COMMIT",
     {"cols f1,f2", "row Exclusive,Update"}},
    {"sp_getapplock for the Transaction owner outside a transaction says so and answers -999",
     "DECLARE @r int\nEXEC @r = sp_getapplock 'Job', 'Exclusive'\nSELECT @r AS r, @@TRANCOUNT AS tc",
     {"msg 15626/10: You attempted to acquire a transactional application lock without an active transaction.",
      "cols r,tc", "row -999,0"}},
    {"@@LOCK_TIMEOUT is -1 until SET LOCK_TIMEOUT sets it for the session; a module reads its own",
     "SELECT @@LOCK_TIMEOUT AS t\nSET LOCK_TIMEOUT 1800\nSELECT @@LOCK_TIMEOUT AS t, @@ROWCOUNT AS rc\n"
     "EXEC('CREATE PROCEDURE ReadsTimeout AS BEGIN SET LOCK_TIMEOUT 0; SELECT @@LOCK_TIMEOUT AS t END')\n"
     "EXEC ReadsTimeout\nSET LOCK_TIMEOUT -1\nSELECT @@LOCK_TIMEOUT AS t",
     {"cols t", "row -1", "cols t,rc", "row 1800,0", "cols t", "row 0", "cols t", "row -1"}},
    {"@@OPTIONS gives the bits of the session's SET options; a module's own end with it",
     "SELECT @@OPTIONS AS o\nSET XACT_ABORT, ARITHABORT ON\n"
     "EXEC('CREATE PROCEDURE ReadsOptions AS BEGIN SET ARITHIGNORE ON; SET CONCAT_NULL_YIELDS_NULL OFF; "
     "SET NOCOUNT ON; SELECT @@OPTIONS AS o END')\nEXEC ReadsOptions\nSELECT @@OPTIONS AS o",
     {"cols o", "row 5432", "cols o", "row 18424", "cols o", "row 21880"}},
};

class Scope : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Nums (x int)\nINSERT INTO Nums VALUES (1), (2), (3)\n"
                           "CREATE TABLE Ident (id int IDENTITY, v varchar(5))\n"
                           "CREATE TABLE Audit (n int IDENTITY, what varchar(5))\n"
                           "SET IDENTITY_INSERT Audit ON\nINSERT INTO Audit (n, what) VALUES (100, 'seed')\n"
                           "SET IDENTITY_INSERT Audit OFF"));
        run(QStringLiteral("CREATE TRIGGER IdentAudit ON Ident AFTER INSERT AS SET NOCOUNT ON; INSERT INTO Audit "
                           "(what) VALUES ('add')"));
        run(QStringLiteral("CREATE PROCEDURE MakeTemp AS CREATE TABLE #p (a int); INSERT INTO #p VALUES (1)"));
        run(QStringLiteral("CREATE PROCEDURE FillCaller AS INSERT INTO #c VALUES (1)"));
        run(QStringLiteral("CREATE PROCEDURE OpenTran AS BEGIN TRAN"));
        run(QStringLiteral("CREATE PROCEDURE SetsOptions AS SET NOCOUNT ON; SET XACT_ABORT ON; SET ARITHABORT ON; "
                           "SET ANSI_WARNINGS OFF; SET DATEFORMAT dmy; SET DATEFIRST 1; SET IDENTITY_INSERT Ident ON; "
                           "SELECT @@DATEFIRST AS df, CAST('05/03/2024' AS date) AS d"));
        run(QStringLiteral("CREATE TRIGGER NumsOptions ON Nums AFTER INSERT AS SET DATEFIRST 1; SET DATEFORMAT dmy"));
        run(QStringLiteral("CREATE PROCEDURE TakesInt @i int AS SELECT @i AS i"));
        run(QStringLiteral("CREATE PROCEDURE TakesTiny @i tinyint AS SELECT @i AS i"));
        run(QStringLiteral("CREATE TABLE Keys (k int CONSTRAINT PK_Keys PRIMARY KEY)\nINSERT INTO Keys VALUES (1)"));
        run(QStringLiteral("CREATE PROCEDURE AbortsOnDuplicate AS SET XACT_ABORT ON; INSERT INTO Keys VALUES (1); "
                           "PRINT 'in procedure after'"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnOwnName () RETURNS sysname AS BEGIN RETURN OBJECT_NAME(@@PROCID) "
                           "END"));
        run(QStringLiteral("CREATE PROCEDURE NamesItself AS SELECT dbo.fnOwnName() AS f; SELECT OBJECT_NAME(@@PROCID) "
                           "AS p"));
        run(QStringLiteral("CREATE TABLE Named (n int)"));
        run(QStringLiteral("CREATE TRIGGER NamedTrigger ON Named AFTER INSERT AS SELECT OBJECT_NAME(@@PROCID) AS t"));
        run(QStringLiteral("CREATE PROCEDURE NestLevels AS SELECT @@NESTLEVEL AS p; EXEC ('SELECT @@NESTLEVEL AS e'); "
                           "EXEC sp_executesql N'SELECT @@NESTLEVEL AS s'"));
    }
};

} // namespace

TEST_P(Scope, RunsAsTheServerRunsIt)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Scope, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });

// The transaction an error under a procedure's own XACT_ABORT ended is rolled back.
TEST_F(Scope, ProcedureXactAbortRollsTheCallersTransactionBack)
{
    const ServerMessage m = fail(QStringLiteral("BEGIN TRAN\nINSERT INTO Keys VALUES (2)\nEXEC AbortsOnDuplicate"));
    EXPECT_EQ(m.number, 2627);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT @@TRANCOUNT, COUNT(*) FROM Keys"))),
              (QList<QStringList>{{QStringLiteral("0"), QStringLiteral("1")}}));
}

// SET DATEFORMAT holds for the session's later batches, and only for that session.
TEST_F(Scope, DateFormatHoldsForTheSession)
{
    run(QStringLiteral("SET DATEFORMAT dmy"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT CAST('05/03/2024' AS date)"))),
              (QList<QStringList>{{QStringLiteral("2024-03-05")}}));
    auto other = openTrusted();
    const BatchResult r = other->execute(QStringLiteral("SELECT CAST('05/03/2024' AS date) AS d"));
    EXPECT_EQ(summary(r), (QStringList{QStringLiteral("cols d"), QStringLiteral("row 2024-05-03")}));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT CAST('05/03/2024' AS date)"))),
              (QList<QStringList>{{QStringLiteral("2024-03-05")}}));
}

// An application lock another session holds is refused: the server would make the request wait.
TEST_F(Scope, AnApplicationLockOfAnotherSessionIsRefused)
{
    run(QStringLiteral("EXEC sp_getapplock 'Shared job', 'Exclusive', 'Session'"));
    auto other = openTrusted();
    try {
        other->execute(QStringLiteral("EXEC sp_getapplock 'Shared job', 'Shared', 'Session'"));
        ADD_FAILURE() << "the second session's request was granted";
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().number, 40517);
    }
    other.reset();
    run(QStringLiteral("EXEC sp_releaseapplock 'Shared job', 'Session'"));
    other = openTrusted();
    const BatchResult r = other->execute(
        QStringLiteral("DECLARE @r int\nEXEC @r = sp_getapplock 'Shared job', 'Shared', 'Session'\nSELECT @r AS r"));
    EXPECT_EQ(summary(r), (QStringList{QStringLiteral("cols r"), QStringLiteral("row 0")}));
}
