#pragma once

#include "app/connections/frmSQLPassword.h"
#include "app/connections/frmVSSNewProject.h"
#include "app/connections/frmVSSPassword.h"
#include "app/connections/frmVSSProjectBrowser.h"
#include "app/docgen/frmDocumentGenerationProgress.h"
#include "app/docgen/frmDocumentGenerationStart.h"
#include "app/docgen/frmModuleMaint.h"
#include "app/docgen/frmModuleManager.h"
#include "app/editors/SQLTextEditor.h"
#include "app/editors/frmComment.h"
#include "app/editors/frmEditObjectTextSavePrompt.h"
#include "app/editors/frmItemDescription.h"
#include "app/editors/frmItemHistory.h"
#include "app/editors/frmRenameObject.h"
#include "app/editors/frmSQLQuery.h"
#include "app/editors/frmUndelete.h"
#include "core/jobs/JobRunner.h"
#include "app/editors/multiGrid.h"
#include "app/options/frmOptions.h"
#include "app/projects/frmProjectBrowser.h"
#include "app/projects/frmProjectDetails.h"
#include "app/routes/WindowRoutes.h"
#include "app/scripts/frmScriptCreator.h"
#include "app/startup/HelpWindow.h"
#include "app/startup/frmAbout.h"
#include "app/startup/frmInitialize.h"
#include "app/startup/frmSystem.h"
#include "app/sync/frmSyncDiff.h"
#include "app/sync/frmSyncProcess.h"
#include "app/sync/frmSyncResults.h"
#include "core/docgen/DocGenProject.h"
#include "core/scripts/ScriptFixture.h"
#include "support/RecordingMainServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// Every window of the program but the main window, each made as its own tests make it, on the
// object-model project with a few paired procedures.
class WindowCatalogue : public ScriptFixture
{
protected:
    struct Window
    {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> make;
        // For a dialog that only shows itself modally: opens it, and returns when it is closed.
        std::function<void()> openModal;
    };

    void SetUp() override
    {
        ScriptFixture::SetUp();
        m_services = std::make_unique<RecordingMainServices>(m_db.get());
        m_procedure = storedProcedure(QStringLiteral("ListCustomers"), QStringLiteral("SELECT 1 AS one"));
        storedProcedure(QStringLiteral("ListOrders"), QStringLiteral("SELECT 2 AS two"));
        m_docgen.Modules().Add().Name = QStringLiteral("Ordering");
    }
    void TearDown() override
    {
        m_services.reset();
        ScriptFixture::TearDown();
    }

    // Runs check on the window of entry, shown, once the jobs it started (reading its lists) have
    // ended; a modal dialog is checked while it shows and then closed with Esc.
    void withWindow(const Window &entry, const std::function<void(QWidget *)> &check)
    {
        if (entry.make) {
            std::unique_ptr<QWidget> w = entry.make();
            ASSERT_NE(w, nullptr) << entry.name;
            w->show();
            waitForJobs(w.get());
            check(w.get());
        } else {
            bool seen = false;
            QTimer::singleShot(50, [&] {
                QWidget *dialog = QApplication::activeModalWidget();
                seen = dialog != nullptr;
                if (!dialog)
                    return;
                waitForJobs(dialog);
                check(dialog);
                QTest::keyClick(dialog, Qt::Key_Escape);
            });
            entry.openModal();
            EXPECT_TRUE(seen) << entry.name;
        }
        m_ui->clear();
    }

    static void waitForJobs(QWidget *window)
    {
        for (const QPointer<JobRunner> runner : window->findChildren<JobRunner *>())
            EXPECT_TRUE(QTest::qWaitFor([runner] { return !runner || !runner->isRunning(); }, 20000))
                << "a job never ended";
    }

    std::unique_ptr<QWidget> child(KOVRAChildWindow *w) { return std::unique_ptr<QWidget>(w ? w->widget() : nullptr); }

    std::vector<Window> windows()
    {
        KOVRAMainServices &services = *m_services;
        KOVRADatabase &db = *m_db;
        const SyncProblems problems{
            {QStringLiteral("1"), QStringLiteral("StoredProcedure"), true, true, true,
             QStringLiteral("dbo.ListCustomers"), QStringLiteral("Stored Procedure")},
            {QStringLiteral("2"), QStringLiteral("View"), true, false, false, QStringLiteral("dbo.OpenOrders"),
             QStringLiteral("View")},
        };
        return {
            {"about", [] { return std::make_unique<frmAbout>(); }},
            {"system", [] { return std::make_unique<frmSystem>(); }},
            {"startup", [] { return std::make_unique<frmInitialize>(frmInitialize::Steps{}); }},
            {"sql-password", [] { return std::make_unique<frmSQLPassword>(); }},
            {"store-password", [] { return std::make_unique<frmVSSPassword>(); }},
            {"store-new-project", [] { return std::make_unique<frmVSSNewProject>(); }},
            {"store-project-browser", [] { return std::make_unique<frmVSSProjectBrowser>(); }},
            {"help", [] { return std::make_unique<HelpWindow>(); }},
            {"project-browser",
             [&db] {
                 auto w = std::make_unique<frmProjectBrowser>(db, frmProjectBrowser::Wizard{});
                 w->ProjectBrowser();
                 return w;
             }},
            {"project-details", [&db] { return std::make_unique<frmProjectDetails>(db); }},
            {"options", [&db] { return std::make_unique<frmOptions>(db, frmOptions::Hooks{}); }},
            {"text-editor", [&] { return child(MakeWindowRoutes().OpenObject(services, m_procedure)); }},
            {"permission-editor",
             [&] { return child(MakeWindowRoutes().EditObjectPermissions(services, m_procedure)); }},
            {"query-window",
             [&] {
                 auto w = std::make_unique<frmSQLQuery>(services);
                 w->OpenSQLQuery(&db);
                 return w;
             }},
            {"query-results",
             [&] {
                 auto w = std::make_unique<frmSQLQuery>(services);
                 w->OpenSQLQuery(&db);
                 w->Editor()->SetText(QStringLiteral("SELECT 1 AS one, 'first' AS label"));
                 QSignalSpy finished(w->Results(), &multiGrid::runFinished);
                 w->ExecuteQueryText();
                 finished.wait(15000);
                 return w;
             }},
            {"history", [this] { return std::make_unique<frmItemHistory>(m_procedure); }},
            {"comment", nullptr,
             [] {
                 QString comment;
                 frmComment::GetComment(comment);
             }},
            {"description", nullptr,
             [] {
                 QString text;
                 frmItemDescription::GetDescription(QStringLiteral("Lists the customers."), text);
             }},
            {"save-prompt", nullptr, [&db] { frmEditObjectTextSavePrompt::ChangesMade(db, false); }},
            {"rename", [] { return std::make_unique<frmRenameObject>(); }},
            {"undelete", nullptr,
             [this] {
                 auto deleted = storedProcedure(QStringLiteral("OldOrders"), QStringLiteral("SELECT 3 AS three"));
                 EXPECT_TRUE(
                     m_db->DeleteItem(QStringLiteral("StoredProcedure"), QStringLiteral("I") + deleted->DBID()));
                 MakeWindowRoutes().ShowDeletedItems(*m_services);
             }},
            {"sync-process", [&services] { return std::make_unique<frmSyncProcess>(services); }},
            {"sync-results", [&services, problems] { return std::make_unique<frmSyncResults>(services, problems); }},
            {"sync-differences",
             [&services] {
                 return std::make_unique<frmSyncDiff>(services, QStringLiteral("dbo.ListCustomers"),
                                                      QStringLiteral("SELECT 1 AS one"),
                                                      QStringLiteral("SELECT 2 AS two"));
             }},
            {"script-wizard", [&services] { return std::make_unique<frmScriptCreator>(services); }},
            {"script-wizard-custom-list",
             [&services] {
                 auto w = std::make_unique<frmScriptCreator>(services);
                 w->show();
                 w->findChild<QAbstractButton *>(QStringLiteral("optType4"))->setChecked(true);
                 w->findChild<QAbstractButton *>(QStringLiteral("cmdNext"))->click();
                 // The list's search runs as a job; the page shows when it has ended.
                 EXPECT_TRUE(QTest::qWaitFor([&w] { return w->isIdle(); }, 20000));
                 return w;
             }},
            {"documentation-start", [&db] { return std::make_unique<frmDocumentGenerationStart>(db); }},
            {"documentation-progress",
             [&db, this] { return std::make_unique<frmDocumentGenerationProgress>(db, m_docgen, nullptr); }},
            {"module-manager", [this] { return std::make_unique<frmModuleManager>(m_docgen); }},
            {"module", [this] { return std::make_unique<frmModuleMaint>(m_docgen, -1); }},
        };
    }

    std::unique_ptr<RecordingMainServices> m_services;
    std::shared_ptr<KOVRAVersionedItem> m_procedure;
    DocGenProject m_docgen;
};
