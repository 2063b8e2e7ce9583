#include "DemoData.h"
#include "core/database/KOVRADatabase.h"
#include "platform/registry/RegistryFile.h"
#include "platform/secrets/MemorySecretStore.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Runs a tool with every per-user folder inside home; returns its exit code.
int runTool(const QTemporaryDir &home, const QString &tool, const QStringList &arguments, QString *output)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    p.setProcessEnvironment(env);
    p.start(tool, arguments);
    p.waitForFinished(60000);
    *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
}

int runDemo(const QTemporaryDir &home, QString *output)
{
    return runTool(home, QStringLiteral(KOVRA_DEMO_TOOL), {}, output);
}

// Runs a script in the demo database with kovra-localdb; returns its exit code.
int runInDemoDatabase(const QTemporaryDir &home, const QString &script, QString *output)
{
    const QString file = home.filePath(QStringLiteral("script.sql"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(script.toUtf8()) < 0)
        return -1;
    f.close();
    return runTool(home, QStringLiteral(KOVRA_LOCALDB_TOOL),
                   {QStringLiteral("run"), QStringLiteral("-d"), QStringLiteral("KovraDemo"), file}, output);
}

// The labelled values of kovra-localdb's output: each result row "label<TAB>value".
QMap<QString, QString> labelledValues(const QString &output)
{
    QMap<QString, QString> values;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() == 2 && !cells[0].isEmpty())
            values.insert(cells[0], cells[1]);
    }
    return values;
}
} // namespace

TEST(KovraDemo, SetsUpAReadyProjectOnceAndChangesNothingTheSecondTime)
{
    QTemporaryDir home;
    QString output;
    ASSERT_EQ(runDemo(home, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Added 9 objects")));

    const QString work = home.filePath(QStringLiteral("data/kovra/demo/work"));
    const QStringList items = QDir(work).entryList(QDir::Files);
    EXPECT_EQ(items.filter(QStringLiteral(".sp")).size(), 3);
    EXPECT_EQ(items.filter(QStringLiteral(".vw")).size(), 2);
    EXPECT_EQ(items.filter(QStringLiteral(".udf")).size(), 2);
    EXPECT_EQ(items.filter(QStringLiteral(".trg")).size(), 2);
    EXPECT_TRUE(items.contains(QStringLiteral("SyncHistory")));

    KOVRADatabase database(std::make_shared<RegistryFile>(home.filePath(QStringLiteral("config/kovra/registry.json"))),
                           std::make_shared<MemorySecretStore>(), home.filePath(QStringLiteral("user")));
    const auto project = database.FindProjectByID(1);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->Name(), QStringLiteral("KOVRA Demo"));
    EXPECT_EQ(project->SQL()->Server(), QStringLiteral("(localdb)"));
    EXPECT_EQ(project->VSS()->Project(), QStringLiteral("$/KovraDemo"));

    ASSERT_EQ(runDemo(home, &output), 0) << output.toStdString();
    EXPECT_EQ(output.trimmed(), QStringLiteral("The demo project \"KOVRA Demo\" is ready."));
    EXPECT_EQ(database.GetRegistryProjectCount(), 1);
}

// The demo's tables hold the generated sample rows, so a first query returns something, and its
// procedures, views, functions and triggers work on them.
TEST(KovraDemo, TablesHoldSampleRowsThatTheDemoObjectsWorkOn)
{
    QTemporaryDir home;
    QString output;
    ASSERT_EQ(runDemo(home, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("with %1 sample rows").arg(DemoData::rowCount()))) << output.toStdString();

    const QString reads = QStringLiteral(
        "SELECT 'customers', COUNT(*) FROM dbo.Customers\n"
        "SELECT 'products', COUNT(*) FROM dbo.Products\n"
        "SELECT 'orders', COUNT(*) FROM dbo.Orders\n"
        "SELECT 'all rows', (SELECT COUNT(*) FROM dbo.Customers) + (SELECT COUNT(*) FROM dbo.Products)"
        " + (SELECT COUNT(*) FROM dbo.Orders) + (SELECT COUNT(*) FROM dbo.OrderLines)\n"
        "SELECT 'open orders', COUNT(*) FROM dbo.Orders o JOIN dbo.Customers c ON c.CustomerId = o.CustomerId"
        " WHERE o.Status = 'O'\n"
        "SELECT 'open orders view', COUNT(*) FROM dbo.vw_OpenOrders\n"
        "SELECT 'products view', COUNT(*) FROM dbo.vw_ProductList\n"
        "SELECT 'orders of 7', COUNT(*) FROM dbo.Orders WHERE CustomerId = 7\n"
        "SELECT 'orders of 7 function', COUNT(*) FROM dbo.fn_OrdersOfCustomer(7)\n"
        "SELECT 'line total', dbo.fn_LineTotal(3, 2.50)\n"
        "SELECT 'lines without a product', COUNT(*) FROM dbo.OrderLines l"
        " WHERE NOT EXISTS (SELECT 1 FROM dbo.Products p WHERE p.ProductId = l.ProductId)\n"
        "SELECT 'orders without a customer', COUNT(*) FROM dbo.Orders o"
        " WHERE NOT EXISTS (SELECT 1 FROM dbo.Customers c WHERE c.CustomerId = o.CustomerId)\n"
        "SELECT 'orders without lines', COUNT(*) FROM dbo.Orders o"
        " WHERE NOT EXISTS (SELECT 1 FROM dbo.OrderLines l WHERE l.OrderId = o.OrderId)\n");
    ASSERT_EQ(runInDemoDatabase(home, reads, &output), 0) << output.toStdString();
    const QMap<QString, QString> v = labelledValues(output);
    const struct
    {
        const char *label;
        QString expected;
    } exact[] = {
        {"customers", QString::number(DemoData::kCustomers)},
        {"products", QString::number(DemoData::kProducts)},
        {"orders", QString::number(DemoData::kOrders)},
        {"all rows", QString::number(DemoData::rowCount())},
        {"open orders view", v.value(QStringLiteral("open orders"))},
        {"products view", QString::number(DemoData::kProducts)},
        {"orders of 7 function", v.value(QStringLiteral("orders of 7"))},
        {"line total", QStringLiteral("7.5000")}, // the function answers money: four decimals
        {"lines without a product", QStringLiteral("0")},
        {"orders without a customer", QStringLiteral("0")},
        {"orders without lines", QStringLiteral("0")},
    };
    for (const auto &c : exact)
        EXPECT_EQ(v.value(QLatin1String(c.label)), c.expected) << c.label << "\n" << output.toStdString();
    EXPECT_GT(v.value(QStringLiteral("open orders")).toInt(), 0) << output.toStdString();
    EXPECT_GT(v.value(QStringLiteral("orders of 7")).toInt(), 0) << output.toStdString();

    // The procedure lists as many orders as the table holds for that customer.
    ASSERT_EQ(runInDemoDatabase(home, QStringLiteral("EXEC dbo.usp_GetCustomerOrders @CustomerId = 7"), &output), 0)
        << output.toStdString();
    // The procedure sets NOCOUNT ON, so its rows are counted as printed, one line per order; the
    // date as sqlcmd shows a datetime.
    static const QRegularExpression orderRow(
        QStringLiteral("^\\d+\\t\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t[A-Z]$"),
        QRegularExpression::MultilineOption);
    EXPECT_EQ(QString::number(output.count(orderRow)), v.value(QStringLiteral("orders of 7"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("rows affected"))) << output.toStdString();

    // Closing an open order, deleting a line and adding a customer, with the triggers' audit rows.
    const QString changes = QStringLiteral(
        "DECLARE @o int\n"
        "SELECT @o = MIN(OrderId) FROM dbo.Orders WHERE Status = 'O'\n"
        "EXEC dbo.usp_CloseOrder @o\n"
        "SELECT 'closed', Status FROM dbo.Orders WHERE OrderId = @o\n"
        "SELECT 'audit change', COUNT(*) FROM dbo.OrderAudit WHERE OrderId = @o AND Action = 'CHANGE'\n"
        "DELETE FROM dbo.OrderLines WHERE OrderId = @o AND LineNumber = 1\n"
        "SELECT 'audit line deleted', COUNT(*) FROM dbo.OrderAudit WHERE OrderId = @o AND Action = 'LINEDEL'\n"
        "EXEC dbo.usp_AddCustomer @CustomerId = 999, @Name = N'New Customer', @City = N'Oslo'\n"
        "SELECT 'customers after adding', COUNT(*) FROM dbo.Customers\n");
    ASSERT_EQ(runInDemoDatabase(home, changes, &output), 0) << output.toStdString();
    const QMap<QString, QString> after = labelledValues(output);
    EXPECT_EQ(after.value(QStringLiteral("closed")), QStringLiteral("C")) << output.toStdString();
    EXPECT_EQ(after.value(QStringLiteral("audit change")), QStringLiteral("2")) << "the insert and the update";
    EXPECT_EQ(after.value(QStringLiteral("audit line deleted")), QStringLiteral("1")) << output.toStdString();
    EXPECT_EQ(after.value(QStringLiteral("customers after adding")), QString::number(DemoData::kCustomers + 1));
    EXPECT_EQ(runInDemoDatabase(home, QStringLiteral("EXEC dbo.usp_CloseOrder 1"), &output), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("Order 1 does not exist."))) << output.toStdString();
}

// Two set-ups hold the same rows, and a second run leaves the rows as they were.
TEST(KovraDemo, SampleRowsAreTheSameInEverySetUp)
{
    const QString dump = QStringLiteral("SELECT * FROM dbo.Customers ORDER BY CustomerId\n"
                                        "SELECT * FROM dbo.Products ORDER BY ProductId\n"
                                        "SELECT * FROM dbo.Orders ORDER BY OrderId\n"
                                        "SELECT * FROM dbo.OrderLines ORDER BY OrderId, LineNumber\n");
    QTemporaryDir first;
    QTemporaryDir second;
    QString output;
    QString firstRows;
    QString secondRows;
    ASSERT_EQ(runDemo(first, &output), 0) << output.toStdString();
    ASSERT_EQ(runInDemoDatabase(first, dump, &firstRows), 0) << firstRows.toStdString();
    ASSERT_EQ(runDemo(second, &output), 0) << output.toStdString();
    ASSERT_EQ(runInDemoDatabase(second, dump, &secondRows), 0) << secondRows.toStdString();
    EXPECT_EQ(firstRows, secondRows);
    EXPECT_TRUE(firstRows.contains(QStringLiteral("David O'Neil"))) << "a quote in a name is stored as written";

    ASSERT_EQ(runDemo(first, &output), 0) << output.toStdString();
    ASSERT_EQ(runInDemoDatabase(first, dump, &output), 0);
    EXPECT_EQ(output, firstRows);
}

// A project list that cannot be read is left to the program: the demo set-up neither sets it
// aside nor overwrites it, and says why the project was not added; the program sets it aside with
// one message that names the copy it keeps; the next set-up adds the project.
TEST(KovraDemo, LeavesAnUnreadableProjectListToTheProgramWhichSaysWhereItKeptIt)
{
    QTemporaryDir home;
    const QString registry = home.filePath(QStringLiteral("config/kovra/registry.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(registry).absolutePath()));
    {
        QFile damaged(registry);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("{\"format\": \"kovra-registry\", \"ver");
    }
    QString output;
    ASSERT_EQ(runDemo(home, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("could not be read"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("is ready"))) << output.toStdString();
    EXPECT_EQ(QDir(QFileInfo(registry).absolutePath()).entryList(QDir::Files), QStringList{"registry.json"});

    {
        ScopedScriptedUI ui;
        ui->refuseMessages = true;
        KOVRADatabase database(std::make_shared<RegistryFile>(registry), std::make_shared<MemorySecretStore>(),
                               home.filePath(QStringLiteral("user")));
        OperationNotices notices;
        database.SetNoticeHandler([&notices](const OperationNotice &notice) { notices << notice; });
        EXPECT_EQ(database.GetRegistryProjectCount(), 0);
        database.GetRegistryProjectCount();
        const QStringList kept =
            QDir(QFileInfo(registry).absolutePath()).entryList({QStringLiteral("registry.json.unreadable-*")});
        ASSERT_EQ(kept.size(), 1);
        ASSERT_EQ(notices.size(), 1) << "said once";
        EXPECT_EQ(notices[0].title, QStringLiteral("Settings Not Readable"));
        EXPECT_EQ(notices[0].icon, NoticeIcon::Critical);
        EXPECT_TRUE(notices[0].text.contains(QDir(QFileInfo(registry).absolutePath()).filePath(kept[0])))
            << notices[0].text.toStdString();
        ui->refuseMessages = false;
    }

    ASSERT_EQ(runDemo(home, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Added the project"))) << output.toStdString();
}
