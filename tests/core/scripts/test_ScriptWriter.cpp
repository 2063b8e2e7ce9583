#include "ScriptFixture.h"
#include "core/common/modFSO.h"
#include "core/model/KOVRAPermissions.h"
#include "core/jobs/JobContext.h"
#include "core/jobs/JobShared.h"
#include "core/scripts/ScriptSearchJob.h"
#include "core/scripts/ScriptWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

TEST(ScriptLayout, BannerAndBoxLinesHaveTheirWidths)
{
    const QStringList banner =
        ScriptWriter::Banner(QDateTime(QDate(2004, 3, 5), QTime(14, 7, 9))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(banner.size(), 11); // eight lines, two empty lines, and what follows the last CR LF
    EXPECT_EQ(banner[0].size(), 65);
    EXPECT_EQ(banner[7].size(), 66);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(banner[i].size(), 65) << i;
    EXPECT_EQ(banner[3], QStringLiteral(" ***       KOVRA") + QString(46, QLatin1Char(' ')) + QStringLiteral("***"));
    EXPECT_EQ(banner[5], QStringLiteral(" ***       Date Created:  05.03.2004 14:07:09") +
                             QString(17, QLatin1Char(' ')) + QStringLiteral("***"));

    QString script;
    ScriptWriter::AddSection(script, QString(), QStringLiteral("Create objects"));
    EXPECT_EQ(script, QString());
    ScriptWriter::AddSection(script, QStringLiteral("X\r\n"), QStringLiteral("Create objects"));
    const QStringList box = script.split(QStringLiteral("\r\n"));
    EXPECT_EQ(box[1],
              QStringLiteral(" *** Start: Create objects") + QString(35, QLatin1Char(' ')) + QStringLiteral(" ***"));
    EXPECT_EQ(box[7],
              QStringLiteral(" *** End: Create objects") + QString(37, QLatin1Char(' ')) + QStringLiteral(" ***"));
    EXPECT_EQ(box[1].size(), 65);
    EXPECT_EQ(box[7].size(), 65);
}

class ScriptFile : public ScriptFixture
{
protected:
    // The golden project: a table the objects use, one object of each kind stored in the store
    // (with an inline and a multi-statement table-valued function beside the scalar one),
    // permissions for a role, and one procedure that exists only in SQL Server.
    void makeShop()
    {
        exec(QStringLiteral("CREATE TABLE dbo.Orders (id int NOT NULL, amount money NULL)"));
        exec(QStringLiteral("CREATE ROLE sales"));
        stored(QStringLiteral("StoredProcedures"), QStringLiteral("GetOrders"),
               QStringLiteral("CREATE PROCEDURE dbo.GetOrders\r\nAS\r\nSELECT id, amount FROM dbo.Orders"));
        stored(QStringLiteral("UserDefinedFunctions"), QStringLiteral("Twice"),
               QStringLiteral("CREATE FUNCTION dbo.Twice (@n int) RETURNS int AS BEGIN RETURN @n * 2 END"));
        stored(QStringLiteral("UserDefinedFunctions"), QStringLiteral("OrdersOver"),
               QStringLiteral("CREATE FUNCTION dbo.OrdersOver (@amount money) RETURNS TABLE AS RETURN "
                              "(SELECT id, amount FROM dbo.Orders WHERE amount > @amount)"));
        stored(QStringLiteral("UserDefinedFunctions"), QStringLiteral("OrderIds"),
               QStringLiteral("CREATE FUNCTION dbo.OrderIds () RETURNS @ids TABLE (id int) AS BEGIN "
                              "INSERT INTO @ids SELECT id FROM dbo.Orders RETURN END"));
        stored(QStringLiteral("Views"), QStringLiteral("BigOrders"),
               QStringLiteral("CREATE VIEW dbo.BigOrders AS SELECT id, amount FROM dbo.Orders WHERE amount > 100"));
        stored(QStringLiteral("Triggers"), QStringLiteral("OrdersAudit"),
               QStringLiteral("CREATE TRIGGER dbo.OrdersAudit ON dbo.Orders FOR INSERT AS SET NOCOUNT ON"));
        exec(QStringLiteral("CREATE PROCEDURE dbo.Unstored AS SELECT 2 AS two"));
        exec(QStringLiteral("GRANT EXECUTE ON dbo.GetOrders TO sales"));
        exec(QStringLiteral("GRANT EXECUTE ON dbo.Twice TO sales"));
        exec(QStringLiteral("GRANT SELECT ON dbo.BigOrders TO sales"));
        exec(QStringLiteral("DENY DELETE ON dbo.BigOrders TO sales"));
        exec(QStringLiteral("GRANT SELECT ON dbo.OrdersOver TO sales"));
        exec(QStringLiteral("DENY INSERT ON dbo.OrderIds TO sales"));
    }
    QString scriptPath() const { return m_dir.filePath(QStringLiteral("deploy.sql")); }
    // Runs kovra-localdb with the arguments; its exit code, with its output in output.
    int tool(const QStringList &arguments, QString &output)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(KOVRA_LOCALDB_TOOL), arguments);
        p.waitForFinished(60000);
        output = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_F(ScriptFile, AllObjectsScriptEqualsTheGoldenFileAndRunsOnAFreshDatabase)
{
    makeShop();
    ScriptObjectSearch search(*m_db, m_creator, m_steps);
    ASSERT_EQ(search.FindAllObjects(), ScriptObjectSearch::Outcome::Found);
    m_creator.SetDropObjects(true);
    m_creator.SetCreatePermission(true);
    OperationNotices notices;
    ASSERT_TRUE(ScriptWriter::WriteScriptFile(m_creator, ScriptType::AllObjects, m_steps,
                                              QDateTime(QDate(2026, 12, 14), QTime(10, 30, 5)), scriptPath(), notices));
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(
        stepTexts(),
        (QStringList{"Step 1 - Create script to drop objects", "Step 2 - Create Script to Create Objects",
                     "Step 3 - Create script to mirror object permissions", "Step 4 - Save script to script file"}));

    QFile written(scriptPath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile golden(QStringLiteral(KOVRA_SCRIPT_FIXTURES "/all_objects.sql"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray actual = written.readAll();

    EXPECT_EQ(actual, golden.readAll()) << actual.toStdString();
    EXPECT_TRUE(actual.contains("GRANT SELECT ON [dbo].[OrdersOver] TO [sales]\r\n"));
    EXPECT_TRUE(actual.contains("DENY INSERT ON [dbo].[OrderIds] TO [sales]\r\n"));
    for (const char *function : {"OrdersOver", "OrderIds"})
        EXPECT_FALSE(actual.contains("EXECUTE ON [dbo].[" + QByteArray(function) + "]")) << function;

    // The target database has the table and the role; the script brings every object with its
    // permissions.
    QString output;
    ASSERT_EQ(tool({QStringLiteral("create-database"), QStringLiteral("Fresh")}, output), 0) << output.toStdString();
    const QString prepare = m_dir.filePath(QStringLiteral("prepare.sql"));
    OverwriteTextFile(prepare, QStringLiteral("CREATE TABLE dbo.Orders (id int NOT NULL, amount money NULL)\nGO\n"
                                              "CREATE ROLE sales\nGO\n"));
    ASSERT_EQ(tool({QStringLiteral("run"), QStringLiteral("-d"), QStringLiteral("Fresh"), prepare}, output), 0)
        << output.toStdString();
    ASSERT_EQ(tool({QStringLiteral("run"), QStringLiteral("-d"), QStringLiteral("Fresh"), scriptPath()}, output), 0)
        << output.toStdString();
    // Run twice: the drop section makes the script repeatable.
    ASSERT_EQ(tool({QStringLiteral("run"), QStringLiteral("-d"), QStringLiteral("Fresh"), scriptPath()}, output), 0)
        << output.toStdString();

    auto fresh = std::make_shared<KOVRASQL>();
    ASSERT_NO_THROW(fresh->OpenConnection({.server = QStringLiteral("(localdb)"),
                                           .database = QStringLiteral("Fresh"),
                                           .authentication = SQLAuthentication::Windows}));
    QStringList objects;
    auto rs = fresh->OpenRecordset(
        QStringLiteral("SELECT name FROM sysobjects WHERE xtype IN ('P', 'V', 'FN', 'IF', 'TF', 'TR') ORDER BY name"));
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        objects << rs->Value(QStringLiteral("name")).toString();
    EXPECT_EQ(objects, (QStringList{"BigOrders", "GetOrders", "OrderIds", "OrdersAudit", "OrdersOver", "Twice",
                                    "Unstored"}));
    EXPECT_EQ(fresh->GetObjectText(fresh->GetObjectID(QStringLiteral("Unstored"), QStringLiteral("dbo"))).trimmed(),
              QStringLiteral("CREATE PROCEDURE dbo.Unstored AS SELECT 2 AS two"));
    // Permission modes: 1 EXECUTE only, 2 EXECUTE and REFERENCES, 0 the table rights; a function
    // returning a table takes the table rights although its kind's mode is 2.
    for (const auto &[name, mode] : {std::pair{"GetOrders", 1}, std::pair{"Twice", 2}, std::pair{"BigOrders", 0},
                                     std::pair{"OrdersOver", 2}, std::pair{"OrderIds", 2}}) {
        const QString there =
            KOVRAPermissions::ReadFor(fresh, fresh->GetObjectID(QString::fromLatin1(name), QStringLiteral("dbo")),
                                      qint16(mode), true, 0)
                ->CreateScript();
        EXPECT_FALSE(there.isEmpty()) << name;
        EXPECT_EQ(
            there,
            KOVRAPermissions::ReadFor(m_sql, idOf(QString::fromLatin1(name)), qint16(mode), true, 0)->CreateScript())
            << name;
    }
}

// A stored text the store cannot hand out is scripted as no text, and the store's error is handed
// back, in the order the sections met it; every other object is scripted as always, and nothing is
// shown by the writer.
TEST_F(ScriptFile, AStoredTextThatCannotBeReadIsHandedBackAndTheRestIsWritten)
{
    const QString fineText = QStringLiteral("CREATE PROCEDURE dbo.Fine AS SELECT 1 AS one");
    const auto fine = stored(QStringLiteral("StoredProcedures"), QStringLiteral("Fine"), fineText);
    const auto brokenNew = stored(QStringLiteral("StoredProcedures"), QStringLiteral("BrokenNew"),
                                  QStringLiteral("CREATE PROCEDURE dbo.BrokenNew AS SELECT 2 AS two"));
    const auto brokenAltered = stored(QStringLiteral("StoredProcedures"), QStringLiteral("BrokenAltered"),
                                      QStringLiteral("CREATE PROCEDURE dbo.BrokenAltered AS SELECT 3 AS three"));
    for (const auto &[object, action] : {std::pair{brokenAltered, ScriptAction::Alter},
                                         std::pair{brokenNew, ScriptAction::Create},
                                         std::pair{fine, ScriptAction::Create}}) {
        const auto &entry = m_creator.ObjectsToScript().Add();
        entry->SetScriptObject(object);
        entry->SetAction(action);
    }
    const OperationNotice newError = spoiled(brokenNew);
    const OperationNotice alteredError = spoiled(brokenAltered);

    OperationNotices notices;
    std::optional<QString> script;
    {
        const MessagesRefused refused(*m_ui);
        script = ScriptWriter::CreateScript(m_creator, ScriptType::TimeFrame, m_steps,
                                            QDateTime(QDate(2026, 1, 1), QTime()), notices);
    }
    ASSERT_TRUE(script.has_value());
    // The create section comes first, then the update section.
    EXPECT_EQ(notices, (OperationNotices{newError, alteredError}));
    EXPECT_TRUE(script->contains(fineText + QStringLiteral("\r\nGO\r\n\r\n"))) << script->toStdString();
    EXPECT_TRUE(script->contains(QStringLiteral(" *** Start: Update objects")));
    EXPECT_FALSE(script->contains(QStringLiteral("BrokenNew")));
    EXPECT_FALSE(script->contains(QStringLiteral("BrokenAltered")));
}

// The writer's job hands back what it met together with the error that stopped it, so that the
// window tells both in the order met: a stored text it could not read, then a script file that
// cannot be written.
TEST_F(ScriptFile, TheWriterJobHandsBackItsNoticesWithTheErrorThatStoppedIt)
{
    const auto broken = stored(QStringLiteral("StoredProcedures"), QStringLiteral("Broken"),
                               QStringLiteral("CREATE PROCEDURE dbo.Broken AS SELECT 1 AS one"));
    const OperationNotice storeError = spoiled(broken);
    ScriptSearchJob::WriteInput input;
    input.type = ScriptType::AllObjects;
    input.created = QDateTime(QDate(2026, 1, 1), QTime());
    const auto &entry = input.objects.Add();
    entry->SetScriptObject(broken);
    entry->SetAction(ScriptAction::Create);
    // A folder stands where the file goes: the file cannot be written.
    input.path = scriptPath();
    ASSERT_TRUE(QDir().mkpath(input.path));

    JobContext context(std::make_shared<JobShared>(nullptr, 0));
    std::optional<ScriptSearchJob::WriteResult> result;
    {
        const MessagesRefused refused(*m_ui);
        result = ScriptSearchJob::Write(context, input);
    }
    EXPECT_FALSE(result->written);
    EXPECT_EQ(result->notices, OperationNotices{storeError});
    ASSERT_TRUE(result->error);
    EXPECT_NE(result->error->code, JobErrorCode::Cancelled);
    EXPECT_TRUE(result->error->text.contains(input.path)) << result->error->text.toStdString();
    EXPECT_TRUE(QFileInfo(input.path).isDir());
}

TEST_F(ScriptFile, ChangeScriptHasCreateUpdateAndDropSectionsInOrderAndNoDropAll)
{
    const auto created = stored(QStringLiteral("StoredProcedures"), QStringLiteral("Created"),
                                QStringLiteral("CREATE PROCEDURE dbo.Created AS SELECT 1 AS one"));
    const auto altered = stored(QStringLiteral("StoredProcedures"), QStringLiteral("Altered"),
                                QStringLiteral("CREATE PROCEDURE dbo.Altered AS SELECT 1 AS one"));
    changed(altered, QStringLiteral("CREATE PROCEDURE dbo.Altered AS SELECT 2 AS two"));
    const auto dropped = stored(QStringLiteral("StoredProcedures"), QStringLiteral("Dropped"),
                                QStringLiteral("CREATE PROCEDURE dbo.Dropped AS SELECT 3 AS three"));
    auto add = [this](const std::shared_ptr<KOVRAVersionedItem> &object, ScriptAction action, int version) {
        const auto &entry = m_creator.ObjectsToScript().Add();
        entry->SetScriptObject(object);
        entry->SetAction(action);
        entry->SetVersionNumber(version);
    };
    add(dropped, ScriptAction::Drop, -1);
    add(altered, ScriptAction::Alter, 1);
    add(created, ScriptAction::Create, -1);
    add(created, ScriptAction::CreatedAndDeleted, -1);
    m_creator.SetDropObjects(true);

    OperationNotices notices;
    const auto script = ScriptWriter::CreateScript(m_creator, ScriptType::TimeFrame, m_steps,
                                                   QDateTime(QDate(2026, 1, 1), QTime()), notices);
    ASSERT_TRUE(script.has_value());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(stepTexts(),
              (QStringList{"Step 1 - Create Script to Create Objects", "Step 2 - Create script to alter Objects",
                           "Step 3 - Create script to drop Objects", "Step 4 - Save script to script file"}));
    EXPECT_FALSE(script->contains(QStringLiteral("Drop all objects if they exist")));
    const qsizetype create = script->indexOf(QStringLiteral(" *** Start: Create objects"));
    const qsizetype update = script->indexOf(QStringLiteral(" *** Start: Update objects"));
    const qsizetype drop = script->indexOf(QStringLiteral(" *** Start: Drop objects"));
    EXPECT_TRUE(create > 0 && create < update && update < drop) << script->toStdString();
    // The alter entry scripts the version it names, turned into ALTER.
    EXPECT_TRUE(script->contains(QStringLiteral("ALTER PROCEDURE dbo.Altered AS SELECT 1 AS one\r\nGO\r\n\r\n")));
    EXPECT_EQ(script->count(QStringLiteral("CREATE PROCEDURE dbo.Created")), 1);
    EXPECT_TRUE(script->contains(QStringLiteral("DROP PROCEDURE [dbo].[Dropped]\r\nGO\r\n")));

    // Cancelled, the writer leaves an existing file as it was.
    OverwriteTextFile(scriptPath(), QStringLiteral("old"));
    m_steps.RequestCancel();
    EXPECT_FALSE(ScriptWriter::WriteScriptFile(m_creator, ScriptType::TimeFrame, m_steps, QDateTime::currentDateTime(),
                                               scriptPath(), notices));
    EXPECT_EQ(ReadTextFile(scriptPath(), false), QStringLiteral("old"));
}
