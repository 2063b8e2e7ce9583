// Control flow, dynamic SQL and the order of what a batch reports: each case is a small script
// with the output SQL Server documents for it, errors shown with their number, line and the
// procedure they happened in.

#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

// Everything a batch gave in order: "cols a,b", "row ...", "(n rows)", "msg text" for an
// informational message, "err number line L [in procedure]" for an error.
QStringList ordered(const BatchResult &result)
{
    QStringList out;
    for (const ResultItem &item : result.items) {
        switch (item.kind) {
        case ResultItem::ResultSet:
            summarizeResultSet(item, out);
            if (item.countShown)
                out << QStringLiteral("(%1 rows)").arg(item.rowsAffected);
            break;
        case ResultItem::RowCount:
            out << QStringLiteral("(%1 rows)").arg(item.rowsAffected);
            break;
        case ResultItem::Message: {
            const ServerMessage &m = item.message;
            if (m.severity <= 10) {
                out << QStringLiteral("msg ") + m.text;
                break;
            }
            QString error = QStringLiteral("err %1 line %2").arg(m.number).arg(m.line);
            if (!m.procedure.isEmpty())
                error += QStringLiteral(" in ") + m.procedure;
            out << error;
            break;
        }
        }
    }
    return out;
}

struct ScriptCase
{
    const char *title;
    const char *setup; // run first, as batches of their own separated by "\nGO\n"; "" for none
    const char *batch;
    std::initializer_list<const char *> output;
};

class ControlFlow : public LocalDbFixture, public ::testing::WithParamInterface<ScriptCase>
{
};

// The batch's output in order, whether it failed or not.
QStringList outcome(Session &session, const QString &batch)
{
    try {
        return ordered(session.execute(batch));
    } catch (const ServerError &e) {
        return ordered(e.inOrder());
    }
}

TEST_P(ControlFlow, GivesTheServersOutputInOrder)
{
    const ScriptCase &c = GetParam();
    for (const QString &setup : QString::fromUtf8(c.setup).split(QStringLiteral("\nGO\n"), Qt::SkipEmptyParts))
        run(setup);
    QStringList expected;
    for (const char *item : c.output)
        expected << QString::fromUtf8(item);
    EXPECT_EQ(outcome(*m_session, QString::fromUtf8(c.batch)), expected);
}

const ScriptCase kOrder[] = {
    {"statement errors stand between the output around them",
     "CREATE TABLE K (id int PRIMARY KEY)",
     "PRINT 'a'\nSELECT 1 AS x\nRAISERROR('r', 16, 1)\nINSERT INTO K VALUES (1)\nINSERT INTO K VALUES (1)\n"
     "PRINT 'c'",
     {"msg a", "cols x", "row 1", "(1 rows)", "err 50000 line 3", "(1 rows)", "err 2627 line 5",
      "msg The statement has been terminated.", "msg c"}},
    {"the error that ends the batch comes last",
     "",
     "PRINT 'a'\nRAISERROR('r', 16, 1)\nSELECT 2 AS y\nSELECT * FROM nosuch\nPRINT 'never'",
     {"msg a", "err 50000 line 2", "cols y", "row 2", "(1 rows)", "err 208 line 4"}},
    {"an error in a procedure carries its line there and its name",
     "CREATE PROCEDURE dbo.uspBoom AS\nPRINT 'in'\n\nRAISERROR('boom', 16, 1)\nPRINT 'after'",
     "PRINT 'before'\nEXEC dbo.uspBoom\nPRINT 'back'",
     {"msg before", "msg in", "err 50000 line 4 in uspBoom", "msg after", "msg back"}},
    {"a trigger's queries are counted as its SET NOCOUNT says, whatever the statement that fired it says",
     "CREATE TABLE K (id int)\nGO\nCREATE TRIGGER trK ON K AFTER INSERT, DELETE AS\nSELECT COUNT(*) AS seen FROM "
     "inserted\nSET NOCOUNT ON\nSELECT COUNT(*) AS quiet FROM deleted",
     "INSERT INTO K VALUES (1), (2)\nSET NOCOUNT ON\nDELETE FROM K",
     {"cols seen", "row 2", "(1 rows)", "cols quiet", "row 0", "(2 rows)", "cols seen", "row 0", "cols quiet",
      "row 2"}},
    {"a nested procedure's error names the inner one",
     "CREATE PROCEDURE uspInner AS\nSELECT 1/0 AS q\nGO\nCREATE PROCEDURE uspOuter AS\nEXEC uspInner\nPRINT 'outer'",
     "EXEC uspOuter",
     {"err 8134 line 2 in uspInner", "msg outer"}},
    {"a caught error is reported by the CATCH only",
     "",
     "BEGIN TRY\n  PRINT 'try'\n  SELECT 1/0\nEND TRY\nBEGIN CATCH\n  PRINT ERROR_LINE()\nEND CATCH",
     {"msg try", "msg 3"}},
    {"an error in an IF's condition ends the IF only; @@ERROR keeps it",
     "",
     "IF 1/0 = 1 PRINT 'yes' ELSE PRINT 'no'\nSELECT @@ERROR AS e\nDECLARE @i int = 0\nWHILE 10 / (2 - @i) > 0\n"
     "  SET @i += 1\nSELECT @i AS i",
     {"err 8134 line 1", "cols e", "row 8134", "(1 rows)", "err 8134 line 4", "cols i", "row 2", "(1 rows)"}},
    {"an error in an IF's condition under XACT_ABORT ends the batch",
     "",
     "SET XACT_ABORT ON\nIF 1/0 = 1 PRINT 'yes'\nPRINT 'never'",
     {"err 8134 line 2"}},
    {"a procedure's RETURN NULL gives 0 and says so",
     "CREATE PROCEDURE uspNull AS\nRETURN NULL",
     "DECLARE @r int = 5\nEXEC @r = uspNull\nSELECT @r AS r",
     {"msg The 'uspNull' procedure attempted to return a status of NULL, which is not allowed. A status of 0 will be "
      "returned instead.",
      "cols r", "row 0", "(1 rows)"}},
    {"an IF reading @@ROWCOUNT leaves it 0 for the branch it takes",
     "CREATE TABLE R (a int)",
     "INSERT INTO R VALUES (1), (2)\nIF @@ROWCOUNT = 0 PRINT 'none' ELSE PRINT @@ROWCOUNT",
     {"(2 rows)", "msg 0"}},
    {"BEGIN and COMMIT TRANSACTION leave @@ROWCOUNT at 0",
     "CREATE TABLE R (a int)",
     "INSERT INTO R VALUES (1), (2)\nBEGIN TRAN\nSELECT @@ROWCOUNT AS b\nINSERT INTO R VALUES (3), (4)\nCOMMIT\n"
     "SELECT @@ROWCOUNT AS c",
     {"(2 rows)", "cols b", "row 0", "(1 rows)", "(2 rows)", "cols c", "row 0", "(1 rows)"}},
};

INSTANTIATE_TEST_SUITE_P(ErrorsInOrder, ControlFlow, ::testing::ValuesIn(kOrder),
                         [](const auto &info) { return testName(info.param.title); });

const ScriptCase kDynamicSql[] = {
    {"EXEC of a concatenated text",
     "CREATE TABLE D (id int)\nINSERT INTO D VALUES (1), (2)",
     "DECLARE @t sysname = N'D'\nEXEC('SELECT COUNT(*) AS n FROM ' + @t)",
     {"cols n", "row 2", "(1 rows)"}},
    {"EXEC of a variable",
     "",
     "DECLARE @sql nvarchar(max) = N'PRINT ''dynamic'''\nEXEC(@sql)\nEXECUTE (@sql)",
     {"msg dynamic", "msg dynamic"}},
    {"EXEC of NULL runs nothing", "", "DECLARE @sql nvarchar(100)\nEXEC(@sql)\nPRINT 'done'", {"msg done"}},
    {"a dynamic batch sees no variable of its caller",
     "",
     "DECLARE @x int = 1\nEXEC('SELECT @x AS x')\nPRINT 'goes on'",
     {"err 137 line 1", "msg goes on"}},
    {"a temporary table made by EXEC ends with it",
     "",
     "EXEC('CREATE TABLE #d (a int) INSERT INTO #d VALUES (1) SELECT a FROM #d')\nSELECT a FROM #d",
     {"(1 rows)", "cols a", "row 1", "(1 rows)", "err 208 line 2"}},
    {"the caller's temporary table is seen by EXEC",
     "",
     "CREATE TABLE #c (a int)\nEXEC('INSERT INTO #c VALUES (7)')\nSELECT a FROM #c",
     {"(1 rows)", "cols a", "row 7", "(1 rows)"}},
    {"sp_executesql with parameters by position",
     "",
     "EXEC sp_executesql N'SELECT @a + @b AS s', N'@a int, @b int', 2, 3",
     {"cols s", "row 5", "(1 rows)"}},
    {"sp_executesql with parameters by name",
     "",
     "DECLARE @n nvarchar(10) = N'x'\nEXEC sp_executesql N'SELECT @name + N''!'' AS s, @k AS k', "
     "N'@k int, @name nvarchar(10)', @name = @n, @k = 4",
     {"cols s,k", "row x!,4", "(1 rows)"}},
    {"sp_executesql with an OUTPUT parameter",
     "CREATE TABLE O (v int)\nINSERT INTO O VALUES (3), (4)",
     "DECLARE @total int\nEXEC sp_executesql N'SELECT @sum = SUM(v) FROM O WHERE v > @min', "
     "N'@min int, @sum int OUTPUT', @min = 0, @sum = @total OUTPUT\nSELECT @total AS total",
     {"cols total", "row 7", "(1 rows)"}},
    {"sp_executesql with a parameter default",
     "",
     "EXEC sp_executesql N'SELECT @a AS a', N'@a int = 9'",
     {"cols a", "row 9", "(1 rows)"}},
    {"sp_executesql without a parameter's value",
     "",
     "EXEC sp_executesql N'SELECT @a', N'@a int'\nPRINT 'next'",
     {"err 8178 line 1", "msg next"}},
    {"sp_executesql with too many values", "", "EXEC sp_executesql N'SELECT @a', N'@a int', 1, 2", {"err 8144 line 1"}},
    {"sp_executesql takes its statement and parameter list as Unicode texts only",
     "",
     "DECLARE @s varchar(50) = 'SELECT 1 AS a', @n sysname = N'SELECT @x AS x'\nEXEC sp_executesql 'SELECT 1 AS a'\n"
     "EXEC sp_executesql @s\nEXEC sp_executesql @n, N'@x int', 1\nEXEC sp_executesql @n, '@x int', 2",
     {"err 214 line 1 in sp_executesql", "err 214 line 1 in sp_executesql", "cols x", "row 1", "(1 rows)",
      "err 214 line 1 in sp_executesql"}},
    {"sp_executesql with named statement and list",
     "",
     "EXEC sp_executesql @stmt = N'SELECT @v AS v', @params = N'@v varchar(3)', @v = 'abcdef'",
     {"cols v", "row abc", "(1 rows)"}},
    {"a dynamic batch's syntax error reaches the caller's CATCH",
     "",
     "BEGIN TRY\n  EXEC('SELECT FROM')\nEND TRY\nBEGIN CATCH\n  PRINT ERROR_NUMBER()\nEND CATCH",
     {"msg 156"}},
    {"an error in a dynamic batch has its line there",
     "",
     "PRINT 'a'\nEXEC('PRINT ''in''\nRAISERROR(''dyn'', 16, 1)')\nPRINT 'b'",
     {"msg a", "msg in", "err 50000 line 2", "msg b"}},
};

INSTANTIATE_TEST_SUITE_P(DynamicSql, ControlFlow, ::testing::ValuesIn(kDynamicSql),
                         [](const auto &info) { return testName(info.param.title); });

const ScriptCase kGoto[] = {
    {"a forward jump passes over statements",
     "",
     "PRINT 'a'\nGOTO done\nPRINT 'skipped'\ndone:\nPRINT 'b'",
     {"msg a", "msg b"}},
    {"a backward jump makes a loop",
     "",
     "DECLARE @i int = 0\nagain:\nSET @i += 1\nIF @i < 3 GOTO again\nSELECT @i AS i",
     {"cols i", "row 3", "(1 rows)"}},
    {"a jump out of a loop and a block",
     "",
     "DECLARE @i int = 0\nWHILE 1 = 1\nBEGIN\n  SET @i += 1\n  IF @i = 4\n  BEGIN\n    GOTO out\n  END\nEND\n"
     "PRINT 'never'\nout:\nPRINT @i",
     {"msg 4"}},
    {"a jump within a block",
     "",
     "IF 1 = 1\nBEGIN\n  GOTO mid\n  PRINT 'skipped'\n  mid:\n  PRINT 'in'\nEND\nPRINT 'after'",
     {"msg in", "msg after"}},
    {"a jump out of TRY and out of CATCH",
     "",
     "BEGIN TRY\n  GOTO fromTry\n  PRINT 'skipped'\nEND TRY\nBEGIN CATCH\n  PRINT 'no'\nEND CATCH\nfromTry:\n"
     "BEGIN TRY\n  SELECT 1/0\nEND TRY\nBEGIN CATCH\n  GOTO fromCatch\n  PRINT 'skipped'\nEND CATCH\n"
     "PRINT 'skipped too'\nfromCatch:\nPRINT 'end'",
     {"msg end"}},
    {"a jump in a procedure",
     "CREATE PROCEDURE uspJump @n int AS\nIF @n > 0 GOTO positive\nRETURN 0\npositive:\nRETURN 1",
     "DECLARE @r int\nEXEC @r = uspJump 5\nSELECT @r AS r",
     {"cols r", "row 1", "(1 rows)"}},
    {"a label after a SELECT whose last item could be read as an alias",
     "",
     "GOTO two\none:\nSELECT 'one'\ntwo:\nSELECT 'two' AS c\nthree:\nPRINT 'end'",
     {"cols c", "row two", "(1 rows)", "msg end"}},
    {"an undeclared label", "", "PRINT 'a'\nGOTO nowhere", {"err 133 line 2"}},
    {"a label declared twice", "", "here:\nPRINT 1\nhere:", {"err 132 line 3"}},
    {"a jump into a block is refused",
     "",
     "GOTO inside\nIF 1 = 0\nBEGIN\n  inside:\n  PRINT 'in'\nEND",
     {"err 40517 line 1"}},
};

INSTANTIATE_TEST_SUITE_P(Goto, ControlFlow, ::testing::ValuesIn(kGoto),
                         [](const auto &info) { return testName(info.param.title); });

const ScriptCase kJson[] = {
    {"ISJSON of objects, arrays, scalars and broken texts",
     "",
     "SELECT ISJSON('{\"a\": 1}') AS o, ISJSON('[1, 2]') AS a, ISJSON('123') AS n, ISJSON('{a: 1}') AS bad, "
     "ISJSON(NULL) AS z",
     {"cols o,a,n,bad,z", "row 1,1,0,0,NULL", "(1 rows)"}},
    {"STRING_ESCAPE writes a text as it stands inside a JSON string",
     "",
     "SELECT STRING_ESCAPE('\\   /  \\\\    \"     ', 'json') AS a, STRING_ESCAPE(CHAR(9) + 'x' + CHAR(10) + CHAR(1), "
     "'json') AS b, STRING_ESCAPE(NULL, 'json') AS n",
     {"cols a,b,n", "row \\\\   \\/  \\\\\\\\    \\\"     ,\\tx\\n\\u0001,NULL", "(1 rows)"}},
    {"JSON_VALUE of scalars as written",
     "",
     "DECLARE @j nvarchar(max) = N'{\"info\": {\"type\": 1, \"address\": {\"town\": \"Bristol\", \"zip\": \"BS1\"}, "
     "\"tags\": [\"Sport\", \"Water polo\"]}, \"price\": 12.50, \"ok\": true, \"none\": null}'\n"
     "SELECT JSON_VALUE(@j, '$.info.address.town') AS town, JSON_VALUE(@j, '$.info.tags[1]') AS tag, "
     "JSON_VALUE(@j, '$.price') AS price, JSON_VALUE(@j, '$.ok') AS ok, JSON_VALUE(@j, '$.none') AS none, "
     "JSON_VALUE(@j, '$.info.tags') AS arr, JSON_VALUE(@j, 'lax $.missing') AS missing",
     {"cols town,tag,price,ok,none,arr,missing", "row Bristol,Water polo,12.50,true,NULL,NULL,NULL", "(1 rows)"}},
    {"JSON_QUERY keeps the fragment as written",
     "",
     "DECLARE @j nvarchar(max) = N'{\"a\": {\"b\": [1, 2,  3]}, \"s\": \"x\"}'\n"
     "SELECT JSON_QUERY(@j, '$.a.b') AS b, JSON_QUERY(@j, '$.s') AS s, JSON_QUERY(@j) AS whole",
     {"cols b,s,whole", "row [1, 2,  3],NULL,{\"a\": {\"b\": [1, 2,  3]}, \"s\": \"x\"}", "(1 rows)"}},
    {"a key in quotes and an escaped string",
     "",
     "SELECT JSON_VALUE(N'{\"first name\": \"Jo\\\"e\"}', '$.\"first name\"') AS v",
     {"cols v", "row Jo\"e", "(1 rows)"}},
    {"strict mode raises what lax mode passes over",
     "",
     "SELECT JSON_VALUE('{\"a\": 1}', 'strict $.b')",
     {"err 13608 line 1"}},
    {"strict JSON_VALUE of an object", "", "SELECT JSON_VALUE('{\"a\": {}}', 'strict $.a')", {"err 13623 line 1"}},
    {"JSON_VALUE of a broken text", "", "SELECT JSON_VALUE('{\"a\": 1', '$.a')", {"err 13609 line 1"}},
    {"JSON_VALUE with a broken path", "", "SELECT JSON_VALUE('{\"a\": 1}', 'a')", {"err 13607 line 1"}},
    {"JSON_VALUE's text compared with a number converts to it",
     "",
     "SELECT CASE WHEN JSON_VALUE('{\"a\": 63}', '$.a') = 63 THEN 1 ELSE 0 END AS eq",
     {"cols eq", "row 1", "(1 rows)"}},
    {"and a text that is no number is 245", "", "SELECT 1 WHERE JSON_VALUE('{\"a\": \"x\"}', '$.a') = 63",
     {"err 245 line 1"}},
    {"JSON_MODIFY adds a member to an empty object",
     "",
     "SELECT JSON_MODIFY('{}', '$.a', 1) AS j",
     {"cols j", "row {\"a\":1}", "(1 rows)"}},
};

INSTANTIATE_TEST_SUITE_P(Json, ControlFlow, ::testing::ValuesIn(kJson),
                         [](const auto &info) { return testName(info.param.title); });

const ScriptCase kFormat[] = {
    {"numbers in four cultures",
     "",
     "DECLARE @v float = 1234.5678\n"
     "SELECT FORMAT(@v, 'N2', 'en-US') AS us, FORMAT(@v, 'N2', 'en-GB') AS gb, FORMAT(@v, 'N2', 'de-DE') AS de, "
     "FORMAT(@v, 'C', 'en-GB') AS gbc, FORMAT(@v, 'C', 'de-DE') AS dec, FORMAT(-@v, 'C', 'de-DE') AS decn, "
     "FORMAT(42, 'D5', 'de-DE') AS d5, FORMAT(@v, '#,##0.00', 'de-DE') AS custom, FORMAT(@v, 'F1', 'fr-FR') AS fr",
     {"cols us,gb,de,gbc,dec,decn,d5,custom,fr",
      "row 1,234.57,1,234.57,1.234,57,£1,234.57,1.234,57 €,-1.234,57 €,00042,1.234,57,1234,6", "(1 rows)"}},
    {"dates in four cultures",
     "",
     "DECLARE @d date = '2026-12-15'\n"
     "SELECT FORMAT(@d, 'd', 'en-US') AS us, FORMAT(@d, 'd', 'en-GB') AS gb, FORMAT(@d, 'd', 'de-DE') AS de, "
     "FORMAT(@d, 'd', 'fr-FR') AS fr",
     {"cols us,gb,de,fr", "row 12/15/2026,15/12/2026,15.12.2026,15/12/2026", "(1 rows)"}},
    {"long dates and custom patterns",
     "",
     "DECLARE @d date = '2026-12-15'\n"
     "SELECT FORMAT(@d, 'D', 'en-GB') AS gb, FORMAT(@d, 'D', 'de-DE') AS de, FORMAT(@d, 'D', 'fr-FR') AS fr, "
     "FORMAT(@d, 'dd/MM/yyyy', 'de-DE') AS slash, FORMAT(@d, 'yyyy-MM-dd', 'fr-FR') AS iso",
     {"cols gb,de,fr,slash,iso",
      "row 15 December 2026,Dienstag, 15. Dezember 2026,mardi 15 décembre 2026,15.12.2026,2026-12-15", "(1 rows)"}},
    {"a grouped number in fr-FR is refused", "", "SELECT FORMAT(1234, 'N0', 'fr-FR')", {"err 40517 line 1"}},
    {"a culture name that is none", "", "SELECT FORMAT(1, 'N0', 'no culture')", {"err 9818 line 1"}},
};

INSTANTIATE_TEST_SUITE_P(Format, ControlFlow, ::testing::ValuesIn(kFormat),
                         [](const auto &info) { return testName(info.param.title); });

const ScriptCase kCursorStatus[] = {
    {"CURSOR_STATUS through a cursor's life",
     "CREATE TABLE C (a int)\nINSERT INTO C VALUES (1)\nCREATE TABLE E (a int)",
     "DECLARE c CURSOR LOCAL STATIC FOR SELECT a FROM C\nDECLARE e CURSOR LOCAL STATIC FOR SELECT a FROM E\n"
     "SELECT CURSOR_STATUS('local', 'c') AS declared\nOPEN c\nOPEN e\n"
     "SELECT CURSOR_STATUS('local', 'c') AS opened, CURSOR_STATUS('local', 'e') AS empty\nCLOSE c\n"
     "SELECT CURSOR_STATUS('local', 'c') AS closed\nDEALLOCATE c\n"
     "SELECT CURSOR_STATUS('local', 'c') AS gone, CURSOR_STATUS('global', 'e') AS other",
     {"cols declared", "row -1", "(1 rows)", "cols opened,empty", "row 1,0", "(1 rows)", "cols closed", "row -1",
      "(1 rows)", "cols gone,other", "row -3,-3", "(1 rows)"}},
    {"CURSOR_STATUS of a cursor variable",
     "",
     "DECLARE @c CURSOR\nSELECT CURSOR_STATUS('variable', '@c') AS unset, CURSOR_STATUS('variable', '@x') AS none",
     {"cols unset,none", "row -2,-3", "(1 rows)"}},
    {"CURSOR_STATUS of an empty dynamic cursor is refused",
     "CREATE TABLE E (a int)",
     "DECLARE d CURSOR FOR SELECT a FROM E\nOPEN d\nSELECT CURSOR_STATUS('global', 'd')",
     {"err 40517 line 3"}},
};

INSTANTIATE_TEST_SUITE_P(CursorStatus, ControlFlow, ::testing::ValuesIn(kCursorStatus),
                         [](const auto &info) { return testName(info.param.title); });

const ScriptCase kWaitfor[] = {
    {"WAITFOR DELAY of a constant, a datetime and a text goes on after the wait",
     "",
     "PRINT 'a'\nWAITFOR DELAY '00:00:00.100'\nDECLARE @d datetime = '00:00:00.050'\nWAITFOR DELAY @d\n"
     "DECLARE @t varchar(12) = '0:00:00.05'\nWAITFOR DELAY @t\nPRINT 'b'",
     {"msg a", "msg b"}},
    {"WAITFOR TIME of a time later today",
     "",
     "DECLARE @t datetime = DATEADD(ms, 200, CAST(CAST(GETDATE() AS time) AS datetime))\nWAITFOR TIME @t\n"
     "PRINT 'on time'",
     {"msg on time"}},
    {"a constant that is no time of the day is 148 before the batch runs",
     "",
     "PRINT 'a'\nWAITFOR DELAY '25:00'",
     {"err 148 line 2"}},
    {"a constant with a date is 148", "", "WAITFOR DELAY '2024-01-01 00:00:01'", {"err 148 line 1"}},
    {"WAITFOR of a RECEIVE is refused", "", "WAITFOR (RECEIVE * FROM q)", {"err 40517 line 1"}},
};

INSTANTIATE_TEST_SUITE_P(Waitfor, ControlFlow, ::testing::ValuesIn(kWaitfor),
                         [](const auto &info) { return testName(info.param.title); });

const ScriptCase kNoExec[] = {
    {"SET NOEXEC ON in a block passes over the rest of the batch, and batches after it until SET NOEXEC OFF",
     "CREATE TABLE N (id int)\nGO\nIF NOT EXISTS (SELECT * FROM N)\nBEGIN\n  SET NOEXEC ON\n  INSERT INTO N VALUES (1)\nEND"
     "\nINSERT INTO N VALUES (2)\nGO\nINSERT INTO N VALUES (3)\nEXEC ('INSERT INTO N VALUES (4)')",
     "PRINT 'skipped'\nCREATE TABLE M (id int)\nSET NOEXEC OFF\nSELECT COUNT(*) AS n, OBJECT_ID('M') AS m FROM N",
     {"cols n,m", "row 0,NULL", "(1 rows)"}},
    {"SET NOEXEC inside a block passed over under NOEXEC is refused",
     "SET NOEXEC ON",
     "IF 1 = 1 SET NOEXEC OFF",
     {"err 40517 line 1"}},
};

INSTANTIATE_TEST_SUITE_P(NoExec, ControlFlow, ::testing::ValuesIn(kNoExec),
                         [](const auto &info) { return testName(info.param.title); });

} // namespace
