#include "app/mainwindow/DatabaseTree.h"
#include "app/mainwindow/DatabaseTreeModel.h"
#include "app/mainwindow/mdiMain.h"
#include "support/ProjectEnvironment.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = new mdiMain(m_hooks);
        m_env.database().SetMainWindowFactory([this] { return m_window; });
    }
    void TearDown() override { delete m_window; }

    // Opens a stored project as the browser would.
    void open(const QString &name)
    {
        auto p = m_env.database().FindProjectByID(m_env.storeProject(name));
        ASSERT_NO_THROW(p->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
        ASSERT_NO_THROW(p->VSS()->OpenConnection());
        m_env.database().OpenProject(p);
    }

    ScopedScriptedUI m_ui;
    ProjectEnvironment m_env;
    mdiMain::ProjectBrowserHooks m_hooks;
    mdiMain *m_window = nullptr;
};

// An editor window that refuses to close, as one whose save prompt was cancelled.
class StubbornEditor : public QWidget
{
protected:
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};
} // namespace

TEST_F(MainWindowTest, OpeningShowsTheProjectAndAsksForTheFirstSynchronization)
{
    m_ui->answerMsgBox(Msg::No);
    open(QStringLiteral("Sales"));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Sales - KOVRA"));
    const QStringList panels = m_window->statusPanelTexts();
    ASSERT_EQ(panels.size(), 9);
    EXPECT_EQ(panels[1], QStringLiteral("Sales"));
    EXPECT_EQ(panels[2], QStringLiteral("(localdb)"));
    EXPECT_EQ(panels[3], QStringLiteral("Sales"));
    EXPECT_EQ(panels[4], QStringLiteral("(Windows authentication)"));
    EXPECT_EQ(panels[6], QStringLiteral("$/Sales"));
    EXPECT_EQ(panels[7], QStringLiteral("anna"));

    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Start Synchronization Process?"));
    EXPECT_FALSE(m_env.database().Project()->IsFirstUserToConnect()) << "No records NoSyncWanted";

    // The next opening asks nothing.
    m_ui->clear();
    EXPECT_TRUE(m_window->CloseProject());
    open(QStringLiteral("Other"));
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_EQ(m_window->recentProjects(), (QStringList{"", "Other", "Sales"}));
}

TEST_F(MainWindowTest, SizeIsStoredOnlyWhenNotLoading)
{
    m_ui->answerMsgBox(Msg::No);
    open(QStringLiteral("Sales"));
    m_window->SetLoading(true);
    m_window->SetWidth(15 * 700);
    EXPECT_NE(m_env.database().WindowWidth(), 15 * 700);
    m_window->SetLoading(false);
    m_window->SetWidth(15 * 710);
    EXPECT_EQ(m_env.database().WindowWidth(), 15 * 710);

    m_window->SetDatabaseTreeVisible(false);
    EXPECT_FALSE(m_env.database().DBTVisible());
    m_window->SetExtraPanelVisible(false);
    EXPECT_FALSE(m_env.database().ExtraPanelVisible());
}

TEST_F(MainWindowTest, AnEditorThatRefusesKeepsTheMainWindow)
{
    m_ui->answerMsgBox(Msg::No);
    open(QStringLiteral("Sales"));
    QMdiSubWindow *sub = m_window->mdiArea()->addSubWindow(new StubbornEditor);
    sub->setProperty("tag", QStringLiteral("ALLOWEDIT"));
    sub->show();
    EXPECT_FALSE(m_window->CloseProject());
    EXPECT_TRUE(m_window->isVisible());
    delete sub;
    EXPECT_TRUE(m_window->CloseProject());
}

TEST_F(MainWindowTest, SwitchClosesThenOpensByName)
{
    QStringList opened;
    m_hooks.openRecent = [&](const QString &name) {
        opened << name;
        return true;
    };
    delete m_window;
    m_window = new mdiMain(m_hooks);
    m_ui->answerMsgBox(Msg::No);
    open(QStringLiteral("Sales"));
    m_window->SwitchProject(1, QString()); // number 1 is the open project
    m_window->SwitchProject(-1, QString());
    EXPECT_TRUE(opened.isEmpty());
    m_window->SwitchProject(-1, QStringLiteral("Elsewhere"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("Elsewhere")});
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(MainWindowTest, RootsThenOneLevelPerExpansion)
{
    {
        localdb::ConnectOptions options;
        options.database = QStringLiteral("Sales");
        options.trusted = true;
        localdb::Session::open(options)->execute(QStringLiteral("CREATE PROCEDURE dbo.usp_Ping AS SELECT 1"));
    }
    m_ui->answerMsgBox(Msg::No);
    open(QStringLiteral("Sales"));
    QTreeView *tree = m_window->databaseTree();
    auto *model = static_cast<DatabaseTreeModel *>(tree->model());
    ASSERT_GE(model->rowCount(), 4);
    const QModelIndex procedures = model->index(0, 0);
    EXPECT_EQ(model->text(procedures), QStringLiteral("Stored Procedures"));
    EXPECT_EQ(model->rowCount(procedures), 0) << "nothing loaded until expanded";
    EXPECT_TRUE(model->hasChildren(procedures));
    tree->expand(procedures);
    // The level loads as a job: the window goes on meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window->tree()->isRunningJobs(); }, 10000));
    ASSERT_EQ(model->rowCount(procedures), 1);
    const QModelIndex ping = model->index(0, 0, procedures);
    EXPECT_TRUE(model->text(ping).contains(QStringLiteral("usp_Ping")));
    EXPECT_TRUE(model->key(ping).startsWith(QLatin1Char('I')));
    EXPECT_TRUE(model->hasChildren(ping)) << "its details wait behind a placeholder";
    EXPECT_EQ(model->rowCount(ping), 0);
}
