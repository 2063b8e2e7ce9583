#include "BatchCases.h"
#include "LocalDbFixture.h"

using namespace localdb;

namespace {

const QueryCase kCases[] = {
    {"UPDATE through an alias joined in FROM",
     "UPDATE o SET o.total = l.amount FROM Orders o JOIN Lines l ON l.orderId = o.id WHERE l.amount < 6\nSELECT id, "
     "total FROM Orders ORDER BY id",
     {"(2 rows)", "cols id,total", "row 1,5", "row 2,3", "row 3,0"}},
    {"UPDATE with a table in FROM that is not the target",
     "UPDATE Orders SET total = -1 FROM Lines WHERE Lines.orderId = Orders.id AND Lines.amount = 3\nSELECT id FROM "
     "Orders WHERE total = -1",
     {"(1 rows)", "cols id", "row 2"}},
    {"UPDATE with a subquery reading another table",
     "UPDATE Orders SET total = (SELECT SUM(amount) FROM Lines WHERE orderId = Orders.id)\nSELECT id, total FROM "
     "Orders ORDER BY id",
     {"(3 rows)", "cols id,total", "row 1,12", "row 2,3", "row 3,NULL"}},
    {"UPDATE ... FROM with an outer join of the target",
     "UPDATE o SET total = 1 FROM Orders o LEFT JOIN Lines l ON l.orderId = o.id",
     {},
     40517,
     1,
     "Keyword or statement option 'UPDATE ... FROM with an outer join of the updated table' is not supported in "
     "this version of SQL Server."},
    {"DELETE through an alias joined in FROM",
     "DELETE o FROM Orders o INNER JOIN Lines l ON l.orderId = o.id WHERE l.amount = 7\nSELECT id FROM Orders ORDER "
     "BY id",
     {"(1 rows)", "cols id", "row 2", "row 3"}},
    {"DELETE of rows without a match",
     "DELETE FROM Orders FROM Orders LEFT JOIN Lines ON Lines.orderId = Orders.id WHERE Lines.orderId IS NULL\nSELECT "
     "COUNT(*) AS n FROM Orders",
     {"(1 rows)", "cols n", "row 2"}},
    {"DELETE of a name the FROM list does not hold",
     "DELETE x FROM Orders o",
     {},
     4104,
     1,
     "The multi-part identifier \"x\" could not be bound."},
    {"OUTPUT of INSERT",
     "INSERT INTO Orders (id, total) OUTPUT inserted.id, inserted.total * 2 AS twice VALUES (4, 5), (5, 6)",
     {"cols id,twice", "row 4,10", "row 5,12", "(2 rows)"}},
    {"OUTPUT of UPDATE",
     "UPDATE Orders SET total = 9 OUTPUT inserted.* WHERE id = 2",
     {"cols id,total", "row 2,9", "(1 rows)"}},
    {"OUTPUT of DELETE into a table variable",
     "DECLARE @gone TABLE (id int)\nDELETE FROM Orders OUTPUT deleted.id INTO @gone WHERE id > 1\nSELECT id FROM @gone "
     "ORDER BY id",
     {"(2 rows)", "cols id", "row 2", "row 3"}},
    {"OUTPUT of the old values of UPDATE",
     "UPDATE Orders SET total = id * 10 OUTPUT deleted.total AS was, inserted.total WHERE id < 3",
     {"cols was,total", "row 0,10", "row 0,20", "(2 rows)"}},
    {"OUTPUT of the old values of UPDATE ... FROM into a table variable",
     "DECLARE @log TABLE (id int, was int, now int)\nUPDATE o SET total = l.amount OUTPUT inserted.id, deleted.total, "
     "inserted.total INTO @log FROM Orders o JOIN Lines l ON l.orderId = o.id WHERE l.amount = 3\nSELECT * FROM @log",
     {"(1 rows)", "cols id,was,now", "row 2,0,3"}},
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
    {"INSERT ... EXEC with too many columns",
     "CREATE TABLE #one (n int)\nINSERT INTO #one EXEC usp_Lines 2",
     {"msg 0/0: reading"},
     213,
     2,
     "Column name or number of supplied values does not match table definition."},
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
