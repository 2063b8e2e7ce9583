#include "platform/tsql/SyntaxChecker.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using tsql::checkBatch;

namespace {

// One family of the grammar: batches it accepts, and the error SQL Server gives for a broken one
// (number, line and text).
struct FamilyCase
{
    const char *family;
    const char *valid;
    const char *invalid;
    int number;
    int line;
    const char *text;
};

void PrintTo(const FamilyCase &c, std::ostream *os)
{
    *os << c.family;
}

class GrammarFamily : public ::testing::TestWithParam<FamilyCase>
{
};

TEST_P(GrammarFamily, AcceptsTheFormsAndRejectsTheBrokenOneLikeSqlServer)
{
    const FamilyCase &c = GetParam();
    const auto accepted = checkBatch(QString::fromUtf8(c.valid));
    EXPECT_FALSE(accepted.has_value()) << c.valid << "\n-> " << accepted->number << " line " << accepted->line << ": "
                                       << accepted->text.toStdString();
    const auto error = checkBatch(QString::fromUtf8(c.invalid));
    ASSERT_TRUE(error.has_value()) << c.invalid;
    EXPECT_EQ(error->number, c.number) << error->text.toStdString();
    EXPECT_EQ(error->line, c.line) << error->text.toStdString();
    EXPECT_EQ(error->text, QString::fromUtf8(c.text));
}

std::string familyName(const ::testing::TestParamInfo<FamilyCase> &info)
{
    std::string name;
    for (const char *p = info.param.family; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

const FamilyCase kQueryFamilies[] = {
    {"is_distinct_from",
     "SELECT * FROM t WHERE a IS DISTINCT FROM b OR a IS NOT DISTINCT FROM (b + 1); "
     "IF @a IS NOT DISTINCT FROM @b PRINT 1",
     "SELECT *\nFROM t\nWHERE a IS DISTINCT b", 102, 3, "Incorrect syntax near 'b'."},
    {"trim", "SELECT TRIM(a), TRIM('x' FROM a), TRIM(LEADING 'x' FROM a), TRIM(TRAILING FROM a), TRIM(both) FROM t",
     "SELECT TRIM('x' FROM)", 102, 1, "Incorrect syntax near ')'."},
    {"grouping",
     "SELECT a, b, SUM(c) FROM t GROUP BY CUBE (a, b); SELECT a FROM t GROUP BY ROLLUP (a, (b, c)), ((a)); "
     "SELECT a FROM t GROUP BY GROUPING SETS ((a), (a, b), (), ROLLUP (a)); SELECT COUNT(*) FROM t GROUP BY (); "
     "SELECT a FROM t GROUP BY a, b WITH ROLLUP",
     "SELECT a\nFROM t\nGROUP BY CUBE (a,)", 102, 3, "Incorrect syntax near ')'."},
    {"top_subquery", "SELECT TOP (SELECT COUNT(*) FROM u) PERCENT * FROM t; DELETE TOP (10.5) PERCENT FROM t",
     "SELECT TOP (SELECT COUNT(*) FROM u PERCENT * FROM t", 156, 1, "Incorrect syntax near the keyword 'PERCENT'."},
    {"top_over_100_percent", "SELECT TOP 100 PERCENT * FROM t; SELECT TOP (@n) PERCENT * FROM t",
     "SELECT 1\nSELECT TOP (101) PERCENT * FROM t", 1031, 2, "Percent values must be between 0 and 100."},
    {"window_clause",
     "SELECT SUM(a) OVER w, MAX(a) OVER (w ORDER BY c ROWS UNBOUNDED PRECEDING) FROM t "
     "WINDOW w AS (PARTITION BY b), w2 AS (w)",
     "SELECT SUM(a) OVER w FROM t\nWINDOW w AS (PARTITION BY b", 102, 2, "Incorrect syntax near 'b'."},
    {"system_time",
     "SELECT * FROM t FOR SYSTEM_TIME AS OF '2020-01-01' AS h; SELECT * FROM t FOR SYSTEM_TIME BETWEEN @a AND @b; "
     "SELECT * FROM t FOR SYSTEM_TIME FROM @a TO @b; SELECT * FROM t FOR SYSTEM_TIME CONTAINED IN (@a, @b); "
     "SELECT * FROM t FOR SYSTEM_TIME ALL",
     "SELECT * FROM t FOR SYSTEM_TIME AS '2020'", 102, 1, "Incorrect syntax near '2020'."},
    {"select_updatability",
     "SELECT a FROM t FOR READ ONLY; SELECT a FROM t FOR UPDATE OF a, b; SELECT a FROM t FOR UPDATE",
     "SELECT a FROM t FOR READ", 102, 1, "Incorrect syntax near 'READ'."},
    {"operators",
     "SELECT 'a' || 'b', 1 << 2, 8 >> 1 FROM t; DECLARE @s varchar(9) = 'a'; SET @s ||= 'b'; "
     "UPDATE t SET c ||= 'x'",
     "SELECT 'a' ||| 'b'", 102, 1, "Incorrect syntax near '|'."},
    {"type_members", "SELECT g.STX, g.STAsText(), geography::Point(1, 2, 4326), $partition.pf(a), t::m() FROM t",
     "SELECT geography::(1)", 102, 1, "Incorrect syntax near '('."},
    {"old_style_hints_and_join_hints",
     "SELECT * FROM t (holdlock) JOIN u a (NOLOCK, INDEX(ix)) ON 1 = 1 INNER HASH JOIN w ON 1 = 1 "
     "LEFT MERGE JOIN x WITH (NOLOCK) ON 1 = 1",
     "SELECT * FROM t (holdlock", 102, 1, "Incorrect syntax near 'holdlock'."},
    {"odbc_escapes",
     "SELECT {fn CONCAT('a', 'b')}, {d '2020-01-01'}, {ts '2020-01-01 10:00:00'}, "
     "{guid '12345678-1234-1234-1234-123456789012'} FROM {oj t LEFT OUTER JOIN u ON t.a = u.a}",
     "SELECT {fn}", 102, 1, "Incorrect syntax near '}'."},
    {"json_constructors",
     "SELECT JSON_OBJECT('a': 1, 'b': c ABSENT ON NULL), JSON_OBJECT(), JSON_ARRAY(1, c NULL ON NULL), "
     "JSON_ARRAYAGG(c ORDER BY c) FROM t",
     "SELECT JSON_OBJECT('a' 1)", 102, 1, "Incorrect syntax near '1'."},
    {"change_tracking",
     "SELECT * FROM CHANGETABLE(CHANGES t, @v) AS c; WITH CHANGE_TRACKING_CONTEXT (@ctx) UPDATE t SET a = 1",
     "SELECT * FROM CHANGETABLE(CHANGES t, @v", 102, 1, "Incorrect syntax near '@v'."},
    {"openjson_columns",
     "SELECT * FROM OPENJSON(@j) WITH (a int '$.a', b nvarchar(max) '$.b' AS JSON, c date) AS j; "
     "SELECT * FROM OPENJSON(@j, '$.x')",
     "SELECT * FROM OPENJSON(@j) WITH (a '$.a')", 102, 1, "Incorrect syntax near '$.a'."},
    {"remote_rowsets",
     "SELECT * FROM OPENQUERY(srv, 'SELECT 1') q; SELECT * FROM OPENROWSET('SQLNCLI', 'Server=.;', 'SELECT 1') AS a; "
     "SELECT * FROM OPENROWSET('MSDASQL', 'dsn'; 'u'; 'p', db.dbo.t) AS b; SELECT * FROM OPENROWSET(BULK "
     "'f.csv', FORMAT = 'CSV', FIRSTROW = 2) WITH (a int) AS c; SELECT BulkColumn FROM OPENROWSET(BULK 'f.txt', "
     "SINGLE_CLOB) AS d",
     "SELECT *\nFROM OPENQUERY(srv, @query)", 102, 2, "Incorrect syntax near '@query'."},
    {"null_treatment_and_write",
     "SELECT LAST_VALUE(a) IGNORE NULLS OVER (ORDER BY b), FIRST_VALUE(a) RESPECT NULLS OVER (ORDER BY b) FROM t; "
     "UPDATE t SET c.WRITE(N'x', 0, 1), d = 2 WHERE b = 1",
     "UPDATE t SET c.WRITE(N'x', 0, 1) = 2", 102, 1, "Incorrect syntax near '='."},
    {"signed_money_typed_xml_methods",
     "SELECT $-1.5, $+2, -$3; DECLARE @x xml(CONTENT dbo.sc), @y xml(dbo.sc); UPDATE t SET x.modify('delete /a')",
     "SELECT $-a", 102, 1, "Incorrect syntax near 'a'."},
    {"dml_as_derived_table",
     "INSERT INTO log (a) SELECT a FROM (DELETE FROM t OUTPUT deleted.a) AS d (a) WHERE a > 0; "
     "INSERT INTO log SELECT * FROM (UPDATE t SET a = 1 OUTPUT inserted.a, deleted.a) u",
     "INSERT INTO log (a) SELECT a FROM (DELETE FROM t OUTPUT deleted.a)", 102, 1, "Incorrect syntax near ')'."},
};

INSTANTIATE_TEST_SUITE_P(Queries, GrammarFamily, ::testing::ValuesIn(kQueryFamilies), familyName);
const FamilyCase kModuleFamilies[] = {
    {"create_or_alter_procedure", "CREATE OR ALTER PROCEDURE dbo.p @a int = DEFAULT, @b int = 1 AS SELECT @a",
     "SELECT 1\nCREATE OR ALTER PROCEDURE dbo.p AS SELECT 1", 111, 2,
     "'CREATE PROCEDURE' must be the first statement in a query batch."},
    {"create_or_alter_view", "CREATE OR ALTER VIEW v WITH SCHEMABINDING AS SELECT a FROM dbo.t",
     "CREATE OR VIEW v AS SELECT 1 AS a", 156, 1, "Incorrect syntax near the keyword 'VIEW'."},
    {"declare_nullability", "DECLARE @v int NULL, @w int NOT NULL = 1, @x varchar(10) NULL = 'a'",
     "DECLARE @v int NOT = 1", 102, 1, "Incorrect syntax near '='."},
    {"exec_numbered_procedure", "EXEC p;1\nEXEC dbo.p;2 @a = 1", "EXEC p;1.5", 102, 1, "Incorrect syntax near '1.5'."},
    {"exec_result_sets",
     "EXEC p WITH RESULT SETS ((a int, b varchar(10) COLLATE Latin1_General_CI_AS NOT NULL), AS OBJECT dbo.t); "
     "EXEC p WITH RECOMPILE, RESULT SETS NONE; EXEC ('SELECT 1') WITH RESULT SETS UNDEFINED; "
     "EXEC p WITH RESULT SETS (AS TYPE dbo.tt, AS FOR XML)",
     "EXEC p WITH RESULT SETS\n((a int,))", 102, 2, "Incorrect syntax near ')'."},
    {"natively_compiled",
     "CREATE PROCEDURE p WITH NATIVE_COMPILATION, SCHEMABINDING AS BEGIN ATOMIC WITH (TRANSACTION ISOLATION "
     "LEVEL = SNAPSHOT, LANGUAGE = N'us_english') DECLARE @v int NOT NULL = 1; SELECT @v END",
     "CREATE PROCEDURE p WITH NATIVE_COMPILATION, SCHEMABINDING AS BEGIN ATOMIC WITH (LANGUAGE = N'us_english'\nEND",
     102, 2, "Incorrect syntax near 'END'."},
    {"external_name", "CREATE PROCEDURE p @a int AS EXTERNAL NAME asm.[ns.cls].m",
     "CREATE FUNCTION f() RETURNS int AS EXTERNAL NAME asm.cls.m.x", 102, 1, "Incorrect syntax near '.'."},
    {"trigger_actions", "CREATE TRIGGER tr ON t FOR INSERT, UPDATE, DELETE AS PRINT 1",
     "CREATE TRIGGER tr ON t\nFOR DELETE, INSERT, delete AS PRINT 1", 1034, 2,
     "Syntax error: Duplicate specification of the action \"DELETE\" in the trigger declaration."},
    {"delayed_durability",
     "BEGIN TRAN t WITH MARK 'm'; COMMIT TRAN t WITH (DELAYED_DURABILITY = ON); COMMIT WITH "
     "(DELAYED_DURABILITY = OFF)",
     "COMMIT WITH (DELAYED_DURABILITY = 1)", 102, 1, "Incorrect syntax near '1'."},
};

INSTANTIATE_TEST_SUITE_P(Modules, GrammarFamily, ::testing::ValuesIn(kModuleFamilies), familyName);

const FamilyCase kTableFamilies[] = {
    {"computed_columns", "CREATE TABLE t (a int, b int, c AS a + b PERSISTED NOT NULL, d AS (a * 2))",
     "CREATE TABLE t (a int,\nc AS)", 102, 2, "Incorrect syntax near ')'."},
    {"temporal_tables",
     "CREATE TABLE t (id int PRIMARY KEY, ValidFrom datetime2 GENERATED ALWAYS AS ROW START HIDDEN NOT NULL, "
     "ValidTo datetime2 GENERATED ALWAYS AS ROW END NOT NULL, PERIOD FOR SYSTEM_TIME (ValidFrom, ValidTo)) "
     "WITH (SYSTEM_VERSIONING = ON (HISTORY_TABLE = dbo.tHistory)); ALTER TABLE t ADD PERIOD FOR SYSTEM_TIME (a, b); "
     "ALTER TABLE t DROP PERIOD FOR SYSTEM_TIME",
     "CREATE TABLE t (a datetime2 GENERATED ALWAYS AS ROW MIDDLE)", 102, 1, "Incorrect syntax near 'MIDDLE'."},
    {"inline_indexes",
     "CREATE TABLE t (a int INDEX ix1 NONCLUSTERED, b int INDEX ix4 WITH (FILLFACTOR = 80), "
     "INDEX ix2 UNIQUE NONCLUSTERED (a, b DESC) INCLUDE (b) WHERE a > 0 ON [PRIMARY], INDEX ix3 CLUSTERED COLUMNSTORE, "
     "INDEX ix5 NONCLUSTERED COLUMNSTORE (a, b))",
     "CREATE TABLE t (a int,\nINDEX ix NONCLUSTERED)", 102, 2, "Incorrect syntax near ')'."},
    {"memory_optimized",
     "CREATE TABLE t (a int NOT NULL PRIMARY KEY NONCLUSTERED HASH WITH (BUCKET_COUNT = 64), b int, "
     "INDEX ix HASH (b) WITH (BUCKET_COUNT = 64)) WITH (MEMORY_OPTIMIZED = ON, DURABILITY = SCHEMA_ONLY)",
     "CREATE TABLE t (a int NOT NULL PRIMARY KEY NONCLUSTERED HASH WITH BUCKET_COUNT = 64)", 156, 1,
     "Incorrect syntax near the keyword 'WITH'."},
    {"storage_clauses",
     "CREATE TABLE t (a int, d varbinary(max) FILESTREAM) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY] FILESTREAM_ON fs; "
     "CREATE TABLE u (a int) ON ps(a); CREATE TABLE f AS FILETABLE WITH (FILETABLE_DIRECTORY = 'd')",
     "CREATE TABLE t (a int) ON [PRIMARY] TEXTIMAGE_ON", 102, 1, "Incorrect syntax near 'TEXTIMAGE_ON'."},
    {"sparse_column_sets", "CREATE TABLE t (a int SPARSE NULL, cs xml COLUMN_SET FOR ALL_SPARSE_COLUMNS)",
     "CREATE TABLE t (cs xml COLUMN_SET FOR ALL)", 156, 1, "Incorrect syntax near the keyword 'ALL'."},
    {"masked_columns",
     "CREATE TABLE t (a varchar(100) MASKED WITH (FUNCTION = 'email()') NULL); "
     "ALTER TABLE t ALTER COLUMN a ADD MASKED WITH (FUNCTION = 'default()'); ALTER TABLE t ALTER COLUMN a DROP MASKED",
     "CREATE TABLE t (a int MASKED WITH (FUNCTION 'default()'))", 102, 1, "Incorrect syntax near 'default()'."},
    {"graph_tables",
     "CREATE TABLE n (a int) AS NODE; CREATE TABLE e (CONSTRAINT ec CONNECTION (n TO n) ON DELETE CASCADE) AS EDGE; "
     "SELECT * FROM n a, e, n b WHERE MATCH(a-(e)->b<-(e2)-c AND b-(e)->a)",
     "SELECT * FROM a, e, b\nWHERE MATCH(a-(e)-b)", 102, 2, "Incorrect syntax near 'b'."},
    {"alter_table_forms",
     "ALTER TABLE t SWITCH PARTITION 1 TO t2 PARTITION 1; ALTER TABLE t REBUILD PARTITION = ALL WITH "
     "(DATA_COMPRESSION = PAGE); ALTER TABLE t SET (LOCK_ESCALATION = AUTO); ALTER TABLE t ALTER COLUMN a ADD "
     "ROWGUIDCOL; ALTER TABLE t DROP CONSTRAINT pk WITH (ONLINE = ON); ALTER TABLE t ALTER COLUMN a int NOT NULL "
     "WITH (ONLINE = ON)",
     "ALTER TABLE t SWITCH PARTITION 1 t2", 102, 1, "Incorrect syntax near 't2'."},
    {"server_triggers_and_index_settings",
     "DROP TRIGGER tr ON DATABASE; DROP TRIGGER IF EXISTS tr2 ON ALL SERVER; ALTER INDEX ix ON t SET "
     "(ALLOW_PAGE_LOCKS = ON); ALTER INDEX ALL ON t RESUME; SELECT * INTO t2 ON [PRIMARY] FROM t",
     "DROP TRIGGER tr ON ALL DATABASE", 156, 1, "Incorrect syntax near the keyword 'DATABASE'."},
    {"drop_index_options", "DROP INDEX ix ON t WITH (ONLINE = ON), ix2 ON u", "DROP INDEX ix ON t WITH (ONLINE = ON",
     102, 1, "Incorrect syntax near 'ON'."},
};

INSTANTIATE_TEST_SUITE_P(Tables, GrammarFamily, ::testing::ValuesIn(kTableFamilies), familyName);

const FamilyCase kDefinitionFamilies[] = {
    {"permissions",
     "GRANT SELECT ON OBJECT::dbo.t TO u WITH GRANT OPTION AS dbo; GRANT SELECT (a, b) ON dbo.t TO u, [r]; "
     "GRANT CREATE TABLE, CREATE VIEW TO u; DENY EXECUTE ON SCHEMA::Sales TO u CASCADE; "
     "REVOKE GRANT OPTION FOR SELECT ON dbo.t FROM u CASCADE; GRANT ALTER ANY USER TO u; "
     "GRANT EXECUTE ON TYPE::dbo.IdList TO public",
     "GRANT SELECT ON OBJECT::dbo.t TO", 102, 1, "Incorrect syntax near 'TO'."},
    {"index_kinds",
     "CREATE NONCLUSTERED COLUMNSTORE INDEX ix ON t (a, b) WHERE a > 0; CREATE CLUSTERED COLUMNSTORE INDEX cx ON t; "
     "CREATE PRIMARY XML INDEX px ON t (x); CREATE XML INDEX sx ON t (x) USING XML INDEX px FOR PATH; "
     "CREATE SPATIAL INDEX gx ON t (g) USING GEOGRAPHY_GRID WITH (GRIDS = (LOW, LOW, MEDIUM, HIGH)); "
     "CREATE UNIQUE INDEX ux ON t (a DESC) INCLUDE (b) WITH (FILLFACTOR = 80, ONLINE = ON) ON ps(a)",
     "CREATE XML INDEX sx ON t (x)\nUSING XML INDEX px FOR NAME", 102, 2, "Incorrect syntax near 'NAME'."},
    {"columnstore_needs_columns", "CREATE COLUMNSTORE INDEX ix ON t (a)",
     "CREATE NONCLUSTERED COLUMNSTORE INDEX ix ON t", 102, 1, "Incorrect syntax near 't'."},
    {"user_types",
     "CREATE TYPE dbo.IdList AS TABLE (id int PRIMARY KEY NONCLUSTERED, INDEX ix (id)) WITH (MEMORY_OPTIMIZED = ON); "
     "CREATE TYPE dbo.Phone FROM varchar(20) NOT NULL; CREATE TYPE dbo.Point EXTERNAL NAME asm.[Point]",
     "CREATE TYPE dbo.Point EXTERNAL asm", 102, 1, "Incorrect syntax near 'asm'."},
    {"schema_authorization", "CREATE SCHEMA AUTHORIZATION dbo", "CREATE SCHEMA AUTHORIZATION", 102, 1,
     "Incorrect syntax near 'AUTHORIZATION'."},
    {"sequences",
     "CREATE SEQUENCE dbo.s AS int START WITH 1 INCREMENT BY -1 MINVALUE -10 NO MAXVALUE CYCLE CACHE 10; "
     "ALTER SEQUENCE dbo.s RESTART WITH 5 NO CACHE; SELECT NEXT VALUE FOR dbo.s; DROP SEQUENCE dbo.s",
     "CREATE SEQUENCE s START 1", 102, 1, "Incorrect syntax near '1'."},
    {"database_options",
     "ALTER DATABASE CURRENT SET READ_COMMITTED_SNAPSHOT ON WITH ROLLBACK IMMEDIATE; ALTER DATABASE [Db] SET "
     "RECOVERY SIMPLE, PAGE_VERIFY CHECKSUM; ALTER DATABASE Db SET QUERY_STORE (OPERATION_MODE = READ_WRITE); "
     "ALTER DATABASE SCOPED CONFIGURATION SET MAXDOP = 4; ALTER DATABASE SCOPED CONFIGURATION CLEAR "
     "PROCEDURE_CACHE",
     "ALTER DATABASE CURRENT SET RECOVERY SIMPLE WITH ROLLBACK", 102, 1, "Incorrect syntax near 'ROLLBACK'."},
    {"partitioning",
     "CREATE PARTITION FUNCTION pf (int) AS RANGE RIGHT FOR VALUES (1, 2, 3); CREATE PARTITION SCHEME ps AS "
     "PARTITION pf ALL TO ([PRIMARY]); TRUNCATE TABLE t WITH (PARTITIONS (1, 2 TO 4)); DROP PARTITION SCHEME ps; "
     "DROP PARTITION FUNCTION pf",
     "CREATE PARTITION FUNCTION pf (int) AS RANGE RIGHT VALUES (1)", 156, 1,
     "Incorrect syntax near the keyword 'VALUES'."},
    {"principals",
     "ALTER AUTHORIZATION ON SCHEMA::s TO dbo; ALTER AUTHORIZATION ON dbo.t TO SCHEMA OWNER; ALTER USER u WITH "
     "DEFAULT_SCHEMA = s, NAME = u2; ALTER ROLE r WITH NAME = r2; DROP STATISTICS t.s",
     "ALTER AUTHORIZATION ON SCHEMA::s dbo", 102, 1, "Incorrect syntax near 'dbo'."},
    {"databases",
     "CREATE DATABASE Db; CREATE DATABASE Db2 ON PRIMARY (NAME = d, FILENAME = 'd.mdf') LOG ON (NAME = l, FILENAME = "
     "'l.ldf') COLLATE Latin1_General_CI_AS WITH TRUSTWORTHY ON; DROP DATABASE IF EXISTS Db",
     "CREATE DATABASE Db ON PRIMARY NAME = d", 102, 1, "Incorrect syntax near 'NAME'."},
    {"backup_and_restore",
     "BACKUP DATABASE Db TO DISK = 'c:\\b.bak' WITH INIT, COMPRESSION, STATS = 10; BACKUP LOG Db TO DISK = @f; "
     "RESTORE DATABASE Db FROM DISK = 'c:\\b.bak' WITH REPLACE, MOVE 'd' TO 'e.mdf'; RESTORE FILELISTONLY FROM DISK = "
     "'c:\\b.bak'",
     "BACKUP DATABASE Db TO 'c:\\b.bak'", 102, 1, "Incorrect syntax near 'c:\\b.bak'."},
    {"logins_keys_assemblies",
     "ALTER LOGIN l WITH PASSWORD = 'x' OLD_PASSWORD = 'y', CHECK_POLICY = OFF; ALTER LOGIN l DISABLE; "
     "OPEN SYMMETRIC KEY k DECRYPTION BY CERTIFICATE c; CLOSE SYMMETRIC KEY k; CLOSE ALL SYMMETRIC KEYS; "
     "OPEN MASTER KEY DECRYPTION BY PASSWORD = 'p'; CREATE ASSEMBLY a FROM 0x4D5A WITH PERMISSION_SET = SAFE; "
     "CREATE XML SCHEMA COLLECTION dbo.sc AS N'<xs:schema/>'; CREATE FULLTEXT CATALOG fc AS DEFAULT; "
     "CREATE FULLTEXT INDEX ON t (a LANGUAGE 1033, b TYPE COLUMN ext) KEY INDEX pk ON fc WITH CHANGE_TRACKING AUTO",
     "OPEN SYMMETRIC KEY k DECRYPTION CERTIFICATE c", 102, 1, "Incorrect syntax near 'CERTIFICATE'."},
    {"dialogs",
     "BEGIN DIALOG CONVERSATION @h FROM SERVICE s TO SERVICE 't' ON CONTRACT c WITH ENCRYPTION = OFF; "
     "SEND ON CONVERSATION @h MESSAGE TYPE m (@body); BEGIN END CONVERSATION @h WITH CLEANUP END",
     "BEGIN\n  END CONVERSATION @h WITH ERROR = 1\nEND", 156, 3, "Incorrect syntax near the keyword 'END'."},
    {"service_broker_waits",
     "WAITFOR (RECEIVE TOP (1) conversation_handle, message_body FROM q INTO @t WHERE conversation_group_id = @g), "
     "TIMEOUT 1000; WAITFOR (GET CONVERSATION GROUP @g FROM q); RECEIVE * FROM q",
     "WAITFOR (RECEIVE * FROM q), 1000", 102, 1, "Incorrect syntax near '1000'."},
};

INSTANTIATE_TEST_SUITE_P(Definitions, GrammarFamily, ::testing::ValuesIn(kDefinitionFamilies), familyName);

// What SQL Server refuses although the words are in their places.
const FamilyCase kRejections[] = {
    {"object_name_prefixes", "SELECT * FROM srv.db.dbo.t JOIN db..u ON 1 = 1; UPDATE srv.db.dbo.t SET a = 1",
     "SELECT *\nFROM a.b.c.d.e", 117, 2,
     "The object name 'a.b.c.d.e' contains more than the maximum number of prefixes. The maximum is 3."},
    {"created_table_prefixes", "CREATE TABLE db.dbo.t (a int); CREATE TABLE db..u (a int)",
     "CREATE TABLE srv.db.dbo.t (a int)", 117, 1,
     "The object name 'srv.db.dbo.t' contains more than the maximum number of prefixes. The maximum is 2."},
    {"view_order_by", "CREATE VIEW v AS SELECT TOP 10 a FROM t ORDER BY a",
     "CREATE VIEW v AS\nSELECT a FROM t\nORDER BY a", 1033, 3,
     "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common table "
     "expressions, unless TOP, OFFSET or FOR XML is also specified."},
    {"nested_order_by",
     "SELECT * FROM (SELECT a FROM t ORDER BY a OFFSET 0 ROWS) d WHERE EXISTS (SELECT TOP 1 b FROM u ORDER BY b); "
     "SELECT (SELECT a FROM t ORDER BY a FOR XML PATH('')); SELECT a FROM t ORDER BY a; "
     "INSERT INTO u SELECT a FROM t ORDER BY a",
     "WITH c AS (SELECT a FROM t ORDER BY a) SELECT * FROM c", 1033, 1,
     "The ORDER BY clause is invalid in views, inline functions, derived tables, subqueries, and common table "
     "expressions, unless TOP, OFFSET or FOR XML is also specified."},
    {"named_arguments_last", "EXEC p 1, @b = 2, @c = DEFAULT; EXEC p @a = 1, @b = @v OUTPUT", "EXEC p @a = 1,\n  2",
     119, 2,
     "Must pass parameter number 2 and subsequent parameters as '@name = value'. After the form '@name = value' has "
     "been used, all subsequent parameters must be passed in the form '@name = value'."},
    {"window_functions_need_over",
     "SELECT ROW_NUMBER() OVER (ORDER BY a), RANK() OVER w, SUM(a), COUNT(*) OVER (), dbo.RANK() FROM t "
     "WINDOW w AS (ORDER BY a)",
     "SELECT a,\n  ROW_NUMBER() FROM t", 10753, 2, "The function 'ROW_NUMBER' must have an OVER clause."},
    {"window_functions_need_order", "SELECT LAG(a) OVER (PARTITION BY b ORDER BY c) FROM t",
     "SELECT Lag(a) OVER (PARTITION BY b) FROM t", 4112, 1,
     "The function 'Lag' must have an OVER clause with ORDER BY."},
    {"function_arguments",
     "SELECT DATEADD(day, 1, d), ISNULL(a, 0), LEFT(a, 1), CHARINDEX('a', b), CHARINDEX('a', b, 2), CONCAT(a, b, c), "
     "GETDATE(), dbo.DATEADD(1), EOMONTH(d) FROM t",
     "SELECT a\nFROM t WHERE DATEADD(day, 1) > 0", 174, 2, "The dateadd function requires 3 argument(s)."},
    {"function_argument_range", "SELECT ROUND(a, 2), ROUND(a, 2, 1) FROM t", "SELECT Concat(a) FROM t", 189, 1,
     "The concat function requires 2 to 254 arguments."},
    {"top_with_offset",
     "SELECT a FROM t ORDER BY a OFFSET 1 ROWS; SELECT TOP 5 a FROM t UNION SELECT b FROM u ORDER BY 1 OFFSET 1 ROWS",
     "SELECT TOP 5 a FROM t\nORDER BY a\nOFFSET 1 ROWS", 10741, 3,
     "A TOP can not be used in the same query or sub-query as a OFFSET."},
    {"merge_actions",
     "MERGE t USING s ON t.a = s.a WHEN MATCHED THEN DELETE WHEN NOT MATCHED BY TARGET THEN INSERT (a) VALUES (s.a) "
     "WHEN NOT MATCHED BY SOURCE THEN UPDATE SET a = 0;",
     "MERGE t USING s ON t.a = s.a\nWHEN MATCHED THEN INSERT (a) VALUES (s.a);", 156, 2,
     "Incorrect syntax near the keyword 'INSERT'."},
    {"check_subquery", "CREATE TABLE t (a int CHECK (a > 0 AND a IN (1, 2)), b int DEFAULT (1 + 2), CHECK (b < a))",
     "CREATE TABLE t (a int,\nCHECK (a IN (SELECT b FROM u)))", 1046, 2,
     "Subqueries are not allowed in this context. Only scalar expressions are allowed."},
    {"default_subquery", "ALTER TABLE t ADD CONSTRAINT df DEFAULT (GETDATE()) FOR a",
     "CREATE TABLE t (a int DEFAULT (SELECT 1))", 1046, 1,
     "Subqueries are not allowed in this context. Only scalar expressions are allowed."},
    {"module_name_prefixes", "CREATE PROCEDURE dbo.p AS SELECT 1", "CREATE VIEW db.dbo.v\nAS SELECT 1", 166, 1,
     "'CREATE/ALTER VIEW' does not allow specifying the database name as a prefix to the object name."},
    {"module_name_server_prefix", "ALTER FUNCTION [dbo].[f] () RETURNS int AS BEGIN RETURN 1 END",
     "CREATE PROCEDURE\nsrv.db.dbo.p AS SELECT 1", 117, 2,
     "The object name 'srv.db.dbo.p' contains more than the maximum number of prefixes. The maximum is 2."},
    {"column_type_size",
     "CREATE TABLE t (a char(8000), b nvarchar(4000), c varbinary(max), d int, e decimal(38, 2), f float(53))",
     "CREATE TABLE t (a int,\n  b varchar(10000))", 131, 2,
     "The size (10000) given to the column 'b' exceeds the maximum allowed for any data type (8000)."},
    {"variable_type_size", "DECLARE @a binary(8000), @b nchar(4000), @c nvarchar(max); SELECT CAST(1 AS varchar(8000))",
     "DECLARE @a int\nDECLARE @b nvarchar(4001)", 131, 2,
     "The size (4001) given to the type 'nvarchar' exceeds the maximum allowed for any data type (4000)."},
    {"column_defaults",
     "CREATE TABLE t (a int CONSTRAINT df DEFAULT 1 NOT NULL, b int DEFAULT 2 CHECK (b > 0)); "
     "DECLARE @t TABLE (a int DEFAULT 0, b int DEFAULT 1)",
     "CREATE TABLE t (a int DEFAULT 1,\n  b int DEFAULT 2 NULL CONSTRAINT df DEFAULT 3)", 8148, 2,
     "More than one column DEFAULT constraint specified for column 'b', table 't'."},
};

INSTANTIATE_TEST_SUITE_P(Rejections, GrammarFamily, ::testing::ValuesIn(kRejections), familyName);

// A name of 128 characters is fine; one more is refused wherever a name stands, bracketed or not.
TEST(Rejections, IdentifiersOver128Characters)
{
    const QString longest(128, u'n');
    const QString tooLong = QString(129, u'n');
    const QString message =
        QStringLiteral("The identifier that starts with '%1' is too long. Maximum length is 128.").arg(longest);
    for (const QString &pattern :
         {QStringLiteral("SELECT a FROM dbo.%1"), QStringLiteral("SELECT a FROM [%1]"),
          QStringLiteral("SELECT a AS %1 FROM t"), QStringLiteral("CREATE TABLE t (%1 int)")}) {
        EXPECT_FALSE(checkBatch(pattern.arg(longest)).has_value()) << pattern.toStdString();
        const auto error = checkBatch(QStringLiteral("PRINT 1\n") + pattern.arg(tooLong));
        ASSERT_TRUE(error.has_value()) << pattern.toStdString();
        EXPECT_EQ(error->number, 103);
        EXPECT_EQ(error->line, 2);
        EXPECT_EQ(error->text, message);
    }
    // A long string is no name.
    EXPECT_FALSE(checkBatch(QStringLiteral("SELECT '%1'").arg(tooLong)).has_value());
}

} // namespace
