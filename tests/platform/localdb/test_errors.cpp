#include "LocalDbFixture.h"
#include "platform/localdb/execution/Messages.h"

#include <QRegularExpression>

using namespace localdb;

namespace {

struct ErrorCase
{
    const char *title;
    const char *batch;
    int number;
    int severity;
    int line;
    const char *text;
    int state = 1;
};

const ErrorCase kErrors[] = {
    {"duplicate procedure", "\n-- again\nCREATE PROCEDURE uspA AS SELECT 2", 2714, 16, 3,
     "There is already an object named 'uspA' in the database.", 3},
    {"duplicate name across kinds", "CREATE VIEW [dbo].[uspA] AS SELECT 1", 2714, 16, 1,
     "There is already an object named 'uspA' in the database.", 3},
    {"duplicate table", "CREATE TABLE T1 (a int)", 2714, 16, 1,
     "There is already an object named 'T1' in the database.", 6},
    {"unknown table", "SELECT name FROM nosuch", 208, 16, 1, "Invalid object name 'nosuch'."},
    {"unknown qualified table", "SELECT 1\nSELECT * FROM dbo.nosuch", 208, 16, 2, "Invalid object name 'dbo.nosuch'."},
    {"unknown database in a name", "SELECT * FROM nodb.dbo.sysobjects", 208, 16, 1,
     "Invalid object name 'nodb.dbo.sysobjects'."},
    {"unknown column", "SELECT nosuchcol FROM sysobjects", 207, 16, 1, "Invalid column name 'nosuchcol'."},
    {"a column whose qualifier names no table of the query, beside the same column of one that does",
     "SELECT a FROM T1 t\nWHERE t.a = 1 AND x.a = 2", 4104, 16, 2, "The multi-part identifier \"x.a\" could not be bound."},
    {"drop missing procedure", "DROP PROCEDURE uspMissing", 3701, 11, 1,
     "Cannot drop the procedure 'uspMissing', because it does not exist or you do not have permission.", 5},
    {"drop procedure of a view name", "DROP PROCEDURE dbo.vwA", 3701, 11, 1,
     "Cannot drop the procedure 'dbo.vwA', because it does not exist or you do not have permission.", 5},
    {"drop missing view", "DROP VIEW vwMissing", 3701, 11, 1,
     "Cannot drop the view 'vwMissing', because it does not exist or you do not have permission.", 5},
    {"drop missing function", "DROP FUNCTION fnMissing", 3701, 11, 1,
     "Cannot drop the function 'fnMissing', because it does not exist or you do not have permission.", 5},
    {"drop missing trigger", "DROP TRIGGER trMissing", 3701, 11, 1,
     "Cannot drop the trigger 'trMissing', because it does not exist or you do not have permission.", 5},
    {"drop missing table", "DROP TABLE tMissing", 3701, 11, 1,
     "Cannot drop the table 'tMissing', because it does not exist or you do not have permission.", 5},
    {"drop of a table a schema-bound view reads", "DROP TABLE Bound1", 3729, 16, 1,
     "Cannot DROP TABLE 'dbo.Bound1' because it is being referenced by object 'vwBound'."},
    {"drop of a function a schema-bound view calls", "PRINT 1\nDROP FUNCTION dbo.fnBound", 3729, 16, 2,
     "Cannot DROP FUNCTION 'dbo.fnBound' because it is being referenced by object 'vwBound'."},
    {"a schema-bound view that selects *", "CREATE VIEW dbo.vwStar WITH SCHEMABINDING AS\nSELECT a, COUNT_BIG(*) AS n "
     "FROM dbo.Bound1 GROUP BY a UNION ALL SELECT *, 1 FROM dbo.Bound1", 1054, 15, 2,
     "Syntax '*' is not allowed in schema-bound objects.", 6},
    {"a schema-bound view that names a table without its schema",
     "CREATE VIEW dbo.vwOnePart WITH SCHEMABINDING AS\nSELECT b.a FROM dbo.Bound1 AS b\nJOIN Bound1 AS c ON c.a = b.a",
     4512, 16, 2,
     "Cannot schema bind view 'dbo.vwOnePart' because name 'Bound1' is invalid for schema binding. Names must be in "
     "two-part format and an object cannot reference itself.", 3},
    {"a schema-bound view that calls a function without SCHEMABINDING",
     "CREATE VIEW dbo.vwCalls WITH SCHEMABINDING AS\nSELECT b.a, dbo.fnA() AS one FROM dbo.Bound1 AS b", 4513, 16, 2,
     "Cannot schema bind view 'dbo.vwCalls'. 'dbo.fnA' is not schema bound."},
    {"a schema-bound function that names a table by three parts",
     "CREATE FUNCTION fnThree () RETURNS int WITH SCHEMABINDING AS BEGIN RETURN (SELECT COUNT(*) FROM "
     "KovraTest.dbo.Bound1) END", 4512, 16, 1,
     "Cannot schema bind function 'fnThree' because name 'KovraTest.dbo.Bound1' is invalid for schema binding. Names "
     "must be in two-part format and an object cannot reference itself.", 3},
    {"unknown procedure", "EXEC uspMissing 1, 'a'", 2812, 16, 1, "Could not find stored procedure 'uspMissing'.", 62},
    {"unknown procedure as first word", "dbo.uspMissing", 2812, 16, 1,
     "Could not find stored procedure 'dbo.uspMissing'.", 62},
    {"unclosed string", "SELECT 1\nSELECT 'abc\n", 105, 15, 2,
     "Unclosed quotation mark after the character string 'abc\n'."},
    {"unclosed string in a body", "CREATE PROCEDURE uspB AS\nPRINT N'x", 105, 15, 2,
     "Unclosed quotation mark after the character string 'x'."},
    {"unclosed comment", "SELECT 1 /* a /* nested */ comment", 113, 15, 1, "Missing end comment mark '*/'."},
    {"create procedure not first", "SELECT 1\nCREATE PROCEDURE uspB AS SELECT 1", 111, 15, 2,
     "'CREATE PROCEDURE' must be the first statement in a query batch."},
    {"create view not first", "SET NOCOUNT ON\ncreate view vwB as select 1", 111, 15, 2,
     "'CREATE VIEW' must be the first statement in a query batch."},
    {"alter function not first", "PRINT 1 ALTER FUNCTION fnA() RETURNS int AS BEGIN RETURN 1 END", 111, 15, 1,
     "'ALTER FUNCTION' must be the first statement in a query batch."},
    {"create trigger inside IF", "IF 1 = 1 CREATE TRIGGER trB ON T1 FOR INSERT AS PRINT 1", 156, 15, 1,
     "Incorrect syntax near the keyword 'TRIGGER'."},
    {"procedure without a name", "CREATE PROCEDURE AS SELECT 1", 156, 15, 1, "Incorrect syntax near the keyword 'AS'."},
    {"procedure without AS", "CREATE PROCEDURE uspB @a int\nSELECT 1", 156, 15, 2,
     "Incorrect syntax near the keyword 'SELECT'."},
    {"procedure without a body", "CREATE PROCEDURE uspB AS", 102, 15, 1, "Incorrect syntax near 'AS'."},
    {"parameter without a type", "CREATE PROCEDURE uspB @a, @b int AS SELECT 1", 102, 15, 1,
     "Incorrect syntax near ','."},
    {"unknown parameter type", "CREATE PROCEDURE uspB @a int, @b nosuchtype AS SELECT 1", 2715, 16, 1,
     "Column, parameter, or variable #2: Cannot find data type nosuchtype."},
    {"width on a type without one", "CREATE TABLE tB (a varchar(10), b decimal(9, 2),\n c INT(11))", 2716, 16, 2,
     "Column, parameter, or variable #3: Cannot specify a column width on data type int."},
    {"function without RETURNS", "CREATE FUNCTION fnB () AS BEGIN RETURN 1 END", 156, 15, 1,
     "Incorrect syntax near the keyword 'AS'."},
    {"scalar function without BEGIN", "CREATE FUNCTION fnB () RETURNS int AS RETURN 1", 156, 15, 1,
     "Incorrect syntax near the keyword 'RETURN'."},
    {"trigger without events", "CREATE TRIGGER trB ON T1 FOR AS PRINT 1", 156, 15, 1,
     "Incorrect syntax near the keyword 'AS'."},
    {"trigger on a missing table", "CREATE TRIGGER trB ON nosuch FOR INSERT AS PRINT 1", 8197, 16, 1,
     "The object 'nosuch' does not exist or is invalid for this operation."},
    {"trigger on a view", "CREATE TRIGGER trB ON vwA AFTER INSERT AS PRINT 1", 8197, 16, 1,
     "The object 'vwA' does not exist or is invalid for this operation."},
    {"alter of a missing procedure", "ALTER PROCEDURE uspMissing AS SELECT 1", 208, 16, 1,
     "Invalid object name 'uspMissing'."},
    {"alter procedure of a view", "ALTER PROCEDURE vwA AS SELECT 1", 208, 16, 1, "Invalid object name 'vwA'."},
    {"alter of a function to another kind", "ALTER FUNCTION fnA () RETURNS TABLE AS RETURN SELECT 1 AS a", 2010, 16, 1,
     "Cannot perform alter on 'fnA' because it is an incompatible object type."},
    {"unknown owner", "CREATE PROCEDURE sales.uspB AS SELECT 1", 2760, 16, 1,
     "The specified schema name \"sales\" either does not exist or you do not have permission to use it."},
    {"database prefix", "CREATE PROCEDURE otherdb.dbo.uspB AS SELECT 1", 166, 15, 1,
     "'CREATE/ALTER PROCEDURE' does not allow specifying the database name as a prefix to the object name."},
    {"unknown database", "USE nodb", 911, 16, 1,
     "Database 'nodb' does not exist. Make sure that the name is entered correctly."},
    {"syntax error in a query", "SELECT name FROM sysobjects WHERE", 102, 15, 1, "Incorrect syntax near 'WHERE'."},
    {"unbalanced parenthesis", "SELECT (1", 102, 15, 1, "Incorrect syntax near '1'."},
    {"stray END", "END", 156, 15, 1, "Incorrect syntax near the keyword 'END'."},
    {"help text of nothing", "sp_helptext  NULL", 15009, 16, 1,
     "The object '(null)' does not exist in database 'KovraTest' or is invalid for this operation."},
    {"help text of a missing object", "EXEC sp_helptext 'uspMissing'", 15009, 16, 1,
     "The object 'uspMissing' does not exist in database 'KovraTest' or is invalid for this operation."},
    {"help text of a table", "EXEC sp_helptext 'T1'", 15197, 16, 1, "There is no text for object 'T1'."},
    {"help text without argument", "EXEC sp_helptext", 201, 16, 1,
     "Procedure or function 'sp_helptext' expects parameter '@objname', which was not supplied.", 4},
    {"variables", "SELECT @x", 137, 15, 1, "Must declare the scalar variable \"@x\"."},
    {"unknown built-in function", "SELECT nosuchfn(1)", 195, 15, 1,
     "'nosuchfn' is not a recognized built-in function name.", 10},
    {"unknown SET option", "SET NOSUCHOPTION ON", 195, 15, 1, "'NOSUCHOPTION' is not a recognized SET option."},
    {"duplicate column", "CREATE TABLE T2 (a int, A int)", 2705, 16, 1,
     "Column names in each table must be unique. Column name 'A' in table 'T2' is specified more than once."},
    {"INSERT of a column the table lacks", "INSERT INTO T1 (b) VALUES (1)", 207, 16, 1, "Invalid column name 'b'."},
    {"a bracketed name with a dot in it is one name", "SELECT * FROM T1 ORDER BY [name; DROP TABLE dbo.T1]", 207, 16, 1,
     "Invalid column name 'name; DROP TABLE dbo.T1'."},
    {"INSERT of a row wider than the table", "INSERT INTO T1 VALUES (1, 2)", 213, 16, 1,
     "Column name or number of supplied values does not match table definition."},
    {"INSERT of fewer values than columns", "CREATE TABLE T2 (a int, b int)\nINSERT INTO T2 (a, b) VALUES (1)", 109, 15,
     2,
     "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values "
     "in the VALUES clause must match the number of columns specified in the INSERT statement."},
    {"INSERT of a query of more items than columns", "INSERT INTO T1 (a) SELECT a, a FROM T1", 121, 15, 1,
     "The select list for the INSERT statement contains more items than the insert list. The number of SELECT values "
     "must match the number of INSERT columns."},
    {"INSERT of a query of fewer items than columns",
     "CREATE TABLE T2 (a int, b int)\nINSERT INTO T2 (a, b) SELECT a FROM T1", 120, 15, 2,
     "The select list for the INSERT statement contains fewer items than the insert list. The number of SELECT values "
     "must match the number of INSERT columns."},
    {"ORDER BY a position past the select list", "SELECT a FROM T1 ORDER BY 1, 2 DESC", 108, 16, 1,
     "The ORDER BY position number 2 is out of range of the number of items in the select list."},
    {"procedure naming a column its table lacks", "CREATE PROCEDURE uspB @a int AS\nSELECT a FROM T1 WHERE nosuch = @a",
     207, 16, 2, "Invalid column name 'nosuch'."},
    {"procedure with a HAVING column neither grouped nor aggregated", "CREATE PROCEDURE uspB AS\nSELECT COUNT(*) AS n "
     "FROM T1 HAVING a > 0", 8121, 16, 2,
     "Column 'T1.a' is invalid in the HAVING clause because it is not contained in either an aggregate function or the "
     "GROUP BY clause."},
    {"a column qualified with a name no table or alias of the query has", "SELECT 1\nSELECT t.a, x.a FROM T1 t", 4104,
     16, 2, "The multi-part identifier \"x.a\" could not be bound."},
    {"a column qualified with the name of a table the query knows by an alias",
     "SELECT 1\nSELECT dbo.T1.a FROM dbo.T1 AS t", 4104, 16, 2, "The multi-part identifier \"dbo.T1.a\" could not be bound."},
    {"a column qualified with a table of another schema", "SELECT xx.T1.a FROM dbo.T1", 4104, 16, 1,
     "The multi-part identifier \"xx.T1.a\" could not be bound."},
    {"view naming a column its table lacks", "CREATE VIEW vwB AS SELECT T1.nosuch FROM T1", 207, 16, 1,
     "Invalid column name 'nosuch'."},
    {"trigger naming a column its table lacks", "CREATE TRIGGER trB ON T1 AFTER INSERT AS\nUPDATE T1 SET nosuch = 1",
     207, 16, 2, "Invalid column name 'nosuch'."},
    {"UPDATE to NULL of a column without nulls",
     "CREATE TABLE T2 (a int NOT NULL)\nINSERT INTO T2 VALUES (1)\nUPDATE T2 SET a = NULL", 515, 16, 3,
     "Cannot insert the value NULL into column 'a', table 'KovraTest.dbo.T2'; column does not allow nulls. UPDATE "
     "fails.", 2},
    {"INSERT of NULL into a column without nulls", "CREATE TABLE T2 (a int NOT NULL)\nINSERT T2 VALUES (NULL)", 515, 16,
     2, "Cannot insert the value NULL into column 'a', table 'KovraTest.dbo.T2'; column does not allow nulls. INSERT "
        "fails.", 2},
    {"a procedure's parameter without a value", "EXEC uspOut", 201, 16, 0,
     "Procedure or function 'uspOut' expects parameter '@a', which was not supplied.", 4},
    {"too many arguments", "EXEC uspIn 1, 2", 8144, 16, 0, "Procedure or function uspIn has too many arguments specified.",
     2},
    {"a date text beyond datetime's range", "SELECT CAST('17000101' AS datetime) AS d", 242, 16, 1,
     "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.", 3},
    {"an argument for a procedure without parameters", "EXEC uspA 1", 8146, 16, 0,
     "Procedure uspA has no parameters and arguments were supplied.", 2},
    {"a text an integer parameter cannot take", "EXEC uspOut 'abc'", 8114, 16, 0,
     "Error converting data type varchar to int."},
    {"a number too wide for a decimal parameter",
     "EXEC('CREATE PROCEDURE uspGrade @p decimal(3,2) AS SELECT @p AS p')\nEXEC uspGrade 12.5", 8114, 16, 0,
     "Error converting data type numeric to numeric."},
    {"OUTPUT asked of a parameter declared without it", "DECLARE @v int = 5\nEXEC uspIn @v OUTPUT", 8162, 16, 0,
     "The formal parameter \"@a\" was not declared as an OUTPUT parameter, but the actual parameter passed in "
     "requested output.", 2},
    {"a constant passed to an OUTPUT parameter", "EXEC uspOut 5 OUTPUT", 179, 15, 1,
     "Cannot use the OUTPUT option when passing a constant to a stored procedure."},
    {"an integer sum beyond int", "SELECT 1\nSELECT 2147483647 + 1", 8115, 16, 2,
     "Arithmetic overflow error converting expression to data type int.", 2},
    {"a float product beyond the double range", "SELECT 1\nSELECT 1e308 * 10 AS x", 8115, 16, 2,
     "Arithmetic overflow error converting expression to data type float.", 2},
    {"a float variable set beyond the double range", "DECLARE @f float = 1e308, @g float\nSET @g = @f * 10", 8115, 16,
     2, "Arithmetic overflow error converting expression to data type float.", 2},
    {"a decimal cast to too small a precision", "SELECT CAST(123.45 AS decimal(4,2))", 8115, 16, 1,
     "Arithmetic overflow error converting numeric to data type numeric.", 8},
    {"an integer beyond a tinyint variable", "DECLARE @b tinyint = 256", 220, 16, 1,
     "Arithmetic overflow error for data type tinyint, value = 256.", 2},
    {"an integer beyond a tinyint column", "CREATE TABLE B (b tinyint)\nINSERT INTO B VALUES (300)", 220, 16, 2,
     "Arithmetic overflow error for data type tinyint, value = 300.", 2},
    {"a taken name for a temporary table", "CREATE TABLE #t (a int)\nCREATE TABLE #t (b int)", 2714, 16, 2,
     "There is already an object named '#t' in the database.", 6},
    {"a taken name for a trigger", "CREATE TRIGGER uspA ON T1 AFTER INSERT AS PRINT 1", 2714, 16, 1,
     "There is already an object named 'uspA' in the database.", 2},
    {"a taken name for a constraint", "CREATE TABLE B (b int CONSTRAINT vwA PRIMARY KEY)", 2714, 16, 1,
     "There is already an object named 'vwA' in the database.", 5},
    {"an identity value beyond its tinyint column",
     "CREATE TABLE B (id tinyint IDENTITY(254, 1), v int)\nINSERT INTO B (v) VALUES (1), (2)\n"
     "INSERT INTO B (v) VALUES (3)",
     8115, 16, 3, "Arithmetic overflow error converting IDENTITY to data type tinyint.", 1},
    {"a foreign key to a column of another type", "CREATE TABLE P (id int PRIMARY KEY)\n"
     "CREATE TABLE C (pid bigint CONSTRAINT FK_x REFERENCES P (id))", 1778, 16, 2,
     "Column 'dbo.P.id' is not the same data type as referencing column 'C.pid' in foreign key 'FK_x'.", 0},
    {"a foreign key to columns that are no key", "CREATE TABLE P (id int PRIMARY KEY, v int)\n"
     "CREATE TABLE C (pid int CONSTRAINT FK_x REFERENCES P (v))", 1776, 16, 2,
     "There are no primary or candidate keys in the referenced table 'dbo.P' that match the referencing column list "
     "in the foreign key 'FK_x'.", 0},
};

class Errors : public LocalDbFixture, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE PROCEDURE uspA AS SELECT 1"));
        run(QStringLiteral("CREATE PROCEDURE uspOut @a int OUTPUT AS SET @a = 1"));
        run(QStringLiteral("CREATE PROCEDURE uspIn @a int AS SET @a = 1"));
        run(QStringLiteral("CREATE VIEW vwA AS SELECT 1 AS one"));
        run(QStringLiteral("CREATE FUNCTION fnA () RETURNS int AS BEGIN RETURN 1 END"));
        run(QStringLiteral("CREATE TABLE T1 (a int)"));
        run(QStringLiteral("CREATE TABLE Bound1 (a int)"));
        run(QStringLiteral("CREATE FUNCTION dbo.fnBound () RETURNS int WITH SCHEMABINDING AS BEGIN RETURN 1 END"));
        run(QStringLiteral("CREATE VIEW dbo.vwBound WITH SCHEMABINDING AS SELECT a, dbo.fnBound() AS f FROM "
                           "dbo.Bound1"));
    }
};

TEST_P(Errors, ReadAsTheServersError)
{
    const ErrorCase &c = GetParam();
    const ServerMessage m = fail(QString::fromUtf8(c.batch));
    EXPECT_EQ(m.number, c.number);
    EXPECT_EQ(m.severity, c.severity);
    EXPECT_EQ(m.state, c.state);
    EXPECT_EQ(m.line, c.line);
    EXPECT_EQ(m.text, QString::fromUtf8(c.text));
}

// A module refused for a column it names is not kept, and the message names it.
TEST_F(LocalDbFixture, ModuleNamingAMissingColumnIsNotCreated)
{
    run(QStringLiteral("CREATE TABLE T1 (a int)"));
    const ServerMessage m = fail(QStringLiteral("CREATE PROCEDURE uspC AS\nPRINT 1\nSELECT nosuch FROM T1"));
    EXPECT_EQ(m.number, 207);
    EXPECT_EQ(m.procedure, QStringLiteral("uspC"));
    EXPECT_EQ(m.line, 3);
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM sysobjects WHERE name = 'uspC'")).isEmpty());
    // Deferred: a table that does not exist yet, and a temporary table the procedure makes.
    run(QStringLiteral("CREATE PROCEDURE uspD AS\nCREATE TABLE #w (k int)\nSELECT nosuch FROM #w\nSELECT x FROM "
                       "NotYet"));
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM sysobjects WHERE name = 'uspD'")).size(), 1);
}

// A syntax error in a module's batch names the module once its name is written.
TEST_F(LocalDbFixture, SyntaxErrorInAModuleNamesIt)
{
    const ServerMessage m = fail(QStringLiteral("CREATE PROCEDURE dbo.uspBad\nAS\nSELECT * FROM"));
    EXPECT_EQ(m.number, 102);
    EXPECT_EQ(m.line, 3);
    EXPECT_EQ(m.procedure, QStringLiteral("uspBad"));
    EXPECT_EQ(fail(QStringLiteral("CREATE VIEW v AS SELECT 1 +")).procedure, QStringLiteral("v"));
    EXPECT_TRUE(fail(QStringLiteral("CREATE PROCEDURE AS SELECT 1")).procedure.isEmpty());
    EXPECT_TRUE(fail(QStringLiteral("SELECT * FROM")).procedure.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Statements, Errors, ::testing::ValuesIn(kErrors),
                         [](const auto &info) { return testName(info.param.title); });

// Every column a batch names that its tables lack is reported, one 207 per name as written, with
// its own line, in the order the server binds the clauses (FROM, WHERE, GROUP BY, HAVING, the
// select list, ORDER BY), and nothing of the batch runs. Each expected line is "procedure@line
// name" (no procedure: "@line name").
struct MissingColumnsCase
{
    const char *title;
    const char *batch;
    std::initializer_list<const char *> reported;
};

const MissingColumnsCase kMissingColumns[] = {
    {"each name of a select list, on its own line", "SELECT x,\n  y FROM T1", {"@1 x", "@2 y"}},
    {"a condition's names before the select list's", "SELECT x FROM T1\nWHERE z = 1 AND a = 2",
     {"@2 z", "@1 x"}},
    {"grouping, HAVING and ORDER BY in the server's order",
     "SELECT a, s FROM T1 GROUP BY g HAVING MAX(h) > 1 ORDER BY o", {"@1 g", "@1 h", "@1 s", "@1 o"}},
    {"a name named twice is reported twice", "SELECT x FROM T1 WHERE x = 1", {"@1 x", "@1 x"}},
    {"a qualified name", "SELECT T1.q, a FROM T1 ORDER BY w", {"@1 q", "@1 w"}},
    {"a subquery's names inside the condition", "SELECT a FROM T1 WHERE a IN (SELECT zz FROM T1 WHERE yy = 1)",
     {"@1 yy", "@1 zz"}},
    {"each term of a UNION in turn", "SELECT x FROM T1 UNION SELECT a FROM T1 WHERE w = 1", {"@1 x", "@1 w"}},
    {"an UPDATE's target and condition", "PRINT 'never'\nUPDATE T1 SET m = 1, a = 2 WHERE n = 2",
     {"@2 n", "@2 m"}},
    {"a DELETE's condition", "DELETE FROM T1 WHERE n = 2 AND o = 3", {"@1 n", "@1 o"}},
    {"a compound assignment's column", "PRINT 'never'\nUPDATE T1 SET a += 1, m += 1 WHERE n = 2", {"@2 n", "@2 m"}},
    {"an INSERT's column list", "INSERT INTO T1 (a, c,\n d) VALUES (1, 2, 3)", {"@1 c", "@2 d"}},
    {"every statement of the batch, the first one's first", "SELECT x FROM T1\nPRINT 'never'\nSELECT y FROM T1",
     {"@1 x", "@3 y"}},
    {"a temporary table's, when its statement runs", "CREATE TABLE #w (k int)\nSELECT u, v FROM #w",
     {"@2 u", "@2 v"}},
    {"a procedure's body at CREATE", "CREATE PROCEDURE uspM AS\nSELECT x1 FROM T1\nSELECT x2, x3 FROM T1",
     {"uspM@2 x1", "uspM@3 x2", "uspM@3 x3"}},
    {"a view's query at CREATE", "CREATE VIEW vwM AS SELECT p, a, q FROM T1", {"vwM@1 p", "vwM@1 q"}},
    {"a procedure's body when it runs after its table lost the column",
     "ALTER TABLE T1 ADD b int\nEXEC('CREATE PROCEDURE uspR AS\nSELECT b FROM T1\nORDER BY b')\n"
     "ALTER TABLE T1 DROP COLUMN b\nEXEC uspR",
     {"uspR@2 b", "uspR@3 b"}},
};

class MissingColumns : public LocalDbFixture, public ::testing::WithParamInterface<MissingColumnsCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE T1 (a int)"));
    }
};

TEST_P(MissingColumns, AreEachReportedBeforeAnythingRuns)
{
    const MissingColumnsCase &c = GetParam();
    QStringList reported;
    QStringList others;
    try {
        m_session->execute(QString::fromUtf8(c.batch));
        FAIL() << "the batch ran";
    } catch (const ServerError &e) {
        for (const ResultItem &item : e.inOrder().items) {
            const ServerMessage &m = item.message;
            if (item.kind == ResultItem::Message && m.number == 207)
                reported << QStringLiteral("%1@%2 %3").arg(m.procedure).arg(m.line).arg(
                                m.text.section(u'\'', 1, 1));
            else
                others << summary(BatchResult{{item}});
        }
    }
    QStringList expected;
    for (const char *r : c.reported)
        expected << QString::fromUtf8(r);
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(others, QStringList());
    EXPECT_TRUE(rows(QStringLiteral("SELECT name FROM sysobjects WHERE name IN ('uspM', 'vwM')")).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Batches, MissingColumns, ::testing::ValuesIn(kMissingColumns),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(LocalDbFixture, FailedBatchKeepsWhatRanBeforeTheError)
{
    try {
        m_session->execute(QStringLiteral("PRINT 'one'\nSELECT name FROM sysusers WHERE uid = 1\nSELECT * FROM "
                                          "vwNone\nPRINT 'never'"));
        FAIL();
    } catch (const ServerError &e) {
        EXPECT_EQ(e.message().number, 208);
        EXPECT_EQ(e.message().line, 3);
        ASSERT_EQ(e.partial().items.size(), 2);
        EXPECT_EQ(e.partial().items[0].message.text, QStringLiteral("one"));
        EXPECT_EQ(texts(e.partial().items[1].rows), (QList<QStringList>{{QStringLiteral("dbo")}}));
    }
}

// A CREATE refused because its name is taken, by an object of its own kind or another, changes
// nothing: the id it was about to take goes to the next object, as in a database where it never
// ran, and the user's open transaction goes on.
TEST_F(LocalDbFixture, RefusedCreateLeavesTheCatalogueAsItWas)
{
    createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Control"));
    const std::unique_ptr<Session> control = openTrusted(QStringLiteral("Control"));
    const QString first = QStringLiteral("CREATE PROCEDURE uspX AS SELECT 1");
    const QString next = QStringLiteral("CREATE PROCEDURE uspY AS SELECT 1");
    control->execute(first);
    control->execute(next);

    run(first);
    run(QStringLiteral("BEGIN TRAN"));
    for (const char *again : {"CREATE VIEW uspX AS SELECT 2", "CREATE PROCEDURE dbo.USPX AS SELECT 2"}) {
        const ServerMessage m = fail(QString::fromLatin1(again));
        EXPECT_EQ(m.number, 2714) << again;
        EXPECT_EQ(m.text, QStringLiteral("There is already an object named '%1' in the database.")
                              .arg(QString::fromLatin1(again).section(u' ', 2, 2).section(u'.', -1)))
            << again;
    }
    run(next);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT @@TRANCOUNT"))), (QList<QStringList>{{QStringLiteral("1")}}));
    run(QStringLiteral("COMMIT"));

    const QString listing = QStringLiteral("SELECT id, name, xtype FROM sysobjects WHERE id >= 1000 ORDER BY id");
    const BatchResult expected = control->execute(listing);
    ASSERT_FALSE(expected.items.isEmpty());
    EXPECT_EQ(texts(rows(listing)), texts(expected.items[0].rows));
    EXPECT_EQ(texts(expected.items[0].rows).size(), 2);
}

TEST_F(LocalDbFixture, SyntaxErrorStopsTheBatchBeforeAnythingRuns)
{
    const ServerMessage m = fail(QStringLiteral("CREATE TABLE T3 (a int)\nSELECT 'x"));
    EXPECT_EQ(m.number, 105);
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM sysobjects WHERE name = 'T3'")).isEmpty());
}

} // namespace

namespace {

// What the storage's own failures become: the server's error of the same kind, never its text.
struct StorageCase
{
    int sqliteCode;
    const char *sqliteMessage;
    int number;
    int severity;
};

const StorageCase kStorageFailures[] = {
    {5, "database is locked", 1222, 16},      {6, "database table is locked", 1222, 16},
    {7, "out of memory", 701, 17},            {8, "attempt to write a readonly database", 3906, 16},
    {13, "database or disk is full", 1101, 17}, {1, "too many levels of trigger recursion", 217, 16},
    {10 | (3 << 8), "disk I/O error", 40517, 16},
};

TEST(StorageFailures, AreWordedAsTheServersErrors)
{
    for (const StorageCase &c : kStorageFailures) {
        try {
            raiseStorageFailure(c.sqliteCode, QString::fromLatin1(c.sqliteMessage), QStringLiteral("Shop"), 4);
            ADD_FAILURE() << c.sqliteMessage;
        } catch (const ServerError &e) {
            EXPECT_EQ(e.message().number, c.number) << c.sqliteMessage;
            EXPECT_EQ(e.message().severity, c.severity) << c.sqliteMessage;
            EXPECT_EQ(e.message().line, 4) << c.sqliteMessage;
            EXPECT_FALSE(e.message().text.contains(QString::fromLatin1(c.sqliteMessage))) << c.sqliteMessage;
        }
    }
}

} // namespace
