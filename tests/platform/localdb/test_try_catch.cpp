#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const char *const kNullName = "Cannot insert the value NULL into column 'name', table 'KovraTest.dbo.Items'; column "
                              "does not allow nulls. INSERT fails.";

const QueryCase kErrorCases[] = {
    {"an uncommittable transaction refuses writes to tables (3930), not to table variables",
     "SET XACT_ABORT ON\nDECLARE @log TABLE (m int)\nBEGIN TRY\n  BEGIN TRAN\n  SELECT 1/0\nEND TRY\nBEGIN CATCH\n"
     "  INSERT INTO @log VALUES (ERROR_NUMBER())\n  SELECT m, XACT_STATE() AS x FROM @log\n  UPDATE TOP (1) Items SET "
     "name = 'x'\nEND CATCH",
     {"(1 rows)", "cols m,x", "row 8134,-1"},
     3930,
     10,
     "The current transaction cannot be committed and cannot support operations that write to the log file. Roll "
     "back the transaction."},
    {"RAISERROR above severity 18 needs WITH LOG",
     "RAISERROR('fatal', 19, 1)\nPRINT 'on'",
     {"msg 0/0: on"},
     2754,
     1,
     "Error severity levels greater than 18 can only be specified by members of the sysadmin role, using the WITH LOG "
     "option."},
    {"RAISERROR inside TRY goes to CATCH with the error's fields",
     "BEGIN TRY\n  PRINT 'in try'\n  RAISERROR('bad %d', 16, 5, 7)\n  PRINT 'not here'\nEND TRY\nBEGIN CATCH\n  "
     "SELECT ERROR_NUMBER() AS n, ERROR_SEVERITY() AS s, ERROR_STATE() AS st, ERROR_LINE() AS l, ERROR_MESSAGE() "
     "AS m, ERROR_PROCEDURE() AS p\nEND CATCH\nSELECT ERROR_NUMBER() AS outside",
     {"msg 0/0: in try", "cols n,s,st,l,m,p", "row 50000,16,5,3,bad 7,NULL", "cols outside", "row NULL"}},
    {"XACT_ABORT dooms the transaction for THROW but not for RAISERROR",
     "SET XACT_ABORT ON\nBEGIN TRAN\nBEGIN TRY\n  RAISERROR('r', 16, 1)\nEND TRY\nBEGIN CATCH\n"
     "  SELECT XACT_STATE() AS x, @@TRANCOUNT AS t\nEND CATCH\nBEGIN TRY\n  THROW 50001, 't', 1\nEND TRY\n"
     "BEGIN CATCH\n  SELECT XACT_STATE() AS x, @@TRANCOUNT AS t\nEND CATCH\nROLLBACK",
     {"cols x,t", "row 1,1", "cols x,t", "row -1,1"}},
    {"RAISERROR leaving a procedure that sets XACT_ABORT leaves the caller's transaction committable",
     "EXEC ('CREATE PROCEDURE dbo.Fail AS SET XACT_ABORT ON; RAISERROR(''no'', 16, 1)')\nBEGIN TRAN\n"
     "BEGIN TRY\n  EXEC dbo.Fail\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_MESSAGE() AS m, XACT_STATE() AS x, "
     "@@TRANCOUNT AS t\nEND CATCH\nROLLBACK",
     {"cols m,x,t", "row no,1,1"}},
    {"informational RAISERROR inside TRY stays a message",
     "BEGIN TRY\n  RAISERROR('note', 10, 1)\n  PRINT 'after'\nEND TRY\nBEGIN CATCH\n  PRINT 'caught'\nEND CATCH",
     {"msg 50000/10: note", "msg 0/0: after"}},
    {"RAISERROR WITH SETERROR sets @@ERROR whatever the severity; a negative state is 1",
     "RAISERROR('note', 1, 1) WITH SETERROR\nSELECT @@ERROR AS e, @@ERROR AS again\nRAISERROR('quiet', 10, 1)\n"
     "SELECT @@ERROR AS e\nBEGIN TRY\n  RAISERROR('neg', 16, -5)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_STATE() AS st\n"
     "END CATCH",
     {"msg 50000/1: note", "cols e,again", "row 50000,50000", "msg 50000/10: quiet", "cols e", "row 0", "cols st",
      "row 1"}},
    {"RAISERROR's documented substitutions: a width and precision taken from the arguments",
     "RAISERROR (N'This is message %s %d.', 10, 1, N'number', 5)\nRAISERROR (N'<<%*.*s>>', 10, 1, 7, 3, N'abcde')\n"
     "DECLARE @StringVariable NVARCHAR(50) = N'<<%7.3s>>'\nRAISERROR (@StringVariable, 10, 1, N'abcde')",
     {"msg 50000/10: This is message number 5.", "msg 50000/10: <<    abc>>", "msg 50000/10: <<    abc>>"}},
    {"RAISERROR of a text argument for %d is 2786",
     "RAISERROR ('%s', 10, 1, 'fits')\nRAISERROR ('%d', 10, 1, 'text')",
     {"msg 50000/10: fits"},
     2786,
     2,
     "The data type of substitution parameter 1 does not match the expected type of the format specification."},
    {"RAISERROR of a number for %s is 2786, naming the argument's place",
     "DECLARE @n int = 5\nRAISERROR ('%d and %s', 10, 1, 4, @n)", {}, 2786, 2,
     "The data type of substitution parameter 2 does not match the expected type of the format specification."},
    {"RAISERROR of a decimal or float argument is 2748, naming its type and place; a literal is numeric",
     "DECLARE @f float = 1\nBEGIN TRY\n  RAISERROR ('%d', 10, 1, 2.5)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_SEVERITY() AS s, ERROR_MESSAGE() AS m\nEND CATCH\nRAISERROR ('%s %d', 10, 1, 'a', @f)",
     {"cols n,s,m", "row 2748,16,Cannot specify numeric data type (parameter 4) as a substitution parameter."},
     2748, 8, "Cannot specify float data type (parameter 5) as a substitution parameter."},
    {"RAISERROR and FORMATMESSAGE of a message sp_addmessage added, under RAISERROR's severity; dropped, it is 18054",
     "EXEC sp_addmessage @msgnum = 50001, @severity = 16, @msgtext = N'Order %d for %s was refused.'\n"
     "EXEC sp_addmessage 50002, 10, 'Just %s', 'us_english'\nRAISERROR (50002, 10, 1, 'a note')\n"
     "SELECT FORMATMESSAGE(50001, 7, 'ACME') AS m, FORMATMESSAGE(50003) AS none\n"
     "BEGIN TRY\n  RAISERROR (50001, 11, 3, 42, 'Bob')\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_SEVERITY() AS s, ERROR_STATE() AS st, ERROR_MESSAGE() AS m\nEND CATCH\n"
     "EXEC sp_addmessage 50001, 11, 'Again %d', @replace = 'replace'\nRAISERROR (50001, 10, 1, 5)\n"
     "EXEC sp_dropmessage 50001\nRAISERROR (50001, 16, 1)",
     {"msg 50002/10: Just a note", "cols m,none", "row Order 7 for ACME was refused.,NULL", "cols n,s,st,m",
      "row 50001,11,3,Order 42 for Bob was refused.", "msg 50001/10: Again 5"},
     18054, 14,
     "Error 50001, severity 16, state 1 was raised, but no message with that error number was found in sys.messages. "
     "If error is larger than 50000, make sure the user-defined message is added using sp_addmessage."},
    {"RAISERROR's 2786 goes to CATCH",
     "BEGIN TRY\n  RAISERROR ('%s', 16, 1, 5)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, ERROR_SEVERITY() AS s, "
     "ERROR_LINE() AS l\nEND CATCH",
     {"cols n,s,l", "row 2786,16,2"}},
    {"RAISERROR of a message number: below 13000 is 2732, above 50000 with no message added is 18054",
     "BEGIN TRY\n  RAISERROR(60001, 16, 2)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, ERROR_MESSAGE() AS m\n"
     "END CATCH\nRAISERROR(208, 16, 1)",
     {"cols n,m",
      "row 18054,Error 60001, severity 16, state 2 was raised, but no message with that error number was found in "
      "sys.messages. If error is larger than 50000, make sure the user-defined message is added using sp_addmessage."},
     2732,
     7,
     "Error number 208 is invalid. The number must be from 13000 through 2147483647 and it cannot be 50000."},
    {"RAISERROR of a number the server's own messages may hold",
     "RAISERROR(13002, 16, 1)", {}, 40517, 1,
     "Keyword or statement option 'RAISERROR of a message number below 50000' is not supported in this version of "
     "SQL Server."},
    {"RAISERROR cuts a message of 2048 characters or more to 2044 and an ellipsis; FORMATMESSAGE too",
     "DECLARE @m nvarchar(max) = REPLICATE(CAST(N'x' AS nvarchar(max)), 3000) + N'end'\nBEGIN TRY\n  RAISERROR(@m, 16, "
     "1)\nEND TRY\nBEGIN CATCH\n  SELECT LEN(ERROR_MESSAGE()) AS n, RIGHT(ERROR_MESSAGE(), 4) AS tail\nEND CATCH\n"
     "SET @m = REPLICATE(N'y', 2047)\nSELECT LEN(FORMATMESSAGE(@m)) AS kept, RIGHT(FORMATMESSAGE(@m + N'z'), 4) AS cut",
     {"cols n,tail", "row 2047,x...", "cols kept,cut", "row 2047,y..."}},
    {"RAISERROR with substitutions near the longest message",
     "DECLARE @m nvarchar(max) = REPLICATE(CAST(N'x' AS nvarchar(max)), 2040) + N'%d'\nRAISERROR(@m, 10, 1, 5)", {},
     40517, 2,
     "Keyword or statement option 'RAISERROR with a message near 2048 characters after its substitutions' is not "
     "supported in this version of SQL Server."},
    {"THROW with a message longer than an nvarchar(2048)",
     "DECLARE @m nvarchar(max) = REPLICATE(CAST(N'x' AS nvarchar(max)), 2049)\nTHROW 50001, @m, 1", {}, 40517, 2,
     "Keyword or statement option 'THROW with a message longer than 2048 characters' is not supported in this "
     "version of SQL Server."},
    {"RAISERROR takes a state of 255",
     "RAISERROR ('high', 16, 255)", {}, 50000, 1, "high"},
    {"RAISERROR with a state of 256",
     "RAISERROR ('higher', 16, 256)", {}, 40517, 1,
     "Keyword or statement option 'RAISERROR with a state above 255' is not supported in this version of SQL Server."},
    {"RAISERROR takes at most 20 arguments",
     "RAISERROR ('%d', 10, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20)\n"
     "RAISERROR ('%d', 10, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21)",
     {"msg 50000/10: 1"},
     40517,
     2,
     "Keyword or statement option 'RAISERROR with more than 20 arguments' is not supported in this version of SQL "
     "Server."},
    {"constraint violation inside TRY",
     "BEGIN TRY\n  INSERT INTO Items (name) VALUES (NULL)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_SEVERITY() AS s, ERROR_LINE() AS l, @@ERROR AS e\nEND CATCH",
     {"cols n,s,l,e", "row 515,16,2,515"}},
    {"THROW with arguments is caught",
     "BEGIN TRY\n  THROW 50010, N'custom text', 2;\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_SEVERITY() AS s, ERROR_STATE() AS st, ERROR_MESSAGE() AS m\nEND CATCH",
     {"cols n,s,st,m", "row 50010,16,2,custom text"}},
    {"THROW without arguments rethrows the caught error and ends the batch",
     "BEGIN TRY\n  RAISERROR('first', 16, 4)\nEND TRY\nBEGIN CATCH\n  PRINT 'caught';\n  THROW;\nEND CATCH\nPRINT "
     "'never'",
     {"msg 0/0: caught"},
     50000,
     2,
     "first"},
    {"THROW after ROLLBACK TRANSACTION without a semicolon is the name of the transaction to roll back",
     "BEGIN TRY\n  BEGIN TRAN\n  SELECT 1 / 0 AS z\nEND TRY\nBEGIN CATCH\n  IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION\n  "
     "THROW\nEND CATCH\nSELECT @@TRANCOUNT AS tc\nROLLBACK",
     {"cols tc", "row 1"},
     6401,
     6,
     "Cannot roll back THROW. No transaction or savepoint of that name was found."},
    {"THROW outside TRY ends the batch",
     "PRINT 'a';\nTHROW 50001, 'stop', 1;\nPRINT 'b'",
     {"msg 0/0: a"},
     50001,
     2,
     "stop"},
    {"THROW below 50000",
     "THROW 49999, 'low', 1",
     {},
     35100,
     1,
     "Error number 49999 in the THROW statement is outside the valid range. Specify an error number in the valid "
     "range of 50000 to 2147483647."},
    {"THROW without arguments outside CATCH",
     "THROW",
     {},
     10704,
     1,
     "To rethrow an error, a THROW statement must be used inside a CATCH block. Insert the THROW statement inside a "
     "CATCH block, or add error parameters to the THROW statement."},
    {"nested TRY: the inner CATCH rethrows to the outer",
     "BEGIN TRY\n  BEGIN TRY\n    RAISERROR('inner', 16, 1)\n  END TRY\n  BEGIN CATCH\n    PRINT 'inner catch ' + "
     "ERROR_MESSAGE();\n    THROW 50002, 'outer', 1;\n  END CATCH\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS "
     "n, ERROR_MESSAGE() AS m, ERROR_LINE() AS l\nEND CATCH\nPRINT 'goes on'",
     {"msg 0/0: inner catch inner", "cols n,m,l", "row 50002,outer,7", "msg 0/0: goes on"}},
    {"a statement that fails leaves @@ROWCOUNT at 0",
     "INSERT INTO Items (name) VALUES ('a')\nINSERT INTO Items (name) VALUES (NULL)\nSELECT @@ERROR AS e, @@ROWCOUNT "
     "AS rc\nDECLARE @x int\nINSERT INTO Items (name) VALUES ('b')\nSELECT @x = 1 / 0\nSELECT @@ROWCOUNT AS rc",
     {"(1 rows)", "msg 3621/0: The statement has been terminated.", "cols e,rc", "row 515,0", "(1 rows)",
      "msg 8134/16: Divide by zero error encountered.", "cols rc", "row 0"},
     515,
     2,
     kNullName},
    {"an error inside a scalar function names the function with its schema",
     "EXEC ('CREATE FUNCTION dbo.fnRatio (@a int, @b int) RETURNS int\nAS\nBEGIN\n  RETURN @a / @b\nEND')\n"
     "DECLARE @r int\nBEGIN TRY\n  SET @r = dbo.fnRatio(1, 0)\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_PROCEDURE() AS p, ERROR_LINE() AS l\nEND CATCH",
     {"cols n,p,l", "row 8134,dbo.fnRatio,4"}},
    {"an error of a dynamic batch run by a procedure names no procedure; CATCH sees a name it cannot resolve",
     "EXEC ('CREATE PROCEDURE dbo.usp_Dynamic AS\nEXEC sp_executesql N''SELECT 1 / 0 AS d''')\nBEGIN TRY\n  EXEC "
     "dbo.usp_Dynamic\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, ERROR_PROCEDURE() AS p, ERROR_LINE() AS l\n"
     "END CATCH\nBEGIN TRY\n  EXEC ('SELECT * FROM NoSuchTable')\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, "
     "ERROR_PROCEDURE() AS p, ERROR_LINE() AS l\nEND CATCH",
     {"cols n,p,l", "row 8134,NULL,1", "cols n,p,l", "row 208,NULL,1"}},
    {"statement-level error lets the batch go on",
     "INSERT INTO Items (name) VALUES (NULL)\nSELECT @@ERROR AS e\nINSERT INTO Items (name) VALUES ('kept')\nSELECT "
     "@@ERROR AS e, name FROM Items",
     {"msg 3621/0: The statement has been terminated.", "cols e", "row 515", "(1 rows)", "cols e,name", "row 0,kept"},
     515,
     1,
     kNullName},
    {"RAISERROR goes on even under XACT_ABORT",
     "SET XACT_ABORT ON\nRAISERROR('warned', 16, 1)\nPRINT 'on'\nSET XACT_ABORT OFF",
     {"msg 0/0: on"},
     50000,
     2,
     "warned"},
    {"a syntax error in a dynamic batch neither ends the batch nor the transaction under XACT_ABORT",
     "SET XACT_ABORT ON\nBEGIN TRAN\nEXEC ('SELECT * FROM WHERE')\nPRINT 'on'\nSELECT @@TRANCOUNT AS t\nROLLBACK\n"
     "SET XACT_ABORT OFF",
     {"msg 0/0: on", "cols t", "row 1"},
     156,
     1,
     "Incorrect syntax near the keyword 'WHERE'."},
    {"XACT_ABORT ends the batch at a statement error",
     "SET XACT_ABORT ON\nBEGIN TRAN\nINSERT INTO Items (name) VALUES ('undone')\nINSERT INTO Items (name) VALUES "
     "(NULL)\nPRINT 'never'",
     {"(1 rows)"},
     515,
     4,
     kNullName},
    {"a name that does not resolve is not caught in its own scope",
     "BEGIN TRY\n  SELECT * FROM NoSuchTable\nEND TRY\nBEGIN CATCH\n  PRINT 'caught'\nEND CATCH\nPRINT 'never'",
     {},
     208,
     2,
     "Invalid object name 'NoSuchTable'."},
    {"a called procedure's missing name is caught by the caller",
     "BEGIN TRY\n  EXEC usp_Missing\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER() AS n, ERROR_PROCEDURE() AS p, "
     "ERROR_LINE() AS l\nEND CATCH",
     {"cols n,p,l", "row 208,dbo.usp_Missing,3"}},
    {"an argument for a procedure without parameters ends the batch",
     "EXEC ('CREATE PROCEDURE dbo.NoParameters AS PRINT ''ran''')\nEXEC dbo.NoParameters 1\nPRINT 'not reached'",
     {},
     8146,
     0,
     "Procedure NoParameters has no parameters and arguments were supplied.",
     "NoParameters"},
    {"a procedure's error inside TRY ends the procedure",
     "BEGIN TRY\n  EXEC usp_Fail\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_PROCEDURE() AS p, ERROR_LINE() AS l, "
     "ERROR_MESSAGE() AS m\nEND CATCH",
     {"msg 0/0: started", "cols p,l,m", "row dbo.usp_Fail,4,failed in usp_Fail"}},
    {"a procedure's statement error outside TRY lets it and its caller go on",
     "EXEC usp_Fail\nPRINT 'caller goes on'",
     {"msg 0/0: started", "msg 0/0: still runs", "msg 0/0: caller goes on"},
     50000,
     4,
     "failed in usp_Fail",
     "usp_Fail"},
    {"an IF's condition resets @@ERROR for the statements it leads to",
     "RAISERROR(N'Message', 16, 1)\nIF @@ERROR <> 0\n  PRINT N'Error = ' + CAST(@@ERROR AS nvarchar(8))",
     {"msg 0/0: Error = 0"},
     50000,
     1,
     "Message"},
    {"XACT_STATE and @@TRANCOUNT",
     "SELECT XACT_STATE() AS s, @@TRANCOUNT AS t\nBEGIN TRAN\nBEGIN TRAN\nSELECT XACT_STATE() AS s, @@TRANCOUNT AS "
     "t\nCOMMIT\nSELECT @@TRANCOUNT AS t\nROLLBACK",
     {"cols s,t", "row 0,0", "cols s,t", "row 1,2", "cols t", "row 1"}},
    {"@@TRANCOUNT through nested BEGIN TRAN: COMMIT takes one level off, ROLLBACK all of them",
     "PRINT @@TRANCOUNT\nBEGIN TRAN\nPRINT @@TRANCOUNT\nBEGIN TRAN\nPRINT @@TRANCOUNT\nCOMMIT\nPRINT @@TRANCOUNT\n"
     "BEGIN TRAN\nPRINT @@TRANCOUNT\nROLLBACK\nPRINT @@TRANCOUNT",
     {"msg 0/0: 0", "msg 0/0: 1", "msg 0/0: 2", "msg 0/0: 1", "msg 0/0: 2", "msg 0/0: 0"}},
    {"ROLLBACK of a transaction named by a variable undoes its rows only",
     "DECLARE @TransactionName varchar(20) = 'Transaction1'\nBEGIN TRAN @TransactionName\nINSERT INTO Items (name) "
     "VALUES ('a'), ('b')\nROLLBACK TRAN @TransactionName\nINSERT INTO Items (name) VALUES ('c'), ('d')\n"
     "SELECT name FROM Items ORDER BY name",
     {"(2 rows)", "(2 rows)", "cols name", "row c", "row d"}},
    {"COMMIT without a transaction is a statement error",
     "COMMIT TRANSACTION\nPRINT 'on'",
     {"msg 0/0: on"},
     3902,
     1,
     "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."},
    {"ROLLBACK without a transaction is a statement error",
     "PRINT 'a'\nROLLBACK",
     {"msg 0/0: a"},
     3903,
     2,
     "The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."},
    {"SAVE TRANSACTION without a transaction",
     "SAVE TRANSACTION s1", {}, 628, 1, "Cannot issue SAVE TRANSACTION when there is no active transaction."},
    {"ROLLBACK to a name that is neither the transaction's nor a savepoint's leaves the transaction open",
     "BEGIN TRAN t1\nBEGIN TRAN t2\nROLLBACK TRAN t2\nSELECT @@TRANCOUNT AS t\nROLLBACK TRAN t1\n"
     "SELECT @@TRANCOUNT AS t",
     {"cols t", "row 2", "cols t", "row 0"},
     6401,
     3,
     "Cannot roll back t2. No transaction or savepoint of that name was found."},
    {"an error inside TRY under XACT_ABORT dooms the transaction",
     "SET XACT_ABORT ON\nBEGIN TRY\n  BEGIN TRAN\n  INSERT INTO Items (name) VALUES ('a')\n  INSERT INTO Items "
     "(name) VALUES (NULL)\n  COMMIT\nEND TRY\nBEGIN CATCH\n  SELECT XACT_STATE() AS s, @@TRANCOUNT AS t\n  IF "
     "XACT_STATE() = -1 ROLLBACK\nEND CATCH\nSELECT @@TRANCOUNT AS t, COUNT(*) AS n FROM Items\nSET XACT_ABORT OFF",
     {"(1 rows)", "cols s,t", "row -1,1", "cols t,n", "row 0,0"}},
    {"without XACT_ABORT the transaction stays committable in CATCH",
     "BEGIN TRY\n  BEGIN TRAN\n  INSERT INTO Items (name) VALUES ('a')\n  INSERT INTO Items (name) VALUES "
     "(NULL)\nEND TRY\nBEGIN CATCH\n  SELECT XACT_STATE() AS s\n  COMMIT\nEND CATCH\nSELECT name FROM Items",
     {"(1 rows)", "cols s", "row 1", "cols name", "row a"}},
    {"a conversion error inside TRY dooms the transaction without XACT_ABORT",
     "BEGIN TRAN\nBEGIN TRY\n  INSERT INTO Items (name) VALUES ('a')\n  DECLARE @i int = CONVERT(int, 'x')\nEND TRY\n"
     "BEGIN CATCH\n  SELECT XACT_STATE() AS s, ERROR_NUMBER() AS n\n  ROLLBACK\nEND CATCH\nSELECT COUNT(*) AS c FROM "
     "Items",
     {"(1 rows)", "cols s,n", "row -1,245", "cols c", "row 0"}},
    {"a doomed transaction cannot be committed",
     "SET XACT_ABORT ON\nBEGIN TRY\n  BEGIN TRAN\n  INSERT INTO Items (name) VALUES (NULL)\nEND TRY\nBEGIN CATCH\n  "
     "COMMIT\nEND CATCH",
     {},
     3930,
     7,
     "The current transaction cannot be committed and cannot support operations that write to the log file. Roll "
     "back the transaction."},
    {"an uncommittable transaction cannot be rolled back to a savepoint",
     "SET XACT_ABORT ON\nBEGIN TRAN\nSAVE TRAN s1\nBEGIN TRY\n  INSERT INTO Items (name) VALUES (NULL)\nEND TRY\n"
     "BEGIN CATCH\n  ROLLBACK TRAN s1\n  PRINT 'not reached'\nEND CATCH",
     {},
     3931,
     8,
     "The current transaction cannot be committed and cannot be rolled back to a savepoint. Roll back the entire "
     "transaction."},
    {"ROLLBACK to a savepoint keeps the transaction",
     "BEGIN TRAN\nINSERT INTO Items (name) VALUES ('a')\nSAVE TRANSACTION s1\nINSERT INTO Items (name) VALUES "
     "('b')\nROLLBACK TRANSACTION s1\nSELECT @@TRANCOUNT AS t\nINSERT INTO Items (name) VALUES ('c')\nCOMMIT\nSELECT "
     "name FROM Items ORDER BY name",
     {"(1 rows)", "(1 rows)", "cols t", "row 1", "(1 rows)", "cols name", "row a", "row c"}},
    // Names are resolved when the batch is compiled: a column an existing table lacks stops the
    // batch before its first statement; what the server resolves only when it runs waits till then.
    {"a column an existing table lacks stops the batch before anything runs",
     "PRINT 'first'\nINSERT INTO Items (name) VALUES ('a')\nSELECT name,\n  nosuch FROM Items",
     {},
     207,
     4,
     "Invalid column name 'nosuch'."},
    {"each column SUM and AVG name that an existing table lacks is reported",
     "PRINT 'first'\nSELECT SUM(nosuch), AVG(other),\n  COUNT(third) FROM Items",
     {"msg 207/16: Invalid column name 'other'.", "msg 207/16: Invalid column name 'third'."},
     207,
     2,
     "Invalid column name 'nosuch'."},
    {"a column two existing tables have, named alone, stops the batch before anything runs",
     "PRINT 'first'\nINSERT INTO Items (name) VALUES ('a')\nSELECT a.id FROM Items a JOIN Items b ON a.id = b.id\n"
     "  WHERE name = 'a'",
     {},
     209,
     4,
     "Ambiguous column name 'name'."},
    {"a column named in a branch that never runs is found too",
     "PRINT 'a'\nIF 1 = 0\n  UPDATE Items SET nosuch = 1 WHERE id = 1", {}, 207, 3, "Invalid column name 'nosuch'."},
    {"a column named in a DELETE's condition inside TRY is no error CATCH sees",
     "BEGIN TRY\n  SELECT id FROM Items\n  DELETE Items WHERE nosuch = 1\nEND TRY\nBEGIN CATCH\n  PRINT "
     "'caught'\nEND CATCH",
     {},
     207,
     3,
     "Invalid column name 'nosuch'."},
    {"a column of an INSERT's list with variables declared in the batch",
     "DECLARE @n nvarchar(20) = N'x'\nPRINT @n\nINSERT INTO Items (name, nosuch) VALUES (@n, 1)", {}, 207, 3,
     "Invalid column name 'nosuch'."},
    {"a table created in the batch is resolved when its statement runs",
     "PRINT 'a'\nCREATE TABLE Later (k int)\nSELECT k FROM Later\nSELECT nosuch FROM Later",
     {"msg 0/0: a", "cols k"},
     207,
     4,
     "Invalid column name 'nosuch'."},
    {"a temporary table is resolved when its statement runs",
     "CREATE TABLE #t (k int)\nPRINT 'a'\nSELECT nosuch FROM #t", {"msg 0/0: a"}, 207, 3,
     "Invalid column name 'nosuch'."},
    {"a table that does not exist yet is resolved when its statement runs", "PRINT 'a'\nSELECT x FROM Nowhere",
     {"msg 0/0: a"}, 208, 2, "Invalid object name 'Nowhere'."},
    {"a dynamic batch is compiled when it runs, as a whole",
     "PRINT 'a'\nEXEC ('SELECT 1 AS one\nSELECT nosuch FROM Items')\nPRINT 'b'",
     {"msg 0/0: a", "msg 0/0: b"},
     207,
     2,
     "Invalid column name 'nosuch'."},
};

class ErrorHandling : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Items (id int IDENTITY(1, 1) PRIMARY KEY, name nvarchar(20) NOT NULL)"));
        run(QStringLiteral("CREATE PROCEDURE usp_Fail\nAS\nPRINT 'started'\nRAISERROR('failed in %s', 16, 1, "
                           "'usp_Fail')\nPRINT 'still runs'"));
        run(QStringLiteral("CREATE PROCEDURE usp_Missing\nAS\nSELECT * FROM NoSuchTable"));
    }
};

} // namespace

TEST_P(ErrorHandling, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, ErrorHandling, ::testing::ValuesIn(kErrorCases),
                         [](const auto &info) { return testName(info.param.title); });

TEST_F(LocalDbFixture, XactAbortRollsTheTransactionBackWhenTheBatchEnds)
{
    run(QStringLiteral("CREATE TABLE Items (name nvarchar(20) NOT NULL)"));
    EXPECT_EQ(fail(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRAN\nINSERT INTO Items VALUES ('undone')\nINSERT INTO "
                                  "Items VALUES (NULL)"))
                  .number,
              515);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT @@TRANCOUNT AS t, COUNT(*) AS n FROM Items"))),
              (QList<QStringList>{{"0", "0"}}));
}

// A conversion error ends the batch and takes the transaction with it, XACT_ABORT or not; THROW
// ends the batch too but leaves the transaction open.
TEST_F(LocalDbFixture, AConversionErrorRollsTheTransactionBack)
{
    run(QStringLiteral("CREATE TABLE Items (name nvarchar(20) NOT NULL)"));
    EXPECT_EQ(fail(QStringLiteral("BEGIN TRAN\nINSERT INTO Items VALUES ('undone')\nIF CAST('x' AS int) = 1 PRINT 1"))
                  .number,
              245);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT @@TRANCOUNT AS t, COUNT(*) AS n FROM Items"))),
              (QList<QStringList>{{"0", "0"}}));
    EXPECT_EQ(fail(QStringLiteral("BEGIN TRAN\nINSERT INTO Items VALUES ('kept')\nTHROW 50001, 'stop', 1")).number,
              50001);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT @@TRANCOUNT AS t, COUNT(*) AS n FROM Items"))),
              (QList<QStringList>{{"1", "1"}}));
    run(QStringLiteral("ROLLBACK"));
}

// A batch that does not parse never runs: the transaction an earlier batch opened stays open.
TEST_F(LocalDbFixture, XactAbortLeavesTheTransactionOpenAfterABatchThatDoesNotParse)
{
    run(QStringLiteral("CREATE TABLE Items (name nvarchar(20) NOT NULL)"));
    run(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRAN\nINSERT INTO Items VALUES ('kept')"));
    EXPECT_EQ(fail(QStringLiteral("SELECT * FROM WHERE")).number, 156);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT @@TRANCOUNT AS t, COUNT(*) AS n FROM Items"))),
              (QList<QStringList>{{"1", "1"}}));
    run(QStringLiteral("COMMIT\nSET XACT_ABORT OFF"));
}

// The checks a batch passes before it runs reach the statements inside TRY and CATCH; parse-only
// checks syntax only and accepts the batch.
TEST_F(LocalDbFixture, ParsingChecksTheStatementsInsideTryAndCatch)
{
    const QString batch =
        QStringLiteral("BEGIN TRY\n  PRINT 1\nEND TRY\nBEGIN CATCH\n  CREATE TABLE t (a nosuchtype)\nEND CATCH");
    const ServerMessage error = fail(batch);
    EXPECT_EQ(error.number, 2715);
    EXPECT_EQ(error.line, 5);
    ServerMessage parsed;
    EXPECT_TRUE(m_session->parseOnly(batch, &parsed)) << parsed.text.toStdString();
}
