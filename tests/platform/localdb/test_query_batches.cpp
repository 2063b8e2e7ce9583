#include "BatchCases.h"
#include "LocalDbFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "platform/localdb/EmbeddedSession.h"

using namespace localdb;

namespace {

#define NULLS_ELIMINATED "msg 8153/10: Warning: Null value is eliminated by an aggregate or other SET operation."

const QueryCase kQueryCases[] = {
    {"a common table expression after a statement without a semicolon is 319, naming 'with' in small letters",
     "DECLARE @x int = 1\nWITH c AS (SELECT 1 AS a) SELECT a FROM c", {}, 319, 2,
     "Incorrect syntax near the keyword 'with'. If this statement is a common table expression, an xmlnamespaces "
     "clause or a change tracking context clause, the previous statement must be terminated with a semicolon."},
    {"a join in parentheses joins its tables before the outer join takes them",
     "CREATE TABLE #p (id int)\nCREATE TABLE #q (id int, pid int)\nCREATE TABLE #r (qid int)\nINSERT #p VALUES (1), "
     "(2)\nINSERT #q VALUES (10, 1), (11, 2)\nINSERT #r VALUES (10)\nSELECT p.id, q.id AS qid FROM #p p LEFT JOIN (#q "
     "q JOIN #r r ON r.qid = q.id) ON q.pid = p.id ORDER BY p.id",
     {"(2 rows)", "(2 rows)", "(1 rows)", "cols id,qid", "row 1,10", "row 2,NULL"}},
    {"a join written before the ON of the join it stands in joins its tables first, as in parentheses",
     "CREATE TABLE #p (id int)\nCREATE TABLE #q (id int, pid int)\nCREATE TABLE #r (qid int)\nINSERT #p VALUES (1), "
     "(2), (3)\nINSERT #q VALUES (10, 1), (11, 2)\nINSERT #r VALUES (10)\nSELECT p.id, q.id AS qid, r.qid AS rq FROM "
     "#p p LEFT JOIN #q q LEFT JOIN #r r ON r.qid = q.id ON q.pid = p.id ORDER BY p.id",
     {"(3 rows)", "(2 rows)", "(1 rows)", "cols id,qid,rq", "row 1,10,10", "row 2,11,NULL", "row 3,NULL,NULL"}},
    {"a nested join's ON may hold a CASE before the ON of the join it stands in",
     "CREATE TABLE #p (id int)\nCREATE TABLE #q (id int, pid int)\nCREATE TABLE #r (qid int)\nINSERT #p VALUES (1), "
     "(2), (3)\nINSERT #q VALUES (10, 1), (11, 2)\nINSERT #r VALUES (10)\nSELECT p.id, q.id AS qid FROM #p p LEFT JOIN "
     "#q q JOIN #r r ON r.qid = CASE WHEN q.id > 10 THEN 0 ELSE q.id END ON q.pid = p.id ORDER BY p.id",
     {"(3 rows)", "(2 rows)", "(1 rows)", "cols id,qid", "row 1,10", "row 2,NULL", "row 3,NULL"}},
    {"a view's joins nested without parentheses read as parenthesised",
     "CREATE TABLE p (id int)\nCREATE TABLE q (id int, pid int)\nCREATE TABLE r (qid int)\nINSERT p VALUES (1), "
     "(2)\nINSERT q VALUES (10, 1), (11, 2)\nINSERT r VALUES (10)\nEXEC ('CREATE VIEW pq AS SELECT p.id, q.id AS qid "
     "FROM p LEFT JOIN q INNER JOIN r ON r.qid = q.id ON q.pid = p.id')\nSELECT id, qid FROM pq ORDER BY id",
     {"(2 rows)", "(2 rows)", "(1 rows)", "cols id,qid", "row 1,10", "row 2,NULL"}},
    {"several result sets and counts in order",
     "INSERT INTO Orders (customer, total) VALUES (N'Ann', 10), (N'Bob', 20)\r\nSELECT customer FROM Orders ORDER "
     "BY "
     "customer\r\nUPDATE Orders SET total = total * 2\r\nSELECT SUM(total) AS total FROM Orders",
     {"(2 rows)", "cols customer", "row Ann", "row Bob", "(2 rows)", "cols total", "row 60.0000"}},
    {"a view's column list names its columns",
     "EXEC ('CREATE VIEW Named (who, twice) AS SELECT customer, total * 2 FROM Orders')\n"
     "INSERT INTO Orders (customer, total) VALUES ('Ann', 1.5)\n"
     "SELECT who, twice, twice + 1 AS more FROM Named WHERE who = 'ann'\nSELECT * FROM Named",
     {"(1 rows)", "cols who,twice,more", "row Ann,3.0000,4.0000", "cols who,twice", "row Ann,3.0000"}},
    {"a bare NULL in a select list has no column name; a column named NULL keeps its name",
     "SELECT NULL, 1 AS [NULL]",
     {"cols ,NULL", "row NULL,1"}},
    {"query window's first line",
     "select 1\r\nSELECT COUNT(*) AS n FROM Orders",
     {"cols ", "row 1", "cols n", "row 0"}},
    {"SET with a list of options sets each of them",
     "SET ANSI_NULLS, CONCAT_NULL_YIELDS_NULL OFF\nDECLARE @n int\nSELECT 'a' + NULL + 'b' AS c, CASE WHEN @n = NULL "
     "THEN 1 ELSE 0 END AS e\nSET CONCAT_NULL_YIELDS_NULL, ANSI_NULLS ON\nSELECT 'a' + NULL AS c, CASE WHEN @n = NULL "
     "THEN 1 ELSE 0 END AS e",
     {"cols c,e", "row ab,1", "cols c,e", "row NULL,0"}},
    {"an aggregate that passes over a NULL warns in INSERT ... SELECT, UPDATE and assignments, before the count",
     "INSERT INTO Orders (customer, total) VALUES ('a', 2), ('b', NULL)\nDECLARE @t TABLE (m money)\nINSERT @t SELECT "
     "MAX(total) FROM Orders\nUPDATE Orders SET total = (SELECT SUM(total) FROM Orders) WHERE customer = 'a'\nDECLARE "
     "@v int\nSET @v = (SELECT MIN(total) FROM Orders)\nDECLARE @w int = (SELECT COUNT(total) FROM Orders)\nSELECT @v "
     "= MAX(total) FROM Orders\nSET NOCOUNT ON\nINSERT @t SELECT AVG(total) FROM Orders\nSET NOCOUNT OFF\nSET "
     "ANSI_WARNINGS OFF\nINSERT @t SELECT MAX(total) FROM Orders\nSET @v = (SELECT MAX(total) FROM Orders)\nSET "
     "ANSI_WARNINGS ON\nSELECT @v AS v, @w AS w",
     {"(2 rows)", NULLS_ELIMINATED, "(1 rows)", NULLS_ELIMINATED, "(1 rows)", NULLS_ELIMINATED, NULLS_ELIMINATED,
      NULLS_ELIMINATED, NULLS_ELIMINATED, "(1 rows)", "cols v,w", "row 2,1"}},
    {"NOCOUNT hides row counts", "SET NOCOUNT ON\nINSERT INTO Orders (customer) VALUES ('x')\nDELETE FROM Orders", {}},
    {"variables, loop, BREAK and CONTINUE",
     "DECLARE @i int = 0, @s nvarchar(20) = N''\nWHILE @i < 10\nBEGIN\n  SET @i += 1\n  IF @i = 3 CONTINUE\n  IF "
     "@i "
     "= 6 BREAK\n  SET @s = @s + CAST(@i AS nvarchar(10))\nEND\nSELECT @i AS i, @s AS s",
     {"cols i,s", "row 6,1245"}},
    {"SELECT assigns the last row",
     "INSERT INTO Orders (customer, total) VALUES ('a', 1), ('b', 2)\nDECLARE @c "
     "nvarchar(40)\nSELECT @c = customer FROM Orders ORDER BY total\nPRINT @c",
     {"(2 rows)", "msg 0/0: b"}},
    {"each row of a SELECT reads what the row before assigned, in the query's order",
     "INSERT INTO Orders (customer, total) VALUES ('b', 2), ('c', 3), ('a', 1)\nDECLARE @s varchar(20) = '', @n int = 0,"
     " @l varchar(20)\nSELECT @s = @s + o.customer + ',', @n = @n + 1 FROM Orders AS o WHERE o.total > 0 ORDER BY "
     "o.total DESC\nSELECT @l = COALESCE(@l + '|', '') + customer FROM Orders ORDER BY customer\nSELECT @s AS s, @n AS "
     "n, @l AS l\nSET @l = NULL\nSELECT @l = COALESCE(@l + '|', '') + c FROM (SELECT DISTINCT customer AS c FROM Orders) "
     "AS d ORDER BY c DESC\nSELECT @l AS derived",
     {"(3 rows)", "cols s,n,l", "row c,b,a,,3,a|b|c", "cols derived", "row c|b|a"}},
    {"compound assignments in a SELECT, TOP choosing the rows",
     "INSERT INTO Orders (customer, total) VALUES ('x', 2.5), ('y', 4), ('z', 8)\nDECLARE @t money = 1, @c "
     "nvarchar(10) = N'>'\nSELECT TOP (2) @t *= total, @c += customer FROM Orders ORDER BY total\nDECLARE @k int = 10"
     "\nSELECT @k -= 1, @k *= 2\nSELECT @t AS t, @c AS c, @k AS k",
     {"(3 rows)", "cols t,c,k", "row 10.0000,>xy,18"}},
    {"a row's later items read what its earlier ones assigned",
     "INSERT INTO Orders (customer, total) VALUES ('a', 1), ('b', 3), ('c', 6)\nDECLARE @d varchar(20) = '', @prev int = 0"
     "\nSELECT @d = @d + CAST(total - @prev AS varchar(5)) + ',', @prev = total FROM Orders ORDER BY total DESC\n"
     "SELECT @d AS d, @prev AS prev",
     {"(3 rows)", "cols d,prev", "row 6.00,-3.00,-2.00,,1"}},
    {"a variable assigned from itself over the ordered rows of a join, an outer join and catalogue views",
     "INSERT INTO Orders (customer, total) VALUES ('b', 2), ('c', 3), ('a', 1)\nDECLARE @s varchar(20) = '', @o "
     "varchar(40) = '', @c nvarchar(100) = N''\nSELECT @s = @s + a.customer FROM Orders a JOIN Orders b ON a.id = b.id "
     "ORDER BY a.customer DESC\nSELECT @o += a.customer + ISNULL(b.customer, '-') FROM Orders a LEFT JOIN Orders b ON "
     "b.total = a.total + 1 ORDER BY a.total\nSELECT @c += t.name + N'.' + c.name + N';' FROM sys.tables t JOIN "
     "sys.columns c ON c.object_id = t.object_id WHERE t.name = N'Orders' ORDER BY c.column_id DESC\nSELECT @s AS s, "
     "@o AS o, @c AS c",
     {"(3 rows)", "cols s,o,c", "row cba,abbcc-,Orders.total;Orders.customer;Orders.id;"}},
    {"a variable assigned from itself over the ordered rows of a grouped query is refused",
     "DECLARE @s varchar(20) = ''\nSELECT @s = @s + customer FROM Orders GROUP BY customer ORDER BY customer",
     {}, 40517, 2,
     "Keyword or statement option 'a variable assigned from itself over the ordered rows of a join or a grouped "
     "query' is not supported in this version of SQL Server."},
    {"a variable assigned from itself over the ordered rows of a view or a catalogue view",
     "INSERT INTO Orders (customer, total) VALUES ('b', 2), ('c', 3), ('a', 1)\nEXEC ('CREATE VIEW Big AS SELECT "
     "customer, total FROM Orders WHERE total > 1')\nCREATE TABLE Audit ([Key] int, [Odd]]Name] int, Mid int)\n"
     "DECLARE @v varchar(20) = '', @c nvarchar(100) = N''\nSELECT @v = @v + customer FROM Big ORDER BY total DESC\n"
     "SELECT @c = @c + QUOTENAME(name) + N',' FROM sys.columns WHERE object_id = OBJECT_ID(N'Audit') ORDER BY "
     "column_id DESC\nSELECT @v AS v, @c AS c",
     {"(3 rows)", "cols v,c", "row cb,[Mid],[Odd]]Name],[Key],"}},
    {"a common table expression's rows assign in turn; over ordered rows it is refused",
     "INSERT INTO Orders (customer, total) VALUES ('b', 2), ('a', 1)\nDECLARE @n int = 0;\nWITH o AS (SELECT total "
     "FROM Orders) SELECT @n = @n + total FROM o\nSELECT @n AS n\nDECLARE @s varchar(20) = '';\nWITH o AS (SELECT "
     "customer FROM Orders) SELECT @s = @s + customer FROM o ORDER BY customer",
     {"(2 rows)", "cols n", "row 3"}, 40517, 6,
     "Keyword or statement option 'a variable assigned from itself over the ordered rows of a common table "
     "expression' is not supported in this version of SQL Server."},
    {"texts are cut to the declared length",
     "DECLARE @c char(3) = 'abcdef', @v varchar(2)\nSET @v = 'xyz'\nSELECT "
     "@c + '|' + @v AS t",
     {"cols t", "row abc|xy"}},
    {"IF ELSE over variables",
     "DECLARE @n int\nSELECT @n = COUNT(*) FROM Orders\nIF @n > 0\n  PRINT 'some'\nELSE IF @n = 0\n  PRINT "
     "'none'\nELSE\n  "
     "PRINT 'never'",
     {"msg 0/0: none"}},
    {"informational RAISERROR with arguments",
     "RAISERROR('%s has %d rows, %5.2s|%-4d|', 0, 1, N'Orders', 0, 'abc', 7) WITH NOWAIT",
     {"msg 50000/0: Orders has 0 rows,    ab|7   |"}},
    {"RAISERROR error ends only its statement",
     "PRINT 'before'\nRAISERROR(N'Customer %d does not exist.', 16, 3, 42)\nPRINT 'after'",
     {"msg 0/0: before", "msg 0/0: after"},
     50000,
     2,
     "Customer 42 does not exist."},
    {"RETURN ends the batch", "PRINT 1\nRETURN\nPRINT 2", {"msg 0/0: 1"}},
    {"a batch's RETURN takes no value, and nothing of the batch runs",
     "PRINT 1\nRETURN 5",
     {},
     178,
     2,
     "A RETURN statement with a return value cannot be used in this context."},
    {"values are bound, not spliced",
     "INSERT INTO Orders (customer) VALUES ('O''Brien''); DROP TABLE Orders; --')\nSELECT customer FROM Orders",
     {"(1 rows)", "cols customer", "row O'Brien'); DROP TABLE Orders; --"}},
    {"USE changes the database",
     "USE master\nSELECT DB_NAME() AS db",
     {"msg 5701/10: Changed database context to 'master'.", "cols db", "row master"}},
    {"an undeclared variable is refused before any statement runs",
     "PRINT 'a'\nSET @x = 1",
     {},
     137,
     2,
     "Must declare the scalar variable \"@x\"."},
    {"a variable read where it is not declared yet, in a statement that would not run",
     "PRINT 'a'\nIF 1 = 0\n  SELECT @later AS l\nDECLARE @later int",
     {},
     137,
     3,
     "Must declare the scalar variable \"@later\"."},
    {"a procedure whose body reads an undeclared variable is not created",
     "CREATE PROCEDURE uspUndeclared AS\nPRINT 'in'\nSELECT @x AS x",
     {},
     137,
     3,
     "Must declare the scalar variable \"@x\".",
     "uspUndeclared"},
    {"variable declared twice",
     "DECLARE @a int\nDECLARE @a int",
     {},
     134,
     2,
     "The variable name '@a' has already been declared. Variable names must be unique within a query batch or "
     "stored "
     "procedure."},
    {"a variable declared twice is refused before any statement runs, even where the first does not run",
     "PRINT 'a'\nIF 1 = 0\nBEGIN\n  DECLARE @a int\nEND\nDECLARE @b int = (SELECT MAX(v) FROM (VALUES (1), (2)) AS t (v)), "
     "@A int",
     {},
     134,
     6,
     "The variable name '@A' has already been declared. Variable names must be unique within a query batch or stored "
     "procedure."},
    {"a procedure that declares its parameter again is not created",
     "CREATE PROCEDURE uspTwice @a int AS\nSELECT 1\nDECLARE @A int",
     {},
     134,
     3,
     "The variable name '@A' has already been declared. Variable names must be unique within a query batch or stored "
     "procedure.",
     "uspTwice"},
    {"a function whose parameter list names a parameter twice is not created",
     "CREATE FUNCTION dbo.fnTwice (@x int,\n  @X int) RETURNS int AS BEGIN RETURN 1 END",
     {},
     134,
     2,
     "The variable name '@X' has already been declared. Variable names must be unique within a query batch or stored "
     "procedure.",
     "fnTwice"},
    {"text that is no number",
     "DECLARE @a int\nSET @a = 'x1'",
     {},
     245,
     2,
     "Conversion failed when converting the varchar value 'x1' to data type int."},
    {"assignment mixed with retrieval",
     "DECLARE @a int\nSELECT @a = 1, 2",
     {},
     141,
     2,
     "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."},
    {"ALTER TABLE adds and drops columns",
     "ALTER TABLE Orders ADD note nvarchar(10) NULL, qty int NOT NULL DEFAULT 1\nINSERT INTO Orders (customer, "
     "note) "
     "VALUES ('a', 'n')\nALTER TABLE Orders DROP COLUMN total\nSELECT * FROM Orders",
     {"(1 rows)", "cols id,customer,note,qty", "row 1,a,n,1"}},
    {"a transaction rolled back leaves nothing",
     "BEGIN TRAN\nINSERT INTO Orders (customer) VALUES ('a')\nSELECT @@TRANCOUNT AS n\nROLLBACK\nSELECT COUNT(*) "
     "AS "
     "c, @@TRANCOUNT AS n FROM Orders",
     {"(1 rows)", "cols n", "row 1", "cols c,n", "row 0,0"}},
    {"nested BEGIN and COMMIT count",
     "BEGIN TRANSACTION\nBEGIN TRAN inner_work\nINSERT INTO Orders (customer) VALUES ('a')\nCOMMIT\nSELECT "
     "@@TRANCOUNT AS n\nCOMMIT TRANSACTION\nSELECT COUNT(*) AS c, @@TRANCOUNT AS n FROM Orders",
     {"(1 rows)", "cols n", "row 1", "cols c,n", "row 1,0"}},
    {"IMPLICIT_TRANSACTIONS: a change or a read of a table opens a transaction, a SELECT of none does not",
     "SET IMPLICIT_TRANSACTIONS ON\nSELECT @@TRANCOUNT AS a\nINSERT INTO Orders (customer) VALUES ('a')\nSELECT "
     "@@TRANCOUNT AS b\nROLLBACK\nSELECT @@TRANCOUNT AS c, COUNT(*) AS n FROM Orders\nCOMMIT\nSET "
     "IMPLICIT_TRANSACTIONS OFF\nSELECT @@TRANCOUNT AS d",
     {"cols a", "row 0", "(1 rows)", "cols b", "row 1", "cols c,n", "row 1,0", "cols d", "row 0"}},
    {"IMPLICIT_TRANSACTIONS: BEGIN TRANSACTION nests in the one it opens",
     "SET IMPLICIT_TRANSACTIONS ON\nBEGIN TRAN\nINSERT INTO Orders (customer) VALUES ('a')\nSELECT @@TRANCOUNT AS "
     "a\nCOMMIT\nSELECT @@TRANCOUNT AS b\nCOMMIT\nSET IMPLICIT_TRANSACTIONS OFF\nSELECT COUNT(*) AS n FROM Orders",
     {"(1 rows)", "cols a", "row 2", "cols b", "row 1", "cols n", "row 1"}},
    {"COMMIT without BEGIN",
     "PRINT 1\nCOMMIT",
     {"msg 0/0: 1"},
     3902,
     2,
     "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."},
    {"ROLLBACK without BEGIN",
     "ROLLBACK TRANSACTION",
     {},
     3903,
     1,
     "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."},
    {"USE inside a transaction",
     "BEGIN TRAN\nUSE master",
     {},
     40517,
     2,
     "Keyword or statement option 'USE inside a transaction' is not supported in this version of SQL Server."},
    {"savepoint without a transaction",
     "SAVE TRANSACTION here",
     {},
     628,
     1,
     "Cannot issue SAVE TRANSACTION when there is no active transaction."},
    {"CONVERT without a style",
     "SELECT CONVERT(varchar(10), 12345) AS c, CONVERT(int, '42') + 1 AS n",
     {"cols c,n", "row 12345,43"}},
    {"TOP in parentheses and from a variable",
     "INSERT INTO Orders (customer) VALUES ('c'), ('a'), ('b')\nDECLARE @n int = 2\nSELECT TOP (1) customer FROM "
     "Orders ORDER BY customer\nSELECT TOP (@n) customer FROM Orders ORDER BY customer DESC",
     {"(3 rows)", "cols customer", "row a", "cols customer", "row c", "row b"}},
    {"unknown user-defined function",
     "SELECT dbo.fx(1)",
     {},
     4121,
     1,
     "Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.fx\", or the name is "
     "ambiguous."},
    {"message numbers need sp_addmessage",
     "RAISERROR(50001, 16, 1)",
     {},
     18054,
     1,
     "Error 50001, severity 16, state 1 was raised, but no message with that error number was found in sys.messages. "
     "If error is larger than 50000, make sure the user-defined message is added using sp_addmessage."},
    {"a DECLARE run again keeps the value",
     "DECLARE @i int = 0\nWHILE @i < 3\nBEGIN\n  DECLARE @sum int\n  SET @sum = ISNULL(@sum, 0) + 10\n  SET @i += "
     "1\nEND\nPRINT @sum",
     {"msg 0/0: 30"}},
    {"THROW first in the batch is no procedure call", "THROW 50001, 'stop', 1", {}, 50001, 1, "stop"},
    {"CASE ... ELSE at the top of a statement",
     "INSERT INTO Orders (customer, total) VALUES ('a', 5)\nSELECT CASE WHEN total > 3 THEN 'big' ELSE 'small' END AS "
     "size FROM Orders WITH (NOLOCK)\nSELECT 1 AS one",
     {"(1 rows)", "cols size", "row big", "cols one", "row 1"}},
    {"a lone table hint in parentheses without WITH, after the table or its alias",
     "INSERT INTO Orders (customer, total) VALUES ('a', 5), ('b', 7)\nSELECT o.customer, Orders.total FROM Orders o "
     "(NOLOCK) JOIN Orders (READPAST) ON Orders.id = o.id WHERE o.total > 6",
     {"(2 rows)", "cols customer,total", "row b,7.0000"}},
    {"a column named with its table's schema and name, and all of them so",
     "INSERT INTO Orders (customer, total) VALUES ('a', 5), ('b', 7)\nUPDATE dbo.Orders SET total = total + 1 WHERE "
     "dbo.Orders.customer = 'b'\nSELECT dbo.Orders.customer FROM dbo.Orders WHERE EXISTS (SELECT 1 FROM Orders o "
     "WHERE o.id = dbo.Orders.id AND o.total > 7) ORDER BY dbo.Orders.total\nSELECT dbo.Orders.* FROM dbo.Orders "
     "WHERE id = 1",
     {"(2 rows)", "(1 rows)", "cols customer", "row b", "cols id,customer,total", "row 1,a,5.0000"}},
    {"DROP TABLE IF EXISTS",
     "DROP TABLE IF EXISTS Nothing, Orders\nSELECT OBJECT_ID('Orders', 'U') AS id",
     {"cols id", "row NULL"}},
    {"OBJECT_ID with a type",
     "SELECT OBJECT_ID(N'dbo.Orders', N'U') - OBJECT_ID(N'dbo.Orders') AS same, "
     "OBJECT_ID(N'dbo.Orders', N'P') AS other",
     {"cols same,other", "row 0,NULL"}},
    {"compound assignments, joining texts with +=",
     "DECLARE @i int = 10, @s nvarchar(10) = N'a'\nSET @i -= 4\nSET @i *= 3\nSET @s += N'b'\nSELECT @i AS i, @s AS s",
     {"cols i,s", "row 18,ab"}},
    {"bitwise compound assignments in SET, ^= among them",
     "DECLARE @x int = 12\nSET @x ^= 5\nDECLARE @a int = @x\nSET @x &= 6\nSET @x |= 16\nSELECT @a AS a, @x AS x",
     {"cols a,x", "row 9,16"}},
    {"ROWCOUNT_BIG is @@ROWCOUNT as a bigint",
     "INSERT INTO Orders (customer) VALUES (N'a'), (N'b'), (N'c')\nSELECT ROWCOUNT_BIG() AS big, @@ROWCOUNT AS rc\n"
     "DECLARE @r bigint = 0\nSET @r = ROWCOUNT_BIG()\nSELECT @r AS r",
     {"(3 rows)", "cols big,rc", "row 3,3", "cols r", "row 1"}},
    {"a money constant is a money value",
     "SELECT 1 AS one\nSELECT $4.20 AS price",
     {"cols one", "row 1", "cols price", "row 4.2000"}},
    {"a column name without AS after a variable, CASE, NULL and a system variable",
     "DECLARE @v int = 7\nSELECT @v v, CASE WHEN @v > 1 THEN 'big' END size, NULL nothing, @@TRANCOUNT tc",
     {"cols v,size,nothing,tc", "row 7,big,NULL,0"}},
    {"NOCOUNT hides the count of an OUTPUT clause's rows",
     "SET NOCOUNT ON\nINSERT INTO Orders (customer, total) OUTPUT inserted.customer VALUES (N'Ann', 10)\n"
     "UPDATE Orders SET total = 20 OUTPUT deleted.total AS old, inserted.total AS new\n"
     "DELETE FROM Orders OUTPUT deleted.customer",
     {"cols customer", "row Ann", "cols old,new", "row 10.0000,20.0000", "cols customer", "row Ann"}},
    {"SELECT @v = column into an integer keeps a decimal's whole part and rounds money",
     "CREATE TABLE P (d decimal(5,2), m money)\nINSERT INTO P VALUES (7.99, 7.5)\nDECLARE @d int, @m bigint\n"
     "SELECT @d = d, @m = m FROM P\nSELECT @d AS d, @m AS m",
     {"(1 rows)", "cols d,m", "row 7,8"}},
    {"an OUTPUT INTO clause followed by a second OUTPUT both see the changed rows",
     "SET NOCOUNT ON\nDECLARE @log TABLE (n nvarchar(40))\nINSERT INTO Orders (customer, total) OUTPUT "
     "inserted.customer INTO @log OUTPUT inserted.total VALUES (N'Ann', 10)\nUPDATE Orders SET total = 20 OUTPUT "
     "deleted.total INTO @log (n) OUTPUT deleted.total AS old, inserted.total AS new\nSELECT n FROM @log",
     {"cols total", "row 10.0000", "cols old,new", "row 10.0000,20.0000", "cols n", "row Ann", "row 10.00"}},
    {"DEFAULT in a VALUES row or an UPDATE's SET is the column's default, NULL for a column without one",
     "SET NOCOUNT ON\nCREATE TABLE Defs (id int IDENTITY, c int DEFAULT 7, d varchar(5) NULL, s varchar(10) CONSTRAINT "
     "DF_s DEFAULT ('x'))\nINSERT INTO Defs VALUES (DEFAULT, DEFAULT, DEFAULT), (1, 'a', 'b')\nINSERT INTO Defs (s, c) "
     "VALUES (DEFAULT, 5)\nUPDATE Defs SET c = DEFAULT, d = 'z' WHERE id = 3\nSELECT id, c, d, s FROM Defs ORDER BY id",
     {"cols id,c,d,s", "row 1,7,NULL,x", "row 2,1,a,b", "row 3,7,z,x"}},
    {"a DEFAULT past the INSERT's columns is 110, not a refusal",
     "INSERT INTO Orders (customer, total) VALUES (N'Ann', 10, DEFAULT)",
     {},
     110,
     1,
     "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of "
     "values in the VALUES clause must match the number of columns specified in the INSERT statement."},
    {"VALUES rows of other widths in an INSERT are 10709",
     "INSERT INTO Orders (customer, total) VALUES (N'Ann', 10), (N'Bob', 20, 30)",
     {},
     10709,
     1,
     "The number of columns for each row in a table value constructor must be the same."},
    {"OUTPUT shows the values as their columns keep them, rounded, padded and cut",
     "SET NOCOUNT ON\nCREATE TABLE Kept (b bit, c char(4), d decimal(6,1), i int, m smallmoney)\n"
     "INSERT INTO Kept OUTPUT inserted.b, '[' + inserted.c + ']' AS c, inserted.i VALUES (5, 'ab', 2.25, 3.7, 1)\n"
     "DECLARE @o TABLE (d decimal(9,4), m decimal(9,5), old decimal(9,4))\n"
     "UPDATE Kept SET d = 9.96, m = 2.34567 OUTPUT inserted.d, inserted.m, deleted.d INTO @o\nSELECT * FROM @o",
     {"cols b,c,i", "row true,[ab  ],3", "cols d,m,old", "row 10.0000,2.34570,2.3000"}},
    {"OUTPUT shows a date its column's DEFAULT wrote as the column keeps it",
     "SET NOCOUNT ON\nCREATE TABLE Stamped (id int, d datetime DEFAULT '20240102 10:30', c date CONSTRAINT DF_c DEFAULT "
     "('29 Feb 2024'), t datetime2(2) DEFAULT '2024-03-01')\nINSERT INTO Stamped (id) OUTPUT inserted.d, inserted.c, "
     "inserted.t VALUES (1)\nINSERT INTO Stamped (id, c) OUTPUT inserted.id, inserted.c, inserted.d SELECT 2, "
     "'20240301'",
     {"cols d,c,t", "row 2024-01-02T10:30:00.000,2024-02-29,2024-03-01 00:00:00.00", "cols id,c,d",
      "row 2,2024-03-01,2024-01-02T10:30:00.000"}},
};

class QueryBatches : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Orders (id int IDENTITY(1, 1) PRIMARY KEY, customer nvarchar(40) NOT NULL, "
                           "total money NULL)"));
    }
};

} // namespace

TEST_P(QueryBatches, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, QueryBatches, ::testing::ValuesIn(kQueryCases),
                         [](const auto &info) { return testName(info.param.title); });

// A WHILE loop has no round limit: it runs until it ends or the user cancels, and the cancel
// reaches it.
TEST_F(LocalDbFixture, EndlessLoopRunsUntilCancelled)
{
    std::promise<void> started;
    auto loopStarted = started.get_future();
    bool signalled = false;
    const RowSink sink = [&](const QList<Column> &, QList<QVariantList> &, bool) {
        if (!std::exchange(signalled, true))
            started.set_value();
        return true;
    };
    std::optional<ServerMessage> error;
    std::thread runner([&] {
        try {
            m_session->execute(QStringLiteral("SELECT 1 AS started\nDECLARE @i int = 0\nWHILE 1 = 1\n  SET @i += 1"),
                               sink);
        } catch (const ServerError &e) {
            error = e.message();
        }
    });
    // Only a guard against a hang: the loop is cancelled once its first statement has run.
    loopStarted.wait_for(std::chrono::minutes(2));
    m_session->interrupt();
    runner.join();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 3617);
    // A loop that ends runs to its end, past the million rounds that once stopped loops.
    EXPECT_EQ(texts(rows(QStringLiteral("DECLARE @i int = 0\nWHILE @i < 1000001 SET @i += 1\nSELECT @i"))),
              (QList<QStringList>{{"1000001"}}));
}

// A wait ends when its time has passed, or at once when the user cancels it.
TEST_F(LocalDbFixture, WaitforWaitsUntilCancelled)
{
    QElapsedTimer timer;
    timer.start();
    run(QStringLiteral("WAITFOR DELAY '00:00:00.300'"));
    EXPECT_GE(timer.elapsed(), 300);

    std::optional<ServerMessage> error;
    std::atomic_bool done{false};
    timer.restart();
    std::thread runner([&] {
        try {
            m_session->execute(QStringLiteral("PRINT 'waiting'\nWAITFOR DELAY '00:10'"));
        } catch (const ServerError &e) {
            error = e.message();
        }
        done.store(true);
    });
    // A request that arrives before the batch starts is forgotten: repeat it until it lands.
    while (!done.load()) {
        m_session->interrupt();
        QThread::msleep(10);
    }
    runner.join();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, 3617);
    EXPECT_EQ(error->line, 2);
    EXPECT_LT(timer.elapsed(), 60000);
}

namespace {

// Procedures the EXEC cases call.
const char *const kProcedures[] = {
    "CREATE PROCEDURE dbo.usp_Add @a int, @b int = 5, @sum int = NULL OUTPUT\nAS\nBEGIN\n  SET @sum = @a + @b\n  "
    "SELECT @sum AS inside\n  RETURN 7\nEND",
    "CREATE PROC usp_Greet (@name nvarchar(10) = N'world')\nAS\nPRINT 'hello ' + @name",
    "CREATE PROCEDURE usp_Outer @n int\nAS\nDECLARE @r int\nEXEC usp_Add @n, @n, @r OUTPUT\nPRINT 'outer ' + "
    "CAST(@r AS varchar(10))",
    "CREATE PROCEDURE usp_Fail\nAS\nPRINT 'started'\n\nRAISERROR('failed in %s', 16, 1, 'usp_Fail')",
    "CREATE PROCEDURE usp_Forever @n int\nAS\nSET @n = @n + 1\nEXEC usp_Forever @n",
    "CREATE PROCEDURE usp_Unrun\nAS\nRECONFIGURE",
    "CREATE PROCEDURE usp_Wait\nAS\nWAITFOR DELAY '00:00:00.050'\nPRINT 'waited'",
    "CREATE PROCEDURE usp_Status @n decimal(5, 2)\nAS\nRETURN @n",
    "CREATE PROCEDURE usp_TextStatus @s varchar(10)\nAS\nRETURN @s",
};

const QueryCase kExecCases[] = {
    {"positional arguments, OUTPUT and return status",
     "DECLARE @r int, @st int\nEXEC @st = usp_Add 1, 2, @r OUTPUT\nSELECT @r AS r, @st AS st",
     {"cols inside", "row 3", "cols r,st", "row 3,7"}},
    {"a procedure named by a variable's text, with status and OUTPUT",
     "DECLARE @p nvarchar(50) = N'[dbo].[usp_Add]', @r int, @st int\nEXEC @st = @p 1, 2, @r OUTPUT\nSELECT @r AS r, "
     "@st AS st\nSET @p = N'nosuch'\nEXEC @p",
     {"cols inside", "row 3", "cols r,st", "row 3,7"},
     2812,
     5,
     "Could not find stored procedure 'nosuch'."},
    {"a whole number too long for a varchar parameter is *, as CAST writes it; one that fits is its digits",
     "EXEC('CREATE PROCEDURE usp_Code @s varchar(3) AS SELECT @s AS s')\nEXEC usp_Code 12345\nEXEC usp_Code @s = 123",
     {"cols s", "row *", "cols s", "row 123"}},
    {"named arguments and defaults",
     "DECLARE @r int\nEXEC dbo.usp_Add @a = 10, @sum = @r OUTPUT\nPRINT @r",
     {"cols inside", "row 15", "msg 0/0: 15"}},
    {"OUTPUT only where the caller asks",
     "DECLARE @r int = 1\nEXEC usp_Add 2, 2, @r\nPRINT @r",
     {"cols inside", "row 4", "msg 0/0: 1"}},
    {"an OUTPUT value goes back into a text variable as CAST writes its parameter's type, money into an int rounded",
     "EXEC('CREATE PROCEDURE usp_Rate @d decimal(10,3) OUTPUT, @m money OUTPUT AS SELECT @d = 2.5, @m = 100.5')\n"
     "DECLARE @s varchar(10), @t varchar(10), @i int, @j int\nEXEC usp_Rate @s OUTPUT, @t OUTPUT\n"
     "EXEC usp_Rate @j OUTPUT, @i OUTPUT\nSELECT @s AS s, @t AS t, @j AS j, @i AS i",
     {"cols s,t,j,i", "row 2.500,100.50,2,101"}},
    {"an OUTPUT decimal too long for the caller's text variable is 8115 once the procedure has run",
     "EXEC('CREATE PROCEDURE usp_Big @d decimal(6,2) OUTPUT AS SET @d = 100 PRINT ''ran''')\n"
     "DECLARE @s varchar(5) = '7'\nEXEC usp_Big @s OUTPUT\nSELECT @s AS s",
     {"msg 0/0: ran", "cols s", "row 7"},
     8115,
     3,
     "Arithmetic overflow error converting numeric to data type varchar."},
    {"DEFAULT keyword and procedure name first in the batch", "usp_Greet DEFAULT", {"msg 0/0: hello world"}},
    {"a text parameter takes a variable as CAST writes it, an int one a fraction's whole part",
     "DECLARE @f float = 3.14159265358979, @d decimal(5,2) = 2.5, @t datetime = '2024-01-03 13:05', @m money = 4\n"
     "EXEC usp_Greet @f\nEXEC usp_Greet @d\nEXEC usp_Greet @name = @m\nEXEC usp_Greet @t\nEXEC usp_Add 2.7, -1.5",
     {"msg 0/0: hello 3.14159", "msg 0/0: hello 2.50", "msg 0/0: hello 4.00", "msg 0/0: hello Jan  3 202",
      "cols inside", "row 1"}},
    {"DEFAULT by name and between positions",
     "EXEC usp_Add @b = DEFAULT, @a = 1\nEXEC usp_Add 2, DEFAULT",
     {"cols inside", "row 6", "cols inside", "row 7"}},
    {"DEFAULT for a parameter without one",
     "EXEC usp_Add DEFAULT, 1",
     {},
     201,
     0,
     "Procedure or function 'usp_Add' expects parameter '@a', which was not supplied.",
     "usp_Add"},
    {"procedure calling a procedure", "EXEC usp_Outer 4", {"cols inside", "row 8", "msg 0/0: outer 8"}},
    {"error inside a procedure names it and its line",
     "EXEC usp_Fail",
     {"msg 0/0: started"},
     50000,
     5,
     "failed in usp_Fail",
     "usp_Fail"},
    {"missing parameter",
     "EXEC usp_Add",
     {},
     201,
     0,
     "Procedure or function 'usp_Add' expects parameter '@a', which was not supplied.",
     "usp_Add"},
    {"too many arguments",
     "EXEC usp_Greet 'a', 'b'",
     {},
     8144,
     0,
     "Procedure or function usp_Greet has too many arguments specified.",
     "usp_Greet"},
    {"unknown parameter name",
     "EXEC usp_Greet @who = 'a'",
     {},
     8145,
     0,
     "@who is not a parameter for procedure usp_Greet.",
     "usp_Greet"},
    {"nesting limit",
     "EXEC usp_Forever 0",
     {},
     217,
     4,
     "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32).",
     "usp_Forever"},
    {"statement the embedded server does not run",
     "EXEC usp_Unrun",
     {},
     40517,
     3,
     "Keyword or statement option 'RECONFIGURE' is not supported in this version of SQL Server.",
     "usp_Unrun"},
    {"a procedure waits and goes on", "EXEC usp_Wait", {"msg 0/0: waited"}},
    {"the owner's checkpoint says nothing and the batch goes on", "CHECKPOINT\nCHECKPOINT 5\nPRINT 'after'",
     {"msg 0/0: after"}},
    {"unknown procedure", "EXEC usp_None", {}, 2812, 1, "Could not find stored procedure 'usp_None'."},
    {"a system procedure this server does not run is named, not unknown",
     "EXEC sp_help\nEXEC master..sp_who", {}, 40517, 1,
     "Keyword or statement option 'the system procedure sp_help' is not supported in this version of SQL Server."},
    {"a system procedure's name qualified with sys", "EXEC sys.sp_describe_first_result_set N'SELECT 1'", {}, 40517, 1,
     "Keyword or statement option 'the system procedure sp_describe_first_result_set' is not supported in this "
     "version of SQL Server."},
    {"sp_MSforeachtable is a system procedure this server does not run", "EXEC sp_MSforeachtable 'PRINT 1'", {},
     40517, 1,
     "Keyword or statement option 'the system procedure sp_MSforeachtable' is not supported in this version of SQL "
     "Server."},
    {"a name like a system procedure's that is none", "EXEC sp_nosuch", {}, 2812, 1,
     "Could not find stored procedure 'sp_nosuch'."},
    {"positional after named",
     "EXEC usp_Add @a = 1, 2",
     {},
     119,
     1,
     "Must pass parameter number 2 and subsequent parameters as '@name = value'. After the form '@name = value' has "
     "been used, all subsequent parameters must be passed in the form '@name = value'."},
    {"parameter given twice", "EXEC usp_Add 1, @a = 2", {}, 8143, 1, "Parameter '@a' was supplied multiple times."},
    {"a status with a fraction loses it",
     "DECLARE @a int, @b int\nEXEC @a = usp_Status 2.7\nEXEC @b = usp_Status -2.7\nSELECT @a AS a, @b AS b",
     {"cols a,b", "row 2,-2"}},
    {"a status is converted to int as an assignment converts: a text of digits is its number, another text 245",
     "DECLARE @a int, @b int = 9\nEXEC @a = usp_TextStatus '12'\nSELECT @a AS a\nEXEC @b = usp_TextStatus 'none'",
     {"cols a", "row 12"},
     245,
     3,
     "Conversion failed when converting the varchar value 'none' to data type int.",
     "usp_TextStatus"},
    {"OUTPUT for a parameter not declared OUTPUT",
     "DECLARE @x int = 1\nEXEC usp_Add @x OUTPUT",
     {},
     8162,
     0,
     "The formal parameter \"@a\" was not declared as an OUTPUT parameter, but the actual parameter passed in "
     "requested output.",
     "usp_Add"},
    {"a text that is no number for an int parameter",
     "EXEC usp_Add 'abc'",
     {},
     8114,
     0,
     "Error converting data type varchar to int.",
     "usp_Add"},
    {"a variable's text that is no number for an int parameter",
     "DECLARE @v nvarchar(5) = N'1x'\nEXEC usp_Add 1, @v",
     {},
     8114,
     0,
     "Error converting data type nvarchar to int.",
     "usp_Add"},
};

class ExecBatches : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        for (const char *p : kProcedures)
            run(QString::fromUtf8(p));
    }
};

} // namespace

TEST_P(ExecBatches, UserProceduresRunTheirBody)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, ExecBatches, ::testing::ValuesIn(kExecCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(LocalDbFixture, QuotedIdentifierOffMakesDoubleQuotesTexts)
{
    EXPECT_EQ(fail(QStringLiteral("SELECT \"abc\"")).number, 207);
    run(QStringLiteral("SET QUOTED_IDENTIFIER OFF"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT \"abc\" + 'd'"))), (QList<QStringList>{{"abcd"}}));
    run(QStringLiteral("SET QUOTED_IDENTIFIER ON"));
    EXPECT_EQ(fail(QStringLiteral("SELECT \"abc\"")).number, 207);
}

TEST_F(LocalDbFixture, FailingStatementInsideATransactionUndoesOnlyItself)
{
    run(QStringLiteral("CREATE TABLE T (a int NOT NULL)"));
    EXPECT_EQ(fail(QStringLiteral("BEGIN TRAN\nINSERT INTO T VALUES (1)\nINSERT INTO T VALUES (NULL)")).number, 515);
    // The transaction stays open with the first row; another session waits for it, so it is not
    // asked here.
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT COUNT(*), @@TRANCOUNT FROM T"))), (QList<QStringList>{{"1", "1"}}));
    run(QStringLiteral("COMMIT"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT COUNT(*), @@TRANCOUNT FROM T"))), (QList<QStringList>{{"1", "0"}}));

    // With XACT_ABORT the error rolls the whole transaction back.
    EXPECT_EQ(fail(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRAN\nINSERT INTO T VALUES (2)\nINSERT INTO T VALUES "
                                  "(NULL)"))
                  .number,
              515);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT COUNT(*), @@TRANCOUNT FROM T"))), (QList<QStringList>{{"1", "0"}}));

    // A transaction left open ends with its session, undone.
    run(QStringLiteral("BEGIN TRAN\nINSERT INTO T VALUES (3)"));
    m_session = openTrusted();
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT COUNT(*), @@TRANCOUNT FROM T"))), (QList<QStringList>{{"1", "0"}}));
}

TEST_F(LocalDbFixture, ViewsThatReadThemselvesAreRefused)
{
    run(QStringLiteral("CREATE TABLE T (a int)"));
    run(QStringLiteral("CREATE VIEW v1 AS SELECT a FROM T"));
    run(QStringLiteral("CREATE VIEW v2 AS SELECT a FROM v1"));
    run(QStringLiteral("ALTER VIEW v1 AS SELECT a FROM v2"));
    const ServerMessage m = fail(QStringLiteral("PRINT 1\nSELECT * FROM v2"));
    EXPECT_EQ(m.number, 4429);
    EXPECT_EQ(m.line, 2);
    EXPECT_EQ(m.text, QStringLiteral("View or function 'v2' contains a self-reference. Views or functions cannot "
                                     "reference themselves directly or indirectly."));
}

TEST_F(LocalDbFixture, PrintCutsAUnicodeTextAt4000CharactersAndAnotherAt8000)
{
    const localdb::BatchResult r = run(QStringLiteral(
        "DECLARE @n nvarchar(max) = REPLICATE(CAST(N'x' AS nvarchar(max)), 4005) + N'END'\n"
        "DECLARE @v varchar(max) = REPLICATE(CAST('v' AS varchar(max)), 8003) + 'END'\n"
        "PRINT @n\nPRINT @v\nPRINT 'a' + @n\nPRINT CAST(@n AS varchar(max))\nPRINT LEFT(@v, 3000)"));
    QList<int> lengths;
    for (const localdb::ResultItem &item : r.items)
        if (item.kind == localdb::ResultItem::Message)
            lengths << int(item.message.text.size());
    EXPECT_EQ(lengths, (QList<int>{4000, 8000, 4000, 4008, 3000}));
}

TEST_F(LocalDbFixture, VersionTextNamesALevelThatAcceptsFunctions)
{
    const auto version = texts(rows(QStringLiteral("SELECT @@VERSION"))).value(0).value(0);
    EXPECT_TRUE(version.contains(QStringLiteral(" - 8.00."))) << version.toStdString();
    run(QStringLiteral("CREATE FUNCTION dbo.One () RETURNS int AS BEGIN RETURN 1 END"));
}
