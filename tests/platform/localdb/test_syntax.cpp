#include "LocalDbFixture.h"

using namespace localdb;

namespace {

// A batch and what the server answers: number 0 when it runs.
struct SyntaxCase
{
    const char *title;
    const char *batch;
    int number;
    int line;
    const char *text;
};

const SyntaxCase kSyntaxCases[] = {
    {"several statements", "SELECT 1\nSELECT 2 AS b\nPRINT 'x'", 0, 0, ""},
    {"names are resolved late in a procedure",
     "CREATE PROCEDURE uspLate AS\nSELECT * FROM NoSuchTable\nEXEC NoSuchProc", 0, 0, ""},
    {"procedure after the query window's first line", "select 1\r\nCREATE PROCEDURE uspX AS SELECT 1", 111, 2,
     "'CREATE PROCEDURE' must be the first statement in a query batch."},
    {"view after another statement", "SET NOCOUNT ON\nGRANT SELECT ON T1 TO public\nCREATE VIEW vX AS SELECT 1 AS a",
     111, 3, "'CREATE VIEW' must be the first statement in a query batch."},
    {"function inside a block", "BEGIN\nCREATE FUNCTION fX() RETURNS int AS BEGIN RETURN 1 END\nEND", 156, 2,
     "Incorrect syntax near the keyword 'FUNCTION'."},
    {"fault in a procedure body", "CREATE PROCEDURE uspX AS\nBEGIN\n  SELECT 1\n  SELECT FROM T1\nEND", 156, 4,
     "Incorrect syntax near the keyword 'FROM'."},
    {"missing END", "CREATE PROCEDURE uspX AS\nBEGIN\n  SELECT a\n  FROM T1", 102, 4, "Incorrect syntax near 'T1'."},
    {"query window line 2", "select 1\r\nSELECT * FROM T1 WHERE", 102, 2, "Incorrect syntax near 'WHERE'."},
    {"unclosed string", "SELECT 1\nSELECT 'abc\n", 105, 2,
     "Unclosed quotation mark after the character string 'abc\n'."},
    {"unclosed comment", "SELECT 1\n/* open", 113, 2, "Missing end comment mark '*/'."},
    {"unknown SET option", "SET NOCOUNTT ON", 195, 1, "'NOCOUNTT' is not a recognized SET option."},
    {"condition that is no condition", "IF 1 PRINT 'x'", 4145, 1,
     "An expression of non-boolean type specified in a context where a condition is expected, near 'PRINT'."},
    {"fault in a later statement stops the whole batch", "INSERT INTO T1 VALUES (1)\nSELECT ,", 102, 2,
     "Incorrect syntax near ','."},
};

// A database with one empty table T1, for a table of cases.
template <class Case> class WithTable : public LocalDbFixture, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE T1 (a int)"));
    }
};

using Syntax = WithTable<SyntaxCase>;

} // namespace

TEST_P(Syntax, BatchIsAcceptedOrRefusedAsTheServerDoes)
{
    const SyntaxCase &c = GetParam();
    const QString batch = QString::fromUtf8(c.batch);
    if (c.number == 0) {
        run(batch);
        return;
    }
    const ServerMessage m = fail(batch);
    EXPECT_EQ(m.number, c.number);
    EXPECT_EQ(m.severity, 15);
    EXPECT_EQ(m.state, 1);
    EXPECT_EQ(m.line, c.line);
    EXPECT_EQ(m.text, QString::fromUtf8(c.text));
    // Nothing of a refused batch ran.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T1"))[0][0].toInt(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE xtype <> 'S'"))[0][0].toInt(), 1);
    // The parse-only service gives the same answer and runs nothing.
    ServerMessage parsed;
    EXPECT_FALSE(m_session->parseOnly(batch, &parsed));
    EXPECT_EQ(parsed.number, m.number);
    EXPECT_EQ(parsed.line, m.line);
}

INSTANTIATE_TEST_SUITE_P(Statements, Syntax, ::testing::ValuesIn(kSyntaxCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(LocalDbFixture, ParseOnlyChecksWithoutRunning)
{
    ServerMessage m;
    EXPECT_TRUE(m_session->parseOnly(QStringLiteral("CREATE PROCEDURE uspP AS SELECT * FROM Missing"), &m));
    EXPECT_TRUE(idOf(QStringLiteral("uspP")).isEmpty());
    const BatchResult r = run(QStringLiteral("SET PARSEONLY ON\nCREATE TABLE T9 (a int)\nSELECT 1"));
    EXPECT_TRUE(r.items.isEmpty());
    run(QStringLiteral("SET PARSEONLY OFF"));
    EXPECT_TRUE(idOf(QStringLiteral("T9")).isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT 1")).size(), 1);
    // Only what is parsed while PARSEONLY is on stays unrun, in the middle of a batch too.
    EXPECT_EQ(texts(rows(QStringLiteral("SET PARSEONLY ON\nSELECT 1\nSET PARSEONLY OFF\nSELECT 2"))),
              (QList<QStringList>{{"2"}}));
}

namespace {

// Batches whose syntax holds but that execution refuses: with 40517 (a construct the embedded server
// does not run), 2715 (a type it does not know), 2716 (a width on a type without one) or 2717 (max on
// a type of fixed length). Parse-only,
// which checks syntax only, accepts them.
struct NotRunCase
{
    const char *title;
    const char *batch;
    int number; // what execution answers
};

const NotRunCase kNotRunCases[] = {
    {"GROUP BY ROLLUP with TOP", "SELECT TOP 1 xtype FROM sysobjects GROUP BY ROLLUP (xtype)", 40517},
    {"database trigger", "CREATE TRIGGER trDdl ON DATABASE FOR CREATE_TABLE AS PRINT 1", 40517},
    {"cursor parameter", "CREATE PROCEDURE uspCur @c CURSOR VARYING OUTPUT AS SELECT 1", 40517},
    {"table-valued parameter", "CREATE PROCEDURE uspTvp @ids dbo.IdList READONLY AS SELECT 1", 2715},
    {"user-defined type", "CREATE TABLE T7 (a dbo.Money19)", 2715},
    {"width on a type without one", "CREATE TABLE T7 (a int(10))", 2716},
    {"max on a fixed-length type", "CREATE TABLE T7 (a varchar(max), b char(max))", 2717},
};

using NotRun = WithTable<NotRunCase>;

} // namespace

TEST_P(NotRun, ParseOnlyAcceptsWhatOnlyExecutionRefuses)
{
    const NotRunCase &c = GetParam();
    const QString batch = QString::fromUtf8(c.batch);
    EXPECT_EQ(fail(batch).number, c.number);
    ServerMessage m;
    EXPECT_TRUE(m_session->parseOnly(batch, &m)) << m.number << " " << m.text.toStdString();
    run(QStringLiteral("SET PARSEONLY ON"));
    EXPECT_TRUE(run(batch).items.isEmpty());
    run(QStringLiteral("SET PARSEONLY OFF"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE xtype <> 'S'"))[0][0].toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Statements, NotRun, ::testing::ValuesIn(kNotRunCases),
                         [](const auto &info) { return testName(info.param.title); });

namespace {

// Forms of current T-SQL on the embedded server: they run, or are refused as not run (40517), never
// with a syntax error the server would not give. T1 holds the rows 1, 2 and NULL.
struct ExecutionCase
{
    const char *title;
    const char *batch;
    int number; // 0: runs
    int rows;   // the rows of its first result set, when it runs
};

const ExecutionCase kExecutionCases[] = {
    {"is distinct from", "SELECT a FROM T1 WHERE a IS DISTINCT FROM 1", 0, 2},
    {"is not distinct from in a select list",
     "SELECT CASE WHEN a IS NOT DISTINCT FROM NULL THEN 'none' END AS c FROM T1", 0, 3},
    {"is distinct from in an update", "UPDATE T1 SET a = 3 WHERE a IS DISTINCT FROM NULL\nSELECT a FROM T1 WHERE a = 3",
     0, 2},
    {"exec with recompile and undefined result sets",
     "EXEC ('SELECT a FROM T1') WITH RESULT SETS UNDEFINED\nEXEC sp_executesql N'SELECT 1' WITH RECOMPILE", 0, 3},
    {"declared nullable", "DECLARE @v int NULL = 1, @w int NULL\nSELECT a FROM T1 WHERE a = @v OR a = @w", 0, 1},
    {"exec with result set shapes", "EXEC sp_executesql N'SELECT 1' WITH RESULT SETS ((x int))", 40517, 0},
    {"grouping by rollup", "SELECT a, COUNT(*) FROM T1 GROUP BY ROLLUP (a)", 0, 4},
    {"grouping sets", "SELECT a, COUNT(*) FROM T1 GROUP BY GROUPING SETS ((a), ())", 0, 4},
    {"truncation of partitions", "TRUNCATE TABLE T1 WITH (PARTITIONS (1))", 40517, 0},
    {"temporal table",
     "CREATE TABLE T2 (a int PRIMARY KEY, f datetime2 GENERATED ALWAYS AS ROW START NOT NULL, e datetime2 GENERATED "
     "ALWAYS AS ROW END NOT NULL, PERIOD FOR SYSTEM_TIME (f, e))",
     40517, 0},
    {"period alone", "CREATE TABLE T2 (a int, f datetime2, e datetime2, PERIOD FOR SYSTEM_TIME (f, e))", 40517, 0},
    {"database trigger dropped", "DROP TRIGGER trDdl ON DATABASE", 40517, 0},
};

using Execution = WithTable<ExecutionCase>;

} // namespace

TEST_P(Execution, RunsOrIsRefusedAsNotRun)
{
    const ExecutionCase &c = GetParam();
    run(QStringLiteral("INSERT INTO T1 VALUES (1), (2), (NULL)"));
    const QString batch = QString::fromUtf8(c.batch);
    if (c.number != 0) {
        EXPECT_EQ(fail(batch).number, c.number);
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T1"))[0][0].toInt(), 3);
        return;
    }
    const BatchResult r = run(batch);
    const auto first = std::find_if(r.items.begin(), r.items.end(),
                                    [](const ResultItem &item) { return item.kind == ResultItem::ResultSet; });
    ASSERT_NE(first, r.items.end());
    EXPECT_EQ(first->rows.size(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Statements, Execution, ::testing::ValuesIn(kExecutionCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(LocalDbFixture, QuotedIdentifierActsWhenParsed)
{
    // The rest of its own batch reads with the new setting, and so do the batches after it.
    EXPECT_EQ(texts(rows(QStringLiteral("SET QUOTED_IDENTIFIER OFF\nSELECT \"ab\" + 'c'"))),
              (QList<QStringList>{{"abc"}}));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT \"ab\" + 'c'"))), (QList<QStringList>{{"abc"}}));
    // Parsing sets it, whether or not the statement runs.
    run(QStringLiteral("IF 1 = 0 SET QUOTED_IDENTIFIER ON"));
    EXPECT_EQ(fail(QStringLiteral("SELECT \"ab\"")).number, 207);
    // A dynamic batch's setting holds only inside it.
    EXPECT_EQ(texts(rows(QStringLiteral("EXEC ('SET QUOTED_IDENTIFIER OFF SELECT \"ab\"')"))),
              (QList<QStringList>{{"ab"}}));
    EXPECT_EQ(fail(QStringLiteral("SELECT \"ab\"")).number, 207);
    // A batch refused for its syntax sets nothing.
    EXPECT_EQ(fail(QStringLiteral("SET QUOTED_IDENTIFIER OFF\nSELECT FROM")).number, 156);
    EXPECT_EQ(fail(QStringLiteral("SELECT \"ab\"")).number, 207);
    // A module reads with the setting it was created under, whatever the caller's.
    run(QStringLiteral("SET QUOTED_IDENTIFIER OFF"));
    run(QStringLiteral("CREATE PROCEDURE uspQ AS SELECT \"kept\" AS v"));
    run(QStringLiteral("CREATE VIEW vwQ AS SELECT \"kept\" AS v"));
    run(QStringLiteral("SET QUOTED_IDENTIFIER ON"));
    EXPECT_EQ(texts(rows(QStringLiteral("EXEC uspQ"))), (QList<QStringList>{{"kept"}}));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT v FROM vwQ"))), (QList<QStringList>{{"kept"}}));
}

namespace {

// The syntax test of a check-in: the text runs under a throw-away name, then the kind's
// conditional drop removes it.
struct ThrowAwayCase
{
    const char *title;
    const char *create;        // with %1 for the name
    const char *objectKeyword; // IsProcedure, IsView, IsTrigger, or "" for a function
    const char *dropWords;
    int number; // 0: the test passes
    int line;
    const char *text;
};

const ThrowAwayCase kThrowAwayCases[] = {
    {"trigger", "CREATE TRIGGER %1 ON dbo.T1\r\nFOR INSERT, UPDATE\r\nAS\r\nIF UPDATE(a)\r\n  PRINT 'changed'\r\n",
     "IsTrigger", " DROP TRIGGER ", 0, 0, ""},
    {"function", "CREATE FUNCTION %1 (@x int)\r\nRETURNS int\r\nAS\r\nBEGIN\r\n  RETURN @x * 2\r\nEND\r\n", "",
     " DROP FUNCTION ", 0, 0, ""},
    {"view", "CREATE VIEW %1\r\nAS\r\nSELECT a, a * 2 AS doubled\r\nFROM dbo.T1\r\n", "IsView", " DROP VIEW ", 0, 0,
     ""},
    {"procedure", "CREATE PROCEDURE %1 @a int = 1\r\nAS\r\nSET NOCOUNT ON\r\nSELECT @a\r\n", "IsProcedure",
     " DROP PROCEDURE ", 0, 0, ""},
    {"broken trigger", "CREATE TRIGGER %1 ON dbo.T1\r\nFOR INSERT\r\nAS\r\nIF UPDATE(a)\r\n  PRINT 'changed\r\n",
     "IsTrigger", " DROP TRIGGER ", 105, 5, "Unclosed quotation mark after the character string 'changed\r\n'."},
    {"broken function", "CREATE FUNCTION %1 (@x int)\r\nRETURNS int\r\nAS\r\nBEGIN\r\n  RETURN @x *\r\nEND\r\n", "",
     " DROP FUNCTION ", 156, 6, "Incorrect syntax near the keyword 'END'."},
    {"broken view", "CREATE VIEW %1\r\nAS\r\nSELECT a,\r\nFROM dbo.T1\r\n", "IsView", " DROP VIEW ", 156, 4,
     "Incorrect syntax near the keyword 'FROM'."},
    {"trigger on a missing table", "CREATE TRIGGER %1 ON dbo.Nowhere\r\nFOR INSERT\r\nAS\r\nPRINT 1\r\n", "IsTrigger",
     " DROP TRIGGER ", 8197, 1, "The object 'dbo.Nowhere' does not exist or is invalid for this operation."},
};

using ThrowAway = WithTable<ThrowAwayCase>;

} // namespace

TEST_P(ThrowAway, CreateThenConditionalDrop)
{
    const ThrowAwayCase &c = GetParam();
    const QString name = QStringLiteral("[sptmp_20261214070509_1377]");
    const QString create = QString::fromUtf8(c.create).arg(name);
    const QString test = QString::fromUtf8(c.objectKeyword).isEmpty()
                             ? QStringLiteral("') AND xtype IN (N'FN', N'IF', N'TF') ) ")
                             : QStringLiteral("') AND OBJECTPROPERTY(id, N'%1') = 1) ").arg(c.objectKeyword);
    const QString drop = QStringLiteral("IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'") + name +
                         test + QStringLiteral("\r\n\t") + QString::fromUtf8(c.dropWords) + name;
    if (c.number != 0) {
        const ServerMessage m = fail(create);
        EXPECT_EQ(m.number, c.number);
        EXPECT_EQ(m.line, c.line);
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        EXPECT_TRUE(idOf(name).isEmpty());
        run(drop); // the drop finds nothing and does nothing
        return;
    }
    run(create);
    EXPECT_FALSE(idOf(name).isEmpty());
    run(drop);
    EXPECT_TRUE(idOf(name).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(CheckIn, ThrowAway, ::testing::ValuesIn(kThrowAwayCases),
                         [](const auto &info) { return testName(info.param.title); });
