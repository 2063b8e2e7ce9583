#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kCases[] = {
    {"UPDATE through an alias joined in FROM",
     "UPDATE o SET o.total = l.amount FROM Orders o JOIN Lines l ON l.orderId = o.id WHERE l.amount < 6\nSELECT id, "
     "total FROM Orders ORDER BY id",
     {"(2 rows)", "cols id,total", "row 1,5", "row 2,3", "row 3,0"}},
    {"UPDATE through an alias joined to a VALUES list that names its columns",
     "UPDATE o SET total = v.amount FROM Orders o JOIN (VALUES (1, 40), (3, 60)) AS v (orderId, amount) ON v.orderId = "
     "o.id\nSELECT id, total FROM Orders ORDER BY id",
     {"(2 rows)", "cols id,total", "row 1,40", "row 2,0", "row 3,60"}},
    {"UPDATE through an alias whose third table's join reads the target",
     "UPDATE o SET total = l.amount + m.amount FROM Orders o JOIN Lines l ON l.orderId = o.id JOIN Lines m ON "
     "m.orderId = o.id AND m.amount > l.amount\nSELECT id, total FROM Orders WHERE id < 3 ORDER BY id",
     {"(1 rows)", "cols id,total", "row 1,12", "row 2,0"}},
    {"UPDATE through an alias joined in FROM that sets only a variable",
     "DECLARE @t int\nUPDATE o SET @t = l.amount + o.id FROM Orders o JOIN Lines l ON l.orderId = o.id WHERE o.id = 2\n"
     "SELECT @t AS t",
     {"(1 rows)", "cols t", "row 5"}},
    {"UPDATE with a table in FROM that is not the target",
     "UPDATE Orders SET total = -1 FROM Lines WHERE Lines.orderId = Orders.id AND Lines.amount = 3\nSELECT id FROM "
     "Orders WHERE total = -1",
     {"(1 rows)", "cols id", "row 2"}},
    {"UPDATE with a subquery reading another table",
     "UPDATE Orders SET total = (SELECT SUM(amount) FROM Lines WHERE orderId = Orders.id)\nSELECT id, total FROM "
     "Orders ORDER BY id",
     {"(3 rows)", "cols id,total", "row 1,12", "row 2,3", "row 3,NULL"}},
    {"UPDATE ... FROM with a later outer join whose condition reads the target",
     "UPDATE o SET total = l.amount + ISNULL(m.amount, 100) FROM Orders o JOIN Lines l ON l.orderId = o.id LEFT JOIN "
     "Lines m ON m.orderId = o.id AND m.amount > l.amount WHERE l.amount <> 7\nSELECT id, total FROM Orders ORDER BY id",
     {"(2 rows)", "cols id,total", "row 1,12", "row 2,103", "row 3,0"}},
    {"UPDATE ... FROM with a join and then an APPLY reading the target changes the rows both find",
     "UPDATE o SET total = x.amount * 10 + c.n FROM Orders o JOIN (SELECT orderId, COUNT(*) AS n FROM Lines GROUP BY "
     "orderId) c ON c.orderId = o.id CROSS APPLY (SELECT TOP (1) amount FROM Lines l WHERE l.orderId = o.id AND "
     "l.amount < 5 ORDER BY amount DESC) x\nSELECT id, total FROM Orders ORDER BY id",
     {"(1 rows)", "cols id,total", "row 1,0", "row 2,31", "row 3,0"}},
    {"UPDATE ... FROM with an outer join of the target keeps the target's rows without a match",
     "UPDATE o SET total = o.total + ISNULL(s.n, -1) FROM Orders o LEFT JOIN (SELECT orderId, SUM(amount) AS n FROM "
     "Lines GROUP BY orderId) s ON s.orderId = o.id WHERE o.id > 1\nUPDATE o SET total += 10 FROM Orders AS o LEFT "
     "OUTER JOIN Lines l ON l.orderId = o.id WHERE l.orderId IS NULL\nSELECT id, total FROM Orders ORDER BY id",
     {"(2 rows)", "(1 rows)", "cols id,total", "row 1,0", "row 2,3", "row 3,9"}},
    {"UPDATE ... FROM with an outer join of the target assigning a variable and a column",
     "DECLARE @t int\nUPDATE o SET @t = l.amount + o.id, total = 2 FROM Orders o LEFT JOIN Lines l ON l.orderId = o.id "
     "WHERE o.id = 2\nSELECT @t AS t, total FROM Orders WHERE id = 2",
     {"(1 rows)", "cols t,total", "row 5,2"}},
    {"UPDATE ... FROM with APPLY after the target",
     "UPDATE o SET total = x.n FROM Orders o CROSS APPLY (SELECT COUNT(*) AS n FROM Lines l WHERE l.orderId = o.id) x\n"
     "SELECT id, total FROM Orders ORDER BY id",
     {"(3 rows)", "cols id,total", "row 1,2", "row 2,1", "row 3,0"}},
    {"UPDATE ... FROM with a later RIGHT JOIN reading the target is refused, not misread",
     "UPDATE o SET total = 1 FROM Orders o JOIN Lines l ON l.orderId = o.id RIGHT JOIN Lines m ON m.orderId = o.id",
     {},
     40517,
     1,
     "Keyword or statement option 'UPDATE ... FROM with an outer join on the updated table's columns' is not "
     "supported in this version of SQL Server."},
    {"DELETE through an alias joined in FROM",
     "DELETE o FROM Orders o INNER JOIN Lines l ON l.orderId = o.id WHERE l.amount = 7\nSELECT id FROM Orders ORDER "
     "BY id",
     {"(1 rows)", "cols id", "row 2", "row 3"}},
    {"DELETE of rows without a match",
     "DELETE FROM Orders FROM Orders LEFT JOIN Lines ON Lines.orderId = Orders.id WHERE Lines.orderId IS NULL\nSELECT "
     "COUNT(*) AS n FROM Orders",
     {"(1 rows)", "cols n", "row 2"}},
    {"UPDATE ... FROM filtering on a column of a name no source has",
     "UPDATE o SET total = 1 FROM Orders o JOIN Lines l ON l.orderId = o.id\nWHERE zz.id = 1",
     {},
     4104,
     2,
     "The multi-part identifier \"zz.id\" could not be bound."},
    {"UPDATE ... FROM of a money too large for a decimal column names money",
     "CREATE TABLE Prices (orderId int, price money)\nINSERT Prices VALUES (1, 123456.78)\nCREATE TABLE Dec (id int, d "
     "decimal(5, 2))\nINSERT Dec VALUES (1, 0)\nUPDATE d SET d = p.price FROM Dec d JOIN Prices p ON p.orderId = d.id",
     {"(1 rows)", "(1 rows)", "msg 3621/0: The statement has been terminated."},
     8115,
     5,
     "Arithmetic overflow error converting money to data type numeric."},
    {"UPDATE naming the table that FROM holds under an alias changes only the rows the alias finds",
     "UPDATE Orders SET total = total + l.amount FROM Orders AS o JOIN Lines l ON l.orderId = o.id AND l.amount < 6\n"
     "SELECT id, total FROM Orders ORDER BY id",
     {"(2 rows)", "cols id,total", "row 1,5", "row 2,3", "row 3,0"}},
    {"DELETE naming the table that FROM holds under an alias",
     "DELETE FROM Orders FROM Orders AS o WHERE o.id = 2\nSELECT id FROM Orders ORDER BY id",
     {"(1 rows)", "cols id", "row 1", "row 3"}},
    {"UPDATE through a table's name that FROM hides behind an alias cannot qualify a column by that name",
     "UPDATE Orders SET total = o.total + 1 FROM Orders o\nWHERE o.id = Orders.id + 1",
     {},
     4104,
     2,
     "The multi-part identifier \"Orders.id\" could not be bound."},
    {"UPDATE naming a table that FROM holds twice under aliases",
     "UPDATE Orders SET total = 1 FROM Orders a JOIN Orders b ON b.id = a.id + 1",
     {},
     8154,
     1,
     "The table 'Orders' is ambiguous."},
    {"DELETE of a name the FROM list does not hold",
     "DELETE x FROM Orders o",
     {},
     4104,
     1,
     "The multi-part identifier \"x\" could not be bound."},
    {"OUTPUT of INSERT",
     "INSERT INTO Orders (id, total) OUTPUT inserted.id, inserted.total * 2 AS twice VALUES (4, 5), (5, 6)",
     {"cols id,twice", "row 4,10", "row 5,12"}},
    {"OUTPUT of UPDATE",
     "UPDATE Orders SET total = 9 OUTPUT inserted.* WHERE id = 2",
     {"cols id,total", "row 2,9"}},
    {"OUTPUT of DELETE into a table variable",
     "DECLARE @gone TABLE (id int)\nDELETE FROM Orders OUTPUT deleted.id INTO @gone WHERE id > 1\nSELECT id FROM @gone "
     "ORDER BY id",
     {"(2 rows)", "cols id", "row 2", "row 3"}},
    {"OUTPUT of the old values of UPDATE",
     "UPDATE Orders SET total = id * 10 OUTPUT deleted.total AS was, inserted.total WHERE id < 3",
     {"cols was,total", "row 0,10", "row 0,20"}},
    {"OUTPUT of the old values of UPDATE ... FROM into a table variable",
     "DECLARE @log TABLE (id int, was int, now int)\nUPDATE o SET total = l.amount OUTPUT inserted.id, deleted.total, "
     "inserted.total INTO @log FROM Orders o JOIN Lines l ON l.orderId = o.id WHERE l.amount = 3\nSELECT * FROM @log",
     {"(1 rows)", "cols id,was,now", "row 2,0,3"}},
    {"OUTPUT of (max) texts keeps them whole, to the client and into a table",
     "CREATE TABLE #m (id int, b nvarchar(max), v varchar(max))\nDECLARE @kept TABLE (b nvarchar(max))\n"
     "INSERT #m OUTPUT inserted.b, inserted.v VALUES (1, N'{\"id\":1}', 'world')\n"
     "DELETE FROM #m OUTPUT deleted.b INTO @kept\nSELECT b, LEN(b) AS n FROM @kept",
     {"cols b,v", "row {\"id\":1},world", "(1 rows)", "cols b,n", "row {\"id\":1},8"}},
    {"a row OUTPUT INTO cannot write undoes the statement's change",
     "CREATE TABLE #log (id int NOT NULL, note varchar(5) NOT NULL)\n"
     "DELETE FROM Orders OUTPUT deleted.id INTO #log (id) WHERE id = 1\nSELECT COUNT(*) AS n FROM Orders",
     {"msg 3621/0: The statement has been terminated.", "cols n", "row 3"},
     515,
     2,
     "Cannot insert the value NULL into column 'note', table 'tempdb.dbo.#log'; column does not allow nulls. INSERT "
     "fails."},
    {"OUTPUT deleted in INSERT stays refused",
     "INSERT INTO Orders OUTPUT deleted.id VALUES (4, 0)",
     {},
     40517,
     1,
     "Keyword or statement option 'OUTPUT of deleted values in INSERT' is not supported in this version of SQL "
     "Server."},
    {"INSERT ... EXEC of a procedure",
     "DECLARE @t TABLE (id int, amount int)\nINSERT INTO @t (id, amount) EXEC usp_Lines 1\nSELECT id, amount FROM @t "
     "ORDER BY amount",
     {"msg 0/0: reading", "(2 rows)", "cols id,amount", "row 1,5", "row 1,7"}},
    {"INSERT ... EXEC of a text",
     "CREATE TABLE #n (n int)\nINSERT #n EXEC ('SELECT 1 UNION ALL SELECT 2')\nSELECT SUM(n) AS total FROM #n",
     {"(2 rows)", "cols total", "row 3"}},
    {"OUTPUT of INSERT ... EXEC: the rows as written, into a table variable or to the client",
     "CREATE TABLE #kept (id int IDENTITY(10, 1), orderId int, amount int)\nDECLARE @ids TABLE (id int, amount int)\n"
     "INSERT INTO #kept (orderId, amount) OUTPUT inserted.id, inserted.amount INTO @ids EXEC usp_Lines 1\n"
     "SELECT id, amount FROM @ids ORDER BY id\n"
     "INSERT INTO #kept (orderId, amount) OUTPUT inserted.id, inserted.amount * 2 AS twice EXECUTE usp_Lines 2\n"
     "INSERT INTO #kept (orderId, amount) OUTPUT inserted.id EXEC usp_Lines 9",
     {"msg 0/0: reading", "(2 rows)", "cols id,amount", "row 10,5", "row 11,7", "msg 0/0: reading", "cols id,twice",
      "row 12,6", "msg 0/0: reading", "cols id"}},
    {"INSERT ... EXEC with too many columns",
     "CREATE TABLE #one (n int)\nINSERT INTO #one EXEC usp_Lines 2",
     {"msg 0/0: reading"},
     213,
     2,
     "Column name or number of supplied values does not match table definition."},
    {"compound assignments, through FROM too",
     "UPDATE Orders SET total += 5 WHERE id < 3\nUPDATE o SET o.total *= id FROM Orders o WHERE id > 1\n"
     "SELECT id, total FROM Orders ORDER BY id",
     {"(2 rows)", "(2 rows)", "cols id,total", "row 1,5", "row 2,10", "row 3,0"}},
    {"a variable takes a column's old value, or with column = value the value written",
     "DECLARE @old int, @new int\nUPDATE Orders SET @old = total, total = id * 10 WHERE id = 2\nUPDATE Orders SET "
     "@new = total = total + 1 WHERE id = 2\nSELECT @old AS old, @new AS new, total FROM Orders WHERE id = 2",
     {"(1 rows)", "(1 rows)", "cols old,new,total", "row 0,21,21"}},
    {"the SET list ends where the grammar ends it: a column named Output takes += and is read into a variable",
     "CREATE TABLE Tally (Id int, Output int)\nINSERT Tally VALUES (1, 10)\nDECLARE @o int\nUPDATE Tally SET "
     "Output += 1, @o = Output WHERE Id = 1\nSELECT @o AS o, Output FROM Tally",
     {"(1 rows)", "(1 rows)", "cols o,Output", "row 10,11"}},
    {"an UPDATE that sets only a variable counts its rows and changes none",
     "DECLARE @t int = 7\nUPDATE Orders SET @t = id WHERE id = 3\nUPDATE Orders SET @t = id WHERE id = 9\n"
     "SELECT @t AS t, @@ROWCOUNT AS rc",
     {"(1 rows)", "(0 rows)", "cols t,rc", "row 3,0"}},
    {"a running total over the rows is refused, not answered by one row",
     "DECLARE @t int = 0\nUPDATE Orders SET @t = @t + id",
     {},
     40517,
     2,
     "Keyword or statement option 'UPDATE SET reading a variable it assigns' is not supported in this version of "
     "SQL Server."},
    {"the .WRITE method replaces, appends at a NULL offset and inserts with a length of 0",
     "CREATE TABLE Notes (id int, body nvarchar(max))\nINSERT Notes VALUES (1, N'Hello world'), (2, N'0123456789')\n"
     "UPDATE Notes SET body.WRITE(N'HELLO', 0, 5) WHERE id = 1\nUPDATE Notes SET body.WRITE(N'!', NULL, NULL)\n"
     "UPDATE Notes SET body.WRITE(N'[x]', 5, 0) WHERE id = 1\nUPDATE Notes SET body.WRITE(N'_', 3, NULL) WHERE id = 2\n"
     "SELECT id, body FROM Notes ORDER BY id",
     {"(2 rows)", "(1 rows)", "(2 rows)", "(1 rows)", "(1 rows)", "cols id,body", "row 1,HELLO[x] world!",
      "row 2,012_"}},
    {"the .WRITE method on a NULL value is refused rather than leaving NULL",
     "CREATE TABLE Notes (id int, body nvarchar(max))\nINSERT Notes VALUES (1, NULL)\n"
     "UPDATE Notes SET body.WRITE(N'X', 0, 1) WHERE id = 1",
     {"(1 rows)"},
     40517,
     3,
     "Keyword or statement option 'UPDATE SET column.WRITE of a NULL value, a NULL value written or an offset or "
     "length out of range' is not supported in this version of SQL Server."},
    {"keys are checked when the UPDATE ends: shifting every key succeeds",
     "UPDATE Orders SET id = id + 1\nUPDATE Orders SET id = 5 - id\nSELECT id FROM Orders ORDER BY id",
     {"(3 rows)", "(3 rows)", "cols id", "row 1", "row 2", "row 3"}},
    {"a key the UPDATE's end state duplicates is 2627 and nothing changes",
     "CREATE TABLE Keys (k int CONSTRAINT PK_Keys PRIMARY KEY, u int CONSTRAINT UQ_Keys UNIQUE)\nINSERT INTO Keys "
     "VALUES (1, 1), (2, 2), (3, 3)\nUPDATE Keys SET u = u + 1\nUPDATE Keys SET u = u % 2\nSELECT k, u FROM Keys "
     "ORDER BY k",
     {"(3 rows)", "(3 rows)", "msg 3621/0: The statement has been terminated.", "cols k,u", "row 1,2", "row 2,3",
      "row 3,4"},
     2627,
     4,
     "Violation of UNIQUE KEY constraint 'UQ_Keys'. Cannot insert duplicate key in object 'dbo.Keys'. The duplicate "
     "key value is (0)."},
    {"a temporary table's keys are checked when the UPDATE ends",
     "CREATE TABLE #k (id int PRIMARY KEY, u int UNIQUE)\nINSERT INTO #k VALUES (1, 10), (2, 20), (3, 30)\nUPDATE #k "
     "SET id = id + 1, u = u + 10\nUPDATE #k SET id = 6 - id\nSELECT id, u FROM #k ORDER BY id",
     {"(3 rows)", "(3 rows)", "(3 rows)", "cols id,u", "row 2,40", "row 3,30", "row 4,20"}},
    {"a table variable's keys too, with the old and new rows of OUTPUT",
     "DECLARE @k TABLE (id int PRIMARY KEY, v varchar(5))\nINSERT INTO @k VALUES (1, 'a'), (2, 'b')\nUPDATE @k SET id "
     "= 3 - id OUTPUT deleted.id AS was, inserted.id AS now, inserted.v\nSELECT id, v FROM @k ORDER BY id",
     {"(2 rows)", "cols was,now,v", "row 1,2,a", "row 2,1,b", "cols id,v", "row 1,b", "row 2,a"}},
    {"a temporary table's key the end state duplicates is 2627 with its name and value, and nothing changes",
     "CREATE TABLE #k (id int CONSTRAINT PK_k PRIMARY KEY)\nINSERT INTO #k VALUES (1), (2), (3)\nUPDATE #k SET id = id "
     "% 2\nSELECT id FROM #k ORDER BY id",
     {"(3 rows)", "msg 3621/0: The statement has been terminated.", "cols id", "row 1", "row 2", "row 3"},
     2627,
     3,
     "Violation of PRIMARY KEY constraint 'PK_k'. Cannot insert duplicate key in object 'dbo.#k'. The duplicate key "
     "value is (1)."},
    {"a key another table references is checked when the UPDATE ends, and so is the reference",
     "CREATE TABLE Refs (orderId int REFERENCES Orders (id))\nINSERT INTO Refs VALUES (2)\nUPDATE Orders SET id = id + "
     "1\nSELECT id FROM Orders ORDER BY id\nSELECT orderId FROM Refs",
     {"(1 rows)", "(3 rows)", "cols id", "row 2", "row 3", "row 4", "cols orderId", "row 2"}},
    {"a referenced key whose end state leaves a reference without its row is 547 and nothing changes",
     "CREATE TABLE Refs (orderId int CONSTRAINT FK_Refs REFERENCES Orders (id))\nINSERT INTO Refs VALUES (1)\nUPDATE "
     "Orders SET id = id + 1\nSELECT id FROM Orders ORDER BY id",
     {"(1 rows)", "msg 3621/0: The statement has been terminated.", "cols id", "row 1", "row 2", "row 3"},
     547,
     3,
     "The UPDATE statement conflicted with the REFERENCE constraint \"FK_Refs\". The conflict occurred in database "
     "\"KovraTest\", table \"dbo.Refs\", column 'orderId'."},
    {"rows of another width into a table variable are 213",
     "DECLARE @o TABLE (id int)\nINSERT INTO @o SELECT orderId, amount FROM Lines", {}, 213, 2,
     "Column name or number of supplied values does not match table definition."},
    {"OUTPUT INTO a table variable of more columns than the list is 213 and changes nothing",
     "DECLARE @o TABLE (id int, total int, extra int)\nUPDATE Orders SET total = 1 OUTPUT inserted.id, inserted.total "
     "INTO @o", {}, 213, 2, "Column name or number of supplied values does not match table definition."},
    {"UPDATE ... FROM a join with OUTPUT of old and new values INTO a table variable",
     "DECLARE @o TABLE (id int, old int, new int)\nUPDATE o SET total = l.amount OUTPUT inserted.id, deleted.total, "
     "inserted.total INTO @o FROM Orders AS o JOIN Lines AS l ON l.orderId = o.id WHERE l.amount < 5\n"
     "SELECT id, old, new FROM @o\nSELECT id, total FROM Orders ORDER BY id",
     {"(1 rows)", "cols id,old,new", "row 2,0,3", "cols id,total", "row 1,0", "row 2,3", "row 3,0"}},
    {"DELETE TOP (n) ... FROM a join deletes n of the joined rows",
     "DELETE TOP (1) l FROM Lines AS l JOIN Orders AS o ON o.id = l.orderId WHERE o.id = 2\n"
     "SELECT COUNT(*) AS n FROM Lines",
     {"(1 rows)", "cols n", "row 2"}},
    {"a table referencing itself shifts its keys and references together",
     "CREATE TABLE Tree (id int PRIMARY KEY, parent int REFERENCES Tree (id))\nINSERT INTO Tree VALUES (1, NULL), (2, "
     "1), (3, 2)\nUPDATE Tree SET id = id + 1, parent = parent + 1\nSELECT id, parent FROM Tree ORDER BY id",
     {"(3 rows)", "(3 rows)", "cols id,parent", "row 2,NULL", "row 3,2", "row 4,3"}},
};

class DmlFrom : public LocalDbFixture, public ::testing::WithParamInterface<QueryCase>
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        run(QStringLiteral("CREATE TABLE Orders (id int PRIMARY KEY, total int)\nCREATE TABLE Lines (orderId int, "
                           "amount int)"));
        run(QStringLiteral("INSERT INTO Orders VALUES (1, 0), (2, 0), (3, 0)\nINSERT INTO Lines VALUES (1, 5), (1, "
                           "7), (2, 3)"));
        run(QStringLiteral("CREATE PROCEDURE usp_Lines @order int\nAS\nPRINT 'reading'\nSELECT orderId, amount FROM "
                           "Lines WHERE orderId = @order"));
    }
};

} // namespace

TEST_P(DmlFrom, RunAsTheServerRunsThem)
{
    expectOutcome(*m_session, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Batches, DmlFrom, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return testName(info.param.title); });

// OUTPUT INTO a target that does not exist fails before the statement changes any row.
TEST_F(DmlFrom, OutputIntoAMissingTargetChangesNoRow)
{
    const struct
    {
        const char *statement;
        const char *target;
    } cases[] = {
        {"INSERT INTO Orders (id, total) OUTPUT inserted.id INTO #none VALUES (4, 5)", "#none"},
        {"UPDATE Orders SET total = 9 OUTPUT inserted.id INTO dbo.Missing (id) WHERE id = 1", "dbo.Missing"},
        {"DELETE FROM Orders OUTPUT deleted.id INTO #gone WHERE id > 1", "#gone"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        const localdb::ServerMessage error = fail(QString::fromLatin1(c.statement));
        EXPECT_EQ(error.number, 208);
        EXPECT_EQ(error.text, QStringLiteral("Invalid object name '%1'.").arg(QLatin1String(c.target)));
        EXPECT_EQ(texts(rows(QStringLiteral("SELECT id, total FROM Orders ORDER BY id"))),
                  (QList<QStringList>{{"1", "0"}, {"2", "0"}, {"3", "0"}}));
    }
}

// Rows OUTPUT sends end with the statement's one count, as a query's do; SET NOCOUNT ON hides it.
TEST_F(DmlFrom, OutputRowsCarryTheStatementsOneCount)
{
    const struct
    {
        const char *batch;
        bool shown;
    } cases[] = {
        {"INSERT INTO Orders (id, total) OUTPUT inserted.id VALUES (4, 5), (5, 6)", true},
        {"DELETE FROM Orders OUTPUT deleted.id WHERE id > 3", true},
        {"MERGE Orders AS t USING (VALUES (1, 7), (9, 9)) AS s (id, total) ON t.id = s.id\nWHEN MATCHED THEN UPDATE "
         "SET total = s.total\nWHEN NOT MATCHED THEN INSERT VALUES (s.id, s.total)\nOUTPUT $action;",
         true},
        {"SET NOCOUNT ON\nUPDATE Orders SET total = 1 OUTPUT inserted.id WHERE id < 3", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.batch);
        const BatchResult r = m_session->execute(QString::fromLatin1(c.batch));
        ASSERT_EQ(r.items.size(), 1);
        EXPECT_EQ(r.items[0].kind, ResultItem::ResultSet);
        EXPECT_EQ(r.items[0].countShown, c.shown);
        EXPECT_EQ(r.items[0].rowsAffected, 2);
    }
}
