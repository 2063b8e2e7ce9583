#include "core/common/modFSO.h"
#include "core/docgen/DocGenDriver.h"
#include "core/docgen/DocGenProject.h"
#include "core/docgen/DocGenSteps.h"
#include "core/objects/ObjectModelFixture.h"
#include "platform/base/KovraError.h"
#include "platform/localdb/LocalDb.h"
#include "support/QtPrinters.h"
#include "support/StoreDamage.h"
#include "support/StoreMessages.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class DocGenRun : public ObjectModelFixture
{
protected:
    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        exec(QStringLiteral("CREATE PROCEDURE dbo.GetOrders @id int AS SELECT @id"));
        exec(QStringLiteral("CREATE VIEW dbo.vwCustomers AS SELECT 1 AS CustomerID"));
        m_settings.DocumentType = QStringLiteral("HTML");
        m_settings.GenerateName = m_out.filePath(QStringLiteral("doc.html"));
    }

    // Runs to the end (or cancels once the given step is current) and answers the outcome.
    DocGenDriver::Outcome run(DocGenModule *module, qint32 cancelAtStep = -1)
    {
        DocGenDriver driver(*m_db, m_settings, module, m_steps);
        m_steps.Build(driver.Kinds(), module ? DocGenSteps::RunKind::Module : DocGenSteps::RunKind::Complete,
                      m_settings.IncludeModuleSummay);
        QEventLoop loop;
        DocGenDriver::Outcome outcome{};
        QObject::connect(
            &driver, &DocGenDriver::Finished, &loop,
            [&](DocGenDriver::Outcome o, const std::optional<JobError> &error, const OperationNotices &notices) {
                outcome = o;
                m_error = error;
                m_notices = notices;
                loop.quit();
            });
        QObject::connect(&driver, &DocGenDriver::Changed, &loop, [&] {
            if (cancelAtStep > 0 && m_steps.CurrentStep() >= cancelAtStep)
                driver.Cancel();
        });
        driver.Start();
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        return outcome;
    }

    QTemporaryDir m_out;
    DocGenProject m_settings;
    DocGenSteps m_steps;
    std::optional<JobError> m_error;
    OperationNotices m_notices;
    // The error's text, for a failed expectation's message.
    std::string errorText() const { return m_error ? m_error->text.toStdString() : std::string(); }
};

TEST_F(DocGenRun, CompleteDocumentOfTheDatabase)
{
    ASSERT_EQ(run(nullptr), DocGenDriver::Outcome::Generated) << errorText();
    const QString page = ReadTextFile(m_settings.GenerateName, false);
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>Stored Procedures</h2>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>GetOrders</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td width=\"65%\">@id</td>"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<td>vwCustomers</td>")));
    for (const auto &line : m_steps.Lines())
        EXPECT_EQ(line.Status, QStringLiteral("Completed")) << line.Text.toStdString();
}

TEST_F(DocGenRun, ModuleDocumentListsTheReferences)
{
    const QString source = m_out.filePath(QStringLiteral("app/main.sql"));
    QDir().mkpath(m_out.filePath(QStringLiteral("app")));
    WriteNewTextFile(source, QStringLiteral("-- start\nexec dbo.GetOrders 1\nselect * from vwCustomers"));
    DocGenModule module;
    module.Name = QStringLiteral("App");
    module.Path = m_out.filePath(QStringLiteral("app/"));
    module.Files().Add(source);
    m_settings.IncludeModuleSummay = true;
    ASSERT_EQ(run(&module), DocGenDriver::Outcome::Generated) << errorText();
    const QString page = ReadTextFile(m_settings.GenerateName, false);
    EXPECT_TRUE(page.contains(QStringLiteral("<h4>Stored Procedures:</h4>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"line\">2</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("exec <span class=\"contextobject\">dbo.GetOrders</span> 1")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"line\">3</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"#file1\">main.sql:</a>")));
    EXPECT_EQ(m_steps.Lines().size(), 15);
}

TEST_F(DocGenRun, FailedWriteEndsTheRunAndLeavesNoFile)
{
    m_settings.GenerateName = m_out.filePath(QStringLiteral("missing/doc.html"));
    EXPECT_EQ(run(nullptr), DocGenDriver::Outcome::Failed);
    ASSERT_TRUE(m_error);
    EXPECT_EQ(m_error->code, JobErrorCode::Failed);
    EXPECT_EQ(m_error->number, KovraError::kFileError);
    EXPECT_TRUE(m_error->text.contains(QStringLiteral("Could not write the file"))) << errorText();
    EXPECT_FALSE(FileExists(m_settings.GenerateName));
}

TEST_F(DocGenRun, CancelStopsWithoutWriting)
{
    WriteNewTextFile(m_settings.GenerateName, QStringLiteral("old"));
    // The run is on a worker: slowed, each step outlasts the report of its start, so the cancel
    // that report triggers reaches the run while the step is still going, however fast the machine.
    struct DelayReset
    {
        ~DelayReset() { localdb::setCommandDelay(0); }
    } reset;
    localdb::setCommandDelay(25);
    // Steps 1 to 4 reload the kinds and read their objects.
    for (qint32 step : {1, 4}) {
        EXPECT_EQ(run(nullptr, step), DocGenDriver::Outcome::Cancelled) << step;
        EXPECT_EQ(ReadTextFile(m_settings.GenerateName, false), QStringLiteral("old"));
    }
}

// What the store refused while a kind was reloaded (a store-only procedure whose text it cannot
// hand out) comes with the run's end, whichever way the run ended, for the window to tell first;
// the run tells nothing itself.
TEST_F(DocGenRun, WhatTheStoreRefusedInAReloadComesWithTheRunsEnd)
{
    const QString item = QStringLiteral("700001.sp");
    addItem(item, QStringLiteral("CREATE PROCEDURE dbo.Gone AS SELECT 1"));
    ASSERT_GT(spoilStoredText(dataFile(), item), 0);
    const ScriptedUserInterface::Shown refusal = StoreRefusal([&] { m_vss->ItemContent(item); });
    const OperationNotice storeError{refusal.text, NoticeIcon::Critical, refusal.title};
    m_ui->refuseMessages = true;
    struct Allowed
    {
        ScriptedUserInterface &ui;
        ~Allowed() { ui.refuseMessages = false; }
    } allowed{*m_ui};

    EXPECT_EQ(run(nullptr), DocGenDriver::Outcome::Generated) << errorText();
    EXPECT_EQ(m_notices, OperationNotices{storeError});
    EXPECT_TRUE(ReadTextFile(m_settings.GenerateName, false).contains(QStringLiteral("<td>700001</td>")))
        << "the object is documented under its id";

    m_settings.GenerateName = m_out.filePath(QStringLiteral("missing/doc.html"));
    EXPECT_EQ(run(nullptr), DocGenDriver::Outcome::Failed);
    EXPECT_EQ(m_notices, OperationNotices{storeError});

    // Slowed as above, so that the cancel reaches the run while the fourth kind is read.
    struct DelayReset
    {
        ~DelayReset() { localdb::setCommandDelay(0); }
    } reset;
    localdb::setCommandDelay(25);
    EXPECT_EQ(run(nullptr, 4), DocGenDriver::Outcome::Cancelled);
    EXPECT_EQ(m_notices, OperationNotices{storeError});
}

} // namespace
