#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

// Triggers (and rows) a case needs, created batch by batch before its batch runs.
struct TriggerCase
{
    std::initializer_list<const char *> setup;
    QueryCase query;
};

const char *const kSeed = "SET NOCOUNT ON\nINSERT INTO Items (name, qty) VALUES ('a', 1), ('b', NULL), ('c', 5)\n"
                          "INSERT INTO Audit (what, n) VALUES ('seed', 0)\nSET NOCOUNT OFF";

const char *const kViewItems = "CREATE VIEW vItems AS SELECT id, name, qty FROM Items";
const char *const kViewJoined =
    "CREATE VIEW vJoined AS SELECT i.id, i.name, a.what AS note FROM Items i JOIN Audit a ON a.n = 0";
const char *const kJoinedNotUpdatable =
    "View or function 'vJoined' is not updatable because the modification affects multiple base tables.";
const char *const kViewStock = "CREATE VIEW vStock AS SELECT id, name, qty FROM Items WHERE qty IS NOT NULL";

const char *const kLoopItems = "CREATE TRIGGER trItemsLoop ON Items AFTER UPDATE AS\nUPDATE Audit SET n = n + 1";
const char *const kLoopAudit = "CREATE TRIGGER trAuditLoop ON Audit AFTER UPDATE AS\nUPDATE Items SET qty = qty + 1";
const char *const kBadTrigger = "CREATE TRIGGER trBad ON Items AFTER INSERT AS\nPRINT 'in trBad'\nINSERT INTO "
                                "Audit (what) VALUES (NULL)\nPRINT 'not after the error'";
const char *const kAuditNull = "Cannot insert the value NULL into column 'what', table 'KovraTest.dbo.Audit'; column "
                               "does not allow nulls. INSERT fails.";

const TriggerCase kTriggerCases[] = {
    {{"CREATE TRIGGER trItemsQuiet ON Items AFTER INSERT AS SET NOCOUNT ON"},
     {"OUTPUT without INTO is refused on a table with a trigger for the statement's event only",
      "DELETE FROM Items OUTPUT deleted.name\nINSERT INTO Items (name) OUTPUT inserted.name VALUES ('x')",
      {"cols name"},
      334,
      2,
      "The target table 'Items' of the DML statement cannot have any enabled triggers if the statement contains an "
      "OUTPUT clause without INTO clause."}},
    {{"CREATE TRIGGER trItemsQuiet ON Items AFTER UPDATE AS SET NOCOUNT ON"},
     {"OUTPUT without INTO names the target table as the statement writes it",
      "UPDATE [dbo].[Items] SET qty = 2 OUTPUT inserted.qty",
      {},
      334,
      1,
      "The target table 'dbo.Items' of the DML statement cannot have any enabled triggers if the statement contains "
      "an OUTPUT clause without INTO clause."}},
    {{},
     {"a trigger may not change its inserted and deleted tables",
      "CREATE TRIGGER trItemsWrite ON Items AFTER INSERT AS\nDELETE FROM deleted\nUPDATE inserted SET qty = 0",
      {},
      286,
      2,
      "The logical tables INSERTED and DELETED cannot be updated."}},
    {{"CREATE TABLE Prices (id int PRIMARY KEY, price decimal(10,2))",
      "CREATE TRIGGER trPrices ON Prices AFTER UPDATE AS\nSELECT d.id, d.price AS was, i.price AS now, "
      "CAST(i.price AS varchar(20)) AS text FROM inserted i JOIN deleted d ON d.id = i.id ORDER BY d.id"},
     {"an UPDATE's rows rounded to their column's scale reach the trigger once, as they were and as they are",
      "INSERT INTO Prices VALUES (1, 10), (2, 3.33)\nUPDATE Prices SET price = price * 1.1",
      {"(2 rows)", "cols id,was,now,text", "row 1,10.00,11.00,11.00", "row 2,3.33,3.66,3.66", "(2 rows)"}}},
    {{kSeed, "CREATE TRIGGER trItemsCase ON Items AFTER UPDATE AS\nSELECT COUNT(*) AS n FROM inserted i JOIN deleted d "
             "ON d.id = i.id WHERE i.name = N'A' AND d.name = N'A'"},
     {"inserted and deleted compare their texts under the table's collation",
      "UPDATE Items SET qty = 0 WHERE name = N'a'",
      {"cols n", "row 1", "(1 rows)"}}},
    {{"CREATE TABLE Flags (id int PRIMARY KEY, deleted bit NOT NULL DEFAULT 0, inserted int NULL)",
      "CREATE TRIGGER trFlags ON Flags INSTEAD OF DELETE AS\nUPDATE Flags SET deleted = 1, inserted = (SELECT "
      "COUNT(*) FROM deleted) WHERE id IN (SELECT id FROM deleted)"},
     {"columns named deleted and inserted stay columns in a trigger; FROM deleted is the trigger's rows",
      "INSERT INTO Flags (id) VALUES (1), (2), (3)\nDELETE FROM Flags WHERE id < 3\nSELECT id, deleted, inserted "
      "FROM Flags ORDER BY id",
      {"(3 rows)", "(2 rows)", "(2 rows)", "cols id,deleted,inserted", "row 1,true,2", "row 2,true,2", "row 3,false,NULL"}}},
    {{"CREATE TABLE Deep (n int)",
      "CREATE TRIGGER trItemsNest ON Items AFTER INSERT AS\nINSERT INTO Deep VALUES (TRIGGER_NESTLEVEL())\n"
      "INSERT INTO Audit (what, n) VALUES ('items', TRIGGER_NESTLEVEL())",
      "CREATE TRIGGER trDeepNest ON Deep AFTER INSERT AS\nINSERT INTO Audit (what, n) SELECT 'deep', "
      "TRIGGER_NESTLEVEL()"},
     {"TRIGGER_NESTLEVEL counts the triggers running inside each other, none outside one",
      "SET NOCOUNT ON\nINSERT INTO Items (name) VALUES ('x')\nSELECT what, n FROM Audit ORDER BY what\n"
      "SELECT TRIGGER_NESTLEVEL() AS outside",
      {"cols what,n", "row deep,2", "row items,1", "cols outside", "row 0"}}},
    {{"CREATE TABLE Deep (n int)",
      "CREATE TRIGGER trItemsIO ON Items INSTEAD OF INSERT AS\nINSERT INTO Deep VALUES (1)",
      "CREATE TRIGGER trDeepLvl ON Deep AFTER INSERT AS\nSELECT TRIGGER_NESTLEVEL(OBJECT_ID('trItemsIO')) AS io, "
      "TRIGGER_NESTLEVEL(OBJECT_ID('dbo.trItemsIO'), 'AFTER', 'DML') AS ioAfter, TRIGGER_NESTLEVEL(0, 'IOT', 'DML') "
      "AS iot, TRIGGER_NESTLEVEL(0, 'AFTER', 'DML') AS aft, TRIGGER_NESTLEVEL(OBJECT_ID('trDeepLvl')) AS own, "
      "TRIGGER_NESTLEVEL(OBJECT_ID('trNone')) AS none"},
     {"TRIGGER_NESTLEVEL of one trigger, or of the AFTER or INSTEAD OF ones; 0 outside a trigger, NULL for NULL",
      "SET NOCOUNT ON\nINSERT INTO Items (name) VALUES ('x')\nSELECT TRIGGER_NESTLEVEL(OBJECT_ID('trDeepLvl')) AS "
      "outside, TRIGGER_NESTLEVEL(0, 'AFTER', 'DML') AS kinds",
      {"cols io,ioAfter,iot,aft,own,none", "row 1,0,1,1,1,NULL", "cols outside,kinds", "row 0,0"}}},
    {{kSeed,
      "CREATE TRIGGER trItemsGuard ON Items AFTER UPDATE AS\nIF TRIGGER_NESTLEVEL(OBJECT_ID('trItemsGuard')) > 1 "
      "RETURN\nUPDATE Audit SET n = n + 1",
      kLoopAudit},
     {"TRIGGER_NESTLEVEL(OBJECT_ID(...)) stops triggers that fire each other",
      "UPDATE Items SET qty = 1 WHERE id = 1\nSELECT n FROM Audit\nSELECT qty FROM Items ORDER BY id",
      {"(3 rows)", "(1 rows)", "(1 rows)", "cols n", "row 1", "cols qty", "row 2", "row NULL", "row 6"}}},
    {{"CREATE TRIGGER trItemsIO ON Items INSTEAD OF UPDATE, DELETE AS PRINT 'io'"},
     {"a table or view has one INSTEAD OF trigger per event",
      "CREATE TRIGGER trItemsIO2 ON dbo.Items INSTEAD OF INSERT, DELETE AS PRINT 'io2'",
      {},
      2111,
      1,
      "Cannot CREATE trigger 'trItemsIO2' on table 'dbo.Items' because an INSTEAD OF DELETE trigger already exists on "
      "this object."}},
    {{"CREATE TABLE Parts (id int PRIMARY KEY, item int REFERENCES Items (id) ON DELETE CASCADE)",
      "CREATE TRIGGER trPartsIns ON Parts INSTEAD OF INSERT AS PRINT 'ins'"},
     {"no INSTEAD OF DELETE or UPDATE trigger on a table whose foreign key cascades",
      "CREATE TRIGGER trPartsDel ON Parts INSTEAD OF DELETE AS PRINT 'del'",
      {},
      2113,
      1,
      "Cannot CREATE INSTEAD OF DELETE or INSTEAD OF UPDATE TRIGGER 'trPartsDel' on table 'Parts'. This is because the "
      "table has a FOREIGN KEY with cascading DELETE or UPDATE."}},
    {{},
     {"UPDATE() of a column the table lacks is 207 when the trigger is created",
      "CREATE TRIGGER trItemsNoCol ON Items AFTER UPDATE AS\nIF UPDATE(qty)\n  PRINT 'qty'\nIF UPDATE(price)\n  PRINT "
      "'price'",
      {},
      207,
      4,
      "Invalid column name 'price'.",
      "trItemsNoCol"}},
    {{"CREATE TRIGGER trItemsIns ON Items AFTER INSERT AS\nDECLARE @n int = @@ROWCOUNT\nINSERT INTO Audit (what, n) "
      "SELECT 'ins ' + name, @n FROM inserted"},
     {"AFTER INSERT fires once per statement with inserted and the statement's @@ROWCOUNT",
      "INSERT INTO Items (name) VALUES ('x'), ('y')\nSELECT @@ROWCOUNT AS rc\nSELECT what, n FROM Audit ORDER BY what",
      {"(2 rows)", "(2 rows)", "cols rc", "row 2", "cols what,n", "row ins x,2", "row ins y,2"}}},
    {{kSeed,
      "CREATE TRIGGER trItemsUpd ON Items AFTER UPDATE AS\nSET NOCOUNT ON\nIF UPDATE(qty)\n  INSERT INTO Audit "
      "(what, n) SELECT d.name + ' ' + CAST(d.qty AS varchar(10)) + '->' + CAST(i.qty AS varchar(10)), i.id FROM "
      "inserted i JOIN deleted d ON d.id = i.id\nIF UPDATE(name)\n  INSERT INTO Audit (what) VALUES ('name')"},
     {"AFTER UPDATE joins inserted to deleted and tells the updated columns; its SET NOCOUNT ends with it",
      "UPDATE Items SET qty = qty + 1 WHERE qty IS NOT NULL\nSELECT what, n FROM Audit WHERE n > 0 ORDER BY what",
      {"(2 rows)", "cols what,n", "row a 1->2,1", "row c 5->6,3"}}},
    {{kSeed, "CREATE TRIGGER trItemsCols ON Items AFTER UPDATE AS\nSELECT @@ROWCOUNT AS rc, COLUMNS_UPDATED() & 2 AS "
             "nameBit, COLUMNS_UPDATED() & 4 AS qtyBit"},
     {"a trigger fires for a statement that changes no row; COLUMNS_UPDATED names its SET list's columns all the same",
      "UPDATE Items SET name = name + 'x' WHERE id = 1\nUPDATE Items SET qty = 0 WHERE 1 = 0",
      {"cols rc,nameBit,qtyBit", "row 1,2,0", "(1 rows)", "cols rc,nameBit,qtyBit", "row 0,0,4", "(0 rows)"}}},
    {{"CREATE TABLE Wide (c1 int, c2 int, c3 int, c4 int, c5 int, c6 int, c7 int, c8 int, c9 int, c10 int)",
      "INSERT INTO Wide (c1) VALUES (1)",
      "CREATE TRIGGER trWide ON Wide AFTER UPDATE AS\nIF (COLUMNS_UPDATED() & 14) > 0 PRINT 'one of c2 to c4'\n"
      "IF (SUBSTRING(COLUMNS_UPDATED(), 1, 1) & 20) = 20 PRINT 'c3 and c5'\nIF (SUBSTRING(COLUMNS_UPDATED(), 1, 1) = "
      "POWER(2, (3 - 1)) + POWER(2, (5 - 1))) PRINT 'only c3 and c5'\nIF (SUBSTRING(COLUMNS_UPDATED(), 2, 1) = "
      "POWER(2, (2 - 1))) PRINT 'c10'"},
     {"COLUMNS_UPDATED() read byte by byte with SUBSTRING, and whole as the number its bytes make",
      "UPDATE Wide SET c3 = 1, c5 = 2\nUPDATE Wide SET c10 = 1",
      {"msg 0/0: c3 and c5", "msg 0/0: only c3 and c5", "(1 rows)", "msg 0/0: one of c2 to c4", "msg 0/0: c10",
       "(1 rows)"}}},
    {{"CREATE TRIGGER trItemsNamed ON Items AFTER INSERT, UPDATE AS\nIF UPDATE(qty)\n  PRINT 'qty named'\nIF "
      "UPDATE(name)\n  PRINT 'name named'\nSELECT COLUMNS_UPDATED() AS cu"},
     {"UPDATE() and COLUMNS_UPDATED() (a varbinary) tell the columns an UPDATE names whether or not a row changed",
      "UPDATE Items SET qty = 1, [name] = 'n' WHERE id = 99\nINSERT INTO Items (name) VALUES ('x')\n"
      "UPDATE Items SET qty = 2",
      {"msg 0/0: qty named", "msg 0/0: name named", "cols cu", "row 0x06", "(0 rows)", "msg 0/0: qty named",
       "msg 0/0: name named", "cols cu", "row 0x07", "(1 rows)", "msg 0/0: qty named", "cols cu", "row 0x04",
       "(1 rows)"}}},
    {{"CREATE TRIGGER trItemsAll ON Items AFTER INSERT, UPDATE, DELETE AS\nSET NOCOUNT ON\nINSERT INTO Audit (what, "
      "n) SELECT 'ins', COUNT(*) FROM inserted\nINSERT INTO Audit (what, n) SELECT 'del', COUNT(*) FROM deleted"},
     {"a trigger for several events reads an empty deleted after an INSERT and an empty inserted after a DELETE",
      "INSERT INTO Items (name) VALUES ('x')\nDELETE FROM Items WHERE name = 'x'\nSELECT what, n FROM Audit ORDER BY "
      "n, what",
      {"(1 rows)", "(1 rows)", "cols what,n", "row del,0", "row ins,0", "row del,1", "row ins,1"}}},
    {{kSeed, "CREATE TRIGGER trItemsDel ON Items FOR DELETE AS\nINSERT INTO Audit (what, n) SELECT 'deleted ' + "
             "MIN(name), COUNT(*) FROM deleted"},
     {"AFTER DELETE reads deleted",
      "DELETE FROM Items WHERE qty IS NOT NULL\nSELECT what, n FROM Audit WHERE what LIKE 'deleted%'",
      {"(1 rows)", "(2 rows)", "cols what,n", "row deleted a,2"}}},
    {{"CREATE TRIGGER trItemsInstead ON Items INSTEAD OF INSERT AS\nINSERT INTO Items (name, qty) SELECT UPPER(name), "
      "qty * 10 FROM inserted"},
     {"INSTEAD OF INSERT: its own insert reaches the table",
      "INSERT INTO Items (name, qty) VALUES ('d', 2)\nSELECT name, qty FROM Items",
      {"(1 rows)", "(1 rows)", "cols name,qty", "row D,20"}}},
    {{"CREATE TRIGGER trItemsInstead ON Items INSTEAD OF INSERT AS\nINSERT INTO Items (name, qty) SELECT UPPER(name), "
      "qty * 10 FROM inserted"},
     {"OUTPUT INTO a table with triggers is refused before anything runs",
      "PRINT 'first'\nINSERT INTO Audit (what) OUTPUT inserted.what INTO Items (name) VALUES ('x')\nPRINT 'never'",
      {"msg 0/0: first"},
      331,
      2,
      "The target table 'Items' of the OUTPUT INTO clause cannot have any enabled triggers."}},
    {{"CREATE TRIGGER trItemsInstead ON Items INSTEAD OF INSERT AS\nINSERT INTO Items (name, qty) SELECT UPPER(name), "
      "qty * 10 FROM inserted"},
     {"OUTPUT INTO a table with triggers names it as the statement writes it",
      "DELETE FROM Audit OUTPUT deleted.what INTO dbo.Items (name)",
      {},
      331,
      1,
      "The target table 'dbo.Items' of the OUTPUT INTO clause cannot have any enabled triggers."}},
    {{"CREATE TRIGGER trItemsInstead ON Items INSTEAD OF INSERT AS\nINSERT INTO Items (name, qty) SELECT UPPER(name), "
      "qty * 10 FROM inserted"},
     {"INSTEAD OF INSERT: the statement the trigger takes draws no identity value, the trigger's own insert does",
      "INSERT INTO Items (name, qty) VALUES ('d', 2)\nINSERT INTO Items (name, qty) VALUES ('e', 3)\n"
      "SELECT id, name, SCOPE_IDENTITY() AS s, @@IDENTITY AS i FROM Items ORDER BY id",
      {"(1 rows)", "(1 rows)", "(1 rows)", "(1 rows)", "cols id,name,s,i", "row 1,D,NULL,2", "row 2,E,NULL,2"}}},
    {{kSeed, "CREATE TRIGGER trItemsSoft ON Items INSTEAD OF DELETE AS\nSET NOCOUNT ON\nUPDATE Items SET qty = -1 "
             "WHERE id IN (SELECT id FROM deleted)"},
     {"INSTEAD OF DELETE keeps the rows",
      "DELETE FROM Items WHERE name <> 'b'\nSELECT name, qty FROM Items ORDER BY id",
      {"(2 rows)", "cols name,qty", "row a,-1", "row b,NULL", "row c,-1"}}},
    {{kViewItems, "CREATE TRIGGER trViewIns ON vItems INSTEAD OF INSERT AS\nINSERT INTO Items (name, qty) SELECT "
                  "UPPER(name), ISNULL(qty, 0) FROM inserted"},
     {"INSTEAD OF INSERT on a view: the trigger's insert reaches the table",
      "INSERT INTO vItems (name) VALUES ('x'), ('y')\nSELECT @@ROWCOUNT AS rc\nSELECT name, qty FROM Items ORDER BY id",
      {"(2 rows)", "(2 rows)", "cols rc", "row 2", "cols name,qty", "row X,0", "row Y,0"}}},
    {{kSeed, "CREATE TRIGGER trItemsKeep ON Items INSTEAD OF DELETE AS\nUPDATE Items SET qty = 0 WHERE id IN "
             "(SELECT id FROM deleted)"},
     {"OUTPUT INTO of a statement an INSTEAD OF trigger takes is refused before anything runs",
      "DECLARE @gone TABLE (id int)\nDELETE FROM Items OUTPUT deleted.id INTO @gone WHERE id > 1",
      {},
      40517,
      2,
      "Keyword or statement option 'OUTPUT of a statement an INSTEAD OF trigger takes' is not supported in this "
      "version of SQL Server."}},
    {{kSeed, kViewStock,
      "CREATE TRIGGER trStockUpd ON vStock INSTEAD OF UPDATE AS\nSET NOCOUNT ON\nINSERT INTO Audit (what, n) SELECT "
      "d.name + ':' + CAST(d.qty AS varchar(10)) + '->' + CAST(i.qty AS varchar(10)), i.id FROM inserted i JOIN "
      "deleted d ON d.id = i.id"},
     {"INSTEAD OF UPDATE on a view reads the view's rows as deleted and inserted and leaves the tables alone",
      "UPDATE vStock SET qty = qty * 2 WHERE vStock.name <> 'b'\nSELECT what, n FROM Audit WHERE n > 0 ORDER BY "
      "n\nSELECT name, qty FROM Items ORDER BY id",
      {"(2 rows)", "cols what,n", "row a:1->2,1", "row c:5->10,3", "cols name,qty", "row a,1", "row b,NULL",
       "row c,5"}}},
    {{kSeed, kViewStock,
      "CREATE TRIGGER trStockDel ON vStock INSTEAD OF DELETE AS\nUPDATE Items SET qty = NULL WHERE id IN (SELECT id "
      "FROM deleted)"},
     {"INSTEAD OF DELETE on a view fires once for the statement",
      "DELETE FROM vStock WHERE id = 1\nSELECT COUNT(*) AS n FROM vStock\nDELETE FROM vStock WHERE id = 99",
      {"(1 rows)", "(1 rows)", "cols n", "row 1", "(0 rows)", "(0 rows)"}}},
    {{kSeed, kViewStock,
      "CREATE TRIGGER trStockSelf ON vStock INSTEAD OF DELETE AS\nDELETE FROM vStock WHERE id IN (SELECT id FROM "
      "deleted)"},
     {"an INSTEAD OF trigger's own statement on its view does not fire it again but reaches the view's table",
      "DELETE FROM vStock WHERE qty > 1\nSELECT id, name FROM Items ORDER BY id",
      {"(1 rows)", "(1 rows)", "cols id,name", "row 1,a", "row 2,b"}}},
    {{kSeed, kViewStock, "CREATE VIEW vTotals AS SELECT name, SUM(qty) AS total FROM Items GROUP BY name"},
     {"a view that is not one table's columns cannot change without an INSTEAD OF trigger",
      "UPDATE vStock SET name = 'A' WHERE id <> 3\nINSERT INTO vStock (name, qty) VALUES ('z', 0)\nUPDATE vTotals SET "
      "total = 0",
      {"(1 rows)", "(1 rows)"},
      4403,
      3,
      "Cannot update the view or function 'vTotals' because it contains aggregates, or a DISTINCT or GROUP BY clause, "
      "or PIVOT or UNPIVOT operator."}},
    {{kSeed, kViewJoined},
     {"a join view cannot lose rows: 4405", "DELETE FROM vJoined WHERE id = 1", {}, 4405, 1, kJoinedNotUpdatable}},
    {{kSeed, kViewJoined},
     {"a join view cannot take values for the columns of two of its tables: 4405",
      "UPDATE vJoined SET name = 'x',\n  note = 'y' WHERE id = 1",
      {},
      4405,
      1,
      kJoinedNotUpdatable}},
    {{kSeed, kViewJoined, "CREATE TRIGGER trItemsNamed ON Items AFTER UPDATE AS\nSELECT COUNT(*) AS n FROM inserted"},
     {"a change of one table's columns through a join view changes the rows of that table the view shows",
      "UPDATE vJoined SET name = name + '!' WHERE id <> 2 AND note = 'seed'\nSELECT @@ROWCOUNT AS rc\nSELECT id, name "
      "FROM Items ORDER BY id",
      {"cols n", "row 2", "(2 rows)", "cols rc", "row 2", "cols id,name", "row 1,a!", "row 2,b", "row 3,c!"}}},
    {{kSeed, kViewJoined},
     {"a join view's column under another name sets its table's column, each row once however often the view shows it",
      "UPDATE vJoined SET note += '/' + CAST(id AS varchar(5)) WHERE id = 3\nUPDATE vJoined SET note = note + '.'\n"
      "SELECT what, n FROM Audit",
      {"(1 rows)", "(1 rows)", "cols what,n", "row seed/3.,0"}}},
    {{kSeed, kViewJoined},
     {"a join view's row shown twice with two values read from the other table is refused, as the server keeps either",
      "UPDATE vJoined SET name = note WHERE id = 1\nINSERT INTO Audit (what, n) VALUES ('two', 0)\nUPDATE vJoined SET "
      "name = note WHERE id = 1",
      {"(1 rows)", "(1 rows)"},
      40517,
      3,
      "Keyword or statement option 'UPDATE through a join view that shows a row to change more than once, with values "
      "read beside its table' is not supported in this version of SQL Server."}},
    {{kSeed, kViewJoined},
     {"a join view takes a row for the columns of one of its tables into that table",
      "INSERT INTO vJoined (name) VALUES ('d')\nINSERT vJoined (note) SELECT 'w'\nSELECT id, name, qty FROM Items "
      "WHERE id > 3\nSELECT what, n FROM Audit ORDER BY id",
      {"(1 rows)", "(1 rows)", "cols id,name,qty", "row 4,d,NULL", "cols what,n", "row seed,0", "row w,NULL"}}},
    {{kSeed, "CREATE VIEW vChecked AS SELECT i.id, i.qty, a.what FROM Items i JOIN Audit a ON a.n = i.qty - 1 WHERE "
             "i.qty > 0 WITH CHECK OPTION"},
     {"a join view WITH CHECK OPTION takes no change of one table's row it would no longer show",
      "UPDATE vChecked SET qty = 1 WHERE id = 1\nUPDATE vChecked SET qty = 2 WHERE what = 'seed'",
      {"(1 rows)", "msg 3621/0: The statement has been terminated."},
      550,
      2,
      "The attempted insert or update failed because the target view either specifies WITH CHECK OPTION or spans a "
      "view that specifies WITH CHECK OPTION and one or more rows resulting from the operation did not qualify under "
      "the CHECK OPTION constraint."}},
    {{kSeed, "CREATE VIEW vNames AS SELECT DISTINCT name FROM Items WHERE qty > 0"},
     {"a view of DISTINCT rows cannot lose rows: 4403", "DELETE FROM vNames", {}, 4403, 1,
      "Cannot update the view or function 'vNames' because it contains aggregates, or a DISTINCT or GROUP BY clause, or "
      "PIVOT or UNPIVOT operator."}},
    {{kSeed, kViewJoined},
     {"a join view cannot take a row for all its columns: 4405",
      "INSERT INTO vJoined VALUES (9, 'n', 'w')",
      {},
      4405,
      1,
      kJoinedNotUpdatable}},
    {{kSeed, "CREATE VIEW vPaired AS SELECT i.id, i.qty * 2 AS doubled, j.name FROM Items i JOIN Items j ON j.id = i.id"},
     {"an item a joining view computes cannot be set without an INSTEAD OF trigger: 4406",
      "UPDATE vPaired SET doubled = 0 WHERE id = 1",
      {},
      4406,
      1,
      "Update or insert of view or function 'vPaired' failed because it contains a derived or constant field."}},
    {{kSeed, kViewStock,
      "CREATE TRIGGER trStockCols ON vStock INSTEAD OF UPDATE AS\nIF UPDATE(name)\n  PRINT 'name'\nIF UPDATE(qty)\n  "
      "SELECT COUNT(*) AS n, MAX(qty) AS hi FROM inserted"},
     {"UPDATE(column) in an INSTEAD OF trigger on a view",
      "UPDATE vStock SET qty = 7\nUPDATE vStock SET name = 'z' WHERE id = 3",
      {"cols n,hi", "row 2,7", "(2 rows)", "msg 0/0: name", "(1 rows)"}}},
    {{kViewItems},
     {"a trigger on a view must be INSTEAD OF",
      "CREATE TRIGGER trViewAfter ON vItems AFTER INSERT AS\nPRINT 'never'",
      {},
      8197,
      1,
      "The object 'vItems' does not exist or is invalid for this operation."}},
    {{kSeed, "CREATE TRIGGER trItemsSelf ON Items AFTER UPDATE AS\nSET NOCOUNT ON\nUPDATE Items SET qty = qty + 100 "
             "WHERE id IN (SELECT id FROM inserted)"},
     {"a trigger does not fire itself again",
      "UPDATE Items SET qty = 1 WHERE id = 3\nSELECT qty FROM Items WHERE id = 3",
      {"(1 rows)", "cols qty", "row 101"}}},
    {{kSeed, kLoopItems, kLoopAudit},
     {"triggers firing each other stop at the nesting limit",
      "UPDATE Items SET qty = 1 WHERE id = 1\nPRINT 'not reached'",
      {},
      217,
      2,
      "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32).",
      "trAuditLoop"}},
    {{"CREATE TRIGGER trItemsCheck ON Items AFTER INSERT AS\nIF EXISTS (SELECT * FROM inserted WHERE qty < 0)\nBEGIN\n "
      " "
      "RAISERROR('negative quantity', 16, 1)\n  ROLLBACK\n  PRINT 'the trigger goes on'\nEND"},
     {"ROLLBACK in a trigger ends the batch",
      "INSERT INTO Items (name, qty) VALUES ('ok', 1)\nINSERT INTO Items (name, qty) VALUES ('neg', -1)\nPRINT 'not "
      "reached'",
      {"(1 rows)", "msg 50000/16: negative quantity", "msg 0/0: the trigger goes on"},
      3609,
      2,
      "The transaction ended in the trigger. The batch has been aborted."}},
    {{kBadTrigger},
     {"an error in a trigger ends the batch",
      "BEGIN TRAN\nINSERT INTO Items (name) VALUES ('x')\nPRINT 'not reached'",
      {"msg 0/0: in trBad"},
      515,
      3,
      kAuditNull,
      "trBad"}},
    {{kBadTrigger},
     {"an error in a trigger goes to CATCH",
      "BEGIN TRAN\nBEGIN TRY\n  INSERT INTO Items (name) VALUES ('x')\nEND TRY\nBEGIN CATCH\n  SELECT "
      "ERROR_NUMBER() AS n, ERROR_PROCEDURE() AS p, ERROR_LINE() AS l, XACT_STATE() AS x\n  ROLLBACK\nEND "
      "CATCH\nSELECT COUNT(*) AS c, @@TRANCOUNT AS t FROM Items",
      {"msg 0/0: in trBad", "cols n,p,l,x", "row 515,dbo.trBad,3,-1", "cols c,t", "row 0,0"}}},
    {{"CREATE TRIGGER trItemsTran ON Items AFTER INSERT AS\nSELECT @@TRANCOUNT AS inside, @@NESTLEVEL AS lvl"},
     {"a trigger runs inside the statement's transaction",
      "INSERT INTO Items (name) VALUES ('x')\nSELECT @@TRANCOUNT AS after",
      {"cols inside,lvl", "row 1,1", "(1 rows)", "cols after", "row 0"}}},
    {{"CREATE PROCEDURE usp_Rows AS SELECT 'p1' AS name UNION ALL SELECT 'p2'",
      "CREATE TRIGGER trItemsExec ON Items AFTER INSERT AS\nSELECT COUNT(*) AS received FROM inserted"},
     {"INSERT ... EXEC fires once for all its rows",
      "INSERT INTO Items (name) EXEC usp_Rows",
      {"cols received", "row 2", "(2 rows)"}}},
    {{"CREATE TRIGGER trOne ON Items AFTER INSERT AS\nPRINT 'one'", "CREATE TRIGGER trTwo ON Items AFTER INSERT AS\nPRINT 'two'"},
     {"DISABLE TRIGGER keeps a trigger from firing until ENABLE TRIGGER",
      "DISABLE TRIGGER trOne ON Items\nINSERT INTO Items (name) VALUES ('a')\nDISABLE TRIGGER ALL ON Items\n"
      "SELECT OBJECTPROPERTY(OBJECT_ID('trOne'), 'ExecIsTriggerDisabled') AS d, (SELECT COUNT(*) FROM sys.triggers "
      "WHERE is_disabled = 1) AS n\nINSERT INTO Items (name) VALUES ('b')\nENABLE TRIGGER trOne, dbo.trTwo ON "
      "dbo.Items\nINSERT INTO Items (name) VALUES ('c')\nSELECT OBJECTPROPERTY(OBJECT_ID('trOne'), "
      "'ExecIsTriggerDisabled') AS d",
      {"msg 0/0: two", "(1 rows)", "cols d,n", "row 1,2", "(1 rows)", "msg 0/0: one", "msg 0/0: two", "(1 rows)",
       "cols d", "row 0"}}},
    {{"CREATE TRIGGER trOne ON Items AFTER INSERT AS\nPRINT 'one'", "CREATE TRIGGER trTwo ON Items AFTER INSERT AS\nPRINT 'two'"},
     {"ALTER TABLE DISABLE TRIGGER and ENABLE TRIGGER turn the table's triggers off and on",
      "ALTER TABLE Items DISABLE TRIGGER ALL\nINSERT INTO Items (name) VALUES ('a')\nALTER TABLE dbo.Items ENABLE "
      "TRIGGER trTwo\nINSERT INTO Items (name) VALUES ('b')\nALTER TABLE Items DISABLE TRIGGER trNone",
      {"(1 rows)", "msg 0/0: two", "(1 rows)"},
      4920,
      5,
      "ALTER TABLE failed because trigger 'trNone' does not belong to table 'Items'."}},
    {{"CREATE TRIGGER trItemsWrite ON Items AFTER INSERT, UPDATE AS\nPRINT 'w'"},
     {"OBJECTPROPERTY tells which events a table's triggers fire on; for a trigger itself it is NULL",
      "SELECT OBJECTPROPERTY(OBJECT_ID('Items'), 'HasInsertTrigger') AS i, OBJECTPROPERTY(OBJECT_ID('Items'), "
      "'HasUpdateTrigger') AS u, OBJECTPROPERTY(OBJECT_ID('Items'), 'HasDeleteTrigger') AS d, "
      "OBJECTPROPERTY(OBJECT_ID('Items'), 'TableHasInsertTrigger') AS ti, OBJECTPROPERTY(OBJECT_ID('Items'), "
      "'TableHasDeleteTrigger') AS td, OBJECTPROPERTY(OBJECT_ID('trItemsWrite'), 'HasInsertTrigger') AS tr",
      {"cols i,u,d,ti,td,tr", "row 1,1,0,1,0,NULL"}}},
    {{"CREATE TRIGGER trItemsAfter ON Items AFTER DELETE AS\nPRINT 'gone'", "CREATE VIEW vItems AS SELECT id, name FROM Items",
      "CREATE TRIGGER trItemsInstead ON vItems INSTEAD OF INSERT AS\nPRINT 'no'"},
     {"OBJECTPROPERTY tells whether a table or view has AFTER or INSTEAD OF triggers; for a trigger it is NULL",
      "SELECT OBJECTPROPERTY(OBJECT_ID('Items'), 'HasAfterTrigger') AS ta, OBJECTPROPERTY(OBJECT_ID('Items'), "
      "'HasInsteadOfTrigger') AS ti, OBJECTPROPERTY(OBJECT_ID('vItems'), 'HasAfterTrigger') AS va, "
      "OBJECTPROPERTY(OBJECT_ID('vItems'), 'HasInsteadOfTrigger') AS vi, OBJECTPROPERTY(OBJECT_ID('trItemsAfter'), "
      "'HasAfterTrigger') AS tr",
      {"cols ta,ti,va,vi,tr", "row 1,0,0,1,NULL"}}},
    {{"CREATE TRIGGER trItemsTrunc ON Items AFTER DELETE AS\nPRINT 'fired'"},
     {"TRUNCATE TABLE fires no trigger", "TRUNCATE TABLE Items\nDELETE FROM Items", {"msg 0/0: fired", "(0 rows)"}}},
    {{kSeed,
      "CREATE TABLE Parts (id int PRIMARY KEY, item int REFERENCES Items (id) ON DELETE CASCADE)\n"
      "CREATE TABLE Notes (id int PRIMARY KEY, part int NULL REFERENCES Parts (id) ON DELETE SET NULL)\n"
      "INSERT INTO Parts VALUES (1, 1), (2, 1), (3, 3)\nINSERT INTO Notes VALUES (1, 1), (2, 3)",
      "CREATE TRIGGER trPartsDel ON Parts AFTER DELETE AS\nDECLARE @n int = (SELECT COUNT(*) FROM deleted)\n"
      "PRINT 'Parts lost ' + CAST(@n AS varchar(5))",
      "CREATE TRIGGER trNotesUpd ON Notes AFTER UPDATE AS\nIF UPDATE(part)\n  SELECT id, part FROM inserted",
      "CREATE TRIGGER trItemsGone ON Items AFTER DELETE AS\nDECLARE @n int = (SELECT COUNT(*) FROM deleted)\n"
      "PRINT 'Items lost ' + CAST(@n AS varchar(5))"},
     {"rows a foreign key's action changes fire their tables' triggers, the furthest first",
      "DELETE FROM Items WHERE id = 1\nDELETE FROM Items WHERE id = 99",
      {"cols id,part", "row 1,NULL", "msg 0/0: Parts lost 2", "msg 0/0: Items lost 1", "(1 rows)",
       "msg 0/0: Items lost 0", "(0 rows)"}}},
    {{kSeed, "CREATE TRIGGER trItemsUpdCount ON Items AFTER UPDATE AS\nINSERT INTO Audit (what, n) SELECT 'upd', "
             "COUNT(*) FROM inserted"},
     {"an UPDATE that also sets a variable fires; one of variables only, which changes no row here, is refused",
      "DECLARE @q int\nUPDATE Items SET @q = qty, qty = 9 WHERE name = 'c'\nSELECT @q AS q, (SELECT n FROM Audit "
      "WHERE what = 'upd') AS n\nUPDATE Items SET @q = qty WHERE name = 'a'",
      {"(1 rows)", "(1 rows)", "cols q,n", "row 5,1"},
      40517,
      4,
      "Keyword or statement option 'UPDATE of variables only on a table with triggers' is not supported in this "
      "version of SQL Server."}},
    {{kSeed, "CREATE TRIGGER trItemsJson ON Items AFTER UPDATE AS\nINSERT INTO Audit (what, n) SELECT (SELECT d.* "
             "FROM deleted d WHERE d.id = i.id FOR JSON PATH, WITHOUT_ARRAY_WRAPPER), i.qty FROM inserted i"},
     {"a trigger keeps each row as it was in JSON, its star read beside a reference to the inserted row",
      "UPDATE Items SET qty = 7 WHERE name <> 'c'\nSELECT what, n FROM Audit WHERE what <> 'seed' ORDER BY what",
      {"(2 rows)", "(2 rows)", "cols what,n", "row {\"id\":1,\"name\":\"a\",\"qty\":1},7",
       "row {\"id\":2,\"name\":\"b\"},7"}}},
    {{"CREATE SCHEMA s", "CREATE TABLE s.Parts (id int)", "CREATE TRIGGER trParts ON s.Parts AFTER INSERT AS PRINT 'p'"},
     {"a trigger named without a schema takes its table's",
      "SELECT OBJECT_SCHEMA_NAME(OBJECT_ID('s.trParts')) AS sch, OBJECT_ID('dbo.trParts') AS other",
      {"cols sch,other", "row s,NULL"}}},
    {{"CREATE SCHEMA s"},
     {"a trigger named in another schema than its table's is refused",
      "CREATE TRIGGER s.trItems ON dbo.Items AFTER INSERT AS PRINT 'items'",
      {},
      2108,
      1,
      "Cannot create trigger on 'dbo.Items' as the target is not in the same schema."}},
};

class Triggers : public LocalDbFixture, public ::testing::WithParamInterface<TriggerCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Items (id int IDENTITY(1, 1) PRIMARY KEY, name nvarchar(20) NOT NULL, qty "
                           "int NULL)"));
        run(QStringLiteral("CREATE TABLE Audit (id int IDENTITY(1, 1) PRIMARY KEY, what nvarchar(40) NOT NULL, n int "
                           "NULL)"));
    }
};

} // namespace

TEST_P(Triggers, FireAsTheServerFiresThem)
{
    for (const char *batch : GetParam().setup)
        run(QString::fromUtf8(batch));
    expectOutcome(*m_session, GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(Batches, Triggers, ::testing::ValuesIn(kTriggerCases),
                         [](const auto &info) { return testName(info.param.query.title); });

TEST_F(LocalDbFixture, RollbackInATriggerUndoesTheStatementAndTheTransaction)
{
    run(QStringLiteral("CREATE TABLE Items (name nvarchar(20) NOT NULL)"));
    run(QStringLiteral("CREATE TRIGGER trNo ON Items AFTER INSERT AS\nIF EXISTS (SELECT * FROM inserted WHERE name = "
                       "'no')\n  ROLLBACK TRANSACTION"));
    EXPECT_EQ(fail(QStringLiteral("BEGIN TRAN\nINSERT INTO Items VALUES ('earlier')\nINSERT INTO Items VALUES "
                                  "('no')\nCOMMIT"))
                  .number,
              3609);
    run(QStringLiteral("INSERT INTO Items VALUES ('kept')"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT @@TRANCOUNT AS t, COUNT(*) AS n, MIN(name) AS m FROM Items"))),
              (QList<QStringList>{{"0", "1", "kept"}}));
}

TEST_F(LocalDbFixture, AnErrorInATriggerUndoesItsStatement)
{
    run(QStringLiteral("CREATE TABLE Items (name nvarchar(20) NOT NULL)"));
    run(QStringLiteral("CREATE TABLE Audit (what nvarchar(20) NOT NULL)"));
    run(QString::fromUtf8("CREATE TRIGGER trBad ON Items AFTER INSERT AS\nINSERT INTO Audit SELECT name FROM inserted\n"
                          "INSERT INTO Audit VALUES (NULL)"));
    EXPECT_EQ(fail(QStringLiteral("INSERT INTO Items VALUES ('x')")).number, 515);
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT (SELECT COUNT(*) FROM Items) AS i, (SELECT COUNT(*) FROM Audit) AS "
                                        "a, @@TRANCOUNT AS t"))),
              (QList<QStringList>{{"0", "0", "0"}}));
}
