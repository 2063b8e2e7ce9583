#include "LocalDbFixture.h"

#include "platform/tsql/ScriptSplitter.h"

#include <QFile>

using namespace localdb;

// The demo database the program's first run sets up: every procedure, view and function it holds
// runs, and its triggers fire.
TEST_F(LocalDbFixture, TheDemoDatabasesObjectsAllRun)
{
    QFile file(QStringLiteral(KOVRA_DEMO_SQL));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const tsql::ScriptBatch &batch : tsql::splitScript(QString::fromUtf8(file.readAll())))
        run(batch.text);
    run(QStringLiteral("SET NOCOUNT ON\nINSERT INTO dbo.Products VALUES (10, N'Widget', 2.5)\nINSERT INTO dbo.Orders "
                       "VALUES (1, 1, '2026-12-01', 'O'), (2, 1, '2026-12-02', 'O')\nINSERT INTO dbo.OrderLines VALUES "
                       "(1, 1, 10, 4), (1, 2, 10, 1)"));
    run(QStringLiteral("EXEC dbo.usp_AddCustomer 1, N'Contoso', N'Oslo'"));
    EXPECT_EQ(texts(rows(QStringLiteral("EXEC dbo.usp_GetCustomerOrders 1"))),
              (QList<QStringList>{{"2", "2026-12-02T00:00:00.000", "O"}, {"1", "2026-12-01T00:00:00.000", "O"}}));
    run(QStringLiteral("EXEC dbo.usp_CloseOrder 1"));
    const ServerMessage missing = fail(QStringLiteral("EXEC dbo.usp_CloseOrder 99"));
    EXPECT_EQ(missing.number, 50000);
    EXPECT_EQ(missing.text, QStringLiteral("Order 99 does not exist."));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT OrderId, CustomerName FROM dbo.vw_OpenOrders"))),
              (QList<QStringList>{{"2", "Contoso"}}));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT COUNT(*) FROM dbo.vw_ProductList"))), (QList<QStringList>{{"1"}}));
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT SUM(dbo.fn_LineTotal(l.Quantity, p.UnitPrice)) FROM dbo.OrderLines l "
                                        "JOIN dbo.Products p ON p.ProductId = l.ProductId"))),
              (QList<QStringList>{{"12.5000"}})); // a SUM of money is money, shown with its four decimals
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT OrderId, Status FROM dbo.fn_OrdersOfCustomer(1) ORDER BY OrderId"))),
              (QList<QStringList>{{"1", "C"}, {"2", "O"}}));
    run(QStringLiteral("DELETE FROM dbo.OrderLines WHERE LineNumber = 2"));
    // Two inserted orders and one closed: three CHANGE rows; one deleted line.
    EXPECT_EQ(texts(rows(QStringLiteral("SELECT Action, COUNT(*) FROM dbo.OrderAudit GROUP BY Action ORDER BY "
                                        "Action"))),
              (QList<QStringList>{{"CHANGE", "3"}, {"LINEDEL", "1"}}));
}
