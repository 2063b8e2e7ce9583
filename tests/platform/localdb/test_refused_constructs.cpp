#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

#define REFUSED(what) "Keyword or statement option '" what "' is not supported in this version of SQL Server."

// Constructs this engine does not run answer 40517 naming them, never another error or a value;
// query hints that change no result are passed over.
const QueryCase kRefusedCases[] = {
    {"HAVING without GROUP BY over a select list of no aggregate",
     "SELECT UPPER('many') AS k FROM Items HAVING COUNT(*) > 1", {}, 40517, 1,
     REFUSED("HAVING without GROUP BY over a select list of no aggregate")},
    {"a savepoint name longer than 32 characters, after one of 32",
     "BEGIN TRAN\nSAVE TRAN abcdefghijabcdefghijabcdefghijab\nSAVE TRANSACTION abcdefghijabcdefghijabcdefghijabc\n", {},
     40517, 3, REFUSED("a transaction or savepoint name longer than 32 characters")},
    {"FOR JSON AUTO over a table joined to itself",
     "SELECT i.id, j.id AS other FROM Items i JOIN Items j ON j.id = i.id FOR JSON AUTO",
     {},
     40517,
     1,
     REFUSED("FOR JSON AUTO over joined tables that name one table twice")},
    {"FOR XML RAW of a column without a name",
     "SELECT STUFF((SELECT ',' + name FROM Items FOR XML RAW), 1, 1, '') AS list", {}, 40517, 1,
     REFUSED("FOR XML RAW column name ''")},
    {"JSON built-ins", "SELECT JSON_ARRAY(1, 2 RETURNING json) AS j", {}, 40517, 1,
     REFUSED("JSON_ARRAY ... RETURNING json")},
    {"UPDATE through an inline table-valued function",
     "EXEC('CREATE FUNCTION dbo.ItemsNamed (@n varchar(20)) RETURNS TABLE AS RETURN SELECT id, name FROM Items WHERE "
     "name = @n')\nUPDATE dbo.ItemsNamed('a') SET name = 'b'", {}, 40517, 2,
     REFUSED("UPDATE of an inline table-valued function")},
    {"INSERT through an inline table-valued function, its arguments before the column list",
     "EXEC('CREATE FUNCTION dbo.ItemsFrom (@id int) RETURNS TABLE AS RETURN SELECT id, name FROM Items WHERE id >= "
     "@id')\nINSERT INTO dbo.ItemsFrom(5) (id, name) VALUES (7, 'g')", {}, 40517, 2,
     REFUSED("INSERT of an inline table-valued function")},
    {"other built-ins the server has", "SELECT CURRENT_TIMEZONE() AS t", {}, 40517, 1,
     REFUSED("the built-in function CURRENT_TIMEZONE")},
    {"GRANT ALL on a schema", "CREATE USER ann WITHOUT LOGIN\nGRANT ALL ON SCHEMA::dbo TO ann", {}, 40517, 2,
     REFUSED("GRANT ALL ON SCHEMA::")},
    {"sp_helprotect of a database holding rights on schemas",
     "CREATE USER ann WITHOUT LOGIN\nGRANT SELECT ON SCHEMA::dbo TO ann\nEXEC sp_helprotect NULL, 'ann'", {}, 40517, 3,
     REFUSED("sp_helprotect of a database holding rights on schemas")},
    {"SET CONTEXT_INFO of a text, whose bytes as binary are not told here", "SET CONTEXT_INFO 'abc'", {}, 40517, 1,
     REFUSED("SET CONTEXT_INFO of another value than a binary constant or variable")},
    {"SESSION_CONTEXT of a key written in another letter case than it was set with",
     "EXEC sp_set_session_context N'lang', N'en'\nSELECT SESSION_CONTEXT(N'LANG') AS l", {}, 40517, 2,
     REFUSED("SESSION_CONTEXT of a key set in another letter case")},
    {"MIN_ACTIVE_ROWVERSION inside a transaction, whose first version is not kept",
     "BEGIN TRANSACTION\nSELECT MIN_ACTIVE_ROWVERSION() AS m", {}, 40517, 2,
     REFUSED("MIN_ACTIVE_ROWVERSION inside a transaction")},
    {"a full-text predicate, whose index is not kept here",
     "SELECT id FROM Items WHERE CONTAINS(name, N'vpn')", {}, 40517, 1,
     REFUSED("CONTAINS (full-text search)")},
    {"SQL_VARIANT_PROPERTY of a sql_variant, whose base type is not kept here",
     "DECLARE @v sql_variant = 1.5\nSELECT SQL_VARIANT_PROPERTY(@v, 'BaseType') AS t", {}, 40517, 2,
     REFUSED("SQL_VARIANT_PROPERTY with these arguments")},
    {"a comparison of a sql_variant text, which keeps no collation or base type here",
     "DECLARE @a sql_variant = 1, @b sql_variant = 1.0, @c sql_variant = 'abc'\nIF @a = @b PRINT 'numbers'\n"
     "IF @c = 'ABC' PRINT 'texts'",
     {"msg 0/0: numbers"},
     40517,
     3,
     REFUSED("a comparison of a sql_variant text or binary value")},
    {"a UNIQUE index declared among a table variable's columns, which keeps no index",
     "DECLARE @t TABLE (x int, INDEX ix UNIQUE NONCLUSTERED (x))\nINSERT @t VALUES (1), (1)", {}, 40517, 1,
     REFUSED("a UNIQUE index declared in a table variable or temporary table")},
    {"ALTER SEQUENCE of a sequence a temporary table's DEFAULT reads, which would keep the old settings",
     "CREATE SEQUENCE S\nCREATE TABLE #t (id bigint DEFAULT NEXT VALUE FOR S)\nALTER SEQUENCE S RESTART WITH 5", {},
     40517, 3, REFUSED("ALTER SEQUENCE of a sequence a temporary table's DEFAULT reads")},
    {"master's spt_values, read as a tally", "SELECT number FROM master..spt_values WHERE type = 'P'", {}, 40517, 1,
     REFUSED("the system table master.dbo.spt_values")},
    {"tempdb's catalogue views, read for a temporary table's columns",
     "CREATE TABLE #S (a int)\nSELECT name FROM tempdb.sys.columns WHERE object_id = OBJECT_ID('tempdb..#S')", {},
     40517, 2, REFUSED("the catalogue view tempdb.sys.columns")},
    {"and a name no built-in has is 195", "SELECT NO_SUCH_FUNCTION(1) AS t", {}, 195, 1,
     "'NO_SUCH_FUNCTION' is not a recognized built-in function name."},
    {"RAISERROR with an argument of a type it does not take",
     "DECLARE @m money = 2\nRAISERROR('%d items', 10, 1, 3)\nRAISERROR('%d', 16, 1, @m)", {"msg 50000/10: 3 items"},
     40517, 3, REFUSED("RAISERROR with an argument of type money")},
    {"a comparison with SOME (subquery) of a date with a number",
     "SELECT name FROM Items\nWHERE GETDATE() > SOME (SELECT id FROM Items WHERE name = 'x')", {}, 40517, 2,
     REFUSED("> SOME (subquery) over values of other types")},
    {"OPENJSON WITH a uniqueidentifier column",
     "SELECT * FROM OPENJSON('[{\"a\": 1}]') WITH (a uniqueidentifier)",
     {},
     40517,
     1,
     REFUSED("OPENJSON WITH a uniqueidentifier column")},
    {"PIVOT with an aggregate other than SUM, AVG, MIN, MAX and COUNT",
     "SELECT * FROM Items PIVOT (STDEV(id) FOR name IN ([a], [b])) p",
     {},
     40517,
     1,
     REFUSED("PIVOT with STDEV")},
    {"an index on a view, whose rows this server does not keep",
     "EXEC('CREATE VIEW dbo.vItems WITH SCHEMABINDING AS SELECT id, name FROM dbo.Items')\n"
     "CREATE UNIQUE CLUSTERED INDEX IX_vItems ON dbo.vItems (id)",
     {}, 40517, 2, REFUSED("CREATE INDEX on a view")},
    {"NOEXPAND, which asks for a view's index",
     "EXEC('CREATE VIEW dbo.vItems AS SELECT id FROM dbo.Items')\nSELECT id FROM dbo.vItems WITH (NOEXPAND)", {},
     40517, 2, REFUSED("the NOEXPAND table hint")},
    {"EXECUTE AS, which would change the user the session runs as",
     "SELECT 1 AS one\nEXECUTE AS USER = 'dbo'", {"cols one", "row 1"}, 40517, 2, REFUSED("EXECUTE AS")},
    {"a numbered procedure", "CREATE PROCEDURE p;2 AS SELECT 2", {}, 40517, 1, REFUSED("numbered procedures")},
    {"columns that take no NULL unless they say so", "SET ANSI_NULL_DFLT_ON ON\nSET ANSI_NULL_DFLT_ON OFF", {}, 40517,
     2, REFUSED("SET ANSI_NULL_DFLT_ON OFF")},
    {"columns that take no NULL unless they say so, the other way", "SET ANSI_NULL_DFLT_OFF OFF\nSET ANSI_NULL_DFLT_OFF ON",
     {}, 40517, 2, REFUSED("SET ANSI_NULL_DFLT_OFF")},
    {"the options ANSI_DEFAULTS sets, implicit transactions among them", "SET ANSI_DEFAULTS ON", {}, 40517, 1,
     REFUSED("SET ANSI_DEFAULTS ON")},
    {"an error for a rounded decimal", "SET NUMERIC_ROUNDABORT OFF\nSET NUMERIC_ROUNDABORT ON", {}, 40517, 2,
     REFUSED("SET NUMERIC_ROUNDABORT")},
    {"cursors closed by COMMIT", "SET CURSOR_CLOSE_ON_COMMIT ON", {}, 40517, 1, REFUSED("SET CURSOR_CLOSE_ON_COMMIT")},
    {"new columns that cut trailing blanks", "SET ANSI_PADDING ON\nSET ANSI_PADDING OFF", {}, 40517, 2,
     REFUSED("SET ANSI_PADDING OFF")},
    {"query plans in place of results", "SET SHOWPLAN_TEXT OFF\nSET SHOWPLAN_TEXT ON\nSELECT name FROM Items", {}, 40517,
     2, REFUSED("SET SHOWPLAN_TEXT")},
    {"query plans in place of results, with their columns", "SET SHOWPLAN_ALL ON", {}, 40517, 1,
     REFUSED("SET SHOWPLAN_ALL")},
    {"statistics messages", "SET STATISTICS IO OFF\nSET STATISTICS IO ON\nSELECT name FROM Items", {}, 40517, 2,
     REFUSED("SET STATISTICS IO")},
    {"long texts cut to a size", "SET TEXTSIZE 2147483647\nSET TEXTSIZE 3\nSELECT CAST(name AS nvarchar(max)) FROM Items",
     {}, 40517, 2, REFUSED("SET TEXTSIZE below its largest size")},
    {"the row count of a dynamic cursor the server may make another kind",
     "DECLARE c CURSOR FOR SELECT name FROM Items ORDER BY name\nOPEN c\nSELECT @@CURSOR_ROWS AS n", {}, 40517, 3,
     REFUSED("@@CURSOR_ROWS of a dynamic cursor over an ordered query")},
    {"an absolute fetch from a dynamic cursor",
     "DECLARE c CURSOR DYNAMIC FOR SELECT name FROM Items\nOPEN c\nFETCH ABSOLUTE 2 FROM c", {}, 40517, 3,
     REFUSED("FETCH ABSOLUTE from a DYNAMIC cursor")},
    {"a cursor output parameter",
     "CREATE PROCEDURE usp_Open @c CURSOR VARYING OUTPUT AS SET @c = CURSOR FOR SELECT name FROM Items", {}, 40517, 1,
     REFUSED("data type cursor")},
    {"a fast-forward cursor that scrolls", "DECLARE c CURSOR SCROLL FAST_FORWARD FOR SELECT name FROM Items", {},
     40517, 1, REFUSED("a FAST_FORWARD cursor declared SCROLL")},
    {"a fast-forward cursor for update", "DECLARE c CURSOR FAST_FORWARD FOR SELECT name FROM Items FOR UPDATE", {},
     40517, 1, REFUSED("a FAST_FORWARD cursor declared FOR UPDATE")},
    {"an OBJECTPROPERTY property this engine does not answer",
     "SELECT OBJECTPROPERTY(OBJECT_ID('Items'), 'TableHasPrimaryKey') AS pk, OBJECTPROPERTY(OBJECT_ID('Items'), "
     "'NoSuchProperty') AS none\nSELECT OBJECTPROPERTY(OBJECT_ID('Items'), 'TableHasTextImage') AS ti",
     {"cols pk,none", "row 1,NULL"}, 40517, 2, REFUSED("OBJECTPROPERTY property TableHasTextImage")},
    {"a COLUMNPROPERTY property this engine does not answer",
     "SELECT COLUMNPROPERTY(OBJECT_ID('Items'), 'name', 'AllowsNull') AS n, COLUMNPROPERTY(OBJECT_ID('Items'), 'name', "
     "'NoSuchProperty') AS none\nSELECT COLUMNPROPERTY(OBJECT_ID('Items'), 'id', 'IsDeterministic') AS d",
     {"cols n,none", "row 1,NULL"}, 40517, 2, REFUSED("COLUMNPROPERTY property IsDeterministic")},
    {"OBJECTPROPERTYEX", "SELECT OBJECTPROPERTYEX(OBJECT_ID('Items'), 'BaseType') AS t", {}, 40517, 1,
     REFUSED("OBJECTPROPERTYEX property BaseType")},

    {"hints that change no result",
     "SELECT COUNT(*) AS n FROM Items OPTION (RECOMPILE, MAXDOP 1)",
     {"cols n", "row 2"}},
    {"a hint after an aliased item without FROM", "SELECT 1 AS x, 'b' y OPTION (RECOMPILE)", {"cols x,y", "row 1,b"}},
    {"CAST of a decimal to binary", "SELECT CAST(1.5 AS varbinary(8)) AS b", {}, 40517, 1,
     REFUSED("CAST of decimal to varbinary")},
    {"CONVERT of binary to a text with a style other than 0, 1 and 2",
     "SELECT CONVERT(varchar(10), 0x6162, 3) AS t", {}, 40517, 1,
     REFUSED("CONVERT of varbinary to varchar with style 3")},
    {"CAST of binary to decimal", "SELECT CAST(0x01 AS decimal(5,2)) AS d", {}, 40517, 1,
     REFUSED("CAST of varbinary to decimal")},
    {"a bitwise operator between two binaries", "SELECT 0x01 & 0x03 AS v", {}, 40517, 1,
     REFUSED("operator & with varbinary")},
    {"inverting a binary with ~", "SELECT ~0x01 AS v", {}, 40517, 1, REFUSED("operator ~ with varbinary")},
    {"AT TIME ZONE of a smalldatetime",
     "SELECT 1 AS a\nSELECT CAST('2024-01-15 10:00' AS smalldatetime) AT TIME ZONE 'UTC' AS z",
     {"cols a", "row 1"},
     40517,
     2,
     REFUSED("AT TIME ZONE of type smalldatetime")},
    {"AT TIME ZONE after a sign", "SELECT -SYSDATETIME() AT TIME ZONE 'UTC' AS z", {}, 40517, 1,
     REFUSED("AT TIME ZONE")},
    {"a binary of more than 4 bytes in a bitwise operation",
     "DECLARE @b varbinary(8) = 0x0102030405\nSELECT 1 | @b AS v", {}, 40517, 2,
     REFUSED("a bitwise operator with a binary value of more than 4 bytes")},
    {"arithmetic of a binary and a decimal", "SELECT 1.5 + 0x01 AS v", {}, 40517, 1,
     REFUSED("operator + of decimal and varbinary")},
    {"a byte the server's code page reads otherwise than Latin-1",
     "SELECT CAST(0x80 AS varchar(2)) AS v", {}, 40517, 1, REFUSED("a byte from 0x80 to 0x9F as varchar")},
    {"CONVERT to binary of a text that is no hexadecimal of the style",
     "SELECT CONVERT(varbinary(4), '6162', 1) AS h", {}, 40517, 1,
     REFUSED("CONVERT to binary of a text that is no hexadecimal bytes in this style")},
    {"EXEC of a text at a linked server", "EXEC ('SELECT 1 AS one') AT Remote", {}, 40517, 1,
     REFUSED("EXEC of a text AT")},
    {"EXEC of a text as another user", "PRINT 'first'\nEXEC ('SELECT 1 AS one') AS USER = 'dbo'",
     {"msg 0/0: first"}, 40517, 2, REFUSED("EXEC of a text AS USER")},
    {"EXEC of a procedure named with another database runs none of this database's",
     "EXEC('CREATE PROCEDURE uspHere AS SELECT 1 AS one')\nEXEC Elsewhere.dbo.uspHere", {}, 40517, 2,
     REFUSED("EXEC of a procedure of another database")},
    {"EXEC of a procedure named with a server", "EXEC Remote.Db.dbo.uspHere", {}, 40517, 1,
     REFUSED("EXEC of a procedure on a linked server")},
    {"an application lock asked of another database's procedure, which would lock a resource of that database",
     "EXEC Elsewhere.sys.sp_getapplock 'Job', 'Shared', 'Session'", {}, 40517, 1,
     REFUSED("EXEC of a procedure of another database")},
    {"APPLOCK_MODE of a lock whose modes join into a mode of both",
     "BEGIN TRAN\nEXEC sp_getapplock 'Job', 'Shared'\nEXEC sp_getapplock 'Job', 'IntentExclusive'\n"
     "SELECT APPLOCK_MODE('public', 'Job', 'Transaction') AS m",
     {}, 40517, 4, REFUSED("APPLOCK_MODE of a lock whose modes join into another")},
    {"the release of an application lock the session does not hold",
     "BEGIN TRAN\nEXEC sp_getapplock 'Job', 'Shared'\nCOMMIT\nEXEC sp_releaseapplock 'Job', 'Session'", {}, 40517, 4,
     REFUSED("sp_releaseapplock of a lock the session does not hold")},
    {"application locks of the transaction after a ROLLBACK to a savepoint set before one of them",
     "BEGIN TRAN\nEXEC sp_getapplock 'Early', 'Shared'\nSAVE TRAN s\nEXEC sp_getapplock 'Late', 'Update'\n"
     "ROLLBACK TRAN s\nSELECT APPLOCK_MODE('public', 'Early', 'Transaction') AS m",
     {}, 40517, 6,
     REFUSED("a transaction's application locks after a ROLLBACK to a savepoint set before they were requested")},
    {"OUTPUT of a joined table's column",
     "UPDATE i SET name = o.name OUTPUT inserted.id, o.name FROM Items i JOIN Items o ON o.id = 3 - i.id", {}, 40517,
     1, REFUSED("OUTPUT of a column of a table in the FROM clause of UPDATE")},
    {"@@LOCK_TIMEOUT after a procedure that set LOCK_TIMEOUT returned",
     "EXEC('CREATE PROCEDURE SetsTimeout AS SET LOCK_TIMEOUT 0')\nEXEC SetsTimeout\nSELECT @@LOCK_TIMEOUT AS t", {},
     40517, 3, REFUSED("@@LOCK_TIMEOUT after a module that set LOCK_TIMEOUT")},
};

class RefusedConstructs : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Items (id int PRIMARY KEY, name nvarchar(20))\nINSERT INTO Items VALUES (1, "
                           "'a'), (2, 'b')"));
    }
};

} // namespace

TEST_P(RefusedConstructs, AreNamed)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, RefusedConstructs, ::testing::ValuesIn(kRefusedCases),
                         [](const auto &info) { return testName(info.param.title); });

// The rows of a nested data change go into no table a foreign key relates: refused before the
// change runs.
TEST_F(RefusedConstructs, ANestedDataChangeIntoARelatedTableChangesNoRow)
{
    expectOutcome(*m_session,
                  {"a nested DELETE's rows into a table with a foreign key",
                   "CREATE TABLE Parent (id int PRIMARY KEY)\nCREATE TABLE Child (id int REFERENCES Parent (id))\n"
                   "INSERT INTO Child (id) SELECT id FROM (DELETE FROM Items OUTPUT deleted.id) AS d",
                   {},
                   40517,
                   3,
                   REFUSED("the rows of a nested data change into a table with triggers or foreign keys")});
    expectOutcome(*m_session, {"the rows as they were", "SELECT name FROM Items ORDER BY id",
                               {"cols name", "row a", "row b"}});
}

TEST_F(RefusedConstructs, AWriteRefusedForALetterOfUnknownOrderChangesNoRow)
{
    expectOutcome(*m_session,
                  {"an INSERT that meets a letter of unknown order under an accent-insensitive key",
                   "CREATE TABLE Words (k nvarchar(10) COLLATE Latin1_General_CI_AI PRIMARY KEY)\n"
                   "INSERT INTO Words VALUES (N'e')\nBEGIN TRANSACTION\nINSERT INTO Words VALUES (N'f')\n"
                   "INSERT INTO Words VALUES (N'\u00f8')",
                   {"(1 rows)", "(1 rows)"},
                   40517,
                   5,
                   REFUSED("the character \u00f8 (U+00F8) under an accent-insensitive collation")});
    // The refused statement alone is undone: the transaction and the rows written before it stay.
    expectOutcome(*m_session, {"the rows before it", "SELECT @@TRANCOUNT AS t, COUNT(*) AS n FROM Words",
                               {"cols t,n", "row 1,2"}});
    expectOutcome(*m_session,
                  {"an UPDATE so refused", "UPDATE Words SET k = N'\u0142' WHERE k = N'e'", {}, 40517, 1,
                   REFUSED("the character \u0142 (U+0142) under an accent-insensitive collation")});
    expectOutcome(*m_session, {"the rows as they were", "SELECT k FROM Words ORDER BY k",
                               {"cols k", "row e", "row f"}});
}
