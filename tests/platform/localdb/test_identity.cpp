// Identity columns: IDENTITY(seed, increment), values no rollback or delete hands out again,
// IDENT_SEED / IDENT_INCR / IDENT_CURRENT, explicit values under SET IDENTITY_INSERT, DBCC
// CHECKIDENT, and sequences, whose values no rollback hands out again either.

#include "BatchCases.h"
#include "LocalDbFixture.h"
#include "platform/localdb/Instance.h"

#include <sqlite3.h>

using namespace localdb;

namespace {

const QueryCase kCases[] = {
    {"a rowversion column takes the database's next version for each row written, @@DBTS the last",
     "SET NOCOUNT ON\nCREATE TABLE T (id int, v decimal(5,1), ts rowversion)\nINSERT INTO T (id, v) VALUES (1, 1.25), "
     "(2, 2)\nDECLARE @ts binary(8) = (SELECT ts FROM T WHERE id = 1)\nUPDATE T SET v = 9 WHERE id = 1 AND ts = @ts\n"
     "DECLARE @first int = @@ROWCOUNT\nUPDATE T SET v = 10 WHERE id = 1 AND ts = @ts\nDECLARE @stale int = @@ROWCOUNT\n"
     "SELECT @first AS first, @stale AS stale, COUNT(DISTINCT ts) AS versions, IIF(MAX(ts) = @@DBTS, 1, 0) AS dbts "
     "FROM T",
     {"cols first,stale,versions,dbts", "row 1,0,2,1"}},
    {"a rowversion column declared NOT NULL is given its versions too, on insert and when added to a table with rows",
     "SET NOCOUNT ON\nCREATE TABLE T (id int, ts rowversion NOT NULL)\nINSERT INTO T (id) VALUES (1), (2)\n"
     "CREATE TABLE U (id int)\nINSERT INTO U VALUES (1)\nALTER TABLE U ADD ts timestamp NOT NULL\n"
     "SELECT COUNT(DISTINCT T.ts) AS versions, MAX(IIF(U.ts = @@DBTS, 1, 0)) AS last FROM T CROSS JOIN U",
     {"cols versions,last", "row 2,1"}},
    {"MIN_ACTIVE_ROWVERSION outside a transaction is the version after @@DBTS, above every row's",
     "SET NOCOUNT ON\nCREATE TABLE T (id int, ts rowversion)\nINSERT INTO T (id) VALUES (1), (2)\nSELECT "
     "IIF(MIN_ACTIVE_ROWVERSION() = CAST(CAST(@@DBTS AS bigint) + 1 AS binary(8)), 1, 0) AS next, COUNT(*) AS below, "
     "DATALENGTH(MIN_ACTIVE_ROWVERSION()) AS bytes FROM T WHERE ts < MIN_ACTIVE_ROWVERSION()",
     {"cols next,below,bytes", "row 1,2,8"}},
    {"a rowversion column is NOT NULL unless declared NULL",
     "CREATE TABLE T (id int, ts rowversion)\nCREATE TABLE U (id int, ts timestamp NULL)\n"
     "SELECT OBJECT_NAME(object_id) AS t, is_nullable FROM sys.columns WHERE name = 'ts' ORDER BY t",
     {"cols t,is_nullable", "row T,0", "row U,1"}},
    {"a value written into a rowversion column is refused: 273 for INSERT",
     "CREATE TABLE T (id int, ts timestamp)\nINSERT INTO T (id, ts) VALUES (1, 0x01)", {}, 273, 2,
     "Cannot insert an explicit value into a timestamp column. Use INSERT with a column list to exclude the timestamp "
     "column, or insert a DEFAULT into the timestamp column."},
    {"and 272 for UPDATE; a column added gives the rows it has their versions",
     "SET NOCOUNT ON\nCREATE TABLE T (id int)\nINSERT INTO T VALUES (1), (2)\nALTER TABLE T ADD ts rowversion\n"
     "SELECT COUNT(DISTINCT ts) AS versions FROM T\nUPDATE T SET ts = 0x01",
     {"cols versions", "row 2"}, 272, 6, "Cannot update a timestamp column."},
    {"OUTPUT inserted shows the version the statement gave the row, deleted the one it had",
     "SET NOCOUNT ON\nCREATE TABLE T (id int, ts rowversion)\nDECLARE @o TABLE (id int, ts binary(8))\n"
     "INSERT INTO T (id) OUTPUT inserted.* INTO @o VALUES (1), (2)\n"
     "SELECT COUNT(*) AS same FROM @o o JOIN T ON T.id = o.id AND T.ts = o.ts\n"
     "UPDATE T SET id = id + 10 OUTPUT inserted.id, IIF(inserted.ts > deleted.ts, 1, 0) AS newer, "
     "IIF(inserted.ts = (SELECT ts FROM T AS x WHERE x.id = inserted.id), 1, 0) AS kept WHERE id = 1",
     {"cols same", "row 2", "cols id,newer,kept", "row 11,1,1"}},
    {"a table takes one timestamp column (2738); the word timestamp alone is a column of that name",
     "SET NOCOUNT ON\nCREATE TABLE T (id int, timestamp)\nINSERT INTO T (id) VALUES (1)\n"
     "SELECT IIF(timestamp = @@DBTS, 1, 0) AS last FROM T\nALTER TABLE T ADD ts rowversion",
     {"cols last", "row 1"}, 2738, 5,
     "A table can only have one timestamp column. Because table 'T' already has one, the column 'ts' cannot be "
     "added."},
    {"and so does CREATE TABLE",
     "CREATE TABLE T (id int, a rowversion, b timestamp)", {}, 2738, 1,
     "A table can only have one timestamp column. Because table 'T' already has one, the column 'b' cannot be "
     "added."},
    {"IDENTITY(100, 10) numbers from the seed by the increment",
     "CREATE TABLE T (id int IDENTITY(100, 10), v varchar(5))\nINSERT INTO T (v) VALUES ('a'), ('b'), ('c')\n"
     "SELECT id, v FROM T ORDER BY id",
     {"(3 rows)", "cols id,v", "row 100,a", "row 110,b", "row 120,c"}},
    {"a negative increment counts down",
     "CREATE TABLE T (id int IDENTITY(-1, -1), v varchar(5))\nINSERT INTO T (v) VALUES ('a')\n"
     "INSERT INTO T (v) VALUES ('b')\nINSERT INTO T (v) VALUES ('c')\nSELECT id, v FROM T ORDER BY id DESC",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols id,v", "row -1,a", "row -2,b", "row -3,c"}},
    {"a rolled-back insert keeps its value used",
     "CREATE TABLE T (id int IDENTITY, v varchar(5))\nINSERT INTO T (v) VALUES ('a')\nBEGIN TRAN\n"
     "INSERT INTO T (v) VALUES ('b')\nROLLBACK\nINSERT INTO T (v) VALUES ('c')\nSELECT id, v FROM T ORDER BY id",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols id,v", "row 1,a", "row 3,c"}},
    {"the value of a deleted highest row is not given again",
     "CREATE TABLE T (id int IDENTITY(1, 1), v varchar(5))\nINSERT INTO T (v) VALUES ('a'), ('b'), ('c')\n"
     "DELETE FROM T WHERE id = 3\nINSERT INTO T (v) VALUES ('d')\nSELECT id, v FROM T ORDER BY id",
     {"(3 rows)", "(1 rows)", "(1 rows)", "cols id,v", "row 1,a", "row 2,b", "row 4,d"}},
    {"IDENT_SEED, IDENT_INCR and IDENT_CURRENT answer the declaration and the last value handed out",
     "CREATE TABLE T (id int IDENTITY(100, 10), v varchar(5))\n"
     "SELECT IDENT_SEED('T') AS seed, IDENT_INCR('T') AS incr, IDENT_CURRENT('T') AS fresh\n"
     "INSERT INTO T (v) VALUES ('a'), ('b')\nBEGIN TRAN\nINSERT INTO T (v) VALUES ('c')\nROLLBACK\n"
     "SELECT IDENT_CURRENT('T') AS c, SCOPE_IDENTITY() AS s, @@IDENTITY AS i",
     {"cols seed,incr,fresh", "row 100,10,100", "(2 rows)", "(1 rows)", "cols c,s,i", "row 120,120,120"}},
    {"an explicit value above the current one moves the counter, one below does not",
     "CREATE TABLE T (id int IDENTITY, v varchar(5))\nINSERT INTO T (v) VALUES ('a')\n"
     "SET IDENTITY_INSERT T ON\nINSERT INTO T (id, v) VALUES (50, 'x')\nSELECT SCOPE_IDENTITY() AS s\n"
     "INSERT INTO T (id, v) VALUES (10, 'y')\nSET IDENTITY_INSERT T OFF\nINSERT INTO T (v) VALUES ('b')\n"
     "SELECT id, v FROM T ORDER BY id\nSELECT IDENT_CURRENT('T') AS c",
     {"(1 rows)", "(1 rows)", "cols s", "row 50", "(1 rows)", "(1 rows)", "cols id,v", "row 1,a", "row 10,y",
      "row 50,x", "row 51,b", "cols c", "row 51"}},
    {"an explicit value on a table that handed none out yet starts the counter there",
     "CREATE TABLE T (id int IDENTITY(1, 1), v varchar(5))\nSET IDENTITY_INSERT T ON\n"
     "INSERT INTO T (id, v) VALUES (7, 'x')\nSET IDENTITY_INSERT T OFF\nINSERT INTO T (v) VALUES ('a')\n"
     "SELECT id, v FROM T ORDER BY id",
     {"(1 rows)", "(1 rows)", "cols id,v", "row 7,x", "row 8,a"}},
    {"bigint, smallint and tinyint identity columns",
     "CREATE TABLE T (id bigint IDENTITY(5000000000, 2), v varchar(5))\nCREATE TABLE #s (id smallint IDENTITY, "
     "v varchar(5))\nDECLARE @t TABLE (id tinyint IDENTITY(200, 5), v varchar(5))\n"
     "INSERT INTO T (v) VALUES ('a'), ('b')\nINSERT INTO #s (v) VALUES ('c')\nINSERT INTO @t (v) VALUES ('d'), ('e')\n"
     "SELECT id, v FROM T UNION ALL SELECT id, v FROM #s UNION ALL SELECT id, v FROM @t ORDER BY v",
     {"(2 rows)", "(1 rows)", "(2 rows)", "cols id,v", "row 5000000000,a", "row 5000000002,b", "row 1,c", "row 200,d",
      "row 205,e"}},
    {"TRUNCATE TABLE starts the numbering again from the seed",
     "CREATE TABLE T (id int IDENTITY(100, 10), v varchar(5))\nINSERT INTO T (v) VALUES ('a'), ('b')\nTRUNCATE TABLE "
     "T\n"
     "SELECT IDENT_CURRENT('T') AS c\nINSERT INTO T (v) VALUES ('c')\nSELECT id, v FROM T",
     {"(2 rows)", "cols c", "row 100", "(1 rows)", "cols id,v", "row 100,c"}},
    {"temporary tables and table variables honour seed and increment",
     "CREATE TABLE #t (id int IDENTITY(10, -2), v varchar(5))\nINSERT INTO #t (v) VALUES ('a'), ('b')\n"
     "DECLARE @t TABLE (id int IDENTITY(5, 5), v varchar(5))\nINSERT INTO @t (v) VALUES ('c'), ('d')\n"
     "SELECT id, v FROM #t UNION ALL SELECT id, v FROM @t ORDER BY v",
     {"(2 rows)", "(2 rows)", "cols id,v", "row 10,a", "row 8,b", "row 5,c", "row 10,d"}},
    {"an identity primary key refuses a duplicate explicit value",
     "CREATE TABLE T (id int IDENTITY CONSTRAINT PK_T PRIMARY KEY, v varchar(5))\nINSERT INTO T (v) VALUES ('a')\n"
     "SET IDENTITY_INSERT T ON\nINSERT INTO T (id, v) VALUES (1, 'x')",
     {"(1 rows)", "msg 3621/0: The statement has been terminated."},
     2627,
     4,
     "Violation of PRIMARY KEY constraint 'PK_T'. Cannot insert duplicate key in object 'dbo.T'. The duplicate key "
     "value is (1)."},
    {"IDENTITY_INSERT is on for one table at a time",
     "CREATE TABLE T (id int IDENTITY, v varchar(5))\nCREATE TABLE U (id int IDENTITY, v varchar(5))\n"
     "SET IDENTITY_INSERT T ON\nSET IDENTITY_INSERT U ON",
     {},
     8107,
     4,
     "IDENTITY_INSERT is already ON for table 'KovraTest.dbo.T'. Cannot perform SET operation for table 'U'."},
    {"SET IDENTITY_INSERT takes a temporary table, whose counter then follows the explicit value",
     "CREATE TABLE #t (id int IDENTITY(1, 1), v int)\nSET IDENTITY_INSERT #t ON\nINSERT INTO #t (id, v) VALUES (10, 1)\n"
     "SET IDENTITY_INSERT #t OFF\nINSERT INTO #t (v) VALUES (2)\nSELECT id, v FROM #t ORDER BY id",
     {"(1 rows)", "(1 rows)", "cols id,v", "row 10,1", "row 11,2"}},
    {"an explicit value for a temporary table's identity column needs IDENTITY_INSERT",
     "CREATE TABLE #t (id int IDENTITY(1, 1), v int)\nINSERT INTO #t (id, v) VALUES (10, 1)",
     {},
     544,
     2,
     "Cannot insert explicit value for identity column in table '#t' when IDENTITY_INSERT is set to OFF."},
    {"IDENTITY_INSERT on a temporary table keeps it off for the others",
     "CREATE TABLE #t (id int IDENTITY, v int)\nCREATE TABLE U (id int IDENTITY, v int)\n"
     "SET IDENTITY_INSERT #t ON\nSET IDENTITY_INSERT U ON",
     {},
     8107,
     4,
     "IDENTITY_INSERT is already ON for table 'tempdb.dbo.#t'. Cannot perform SET operation for table 'U'."},
    {"an identity column is not updated",
     "CREATE TABLE T (id int IDENTITY, v varchar(5))\nINSERT INTO T (v) VALUES ('a')\nUPDATE T SET v = 'b', id = 5",
     {"(1 rows)"},
     8102,
     3,
     "Cannot update identity column 'id'."},
    {"DBCC CHECKIDENT shows the counter and the column, RESEED moves the counter",
     "CREATE TABLE T (id int IDENTITY(1, 1), v int)\nDBCC CHECKIDENT ('T')\nINSERT INTO T (v) VALUES (1), (2)\n"
     "DBCC CHECKIDENT ('dbo.T', NORESEED)\nDBCC CHECKIDENT (T, RESEED, 10) WITH NO_INFOMSGS\nINSERT INTO T (v) "
     "VALUES (3)\nSELECT id FROM T ORDER BY id",
     {"msg 7998/10: Checking identity information: current identity value 'NULL', current column value 'NULL'.",
      "msg 2528/10: DBCC execution completed. If DBCC printed error messages, contact your system administrator.",
      "(2 rows)",
      "msg 7998/10: Checking identity information: current identity value '2', current column value '2'.",
      "msg 2528/10: DBCC execution completed. If DBCC printed error messages, contact your system administrator.",
      "(1 rows)", "cols id", "row 1", "row 2", "row 11"}},
    {"RESEED without a value moves a counter behind the column up to it; before any row the value is the next",
     "CREATE TABLE T (id int IDENTITY(1, 1), v int)\nCREATE TABLE U (id int IDENTITY(100, 1), v int)\n"
     "SET IDENTITY_INSERT T ON\nINSERT INTO T (id, v) VALUES (5, 0)\nSET IDENTITY_INSERT T OFF\n"
     "DBCC CHECKIDENT (T, RESEED, 2)\nDBCC CHECKIDENT (T, RESEED)\nDBCC CHECKIDENT (U, RESEED, 7)\n"
     "INSERT INTO T (v) VALUES (1)\nINSERT INTO U (v) VALUES (1)\nSELECT (SELECT MAX(id) FROM T) AS t, "
     "(SELECT MAX(id) FROM U) AS u",
     {"(1 rows)", "msg 7998/10: Checking identity information: current identity value '5'.",
      "msg 2528/10: DBCC execution completed. If DBCC printed error messages, contact your system administrator.",
      "msg 7998/10: Checking identity information: current identity value '2', current column value '5'.",
      "msg 2528/10: DBCC execution completed. If DBCC printed error messages, contact your system administrator.",
      "msg 7998/10: Checking identity information: current identity value 'NULL'.",
      "msg 2528/10: DBCC execution completed. If DBCC printed error messages, contact your system administrator.",
      "(1 rows)", "(1 rows)", "cols t,u", "row 6,7"}},
    {"DBCC CHECKIDENT of a table without identity is 7997",
     "CREATE TABLE T (v int)\nDBCC CHECKIDENT ('T')",
     {},
     7997,
     2,
     "'T' does not contain an identity column."},
    {"DBCC CHECKIDENT of a table that is not there is 2501, which CATCH sees",
     "BEGIN TRY\n  DBCC CHECKIDENT ('dbo.Nowhere', RESEED, 1)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_MESSAGE() AS m\nEND CATCH",
     {"cols n,m", "row 2501,Cannot find a table or object with the name \"dbo.Nowhere\". Check the system catalog."}},
    {"a sequence counts from START WITH by INCREMENT BY, and a rollback gives no value back",
     "CREATE SEQUENCE S START WITH 5 INCREMENT BY 2\nSELECT NEXT VALUE FOR S AS a\nBEGIN TRAN\nSELECT NEXT VALUE FOR "
     "dbo.S AS b\nROLLBACK\nCREATE TABLE T (id int, v int)\nINSERT INTO T VALUES (NEXT VALUE FOR S, 1), (NEXT VALUE "
     "FOR S, 2)\nSELECT id, v FROM T ORDER BY v",
     {"cols a", "row 5", "cols b", "row 7", "(2 rows)", "cols id,v", "row 9,1", "row 11,2"}},
    {"a statement's references to one sequence give a row one value, whatever order its columns are written in",
     "CREATE SEQUENCE S START WITH 1\nCREATE TABLE T (a int, b int, c int)\nINSERT T (c) VALUES (1), (2)\nUPDATE T "
     "SET b = NEXT VALUE FOR S, a = NEXT VALUE FOR S\nINSERT T (b, a, c) VALUES (NEXT VALUE FOR S, NEXT VALUE FOR S, "
     "3)\nSELECT a, b, c FROM T ORDER BY c",
     {"(2 rows)", "(2 rows)", "(1 rows)", "cols a,b,c", "row 1,1,1", "row 2,2,2", "row 3,3,3"}},
    {"a CYCLE sequence starts again at the other end, one without is 11728 when spent",
     "CREATE SEQUENCE C AS tinyint MINVALUE 1 MAXVALUE 2 CYCLE\nCREATE SEQUENCE E AS int INCREMENT BY -1 MINVALUE -2 "
     "MAXVALUE -1\nSELECT NEXT VALUE FOR C AS a\nSELECT NEXT VALUE FOR C AS b\nSELECT NEXT VALUE FOR C AS c\n"
     "SELECT NEXT VALUE FOR E AS d\nSELECT NEXT VALUE FOR E AS e\nSELECT NEXT VALUE FOR E AS f",
     {"cols a", "row 1", "cols b", "row 2", "cols c", "row 1", "cols d", "row -1", "cols e", "row -2"},
     11728,
     8,
     "The sequence object 'E' has reached its minimum or maximum value. Restart the sequence object to allow new "
     "values to be generated."},
    {"a sequence is a schema object: OBJECT_ID, sys.objects, and its name is taken",
     "CREATE SEQUENCE S\nSELECT CASE WHEN OBJECT_ID('dbo.S') IS NULL THEN 0 ELSE 1 END AS known, type_desc FROM "
     "sys.objects WHERE name = 'S'\nCREATE TABLE S (x int)",
     {"cols known,type_desc", "row 1,SEQUENCE_OBJECT"},
     2714,
     3,
     "There is already an object named 'S' in the database."},
    {"sys.sequences shows a sequence's range, type and counter",
     "SELECT COUNT(*) AS none FROM sys.sequences\nCREATE SEQUENCE S AS int START WITH 5 INCREMENT BY 2 MAXVALUE 7\n"
     "SELECT name, current_value, last_used_value, is_exhausted FROM sys.sequences\nSELECT NEXT VALUE FOR S AS a\n"
     "SELECT NEXT VALUE FOR S AS b\nSELECT name, type_desc, start_value, increment, minimum_value, maximum_value, "
     "is_cycling, system_type_id, current_value, last_used_value, is_exhausted FROM sys.sequences",
     {"cols none", "row 0", "cols name,current_value,last_used_value,is_exhausted", "row S,5,NULL,0", "cols a",
      "row 5", "cols b", "row 7",
      "cols name,type_desc,start_value,increment,minimum_value,maximum_value,is_cycling,system_type_id,current_value,"
      "last_used_value,is_exhausted",
      "row S,SEQUENCE_OBJECT,5,2,-2147483648,7,0,56,7,7,1"}},
    {"a sequence that would hand out nothing is refused",
     "CREATE SEQUENCE Z START WITH 0 MINVALUE 1",
     {},
     11703,
     1,
     "The start value for sequence object 'Z' must be between the minimum and maximum value of the sequence object."},
    {"DROP SEQUENCE drops it, a second time is 3701",
     "CREATE SEQUENCE S\nDROP SEQUENCE S\nSELECT OBJECT_ID('S') AS id\nDROP SEQUENCE S",
     {"cols id", "row NULL"},
     3701,
     4,
     "Cannot drop the sequence 'S', because it does not exist or you do not have permission."},
    {"ALTER SEQUENCE RESTART WITH hands out that value next and shows it as the start; RESTART goes back to the start",
     "CREATE SEQUENCE S START WITH 5 INCREMENT BY 2\nCREATE SEQUENCE U START WITH 3\nSELECT NEXT VALUE FOR S AS a\n"
     "SELECT NEXT VALUE FOR S AS b\nALTER SEQUENCE S RESTART WITH 20\n"
     "SELECT start_value, increment, current_value FROM sys.sequences WHERE name = 'S'\n"
     "SELECT NEXT VALUE FOR S AS c\nSELECT NEXT VALUE FOR S AS d\nSELECT NEXT VALUE FOR U AS e\n"
     "SELECT NEXT VALUE FOR U AS f\nALTER SEQUENCE dbo.U RESTART\nSELECT current_value FROM sys.sequences WHERE "
     "name = 'U'\nSELECT NEXT VALUE FOR U AS g",
     {"cols a", "row 5", "cols b", "row 7", "cols start_value,increment,current_value", "row 20,2,20", "cols c",
      "row 20", "cols d", "row 22", "cols e", "row 3", "cols f", "row 4", "cols current_value", "row 3", "cols g",
      "row 3"}},
    {"ALTER SEQUENCE INCREMENT BY counts on from the last value by the new increment",
     "CREATE SEQUENCE S START WITH 1\nSELECT NEXT VALUE FOR S AS a\nALTER SEQUENCE S INCREMENT BY 10\n"
     "SELECT NEXT VALUE FOR S AS b\nSELECT start_value, increment, current_value FROM sys.sequences",
     {"cols a", "row 1", "cols b", "row 11", "cols start_value,increment,current_value", "row 1,10,11"}},
    {"ALTER SEQUENCE CYCLE lets a spent sequence start again, NO CYCLE and a new MAXVALUE end it again",
     "CREATE SEQUENCE C AS tinyint MINVALUE 1 MAXVALUE 2\nSELECT NEXT VALUE FOR C AS a\nSELECT NEXT VALUE FOR C AS b\n"
     "ALTER SEQUENCE C CYCLE\nSELECT is_cycling, maximum_value FROM sys.sequences\nSELECT NEXT VALUE FOR C AS c\n"
     "ALTER SEQUENCE C NO CYCLE MAXVALUE 3 CACHE 10\n"
     "SELECT is_cycling, minimum_value, maximum_value FROM sys.sequences\nSELECT NEXT VALUE FOR C AS d\n"
     "SELECT NEXT VALUE FOR C AS e\nSELECT NEXT VALUE FOR C AS f",
     {"cols a", "row 1", "cols b", "row 2", "cols is_cycling,maximum_value", "row 1,2", "cols c", "row 1",
      "cols is_cycling,minimum_value,maximum_value", "row 0,1,3", "cols d", "row 2", "cols e", "row 3"},
     11728,
     11,
     "The sequence object 'C' has reached its minimum or maximum value. Restart the sequence object to allow new "
     "values to be generated."},
    {"ALTER SEQUENCE NO MINVALUE and NO MAXVALUE give back the range of the sequence's type",
     "CREATE SEQUENCE S AS smallint START WITH 5 MINVALUE 1 MAXVALUE 9\nALTER SEQUENCE S NO MINVALUE NO MAXVALUE\n"
     "SELECT start_value, minimum_value, maximum_value FROM sys.sequences",
     {"cols start_value,minimum_value,maximum_value", "row 5,-32768,32767"}},
    {"ALTER SEQUENCE refuses settings that hand out nothing and leaves the sequence as it was",
     "CREATE SEQUENCE S START WITH 1 INCREMENT BY 10 MAXVALUE 100\nSELECT NEXT VALUE FOR S AS a\n"
     "SELECT NEXT VALUE FOR S AS b\nBEGIN TRY ALTER SEQUENCE S INCREMENT BY 0 END TRY\n"
     "BEGIN CATCH SELECT ERROR_NUMBER() AS n, ERROR_MESSAGE() AS m END CATCH\n"
     "BEGIN TRY ALTER SEQUENCE S MINVALUE 50 MAXVALUE 40 END TRY\n"
     "BEGIN CATCH SELECT ERROR_NUMBER() AS n, ERROR_MESSAGE() AS m END CATCH\n"
     "BEGIN TRY ALTER SEQUENCE S RESTART WITH 101 END TRY\n"
     "BEGIN CATCH SELECT ERROR_NUMBER() AS n, ERROR_MESSAGE() AS m END CATCH\n"
     "BEGIN TRY ALTER SEQUENCE S MAXVALUE 5 END TRY\nBEGIN CATCH SELECT ERROR_NUMBER() AS n END CATCH\n"
     "SELECT start_value, increment, minimum_value, maximum_value FROM sys.sequences\nSELECT NEXT VALUE FOR S AS c",
     {"cols a", "row 1", "cols b", "row 11", "cols n,m", "row 11700,The increment for sequence object 'S' cannot be zero.",
      "cols n,m", "row 11705,The minimum value for sequence object 'S' must be less than its maximum value.",
      "cols n,m",
      "row 11703,The start value for sequence object 'S' must be between the minimum and maximum value of the sequence "
      "object.",
      "cols n", "row 11704", "cols start_value,increment,minimum_value,maximum_value",
      "row 1,10,-9223372036854775808,100", "cols c", "row 21"}},
    {"ALTER SEQUENCE of a sequence that is not there is 15151",
     "CREATE TABLE T (x int)\nBEGIN TRY ALTER SEQUENCE T RESTART END TRY\n"
     "BEGIN CATCH SELECT ERROR_NUMBER() AS n, ERROR_MESSAGE() AS m END CATCH\nALTER SEQUENCE dbo.Nowhere RESTART",
     {"cols n,m", "row 15151,Cannot find the object 'T', because it does not exist or you do not have permission."},
     15151,
     4,
     "Cannot find the object 'dbo.Nowhere', because it does not exist or you do not have permission."},
    {"a rollback undoes ALTER SEQUENCE but gives back no value the altered sequence handed out",
     "CREATE SEQUENCE S START WITH 1\nSELECT NEXT VALUE FOR S AS a\nBEGIN TRAN\n"
     "ALTER SEQUENCE S RESTART WITH 100 INCREMENT BY 5\nSELECT NEXT VALUE FOR S AS b\nSELECT NEXT VALUE FOR S AS c\n"
     "ROLLBACK\nSELECT start_value, increment, current_value FROM sys.sequences\nSELECT NEXT VALUE FOR S AS d",
     {"cols a", "row 1", "cols b", "row 100", "cols c", "row 105", "cols start_value,increment,current_value",
      "row 1,1,1", "cols d", "row 2"}},
    {"a statement that runs again in a loop takes the next value for its row each time",
     "CREATE SEQUENCE S START WITH 7\nDECLARE @i int = 0\nWHILE @i < 2\nBEGIN\n"
     "SELECT NEXT VALUE FOR S AS a, NEXT VALUE FOR dbo.S AS b\nSET @i += 1\nEND",
     {"cols a,b", "row 7,7", "cols a,b", "row 8,8"}},
    {"every reference of a statement to one sequence gives a row the same value",
     "CREATE SEQUENCE S START WITH 1\nCREATE SEQUENCE U START WITH 100\nCREATE TABLE K (k int)\n"
     "INSERT INTO K VALUES (1), (2)\n"
     "SELECT NEXT VALUE FOR S AS a, NEXT VALUE FOR S AS b, NEXT VALUE FOR U AS u, NEXT VALUE FOR S * 10 AS c\n"
     "SELECT NEXT VALUE FOR S AS a, NEXT VALUE FOR S + 1000 AS b INTO #n FROM K\n"
     "SELECT MIN(a) AS lo, MAX(a) AS hi, MIN(b - a) AS d1, MAX(b - a) AS d2 FROM #n\n"
     "CREATE TABLE Y (a int, b int, c int)\n"
     "INSERT INTO Y VALUES (NEXT VALUE FOR S, NEXT VALUE FOR S, 0), (NEXT VALUE FOR S, 0, NEXT VALUE FOR S)\n"
     "INSERT INTO Y SELECT NEXT VALUE FOR S, 0, NEXT VALUE FOR S FROM K\n"
     "UPDATE Y SET b = NEXT VALUE FOR U, c = NEXT VALUE FOR U + 1000 WHERE a > 5\n"
     "SELECT a, b, c FROM Y ORDER BY a",
     {"(2 rows)", "cols a,b,u,c", "row 1,1,100,10", "(2 rows)", "cols lo,hi,d1,d2", "row 2,3,1000,1000", "(2 rows)",
      "(2 rows)", "(2 rows)", "cols a,b,c", "row 4,4,0", "row 5,0,5", "row 6,101,1101",
      "row 7,102,1102"}},
    {"NEXT VALUE FOR in a statement of UNION ALL is 11721 and takes no value",
     "CREATE SEQUENCE S START WITH 1\nCREATE TABLE K (k int)\n"
     "INSERT K SELECT NEXT VALUE FOR S UNION ALL SELECT NEXT VALUE FOR S", {}, 11721, 3,
     "NEXT VALUE FOR function cannot be used directly in a statement that uses a DISTINCT, UNION, UNION ALL, EXCEPT "
     "or INTERSECT operator."},
    {"NEXT VALUE FOR in a statement with ORDER BY and no OVER is 11723",
     "CREATE SEQUENCE S START WITH 1\nCREATE TABLE K (k int)\nSELECT k, NEXT VALUE FOR S AS v FROM K ORDER BY k",
     {}, 11723, 3,
     "NEXT VALUE FOR function cannot be used directly in a statement that contains an ORDER BY clause unless the "
     "OVER clause is specified."},
    {"NEXT VALUE FOR ... OVER (ORDER BY ...) hands the rows the values in that order, a cycle starting over",
     "CREATE SEQUENCE S START WITH 100 INCREMENT BY 5\nCREATE SEQUENCE C AS tinyint START WITH 1 MINVALUE 1 MAXVALUE 2 "
     "CYCLE\nCREATE TABLE K (k int)\nINSERT K VALUES (1), (2), (3)\n"
     "SELECT NEXT VALUE FOR S OVER (ORDER BY k DESC) AS v, k FROM K ORDER BY k\n"
     "SELECT NEXT VALUE FOR C OVER (ORDER BY k) AS c, k FROM K ORDER BY k\nSELECT NEXT VALUE FOR S AS after",
     {"(3 rows)", "cols v,k", "row 110,1", "row 105,2", "row 100,3", "cols c,k", "row 1,1", "row 2,2", "row 1,3",
      "cols after", "row 115"}},
    {"NEXT VALUE FOR ... OVER beside another reference to the sequence is refused by name",
     "CREATE SEQUENCE S START WITH 1\nSELECT NEXT VALUE FOR S OVER (ORDER BY (SELECT 1)) AS a, NEXT VALUE FOR S AS b",
     {}, 40517, 2,
     "Keyword or statement option 'NEXT VALUE FOR ... OVER other than with ORDER BY alone, in a select list, as the "
     "sequence's only reference' is not supported in this version of SQL Server."},
    {"NEXT VALUE FOR in a WHERE clause is refused by name",
     "CREATE SEQUENCE S START WITH 1\nCREATE TABLE K (k int)\nDELETE K WHERE k = NEXT VALUE FOR S", {}, 40517, 3,
     "Keyword or statement option 'NEXT VALUE FOR in the WHERE clause' is not supported in this version of SQL "
     "Server."},
    {"NEXT VALUE FOR under ISNULL is refused by name",
     "CREATE SEQUENCE S START WITH 1\nSELECT ISNULL(NEXT VALUE FOR S, 0) AS v", {}, 40517, 2,
     "Keyword or statement option 'NEXT VALUE FOR in CASE, CHOOSE, COALESCE, IIF, ISNULL or NULLIF' is not "
     "supported in this version of SQL Server."},
    {"NEXT VALUE FOR in a derived table is refused by name",
     "CREATE SEQUENCE S START WITH 1\nSELECT v FROM (SELECT NEXT VALUE FOR S AS v) AS d", {}, 40517, 2,
     "Keyword or statement option 'NEXT VALUE FOR in a subquery, derived table or common table expression' is not "
     "supported in this version of SQL Server."},
    {"NEXT VALUE FOR as an aggregate's argument is refused by name",
     "CREATE SEQUENCE S START WITH 1\nCREATE TABLE K (k int)\nSELECT MAX(NEXT VALUE FOR S) AS m FROM K", {}, 40517,
     3,
     "Keyword or statement option 'NEXT VALUE FOR as an argument of an aggregate' is not supported in this version "
     "of SQL Server."},
    {"NEXT VALUE FOR with TOP is refused by name",
     "CREATE SEQUENCE S START WITH 1\nCREATE TABLE K (k int)\nUPDATE TOP (1) K SET k = NEXT VALUE FOR S", {}, 40517,
     3,
     "Keyword or statement option 'NEXT VALUE FOR in a statement with TOP or OFFSET' is not supported in this "
     "version of SQL Server."},
    {"NEXT VALUE FOR in UPDATE ... SET with a join and a WHERE clause numbers each updated row",
     "CREATE SEQUENCE S START WITH 10 INCREMENT BY 10\nCREATE TABLE K (k int, n int)\nCREATE TABLE J (k int)\n"
     "INSERT K (k) VALUES (1), (2), (3)\nINSERT J VALUES (1), (3)\n"
     "UPDATE K SET n = NEXT VALUE FOR S FROM K JOIN J ON J.k = K.k WHERE K.k > 0\n"
     "SELECT COUNT(n) AS c, SUM(n) AS s FROM K",
     {"(3 rows)", "(2 rows)", "(2 rows)", "cols c,s", "row 2,30", kNullsEliminated, "(1 rows)"}},
    {"SELECT INTO of NEXT VALUE FOR takes one value a row and a column of the sequence's type",
     "CREATE SEQUENCE A AS int START WITH 1\nCREATE SEQUENCE B START WITH 5\nCREATE SEQUENCE C AS smallint\n"
     "CREATE TABLE K (k int)\nINSERT K VALUES (1), (2)\n"
     "SELECT NEXT VALUE FOR A AS a, NEXT VALUE FOR B AS b, NEXT VALUE FOR C AS c INTO X FROM K\n"
     "SELECT MIN(a) AS lo, MAX(a) AS hi, MIN(b) AS b FROM X\n"
     "SELECT name, TYPE_NAME(system_type_id) AS t FROM sys.columns WHERE object_id = OBJECT_ID('X') ORDER BY "
     "column_id\nSELECT NEXT VALUE FOR A AS n",
     {"(2 rows)", "(2 rows)", "cols lo,hi,b", "row 1,2,5", "cols name,t", "row a,int", "row b,bigint",
      "row c,smallint", "cols n", "row 3"}},
    // Without a column list the values are the other columns', in order.
    {"an INSERT without a column list skips the identity column",
     "CREATE TABLE T (id int IDENTITY(5, 1), n int, v varchar(5))\nCREATE TABLE S (x int, y varchar(5))\n"
     "INSERT INTO S VALUES (9, 'q')\nINSERT INTO T VALUES (1, 'a'), (2, 'b')\nINSERT T SELECT x, y FROM S\n"
     "CREATE TABLE #t (id int IDENTITY, n int)\nINSERT INTO #t VALUES (7)\n"
     "SELECT id, n, v FROM T UNION ALL SELECT id, n, NULL FROM #t ORDER BY id, n",
     {"(1 rows)", "(2 rows)", "(1 rows)", "(1 rows)", "cols id,n,v", "row 1,7,NULL", "row 5,1,a", "row 6,2,b",
      "row 7,9,q"}},
    {"an INSERT without a column list of a row too short is 213",
     "CREATE TABLE T (id int IDENTITY, n int, v varchar(5))\nINSERT INTO T VALUES (1, 'a'), (2)", {}, 213, 2,
     "Column name or number of supplied values does not match table definition."},
    {"an INSERT without a column list of a query too short is 213",
     "CREATE TABLE T (id int IDENTITY, n int, v varchar(5))\nPRINT 'a'\nINSERT INTO T SELECT 1", {"msg 0/0: a"},
     213, 3, "Column name or number of supplied values does not match table definition."},
    {"under IDENTITY_INSERT ON an INSERT that leaves the identity column out is 545, and numbers no row",
     "CREATE TABLE T (id int IDENTITY, n int)\nSET IDENTITY_INSERT T ON\nINSERT INTO T (n) VALUES (1)\n"
     "SET IDENTITY_INSERT T OFF\nINSERT INTO T (n) VALUES (2)\nSELECT id, n FROM T",
     {"(1 rows)", "cols id,n", "row 1,2"}, 545, 3,
     "Explicit value must be specified for identity column in table 'T' either when IDENTITY_INSERT is set to ON or "
     "when a replication user is inserting into a NOT FOR REPLICATION identity column."},
    {"an identity column declared NULL is refused by name",
     "CREATE TABLE T (id int IDENTITY NULL, n int)", {}, 40517, 1,
     "Keyword or statement option 'IDENTITY on a column declared NULL' is not supported in this version of SQL "
     "Server."},
    {"an identity column takes no DEFAULT: 1754, then 1750",
     "CREATE TABLE T (id int IDENTITY(10, 5) DEFAULT 3, v int)",
     {"msg 1750/16: Could not create constraint or index. See previous errors."}, 1754, 1,
     "Defaults cannot be created on columns with an identity property. Table 'T', column 'id'."},
    {"nor one ALTER TABLE adds, which another column takes",
     "CREATE TABLE T (id int IDENTITY(10, 5), v int)\nALTER TABLE T ADD CONSTRAINT DF_v DEFAULT 7 FOR v\n"
     "INSERT INTO T DEFAULT VALUES\nSELECT id, v FROM T\nALTER TABLE T ADD CONSTRAINT DF_id DEFAULT 3 FOR id",
     {"(1 rows)", "cols id,v", "row 10,7", "msg 1750/16: Could not create constraint or index. See previous errors."},
     1754, 5, "Defaults cannot be created on columns with an identity property. Table 'T', column 'id'."},
    {"ALTER SEQUENCE reaches the DEFAULTs that read the sequence: its restart and its new increment",
     "CREATE SEQUENCE Q START WITH 1\nCREATE TABLE E (id int DEFAULT NEXT VALUE FOR Q, v int)\n"
     "INSERT INTO E (v) VALUES (1)\nALTER SEQUENCE Q RESTART WITH 100\nINSERT INTO E (v) VALUES (2)\n"
     "ALTER SEQUENCE Q INCREMENT BY 5\nINSERT INTO E (v) VALUES (3)\nSELECT id, v FROM E ORDER BY v",
     {"(1 rows)", "(1 rows)", "(1 rows)", "cols id,v", "row 1,1", "row 100,2", "row 105,3"}},
    {"DROP SEQUENCE of a sequence a DEFAULT reads is 3729 naming the default; it goes once the table has gone",
     "CREATE SEQUENCE Q START WITH 1\nCREATE TABLE E (id int DEFAULT NEXT VALUE FOR Q, v int)\nCREATE SEQUENCE R\n"
     "ALTER SEQUENCE R RESTART WITH 5\nSELECT NEXT VALUE FOR R AS r\nDROP TABLE E\nDROP SEQUENCE Q\n"
     "SELECT COUNT(*) AS n FROM sys.sequences WHERE name = 'Q'\n"
     "CREATE TABLE E (id int CONSTRAINT DF_E_id DEFAULT NEXT VALUE FOR R, v int)\nDROP SEQUENCE R",
     {"cols r", "row 5", "cols n", "row 0"}, 3729, 10,
     "Cannot DROP SEQUENCE 'dbo.R' because it is being referenced by object 'DF_E_id'."},
    {"an INSERT without a column list of a value for the identity column is 8101",
     "CREATE TABLE T (id int IDENTITY, n int)\nINSERT INTO T VALUES (1, 2)", {}, 8101, 2,
     "An explicit value for the identity column in table 'T' can only be specified when a column list is used and "
     "IDENTITY_INSERT is ON."},
    {"a second identity column is refused", "CREATE TABLE T (a int IDENTITY, b bigint IDENTITY(5, 1))", {}, 2744, 1,
     "Multiple identity columns specified for table 'T'. Only one identity column per table is allowed."},
    {"an identity column of a text type is refused",
     "PRINT 'first'\nCREATE TABLE T (id int, code varchar(10) IDENTITY)",
     {"msg 0/0: first"},
     2749,
     2,
     "Identity column 'code' must be of data type int, bigint, smallint, tinyint, or decimal or numeric with a "
     "scale of 0, and constrained to be nonnullable."},
    {"SELECT INTO keeps the identity column; the next value follows the highest copied one",
     "CREATE TABLE A (id int IDENTITY(10, 5) PRIMARY KEY, v varchar(10))\nINSERT A (v) VALUES ('x'), ('y')\n"
     "SELECT * INTO B FROM A\nSELECT IDENT_SEED('B') AS s, IDENT_INCR('B') AS i, IDENT_CURRENT('B') AS c, "
     "@@IDENTITY AS last\n"
     "INSERT B (v) VALUES ('z')\nSELECT id, v FROM B ORDER BY id\nSELECT IDENT_CURRENT('B') AS c",
     {"(2 rows)", "(2 rows)", "cols s,i,c,last", "row 10,5,15,15", "(1 rows)", "cols id,v", "row 10,x", "row 15,y",
      "row 20,z", "cols c", "row 20"}},
    {"SELECT INTO a temporary table of no rows keeps a counting-down identity from its seed",
     "CREATE TABLE A (id int IDENTITY(-1, -1), v varchar(10))\nINSERT A (v) VALUES ('x'), ('y')\n"
     "SELECT id, v INTO #b FROM A WHERE v = 'none'\nSELECT id AS n, v INTO #c FROM A\n"
     "INSERT #b (v) VALUES ('z')\nINSERT #c (v) VALUES ('w')\nSELECT id, v FROM #b UNION ALL SELECT n, v FROM #c "
     "ORDER BY v",
     {"(2 rows)", "(0 rows)", "(2 rows)", "(1 rows)", "(1 rows)", "cols id,v", "row -3,w", "row -1,x", "row -2,y",
      "row -1,z"}},
    {"SELECT INTO over a join, GROUP BY or the column twice makes the identity column NOT NULL without the property",
     "CREATE TABLE A (id int IDENTITY(10, 5), v varchar(10) NULL)\nINSERT A (v) VALUES ('x')\n"
     "SELECT a.id, a.v INTO J FROM A a JOIN A b ON b.id = a.id\nSELECT id, id AS again INTO R FROM A\n"
     "SELECT id, COUNT(*) AS n INTO G FROM A GROUP BY id\nSELECT * INTO K FROM A\n"
     "SELECT OBJECT_NAME(object_id) AS t, name, is_identity, is_nullable FROM sys.columns WHERE object_id IN "
     "(OBJECT_ID('J'), OBJECT_ID('R'), OBJECT_ID('G'), OBJECT_ID('K')) AND name <> 'n' ORDER BY t, column_id",
     {"(1 rows)", "(1 rows)", "(1 rows)", "(1 rows)", "(1 rows)", "cols t,name,is_identity,is_nullable",
      "row G,id,0,0", "row J,id,0,0", "row J,v,0,1", "row K,id,1,0", "row K,v,0,1", "row R,id,0,0",
      "row R,again,0,0"}},
    {"the IDENTITY function of SELECT INTO numbers the rows in the query's order from its seed by its increment",
     "CREATE TABLE A (v varchar(10), n int)\nINSERT A VALUES ('c', 3), ('a', 1), ('b', NULL)\n"
     "SELECT IDENTITY(int, 100, 10) AS rid, v INTO #b FROM A ORDER BY v\n"
     "SELECT rn = IDENTITY(bigint), n INTO C FROM A WHERE n IS NOT NULL ORDER BY n DESC\n"
     "SELECT @@IDENTITY AS last\nINSERT #b (v) VALUES ('z')\nSELECT rid, v FROM #b ORDER BY rid\n"
     "SELECT name, TYPE_NAME(system_type_id) AS t, is_identity, is_nullable FROM sys.columns "
     "WHERE object_id = OBJECT_ID('C') ORDER BY column_id\nSELECT rn, n FROM C ORDER BY rn",
     {"(3 rows)", "(3 rows)", "(2 rows)", "cols last", "row 2", "(1 rows)", "cols rid,v", "row 100,a", "row 110,b",
      "row 120,c", "row 130,z", "cols name,t,is_identity,is_nullable", "row rn,bigint,1,0", "row n,int,0,1",
      "cols rn,n", "row 1,3", "row 2,1"}},
    {"the IDENTITY function beside a column that copies an identity is 8108",
     "CREATE TABLE A (id int IDENTITY, v int)\nSELECT IDENTITY(int, 1, 1) AS n, id INTO #b FROM A", {}, 8108, 2,
     "Cannot add identity column, using the SELECT INTO statement, to table '#b', which already has column 'id' "
     "that inherits the identity property."},
    {"twice it is 2744",
     "SELECT IDENTITY(int) AS a, IDENTITY(int) AS b INTO #b", {}, 2744, 1,
     "Multiple identity columns specified for table '#b'. Only one identity column per table is allowed."},
    {"and without INTO 177",
     "SELECT IDENTITY(int, 1, 1) AS a FROM (VALUES (1)) AS v(x)", {}, 177, 1,
     "The IDENTITY function can only be used when the SELECT statement has an INTO clause."},
    {"an identity value beyond its type's range is 8115, and the statement keeps none of its rows",
     "CREATE TABLE C (id tinyint IDENTITY(254, 1), v int)\nINSERT C (v) VALUES (1)\n"
     "BEGIN TRY\n  INSERT C (v) VALUES (2), (3)\nEND TRY\nBEGIN CATCH\n"
     "  SELECT ERROR_NUMBER() AS n, ERROR_LINE() AS l, ERROR_MESSAGE() AS m\nEND CATCH\n"
     "SELECT id, v FROM C\nSELECT IDENT_CURRENT('C') AS c",
     {"(1 rows)", "cols n,l,m", "row 8115,4,Arithmetic overflow error converting IDENTITY to data type tinyint.",
      "cols id,v", "row 254,1", "cols c", "row 255"}},
    {"a smallint identity counting down stops at its lowest value",
     "DECLARE @t TABLE (id smallint IDENTITY(-32767, -1), v int)\nINSERT @t (v) VALUES (1), (2)\n"
     "INSERT @t (v) VALUES (3)",
     {"(2 rows)", "msg 3621/0: The statement has been terminated."},
     8115,
     3,
     "Arithmetic overflow error converting IDENTITY to data type smallint."},
    {"an explicit NULL for the identity column is 339",
     "CREATE TABLE T (id int IDENTITY, v int)\nSET IDENTITY_INSERT T ON\nINSERT INTO T (id, v) VALUES (NULL, 1)",
     {},
     339,
     3,
     "DEFAULT or NULL are not allowed as explicit identity values."},
    {"rows into a table without identity make @@IDENTITY NULL, but not a trigger's",
     "CREATE TABLE T (id int IDENTITY(100, 1), v int)\nCREATE TABLE N (v int)\nEXEC ('CREATE TRIGGER trT ON T "
     "AFTER INSERT AS INSERT INTO N SELECT v FROM inserted')\nINSERT INTO T (v) VALUES (1)\n"
     "SELECT @@IDENTITY AS i\nINSERT INTO N VALUES (2)\nSELECT @@IDENTITY AS i",
     {"(1 rows)", "(1 rows)", "cols i", "row 100", "(1 rows)", "cols i", "row NULL"}},
    {"the rows OUTPUT INTO writes to a table without identity leave @@IDENTITY the INSERT's",
     "CREATE TABLE T (id int IDENTITY(100, 10), v int)\nCREATE TABLE N (id int)\nDECLARE @t TABLE (id int)\n"
     "INSERT INTO T (v) OUTPUT inserted.id INTO @t VALUES (1), (2)\nSELECT @@IDENTITY AS i, SCOPE_IDENTITY() AS s\n"
     "INSERT INTO T (v) OUTPUT inserted.id INTO N VALUES (3)\nSELECT @@IDENTITY AS i, SCOPE_IDENTITY() AS s",
     {"(2 rows)", "cols i,s", "row 110,110", "(1 rows)", "cols i,s", "row 120,120"}},
    {"a key refusal uses the identity values of the refused statement once, and names the refused value",
     "CREATE TABLE T (id int IDENTITY(10, 5) PRIMARY KEY, k int UNIQUE)\nINSERT T (k) VALUES (1), (2), (3)\n"
     "DBCC CHECKIDENT ('T', RESEED, 5) WITH NO_INFOMSGS\n"
     "BEGIN TRY INSERT T (k) VALUES (4) END TRY BEGIN CATCH SELECT ERROR_MESSAGE() AS m END CATCH\n"
     "BEGIN TRY INSERT T (k) VALUES (7), (8), (1) END TRY BEGIN CATCH SELECT ERROR_NUMBER() AS n END CATCH\n"
     "DBCC CHECKIDENT ('T', RESEED, 30) WITH NO_INFOMSGS\nINSERT T (k) VALUES (9)\n"
     "SELECT IDENT_CURRENT('T') AS c, MAX(id) AS hi FROM T",
     {"(3 rows)", "cols m",
      "row Violation of PRIMARY KEY constraint 'PK__T__000000000EA331AB'. Cannot insert duplicate key in object "
      "'dbo.T'. The duplicate key value is (10).",
      "cols n", "row 2627", "(1 rows)", "cols c,hi", "row 35,35"}},
    {"INSERT ... EXEC without a column list skips the identity column",
     "CREATE TABLE T (id int IDENTITY(3, 1), n int)\nINSERT INTO T EXEC ('SELECT 4 UNION ALL SELECT 5')\n"
     "SELECT id, n FROM T ORDER BY id",
     {"(2 rows)", "cols id,n", "row 3,4", "row 4,5"}},
};

class Identity : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
};

} // namespace

TEST_P(Identity, NumbersRowsAsTheServerDoes)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, Identity, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });

// Two sessions on one database draw from one counter: neither gets a value the other got, and a
// value one session's rolled-back insert used stays used for the other.
TEST_F(Identity, SessionsShareOneCounter)
{
    run(QStringLiteral("CREATE TABLE Shared (id int IDENTITY(1000, 1), who varchar(5))"));
    auto other = openTrusted();
    run(QStringLiteral("INSERT INTO Shared (who) VALUES ('a')"));
    other->execute(QStringLiteral("INSERT INTO Shared (who) VALUES ('b')"));
    run(QStringLiteral("BEGIN TRAN\nINSERT INTO Shared (who) VALUES ('gone')\nROLLBACK"));
    other->execute(QStringLiteral("INSERT INTO Shared (who) VALUES ('c')"));
    run(QStringLiteral("INSERT INTO Shared (who) VALUES ('d')"));
    const auto got = rows(QStringLiteral("SELECT id, who FROM Shared ORDER BY id"));
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(texts(got[0]), (QStringList{"1000", "a"}));
    EXPECT_EQ(texts(got[1]), (QStringList{"1001", "b"}));
    EXPECT_EQ(texts(got[2]), (QStringList{"1003", "c"}));
    EXPECT_EQ(texts(got[3]), (QStringList{"1004", "d"}));
    const auto current = other->execute(QStringLiteral("SELECT IDENT_CURRENT('Shared') AS c"));
    EXPECT_EQ(summary(current), (QStringList{"cols c", "row 1004"}));
}

// A table created by an earlier release numbers its rows as it always did (SQLite's rowid: one past
// the highest row, seed and increment 1), and answers IDENT_CURRENT, SCOPE_IDENTITY and
// IDENTITY_INSERT as before.
TEST_F(Identity, ATableOfAnEarlierReleaseGoesOnNumberingAsBefore)
{
    run(QStringLiteral("CREATE TABLE Old (id int IDENTITY, v varchar(5))"));
    const QString table = QStringLiteral("t_") + idOf(QStringLiteral("Old"));
    const auto file = Instance(QStringLiteral("(localdb)")).findDatabase(QStringLiteral("KovraTest"));
    ASSERT_TRUE(file);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file->second.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql = QStringLiteral("DROP TABLE %1; CREATE TABLE %1 (\"id\" INTEGER PRIMARY KEY, \"v\" "
                                          "varchar(5))")
                               .arg(table)
                               .toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const auto result =
        run(QStringLiteral("INSERT INTO Old (v) VALUES ('a'), ('b')\nSELECT SCOPE_IDENTITY() AS s\n"
                           "SET IDENTITY_INSERT Old ON\nINSERT INTO Old (id, v) VALUES (10, 'x')\n"
                           "SET IDENTITY_INSERT Old OFF\nINSERT INTO Old (v) VALUES ('c')\n"
                           "SELECT id, v FROM Old ORDER BY id\n"
                           "SELECT IDENT_SEED('Old') AS seed, IDENT_INCR('Old') AS incr, IDENT_CURRENT('Old') AS c"));
    EXPECT_EQ(summary(result),
              (QStringList{"(2 rows)", "cols s", "row 2", "(1 rows)", "(1 rows)", "cols id,v", "row 1,a", "row 2,b",
                           "row 10,x", "row 11,c", "cols seed,incr,c", "row 1,1,11"}));
}

TEST_F(Identity, RefusesAViewOrFunctionReadingNextValueForByName)
{
    run(QStringLiteral("CREATE SEQUENCE S START WITH 1"));
    for (const char *batch : {"CREATE VIEW V AS SELECT NEXT VALUE FOR S AS v",
                              "CREATE FUNCTION F () RETURNS int AS BEGIN RETURN NEXT VALUE FOR S END"}) {
        const ServerMessage m = fail(QString::fromUtf8(batch));
        EXPECT_EQ(m.number, 40517) << batch;
        EXPECT_EQ(m.text, QStringLiteral("Keyword or statement option 'NEXT VALUE FOR in a view or user-defined "
                                         "function' is not supported in this version of SQL Server."));
    }
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT COUNT(*) FROM sys.objects WHERE name IN ('V', 'F')"))),
              (QList<QStringList>{{"0"}}));
    // Nothing was taken from the sequence.
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT NEXT VALUE FOR S"))), (QList<QStringList>{{"1"}}));
}
