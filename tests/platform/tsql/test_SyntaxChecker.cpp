#include "FixtureScripts.h"

#include "platform/tsql/Lexer.h"
#include "platform/tsql/SyntaxChecker.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using tsql::checkBatch;
using tsql::parseBatch;
using tsql::StatementKind;

namespace {

// number 0: the batch must be accepted.
struct BatchCase
{
    const char *batch;
    int number;
    int line;
    const char *text;
};

void PrintTo(const BatchCase &c, std::ostream *os)
{
    *os << '"' << c.batch << '"';
}

class BatchTable : public ::testing::TestWithParam<BatchCase>
{
};

TEST_P(BatchTable, AcceptsOrRejectsLikeSqlServer)
{
    const BatchCase &c = GetParam();
    const auto error = checkBatch(QString::fromUtf8(c.batch));
    if (c.number == 0) {
        EXPECT_FALSE(error.has_value()) << c.batch << "\n-> " << error->number << " line " << error->line << ": "
                                        << error->text.toStdString();
        return;
    }
    ASSERT_TRUE(error.has_value()) << c.batch;
    EXPECT_EQ(error->number, c.number) << error->text.toStdString();
    EXPECT_EQ(error->severity, 15);
    EXPECT_EQ(error->state, 1);
    EXPECT_EQ(error->line, c.line) << error->text.toStdString();
    EXPECT_EQ(error->text, QString::fromUtf8(c.text));
}

const char *const kAccepted = nullptr;

INSTANTIATE_TEST_SUITE_P(
    Accepted, BatchTable,
    ::testing::Values(
        BatchCase{"", 0, 0, kAccepted}, BatchCase{"  -- only a comment\n/* and a block */\n;;", 0, 0, kAccepted},
        BatchCase{"CREATE TRIGGER [sptmp_20261214051500_17] ON [dbo].[Orders] FOR INSERT, UPDATE AS\n"
                  "IF UPDATE(OrderID) PRINT 'changed'",
                  0, 0, kAccepted},
        BatchCase{"CREATE FUNCTION [sptmp_20261214051500_17] () RETURNS int AS BEGIN RETURN 1 END", 0, 0, kAccepted},
        BatchCase{"CREATE VIEW [sptmp_20261214051500_17] AS SELECT 1 AS x;", 0, 0, kAccepted},
        BatchCase{"/* header */\nCREATE PROC p AS SELECT 1", 0, 0, kAccepted},
        BatchCase{"CREATE OR ALTER PROCEDURE dbo.p (@a int = -1, @b varchar(10) = 'x' OUTPUT) AS RETURN @a", 0, 0,
                  kAccepted},
        BatchCase{"SELECT TOP (10) PERCENT WITH TIES a FROM t ORDER BY a", 0, 0, kAccepted},
        BatchCase{"SELECT a AS [x], b y, 'z' = c, d 'w', @v = e, f AS \"g\" FROM t", 0, 0, kAccepted},
        BatchCase{"SELECT t.*, s.x.* FROM a.b.t t, s", 0, 0, kAccepted},
        BatchCase{"SELECT * FROM a INNER JOIN b ON a.x = b.x LEFT OUTER JOIN c ON c.y = b.y RIGHT JOIN d ON 1 = 1 "
                  "FULL JOIN e ON e.z = d.z CROSS JOIN f CROSS APPLY g(a.x) h OUTER APPLY (SELECT 1 AS one) i",
                  0, 0, kAccepted},
        BatchCase{"SELECT * FROM t WITH (NOLOCK) WHERE a IN (1, 2) AND b NOT IN (SELECT b FROM u) OR c IS NOT NULL", 0,
                  0, kAccepted},
        BatchCase{"WITH a AS (SELECT 1 n UNION ALL SELECT n + 1 FROM a WHERE n < 10), b (m) AS (SELECT n FROM a) "
                  "SELECT * FROM b OPTION (MAXRECURSION 100)",
                  0, 0, kAccepted},
        BatchCase{"SELECT CASE x WHEN 1 THEN 'a' WHEN 2 THEN 'b' ELSE 'c' END, CASE WHEN x > 1 THEN 1 END FROM t", 0, 0,
                  kAccepted},
        BatchCase{"SELECT ROW_NUMBER() OVER (PARTITION BY a, b ORDER BY c DESC), COUNT(*) OVER () FROM t", 0, 0,
                  kAccepted},
        BatchCase{"SELECT a FROM t WHERE NOT (a = 1 OR (b > 2 AND c < 3)) AND ((d + 1) * 2) >= 4", 0, 0, kAccepted},
        BatchCase{"SELECT a FROM t WHERE a LIKE '%x!%%' ESCAPE '!' AND b BETWEEN 1 AND 2 AND c > ALL (SELECT c FROM u)",
                  0, 0, kAccepted},
        BatchCase{"SELECT a FROM t ORDER BY a OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY", 0, 0, kAccepted},
        BatchCase{"INSERT t DEFAULT VALUES; INSERT INTO t (a) OUTPUT inserted.a VALUES (1), (DEFAULT); "
                  "INSERT INTO t EXEC dbo.p 1",
                  0, 0, kAccepted},
        BatchCase{"UPDATE TOP (5) t SET a = 1, @x = b = 2, c += 3 OUTPUT deleted.a FROM t JOIN u ON u.id = t.id "
                  "WHERE t.x = 1",
                  0, 0, kAccepted},
        BatchCase{"DELETE TOP (10) FROM t OUTPUT deleted.* WHERE CURRENT OF GLOBAL c", 0, 0, kAccepted},
        BatchCase{"DECLARE @a int = 1, @b nvarchar(max), @t TABLE (id int PRIMARY KEY, n varchar(5) NULL), @c CURSOR",
                  0, 0, kAccepted},
        BatchCase{"DECLARE c CURSOR LOCAL FORWARD_ONLY READ_ONLY FOR SELECT a FROM t\nSET @c = CURSOR FOR SELECT 1", 0,
                  0, kAccepted},
        BatchCase{"SET NOCOUNT ON; SET ANSI_NULLS OFF; SET QUOTED_IDENTIFIER ON; SET XACT_ABORT ON; SET ROWCOUNT 10; "
                  "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ; SET DATEFORMAT dmy; SET PARSEONLY ON",
                  0, 0, kAccepted},
        BatchCase{"SET @x = 1 SET @y += 'a' SET @z *= 2 SELECT @w = COUNT(*) FROM t", 0, 0, kAccepted},
        BatchCase{"IF @a = 1 PRINT 'a' ELSE IF @a = 2 BEGIN PRINT 'b' END ELSE PRINT 'c'", 0, 0, kAccepted},
        BatchCase{"WHILE 1 = 1 BEGIN IF @i > 5 BREAK; SET @i += 1; CONTINUE END", 0, 0, kAccepted},
        BatchCase{"BEGIN TRY SELECT 1/0 END TRY BEGIN CATCH END CATCH", 0, 0, kAccepted},
        BatchCase{"BEGIN TRY THROW 50000, 'x', 1 END TRY BEGIN CATCH THROW END CATCH", 0, 0, kAccepted},
        BatchCase{"BEGIN TRY SELECT 1 END TRY BEGIN CATCH ROLLBACK TRANSACTION\nTHROW; END CATCH", 0, 0, kAccepted},
        BatchCase{"EXEC @rc = dbo.p @a = 1, @b = @c OUTPUT, @d = DEFAULT; EXECUTE ('SELECT ' + @col); EXEC p2 -1, "
                  "N'x', abc",
                  0, 0, kAccepted},
        BatchCase{"RAISERROR ('msg %d', 16, 1, @n) WITH NOWAIT, SETERROR; RAISERROR (50001, 10, 2) WITH LOG", 0, 0,
                  kAccepted},
        BatchCase{"BEGIN TRAN t1 SAVE TRAN s1 ROLLBACK TRAN s1 COMMIT TRANSACTION t1 BEGIN TRANSACTION COMMIT WORK", 0,
                  0, kAccepted},
        BatchCase{"OPEN c FETCH NEXT FROM c INTO @a, @b CLOSE c DEALLOCATE c FETCH PRIOR FROM @cur", 0, 0, kAccepted},
        BatchCase{"GOTO done\nPRINT 'skipped'\ndone:\nPRINT 'end'\nWAITFOR DELAY '00:00:05'\nUSE [master]", 0, 0,
                  kAccepted},
        BatchCase{
            "GRANT SELECT, UPDATE (a, b) ON dbo.t TO u1, [role 2] WITH GRANT OPTION; DENY EXECUTE ON p TO public; "
            "REVOKE ALL ON t FROM u CASCADE; CREATE USER u2 WITHOUT LOGIN; CREATE ROLE r2",
            0, 0, kAccepted},
        BatchCase{"CREATE TABLE #t (id int IDENTITY(1, 1) CONSTRAINT pk PRIMARY KEY, a AS id * 2, b int DEFAULT 0 "
                  "CHECK (b >= 0), c int FOREIGN KEY REFERENCES u (id) ON DELETE CASCADE, UNIQUE (a, b))",
                  0, 0, kAccepted},
        BatchCase{"ALTER TABLE t ADD c int NULL; ALTER TABLE t DROP COLUMN c; ALTER TABLE t ADD CONSTRAINT d DEFAULT 1 "
                  "FOR x; ALTER TABLE t DROP CONSTRAINT d",
                  0, 0, kAccepted},
        BatchCase{"DROP PROC IF EXISTS p; DROP VIEW v1, v2; DROP FUNCTION dbo.f; DROP TRIGGER tr; DROP INDEX ix ON t; "
                  "TRUNCATE TABLE dbo.t; CREATE INDEX ix ON t (a DESC, b)",
                  0, 0, kAccepted},
        BatchCase{"MERGE t AS tgt USING s ON tgt.id = s.id WHEN MATCHED THEN UPDATE SET a = s.a "
                  "WHEN NOT MATCHED THEN INSERT (id, a) VALUES (s.id, s.a);",
                  0, 0, kAccepted},
        BatchCase{"CREATE FUNCTION dbo.f (@a int) RETURNS TABLE AS RETURN (SELECT @a AS a)", 0, 0, kAccepted},
        BatchCase{"ALTER FUNCTION dbo.f () RETURNS @r TABLE (a int) AS BEGIN INSERT @r VALUES (1) RETURN END", 0, 0,
                  kAccepted},
        BatchCase{"CREATE TRIGGER tr ON v INSTEAD OF INSERT WITH APPEND NOT FOR REPLICATION AS SELECT 1", 0, 0,
                  kAccepted},
        BatchCase{"CREATE PROCEDURE p WITH ENCRYPTION, EXECUTE AS 'dbo' FOR REPLICATION AS SELECT 1", 0, 0, kAccepted},
        BatchCase{"SELECT CAST(a AS decimal(10, 2)), CONVERT(varchar(max), b, 112), TRY_CAST(c AS int), -~d, "
                  "e & f | g ^ h % 2, COALESCE(a, b), NULLIF(a, 0), LEFT(s, 2), CURRENT_TIMESTAMP, USER_NAME()",
                  0, 0, kAccepted},
        BatchCase{"select a from t\r\nwhere b = 1\r\n", 0, 0, kAccepted},
        BatchCase{"SELECT 1 SELECT 2 PRINT 3 ; ; SELECT 4", 0, 0, kAccepted},
        BatchCase{"sp_help 'dbo.Orders'\nSELECT 1", 0, 0, kAccepted},
        BatchCase{"[dbo].[usp_Report] @From = '20240101', @Detail = 1", 0, 0, kAccepted},
        BatchCase{"UPDATE STATISTICS dbo.Orders WITH FULLSCAN; UPDATE STATISTICS t (s1, s2) WITH SAMPLE 50 PERCENT", 0,
                  0, kAccepted},
        BatchCase{"CREATE TYPE dbo.OrderLineList AS TABLE (ProductID int NOT NULL, Quantity smallint NOT NULL); "
                  "CREATE TYPE dbo.Phone FROM varchar(24) NOT NULL; CREATE SYNONYM dbo.Ord FOR dbo.Orders",
                  0, 0, kAccepted},
        BatchCase{"ALTER INDEX ALL ON dbo.Orders REBUILD WITH (ONLINE = ON); ALTER INDEX ix ON t REORGANIZE", 0, 0,
                  kAccepted},
        BatchCase{"SELECT d AT TIME ZONE 'UTC' FROM t WHERE CONTAINS(Notes, '\"rush\"') "
                  "AND k IN (SELECT [KEY] FROM FREETEXTTABLE(t, Notes, 'late'))",
                  0, 0, kAccepted},
        BatchCase{"CREATE SCHEMA Sales AUTHORIZATION dbo", 0, 0, kAccepted},
        BatchCase{"SET NOCOUNT ON;\nWITH c AS (SELECT 1 AS a) SELECT a FROM c; PRINT 1\n;WITH d AS (SELECT 2 AS b) "
                  "SELECT b FROM d\nIF 1 = 1 WITH e AS (SELECT 3 AS x) SELECT x FROM e\n"
                  "WHILE 1 = 0 BEGIN WITH f AS (SELECT 4 AS y) DELETE FROM f END",
                  0, 0, kAccepted},
        BatchCase{"IF 1 = 1 PRINT 1;\nWITH c AS (SELECT 1 AS a) SELECT a FROM c", 0, 0, kAccepted},
        BatchCase{"SELECT NEXT VALUE FOR dbo.OrderNumbers, a FROM t TABLESAMPLE SYSTEM (10 PERCENT) REPEATABLE (5) x "
                  "CHECKPOINT RECONFIGURE WITH OVERRIDE KILL 53",
                  0, 0, kAccepted},
        BatchCase{"CREATE DEFAULT dbo.ZeroDefault AS 0", 0, 0, kAccepted},
        BatchCase{"GRANT VIEW DEFINITION, ALTER ANY USER, TAKE OWNERSHIP, CONTROL, REFERENCES (a) ON t TO u; "
                  "GRANT ALL PRIVILEGES ON t TO u; GRANT SHOWPLAN, CREATE FUNCTION TO u; DENY CONNECT TO guest",
                  0, 0, kAccepted},
        BatchCase{"WITH XMLNAMESPACES ('urn:orders' AS o), c AS (SELECT 1 AS a) SELECT a AS [o:a] FROM c FOR XML PATH; "
                  "WITH XMLNAMESPACES (DEFAULT 'urn:x') SELECT 1 AS a FOR XML RAW",
                  0, 0, kAccepted},
        BatchCase{"\xEF\xBB\xBFSELECT 1", 0, 0, kAccepted},
        BatchCase{"CREATE RULE dbo.PositiveRule AS @value > 0 AND @value < 1000;", 0, 0, kAccepted},
        BatchCase{"CREATE LOGIN clerk WITH PASSWORD = 'S3cret!' MUST_CHANGE, CHECK_POLICY = ON, "
                  "DEFAULT_DATABASE = OrderEntry; DROP LOGIN old_clerk; CREATE LOGIN [DOMAIN\\joe] FROM WINDOWS",
                  0, 0, kAccepted},
        BatchCase{"IF ((SELECT COUNT(*) FROM t) > 0) PRINT 1; SELECT ((SELECT 1) + 1), ((SELECT 1) UNION (SELECT 2)); "
                  "SELECT * FROM t WHERE a IN ((SELECT 1)) AND (b IN (SELECT b FROM u))",
                  0, 0, kAccepted}));

INSTANTIATE_TEST_SUITE_P(
    Rejected, BatchTable,
    ::testing::Values(
        BatchCase{"SELECT * FROM", 102, 1, "Incorrect syntax near 'FROM'."},
        BatchCase{"select *\nfrom dbo.Orders\nwhere", 102, 3, "Incorrect syntax near 'where'."},
        BatchCase{"SELECT a b c FROM t", 102, 1, "Incorrect syntax near 'c'."},
        BatchCase{"BEGIN TRY SELECT 1 END TRY\nBEGIN CATCH\nROLLBACK\nTHROW;\nEND CATCH", 102, 4,
                  "Incorrect syntax near 'THROW'."},
        BatchCase{"ROLLBACK TRANSACTION @name\nTHROW;", 102, 2, "Incorrect syntax near 'THROW'."},
        BatchCase{"BEGIN\n  SELECT 1\n", 102, 2, "Incorrect syntax near '1'."},
        BatchCase{"IF 1 = 1\nBEGIN\n  PRINT 'x'\nEND\nELSE\nEND", 156, 6, "Incorrect syntax near the keyword 'END'."},
        BatchCase{"BEGIN\nEND", 156, 2, "Incorrect syntax near the keyword 'END'."},
        BatchCase{"CREATE PROC p AS\nBEGIN\n  IF 1 = 1\n  BEGIN\n    PRINT 1\n  END\n", 102, 6,
                  "Incorrect syntax near 'END'."},
        BatchCase{"SELECT 'abc", 105, 1, "Unclosed quotation mark after the character string 'abc'."},
        BatchCase{"SELECT 1\nSELECT 'it''s\nopen", 105, 3,
                  "Unclosed quotation mark after the character string "
                  "'it''s\nopen'."},
        BatchCase{"SELECT [abc", 105, 1, "Unclosed quotation mark after the character string 'abc'."},
        BatchCase{"/* open\nSELECT 1", 113, 2, "Missing end comment mark '*/'."},
        BatchCase{"/* outer /* inner */ still open */\n/* again\nSELECT 1\n", 113, 3, "Missing end comment mark '*/'."},
        BatchCase{"SELECT FROM t 'x", 156, 1, "Incorrect syntax near the keyword 'FROM'."},
        BatchCase{"SELECT 1\nCREATE PROCEDURE p AS SELECT 1", 111, 2,
                  "'CREATE PROCEDURE' must be the first statement in a query batch."},
        BatchCase{"PRINT 1\n\nCREATE VIEW [sptmp_20261214051500_17] AS SELECT 1 AS x", 111, 3,
                  "'CREATE VIEW' must be the first statement in a query batch."},
        BatchCase{"SET NOCOUNT ON\nCREATE FUNCTION f() RETURNS int AS BEGIN RETURN 1 END", 111, 2,
                  "'CREATE FUNCTION' must be the first statement in a query batch."},
        BatchCase{"SELECT 1;\nCREATE TRIGGER [sptmp_20261214051500_17] ON t FOR INSERT AS PRINT 1", 111, 2,
                  "'CREATE TRIGGER' must be the first statement in a query batch."},
        BatchCase{"SELECT 1\nALTER PROC p AS SELECT 1", 111, 2,
                  "'ALTER PROCEDURE' must be the first statement in a query batch."},
        BatchCase{"DECLARE @x int\nALTER VIEW v AS SELECT 1 AS a", 111, 2,
                  "'ALTER VIEW' must be the first statement in a query batch."},
        BatchCase{"PRINT 1 ALTER FUNCTION f() RETURNS int AS BEGIN RETURN 1 END", 111, 1,
                  "'ALTER FUNCTION' must be the first statement in a query batch."},
        BatchCase{"USE db\nALTER TRIGGER tr ON t AFTER DELETE AS PRINT 1", 111, 2,
                  "'ALTER TRIGGER' must be the first statement in a query batch."},
        BatchCase{"CREATE PROC p AS\nSELECT 1\nCREATE PROC q AS SELECT 2", 111, 3,
                  "'CREATE PROCEDURE' must be the first statement in a query batch."},
        BatchCase{"IF 1 = 1\n  CREATE VIEW v AS SELECT 1 AS a", 156, 2, "Incorrect syntax near the keyword 'VIEW'."},
        BatchCase{"IF OBJECT_ID('p') IS NULL\nBEGIN\n  CREATE PROCEDURE p AS SELECT 1\nEND", 156, 3,
                  "Incorrect syntax near the keyword 'PROCEDURE'."},
        BatchCase{"CREATE PROC p AS\nBEGIN\n  SELECT 1\nEND\nCREATE FUNCTION f() RETURNS int AS BEGIN RETURN 1 END",
                  111, 5, "'CREATE FUNCTION' must be the first statement in a query batch."},
        BatchCase{"CREATE VIEW [sptmp_20261214051500_17] AS SELECT 1 AS x\nSELECT 2", 156, 2,
                  "Incorrect syntax near the keyword 'SELECT'."},
        BatchCase{"CREATE FUNCTION [sptmp_20261214051500_17] () RETURNS int AS BEGIN\n  RETURN 1\n", 102, 2,
                  "Incorrect syntax near '1'."},
        BatchCase{"CREATE TRIGGER [sptmp_20261214051500_17] ON t FOR INSERT\nPRINT 1", 156, 2,
                  "Incorrect syntax near the keyword 'PRINT'."},
        BatchCase{"CREATE PROC p AS", 102, 1, "Incorrect syntax near 'AS'."},
        BatchCase{"SELECT * FROM t WHERE a", 4145, 1,
                  "An expression of non-boolean type specified in a context where a condition is expected, near "
                  "'a'."},
        BatchCase{"SELECT *\nFROM t\nWHERE a\nORDER BY b", 4145, 4,
                  "An expression of non-boolean type specified in a context where a condition is expected, near "
                  "'ORDER'."},
        BatchCase{"SELECT (1", 102, 1, "Incorrect syntax near '1'."},
        BatchCase{"SELECT 1 +", 102, 1, "Incorrect syntax near '+'."},
        BatchCase{"SELECT 1 = 1", 102, 1, "Incorrect syntax near '='."},
        BatchCase{"DECLARE @x int =", 102, 1, "Incorrect syntax near '='."},
        BatchCase{"UPDATE t SET\nWHERE a = 1", 156, 2, "Incorrect syntax near the keyword 'WHERE'."},
        BatchCase{"INSERT INTO t (a, b\nVALUES (1, 2)", 156, 2, "Incorrect syntax near the keyword 'VALUES'."},
        BatchCase{"RAISERROR('x', 16)", 102, 1, "Incorrect syntax near ')'."},
        BatchCase{"SET FOO ON", 195, 1, "'FOO' is not a recognized SET option."},
        BatchCase{"MERGE t USING s ON t.a = s.a\nWHEN MATCHED THEN DELETE", 10713, 2,
                  "A MERGE statement must be terminated by a semi-colon (;)."},
        BatchCase{"SELECT CASE WHEN a = 1 THEN 'x' FROM t", 156, 1, "Incorrect syntax near the keyword 'FROM'."},
        BatchCase{"SELECT * FROM (SELECT 1 AS a)", 102, 1, "Incorrect syntax near ')'."},
        BatchCase{"BEGIN TRY\n  SELECT 1\nEND TRY", 102, 3, "Incorrect syntax near 'TRY'."},
        BatchCase{"BEGIN TRY\nEND TRY BEGIN CATCH END CATCH", 156, 2, "Incorrect syntax near the keyword 'END'."},
        BatchCase{"SELECT 1 1", 102, 1, "Incorrect syntax near '1'."},
        BatchCase{"CREATE TABLE t (a int,, b int)", 102, 1, "Incorrect syntax near ','."},
        BatchCase{"WHILE 1 = 1", 102, 1, "Incorrect syntax near '1'."},
        BatchCase{"SELECT a FROM t GROUP a", 102, 1, "Incorrect syntax near 'a'."},
        BatchCase{"DROP TABLE", 102, 1, "Incorrect syntax near 'TABLE'."},
        BatchCase{"IF EXISTS (SELECT 1) PRINT 'a' ELSE", 102, 1, "Incorrect syntax near 'ELSE'."},
        BatchCase{"select * from t where x = 1 and", 102, 1, "Incorrect syntax near 'and'."},
        BatchCase{"SELECT * FROM t ORDER BY", 102, 1, "Incorrect syntax near 'BY'."},
        BatchCase{"GRANT SELECT ON t", 102, 1, "Incorrect syntax near 't'."},
        BatchCase{"GRANT SELECT current_loans TO public", 102, 1, "Incorrect syntax near 'current_loans'."},
        BatchCase{"GRANT TABLE TO clerk", 156, 1, "Incorrect syntax near the keyword 'TABLE'."},
        BatchCase{"DECLARE @t TABLE (a int", 102, 1, "Incorrect syntax near 'int'."},
        BatchCase{"SELECT 1 ?", 102, 1, "Incorrect syntax near '?'."},
        BatchCase{"SELECT [my col] [other] [third]", 102, 1, "Incorrect syntax near 'third'."},
        BatchCase{"PRINT 'a' 'b'", 102, 1, "Incorrect syntax near 'b'."},
        BatchCase{"SELECT a FROM t WHERE b = (SELECT c FROM u", 102, 1, "Incorrect syntax near 'u'."},
        BatchCase{"EXEC p @a = 1 + 2", 102, 1, "Incorrect syntax near '+'."},
        BatchCase{"DELETE FROM", 102, 1, "Incorrect syntax near 'FROM'."},
        BatchCase{"SELECT COUNT(*) FROM t HAVING", 102, 1, "Incorrect syntax near 'HAVING'."},
        BatchCase{"SELECT 1 UNION", 102, 1, "Incorrect syntax near 'UNION'."},
        BatchCase{"CREATE TABLE t (a int PRIMARY)", 102, 1, "Incorrect syntax near ')'."},
        BatchCase{"PRINT 1\nsp_help 'dbo.Orders'", 102, 2, "Incorrect syntax near 'sp_help'."},
        BatchCase{"SELECT 1\nsp_help 'dbo.Orders'", 102, 2, "Incorrect syntax near 'dbo.Orders'."},
        BatchCase{"PRINT 1\nCREATE SCHEMA Sales", 111, 2,
                  "'CREATE SCHEMA' must be the first statement in a query batch."},
        BatchCase{"UPDATE STATISTICS", 102, 1, "Incorrect syntax near 'STATISTICS'."},
        BatchCase{"EXEC sp_unbindrule 'dbo.t.a'\nCREATE RULE r AS @v > 0", 111, 2,
                  "'CREATE RULE' must be the first statement in a query batch."},
        BatchCase{"SELECT 1\nCREATE DEFAULT d AS 0", 111, 2,
                  "'CREATE DEFAULT' must be the first statement in a query batch."},
        BatchCase{"CREATE DEFAULT d AS 0\nSELECT 1", 156, 2, "Incorrect syntax near the keyword 'SELECT'."},
        BatchCase{"CREATE LOGIN x", 102, 1, "Incorrect syntax near 'x'."},
        BatchCase{"SET NOCOUNT ON\nWITH c AS (SELECT 1 AS a) SELECT a FROM c", 319, 2,
                  "Incorrect syntax near the keyword 'with'. If this statement is a common table expression, an "
                  "xmlnamespaces clause or a change tracking context clause, the previous statement must be "
                  "terminated with a semicolon."},
        BatchCase{"BEGIN\n  PRINT 1\n  with c AS (SELECT 1 AS a) SELECT a FROM c\nEND", 319, 3,
                  "Incorrect syntax near the keyword 'with'. If this statement is a common table expression, an "
                  "xmlnamespaces clause or a change tracking context clause, the previous statement must be "
                  "terminated with a semicolon."},
        BatchCase{"CREATE TYPE dbo.t AS TABLE", 102, 1, "Incorrect syntax near 'TABLE'."}));

TEST(ParseBatch, RefusesNestingBeyondTheLimitWithoutExhaustingTheStack)
{
    const auto nested = [](int depth, const QString &core) {
        return QStringLiteral("SELECT ") + QString(depth, u'(') + core + QString(depth, u')');
    };
    EXPECT_FALSE(checkBatch(nested(50, QStringLiteral("1"))).has_value());
    EXPECT_FALSE(checkBatch(nested(50, QStringLiteral("SELECT 1"))).has_value());
    for (const QString &core : {QStringLiteral("1"), QStringLiteral("SELECT 1")}) {
        const auto error = checkBatch(nested(100000, core));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->number, 191);
        EXPECT_EQ(error->text, QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the "
                                              "query or break it up into smaller queries."));
    }
    QString blocks;
    for (int i = 0; i < 100000; ++i)
        blocks += QStringLiteral("IF 1 = 1 ");
    blocks += QStringLiteral("PRINT 1");
    const auto error = checkBatch(blocks);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 191);
}

// Every prefix of every fixture batch, cut at a token boundary, is either accepted or rejected
// with a line inside the prefix: no cut makes the checker crash, hang or point outside the text.
TEST(ParseBatch, EveryPrefixOfTheFixturesIsHandled)
{
    int prefixes = 0;
    for (const FixtureBatch &b : fixtureBatches()) {
        const QList<tsql::Token> tokens = tsql::Lexer(b.batch.text).tokenize();
        for (const tsql::Token &t : tokens) {
            const QString prefix = b.batch.text.left(t.offset);
            const auto error = checkBatch(prefix);
            ++prefixes;
            if (error) {
                EXPECT_GE(error->line, 1);
                EXPECT_LE(error->line, int(prefix.count(u'\n')) + 1) << prefix.toStdString();
            }
        }
    }
    EXPECT_GT(prefixes, 5000);
}

// Every copy of every fixture batch with one token deleted or doubled is either accepted or
// rejected with a line inside the text.
TEST(ParseBatch, EveryOneTokenEditOfTheFixturesIsHandled)
{
    int copies = 0;
    int rejected = 0;
    for (const FixtureBatch &b : fixtureBatches()) {
        const QString &text = b.batch.text;
        const QList<tsql::Token> tokens = tsql::Lexer(text).tokenize();
        for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
            const tsql::Token &t = tokens[i];
            const QString deleted = text.left(t.offset) + text.mid(t.offset + t.text.size());
            const QString doubled = text.left(t.offset) + t.text + QLatin1Char(' ') + text.mid(t.offset);
            for (const QString &copy : {deleted, doubled}) {
                const auto error = checkBatch(copy);
                ++copies;
                if (!error)
                    continue;
                ++rejected;
                ASSERT_GE(error->line, 1);
                ASSERT_LE(error->line, int(copy.count(u'\n')) + 1) << copy.toStdString();
            }
        }
    }
    EXPECT_GT(copies, 10000);
    EXPECT_GT(rejected, copies / 2); // most one-token edits break the grammar
}

TEST(ParseBatch, QuotedIdentifierOffReadsDoubleQuotesAsStrings)
{
    const QString batch = QStringLiteral("PRINT \"it's \"\"here\"\"\"");
    EXPECT_FALSE(checkBatch(batch, {false}).has_value());
    const auto asName = checkBatch(batch); // PRINT of a column name is fine too...
    EXPECT_FALSE(asName.has_value());
    // ...but a name cannot stand where only a string may: WAITFOR DELAY "00:00:01".
    const QString delay = QStringLiteral("WAITFOR DELAY \"00:00:01\"");
    EXPECT_FALSE(checkBatch(delay, {false}).has_value());
    const auto error = checkBatch(delay);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 102);
    EXPECT_EQ(error->text, QStringLiteral("Incorrect syntax near '00:00:01'."));
    const tsql::ParsedBatch parsed = parseBatch(batch, {false});
    ASSERT_EQ(parsed.tokens.size(), 3);
    EXPECT_EQ(parsed.tokens[1].kind, tsql::TokenKind::String);
    EXPECT_EQ(parsed.tokens[1].value(), QStringLiteral("it's \"here\""));
}

// SET QUOTED_IDENTIFIER acts where it is parsed: the rest of its batch reads with its setting, and
// the batch tells the setting it leaves for the next one.
TEST(ParseBatch, QuotedIdentifierActsFromWhereItIsParsed)
{
    const struct
    {
        const char *batch;
        bool initially;
        int number; // 0: accepted
        bool after;
    } cases[] = {
        {"SET QUOTED_IDENTIFIER OFF\nWAITFOR DELAY \"00:00:01\"", true, 0, false},
        {"IF 1 = 0\n  SET ANSI_NULLS, QUOTED_IDENTIFIER OFF\nWAITFOR DELAY \"00:00:01\"", true, 0, false},
        {"WAITFOR DELAY \"00:00:01\"\nSET QUOTED_IDENTIFIER OFF", true, 102, false},
        {"SET QUOTED_IDENTIFIER ON\nWAITFOR DELAY \"00:00:01\"", false, 102, true},
        {"SET ANSI_NULLS OFF\nWAITFOR DELAY \"00:00:01\"", false, 0, false},
    };
    for (const auto &c : cases) {
        const tsql::ParsedBatch parsed = parseBatch(QString::fromUtf8(c.batch), {c.initially});
        EXPECT_EQ(parsed.error ? parsed.error->number : 0, c.number) << c.batch;
        EXPECT_EQ(parsed.after.quotedIdentifier, c.after) << c.batch;
    }
}

TEST(ParseBatch, ListsTopLevelStatementsWithTheirTokens)
{
    const QString batch = QStringLiteral("SET NOCOUNT ON;\n"
                                         "IF @a = 1\n  BEGIN SELECT 1; SELECT 2 END;\n"
                                         "WITH c AS (SELECT 1 AS x) UPDATE t SET a = 1\n"
                                         "EXEC dbo.p 1");
    const tsql::ParsedBatch parsed = parseBatch(batch);
    ASSERT_FALSE(parsed.error.has_value());
    ASSERT_EQ(parsed.statements.size(), 4);
    const StatementKind kinds[] = {StatementKind::Set, StatementKind::If, StatementKind::Update,
                                   StatementKind::Execute};
    const int lines[] = {1, 2, 4, 5};
    const char *const firstWords[] = {"SET", "IF", "WITH", "EXEC"};
    const char *const lastWords[] = {";", ";", "1", "1"};
    for (int i = 0; i < 4; ++i) {
        const tsql::BatchStatement &s = parsed.statements[i];
        EXPECT_EQ(int(s.kind), int(kinds[i])) << i;
        EXPECT_EQ(s.line, lines[i]) << i;
        EXPECT_EQ(parsed.tokens[s.firstToken].text, QString::fromLatin1(firstWords[i])) << i;
        EXPECT_EQ(parsed.tokens[s.lastToken].text, QString::fromLatin1(lastWords[i])) << i;
        if (i > 0)
            EXPECT_EQ(s.firstToken, parsed.statements[i - 1].lastToken + 1) << i;
        const QString text = batch.mid(s.offset, s.length);
        EXPECT_TRUE(text.startsWith(QString::fromLatin1(firstWords[i]))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QString::fromLatin1(lastWords[i]))) << text.toStdString();
    }
    EXPECT_EQ(parsed.statements.last().lastToken, parsed.tokens.size() - 2);
}

TEST(ParseBatch, NamesEachStatementKind)
{
    using K = StatementKind;
    const struct
    {
        const char *batch;
        StatementKind kind;
    } cases[] = {
        {"CREATE PROC p AS SELECT 1", K::CreateProcedure},
        {"ALTER PROCEDURE p AS SELECT 1", K::AlterProcedure},
        {"CREATE VIEW v AS SELECT 1 AS a", K::CreateView},
        {"ALTER VIEW v AS SELECT 1 AS a", K::AlterView},
        {"CREATE FUNCTION f() RETURNS TABLE RETURN SELECT 1 AS a", K::CreateFunction},
        {"ALTER FUNCTION f() RETURNS int BEGIN RETURN 1 END", K::AlterFunction},
        {"CREATE TRIGGER tr ON t AFTER INSERT AS PRINT 1", K::CreateTrigger},
        {"ALTER TRIGGER tr ON t AFTER INSERT AS PRINT 1", K::AlterTrigger},
        {"CREATE DEFAULT d AS 1", K::CreateDefault},
        {"CREATE RULE r AS @v > 1", K::CreateRule},
        {"(SELECT 1) UNION SELECT 2", K::Select},
        {"WITH c AS (SELECT 1 AS a) DELETE FROM c", K::Delete},
        {"INSERT t VALUES (1)", K::Insert},
        {"UPDATE t SET a = 1", K::Update},
        {"MERGE t USING s ON 1 = 1 WHEN MATCHED THEN DELETE;", K::Merge},
        {"DECLARE @a int", K::Declare},
        {"SET @a = 1", K::Set},
        {"IF 1 = 1 PRINT 1", K::If},
        {"WHILE 1 = 0 PRINT 1", K::While},
        {"BEGIN PRINT 1 END", K::Block},
        {"BEGIN TRY PRINT 1 END TRY BEGIN CATCH END CATCH", K::TryCatch},
        {"RETURN", K::Return},
        {"x:", K::Label},
        {"WAITFOR DELAY '0:0:1'", K::WaitFor},
        {"EXEC p", K::Execute},
        {"sp_who", K::Execute},
        {"EXECUTE AS USER = 'u'", K::ExecuteAs},
        {"REVERT", K::Revert},
        {"PRINT 1", K::Print},
        {"RAISERROR('x', 16, 1)", K::Raiserror},
        {"THROW 50000, 'x', 1", K::Throw},
        {"BEGIN TRAN", K::BeginTransaction},
        {"COMMIT", K::Commit},
        {"ROLLBACK TRAN", K::Rollback},
        {"SAVE TRAN s", K::Save},
        {"OPEN c", K::Open},
        {"FETCH c", K::Fetch},
        {"CLOSE c", K::Close},
        {"DEALLOCATE c", K::Deallocate},
        {"USE db", K::Use},
        {"GRANT SELECT ON t TO u", K::Grant},
        {"DENY SELECT ON t TO u", K::Deny},
        {"REVOKE SELECT ON t FROM u", K::Revoke},
        {"DBCC CHECKDB", K::Dbcc},
        {"ENABLE TRIGGER tr ON t", K::EnableTrigger},
        {"DISABLE TRIGGER ALL ON DATABASE", K::DisableTrigger},
        {"CHECKPOINT", K::Checkpoint},
        {"RECONFIGURE", K::Reconfigure},
        {"KILL 60", K::Kill},
        {"CREATE TABLE t (a int)", K::CreateTable},
        {"ALTER TABLE t ADD b int", K::AlterTable},
        {"CREATE INDEX ix ON t (a)", K::CreateIndex},
        {"ALTER INDEX ix ON t REBUILD", K::AlterIndex},
        {"CREATE TYPE ty FROM int", K::CreateType},
        {"CREATE SYNONYM s FOR t", K::CreateSynonym},
        {"UPDATE STATISTICS t", K::UpdateStatistics},
        {"DROP TABLE t", K::Drop},
        {"TRUNCATE TABLE t", K::Truncate},
        {"CREATE USER u WITHOUT LOGIN", K::CreateUser},
        {"CREATE LOGIN l WITH PASSWORD = 'p'", K::CreateLogin},
        {"CREATE ROLE r", K::CreateRole},
        {"ALTER ROLE r ADD MEMBER u", K::AlterRole},
        {"CREATE SCHEMA s", K::CreateSchema},
        {"ALTER SCHEMA s TRANSFER OBJECT::dbo.t", K::AlterSchema},
        {"CREATE STATISTICS st ON dbo.t (a, b) WITH FULLSCAN, NORECOMPUTE", K::CreateStatistics},
        {"BULK INSERT dbo.t FROM '/data/t.csv' WITH (FIELDTERMINATOR = ',', FIRSTROW = 2)", K::BulkInsert},
    };
    for (const auto &c : cases) {
        const tsql::ParsedBatch parsed = parseBatch(QString::fromLatin1(c.batch));
        ASSERT_FALSE(parsed.error.has_value()) << c.batch << ": " << parsed.error->text.toStdString();
        ASSERT_EQ(parsed.statements.size(), 1) << c.batch;
        EXPECT_EQ(int(parsed.statements[0].kind), int(c.kind)) << c.batch;
    }
    // A GOTO needs its label in the batch.
    const tsql::ParsedBatch jump = parseBatch(QStringLiteral("x:\nGOTO x"));
    ASSERT_FALSE(jump.error.has_value()) << jump.error->text.toStdString();
    ASSERT_EQ(jump.statements.size(), 2);
    EXPECT_EQ(int(jump.statements[1].kind), int(K::Goto));
}

} // namespace
