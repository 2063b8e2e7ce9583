#include "LocalDbFixture.h"

using namespace localdb;

namespace {

class Dml : public LocalDbFixture
{
protected:
    void SetUp() override
    {
        LocalDbFixture::SetUp();
        loadSampleObjects();
        run(QStringLiteral("SET NOCOUNT OFF")); // the sample script turned it on for the session
    }

    QList<qint64> counts(const BatchResult &r)
    {
        QList<qint64> out;
        for (const ResultItem &item : r.items) {
            if (item.kind == ResultItem::RowCount)
                out << item.rowsAffected;
        }
        return out;
    }
};

} // namespace

TEST_F(Dml, InsertUpdateDeleteReportRowCounts)
{
    EXPECT_EQ(
        counts(run(QStringLiteral("INSERT INTO dbo.Customers (Name, City) VALUES (N'Ann', 'Oslo'), (N'Bob', NULL)"))),
        QList<qint64>{2});
    EXPECT_EQ(counts(run(QStringLiteral("UPDATE Customers SET City = 'Bergen' WHERE Name = 'BOB'"))), QList<qint64>{1});
    EXPECT_EQ(counts(run(QStringLiteral("UPDATE Customers SET Balance = 1.5 WHERE City = 'Nowhere'"))),
              QList<qint64>{0});
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT CustomerID, Name, City, Balance FROM Customers ORDER BY CustomerID"))),
              (QList<QStringList>{{"1", "Ann", "Oslo", "NULL"}, {"2", "Bob", "Bergen", "NULL"}}));
    EXPECT_EQ(counts(run(QStringLiteral("DELETE FROM Customers WHERE CustomerID = 1"))), QList<qint64>{1});
    EXPECT_EQ(counts(run(QStringLiteral("DELETE Customers"))), QList<qint64>{1});
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM Customers")).isEmpty());
}

// The clauses of a statement are the grammar's: a column named like a clause word (OUTPUT is no
// reserved word) is a column, and FROM inside IS NOT DISTINCT FROM or a subquery opens no clause.
TEST_F(Dml, ClausesAreTheOnesTheGrammarReads)
{
    run(QStringLiteral("CREATE TABLE Tally (Id int, Output int, Source int)"));
    EXPECT_EQ(counts(run(QStringLiteral("INSERT Tally (Id, Output, Source) VALUES (1, 10, 1), (2, 20, NULL)"))),
              QList<qint64>{2});
    EXPECT_EQ(counts(run(QStringLiteral("UPDATE Tally SET Output = Output + 1 WHERE Source IS NOT DISTINCT FROM 1"))),
              QList<qint64>{1});
    EXPECT_EQ(counts(run(QStringLiteral("UPDATE Tally SET Output = (SELECT MAX(t.Output) FROM Tally t) WHERE Id = 2"))),
              QList<qint64>{1});
    EXPECT_EQ(counts(run(QStringLiteral("DELETE Tally WHERE Source IS DISTINCT FROM 1 AND Output > 0"))),
              QList<qint64>{1});
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT Id, Output INTO #kept FROM Tally; SELECT * FROM #kept"))),
              (QList<QStringList>{{"1", "11"}}));
}

TEST_F(Dml, NoCountLeavesOutRowCounts)
{
    const BatchResult r =
        run(QStringLiteral("SET NOCOUNT ON\nINSERT INTO Orders (OrderID, CustomerID) VALUES (1, 7)\n"
                           "SET NOCOUNT OFF\nINSERT INTO Orders (OrderID, CustomerID) VALUES (2, 7)"));
    EXPECT_EQ(counts(r), QList<qint64>{1});
    run(QStringLiteral("TRUNCATE TABLE Orders"));
    EXPECT_TRUE(rows(QStringLiteral("SELECT OrderID FROM Orders")).isEmpty());
}

TEST_F(Dml, ResultColumnsCarryTheTableTypes)
{
    run(QStringLiteral("INSERT INTO Customers (Name) VALUES ('Cy')"));
    const BatchResult r = run(QStringLiteral("SELECT CustomerID, Name, CreatedOn FROM Customers"));
    ASSERT_EQ(r.items.size(), 1);
    const ResultItem &item = r.items[0];
    ASSERT_EQ(item.columns.size(), 3);
    EXPECT_EQ(item.columns[0].type, ColumnType::Int);
    EXPECT_EQ(item.columns[1].type, ColumnType::NVarChar);
    EXPECT_EQ(item.columns[1].size, 40);
    EXPECT_EQ(item.columns[2].type, ColumnType::DateTime);
    ASSERT_EQ(item.rows.size(), 1);
    EXPECT_EQ(item.rows[0][0], QVariant(1));
    EXPECT_TRUE(item.rows[0][2].toDateTime().isValid());
}

TEST_F(Dml, WritesThatTheServerRefuses)
{
    ServerMessage m = fail(QStringLiteral("INSERT INTO sysobjects (name) VALUES ('x')"));
    EXPECT_EQ(m.number, 259);
    m = fail(QStringLiteral("INSERT INTO Orders (OrderID) VALUES (1)"));
    EXPECT_EQ(m.number, 515);
    EXPECT_EQ(m.text, QStringLiteral("Cannot insert the value NULL into column 'CustomerID', table "
                                     "'KovraTest.dbo.Orders'; column does not allow nulls. INSERT fails."));
    m = fail(QStringLiteral("DELETE FROM NoTable"));
    EXPECT_EQ(m.number, 208);
}

TEST_F(Dml, ViewsReadAsTheirQueryOverCurrentRows)
{
    run(QStringLiteral(
        "INSERT INTO Customers (Name) VALUES ('Ann')\nINSERT INTO Orders (OrderID, CustomerID) VALUES (7, 1)"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT Name, OrderID FROM dbo.vwCustomerOrders"))),
              (QList<QStringList>{{"Ann", "7"}}));
    run(QStringLiteral("INSERT INTO Orders (OrderID, CustomerID) VALUES (8, 1)"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT v.OrderID FROM vwCustomerOrders v WHERE v.OrderID > 7"))),
              (QList<QStringList>{{"8"}}));
    EXPECT_EQ(fail(QStringLiteral("SELECT * FROM fnOrdersOf")).number, 40517);
}

TEST_F(Dml, DynamicTextRunsAsItsOwnBatch)
{
    const BatchResult r =
        run(QStringLiteral("IF NOT EXISTS (SELECT * FROM sysobjects WHERE id = OBJECT_ID(N'[dbo].[uspDyn]'))\nBEGIN\n"
                           "EXEC dbo.sp_executesql @statement = N'CREATE PROCEDURE uspDyn AS SELECT ''x'''\nEXEC "
                           "('PRINT ''made''')\nEND"));
    ASSERT_EQ(r.items.size(), 1);
    EXPECT_EQ(r.items[0].message.text, QStringLiteral("made"));
    EXPECT_EQ(texts(rows(QStringLiteral("sp_helptext uspDyn"))),
              (QList<QStringList>{{"CREATE PROCEDURE uspDyn AS SELECT 'x'"}}));
    EXPECT_TRUE(run(QStringLiteral("IF NOT EXISTS (SELECT * FROM sysobjects WHERE id = OBJECT_ID(N'[dbo].[uspDyn]')) "
                                   "EXEC ('PRINT ''again''') ELSE PRINT 'exists'"))
                    .items[0]
                    .message.text == QStringLiteral("exists"));
}

TEST_F(Dml, UseAnotherDatabase)
{
    createDatabase(QStringLiteral("(localdb)"), QStringLiteral("Second"));
    run(QStringLiteral("USE Second\nCREATE TABLE Only (a int)"));
    EXPECT_EQ(m_session->database(), QStringLiteral("Second"));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT name FROM KovraTest.dbo.sysobjects WHERE name = 'Orders' UNION ALL "
                                        "SELECT name FROM Second..sysobjects WHERE xtype = 'U'"))),
              (QList<QStringList>{{"Orders"}, {"Only"}}));
}
