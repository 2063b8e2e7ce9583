#include "app/mainwindow/DatabaseTree.h"
#include "app/mainwindow/DatabaseTreeModel.h"
#include "app/mainwindow/mdiMain.h"
#include "support/FirstConnectionCheck.h"
#include "support/ProjectEnvironment.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"
#include "support/ServerHold.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTreeView>
#include "platform/sqlite/Connection.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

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

    // Opens a stored project as the browser would, and waits until the window has asked whether
    // to synchronise, when it asks.
    void open(const QString &name)
    {
        auto p = m_env.database().FindProjectByID(m_env.storeProject(name));
        ASSERT_NO_THROW(p->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
        ASSERT_NO_THROW(p->VSS()->OpenConnection());
        m_env.database().OpenProject(p);
        ASSERT_TRUE(firstConnectionChecked(*m_window));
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

// The first-connection check reaches the store on a connection of its own: while another
// connection holds the store's write lock, the window's events go on; once the lock is let go
// the question is asked and the "NoSyncWanted" entry written, as when the store answers at once.
TEST_F(MainWindowTest, TheFirstConnectionCheckWaitsOnTheStoreOffTheWindow)
{
    auto p = m_env.database().FindProjectByID(m_env.storeProject(QStringLiteral("Sales")));
    ASSERT_NO_THROW(p->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
    ASSERT_NO_THROW(p->VSS()->OpenConnection());
    m_ui->answerMsgBox(Msg::No);
    {
        sqlite::Connection holder(QFileInfo(m_env.iniFile()).dir().filePath(QStringLiteral("kovra-store.db")),
                                  sqlite::OpenMode::Existing);
        holder.exec(QStringLiteral("BEGIN IMMEDIATE"));
        m_env.database().OpenProject(p);
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_TRUE(turnsWhile([this] { return m_window->isCheckingSyncInfo(); }))
            << "the window's events stopped while the store was locked";
        holder.exec(QStringLiteral("ROLLBACK"));
    }
    EXPECT_TRUE(firstSynchronisationAsked(*m_window, *m_ui));
    ASSERT_EQ(m_ui->messages().size(), 1) << m_ui->lastMessage().text.toStdString();
    EXPECT_FALSE(m_env.database().Project()->IsFirstUserToConnect()) << "No records NoSyncWanted";
    EXPECT_TRUE(m_env.database().Project()->VSS()->ItemContent(QStringLiteral("SyncHistory")).startsWith(
        QStringLiteral("NoSyncWanted: ")));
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

namespace {
// Lets go of a server hold from another thread when the window's thread has not come back for a
// minute, so that a window stuck waiting on the held server fails its test instead of hanging it.
// stop() (or the end of the scope) before the hold is touched again: the hold then belongs to the
// test's thread alone.
class HoldBreaker
{
public:
    explicit HoldBreaker(ServerHold &hold)
        : m_thread([this, &hold] {
              std::unique_lock lock(m_mutex);
              if (!m_stopped.wait_for(lock, std::chrono::minutes(1), [this] { return m_stop; })) {
                  m_broke = true;
                  hold.release();
              }
          })
    {}
    ~HoldBreaker() { stop(); }
    // True when the hold had to be broken: the window's thread waited on the server.
    bool stop()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_stopped.notify_one();
            m_thread.join();
        }
        return m_broke;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    bool m_broke = false;
    std::thread m_thread;
};
} // namespace

// A connection opened without its database user (as a project opened by other means than the
// project opener has it): building the window asks the server nothing on the window's thread. The
// login shows at once, the user follows when the server answers.
TEST_F(MainWindowTest, TheDatabaseUserIsReadOffTheWindowAndShownWhenItComes)
{
    localdb::createLogin(QStringLiteral("(localdb)"), QStringLiteral("Tester"), QStringLiteral("pw"));
    {
        localdb::ConnectOptions options;
        options.database = QStringLiteral("Sales");
        options.trusted = true;
        localdb::Session::open(options)->execute(QStringLiteral("CREATE USER tester_user FOR LOGIN Tester"));
    }
    auto p = m_env.database().FindProjectByID(m_env.storeProject(QStringLiteral("Sales")));
    p->SQL()->SetUseWinNTAuth(false);
    p->SQL()->SetUserName(QStringLiteral("Tester"));
    p->SQL()->SetPassword(QStringLiteral("pw"));
    ASSERT_NO_THROW(p->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
    ASSERT_NO_THROW(p->VSS()->OpenConnection());
    // The kinds the tree shows are known; the user is not.
    p->SQL()->AdoptServerFacts({.functionsAllowed = true, .databaseUserName = std::nullopt});
    ASSERT_FALSE(p->SQL()->KnownDatabaseUserName());
    m_ui->answerMsgBox(Msg::No);
    {
        ServerHold hold;
        HoldBreaker breaker(hold);
        m_env.database().OpenProject(p);
        ASSERT_FALSE(breaker.stop()) << "building the window waited on the server";
        EXPECT_EQ(m_window->statusPanelTexts().value(4), QStringLiteral("Tester")) << "the login shows meanwhile";
        EXPECT_TRUE(turnsWhileHeld([] { return localdb::heldCommands() > 0; }))
            << "the window's events went on while the user was read";
        EXPECT_EQ(m_window->statusPanelTexts().value(4), QStringLiteral("Tester"));
    }
    EXPECT_TRUE(serverhold_detail::spinUntil(
        [this] { return m_window->statusPanelTexts().value(4) == QStringLiteral("Tester (tester_user)"); }, 10000))
        << m_window->statusPanelTexts().value(4).toStdString();
    EXPECT_EQ(p->SQL()->KnownDatabaseUserName(), std::optional<QString>(QStringLiteral("tester_user")))
        << "the connection keeps the user it was read for";
    EXPECT_TRUE(firstSynchronisationAsked(*m_window, *m_ui));
}
