#include "app/projects/frmProjectBrowser.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/projects/KOVRAProject.h"
#include "platform/dataaccess/Connection.h"
#include "platform/localdb/LocalDb.h"
#include "support/ProjectEnvironment.h"
#include "support/QtPrinters.h"
#include "support/RecordingMainWindow.h"
#include "support/ScriptedUserInterface.h"
#include "support/ServerHold.h"
#include "support/ThrownError.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

class ProjectBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env.database().SetMainWindowFactory([this] { return &m_window; });
        m_browser = std::make_unique<frmProjectBrowser>(m_env.database(), m_wizard);
    }
    QPushButton *button(const char *name) { return m_browser->findChild<QPushButton *>(QString::fromLatin1(name)); }
    QAbstractItemModel *rows() const { return m_browser->projectList()->model(); }
    QString cell(int row, int column) const { return rows()->index(row, column).data().toString(); }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < rows()->rowCount(); ++i)
            names << cell(i, 0);
        return names;
    }
    QList<int> keys() const
    {
        QList<int> sequences;
        for (int i = 0; i < rows()->rowCount(); ++i)
            sequences << rows()->index(i, 0).data(frmProjectBrowser::KeyRole).toInt();
        return sequences;
    }
    void select(int row) { m_browser->projectList()->setCurrentIndex(rows()->index(row, 0)); }
    // Runs the event loop until the project's connections are open or failed (they are jobs).
    void settle()
    {
        QElapsedTimer waited;
        waited.start();
        while (m_browser->isOpening() && waited.elapsed() < 60000)
            QTest::qWait(5);
        EXPECT_FALSE(m_browser->isOpening());
    }
    void open()
    {
        button("cmdOpen")->click();
        settle();
    }
    // Opens the project by name as a switch does and waits for the browser's answer.
    bool openRecent(const QString &name)
    {
        std::optional<bool> answer;
        const auto connection = QObject::connect(m_browser.get(), &frmProjectBrowser::recentProjectEnded,
                                                 [&answer](bool opened) { answer = opened; });
        m_browser->OpenRecentProject(-1, name);
        EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 60000));
        QObject::disconnect(connection);
        return answer.value_or(false);
    }

    ScopedScriptedUI m_ui;
    ProjectEnvironment m_env;
    RecordingMainWindow m_window;
    frmProjectBrowser::Wizard m_wizard;
    std::unique_ptr<frmProjectBrowser> m_browser;
};
} // namespace

TEST_F(ProjectBrowser, EmptyListButtonsDoNothingAndColumnsAreSet)
{
    m_browser->ProjectBrowser();
    EXPECT_TRUE(m_browser->isVisible());
    ASSERT_EQ(rows()->columnCount(), 4);
    EXPECT_EQ(rows()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(rows()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("SQL Server"));
    EXPECT_EQ(rows()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("SQL Database"));
    EXPECT_EQ(rows()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("VSS Ini File"));
    for (const char *name : {"cmdOpen", "cmdEdit", "cmdRemove"})
        button(name)->click();
    EXPECT_TRUE(m_ui->shown.isEmpty());
    EXPECT_TRUE(m_window.captions.isEmpty());
}

TEST_F(ProjectBrowser, TabGoesDownTheButtonsInTheirOrder)
{
    QStringList order;
    QWidget *w = m_browser->projectList();
    for (int i = 0; i < 7; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty())
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(order,
              (QStringList{"lvwProjects", "cmdOpen", "cmdNew", "cmdEdit", "cmdRemove", "Close", "chkMostResent"}));
}

TEST_F(ProjectBrowser, RemoveAsksAndRenumbers)
{
    for (const char *name : {"A", "B", "C"})
        m_env.storeProject(QLatin1String(name));
    m_browser->ProjectBrowser();
    EXPECT_EQ(listed(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(cell(0, 1), QStringLiteral("(localdb)"));

    button("cmdRemove")->click(); // nothing selected
    EXPECT_TRUE(m_ui->messages().isEmpty());
    select(1);
    m_ui->answerMsgBox(Msg::No);
    button("cmdRemove")->click();
    EXPECT_EQ(listed().size(), 3);
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Are you sure you want to the project 'B'?"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Remove Project"));

    m_ui->answerMsgBox(Msg::Yes);
    button("cmdRemove")->click();
    EXPECT_EQ(listed(), (QStringList{"A", "C"}));
    EXPECT_EQ(m_env.database().FindProjectByID(2)->Name(), QStringLiteral("C"));
}

TEST_F(ProjectBrowser, StartUpBoxStoresTheSettingAtOnce)
{
    m_browser->ProjectBrowser();
    auto *box = m_browser->findChild<QCheckBox *>(QStringLiteral("chkMostResent"));
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(m_env.database().OpenMostRecent());
    m_browser->close();
    EXPECT_TRUE(m_env.database().OpenMostRecent());
}

TEST_F(ProjectBrowser, OpenConnectsAndOpensTheProject)
{
    m_env.storeProject(QStringLiteral("Old"));
    m_env.storeProject(QStringLiteral("Sales"));
    m_browser->ProjectBrowser();
    select(1);
    open();
    EXPECT_EQ(m_window.captions, QStringList{QStringLiteral("Sales - KOVRA")});
    EXPECT_FALSE(m_browser->isVisible());
    EXPECT_EQ(m_env.database().GetMostRecentProject(), (QStringList{"", "Sales", "Old"}));
    EXPECT_TRUE(m_env.database().Project()->SQL()->ConnectionOpen());
    EXPECT_TRUE(m_env.database().Project()->VSS()->ConnectionOpen());
}

TEST_F(ProjectBrowser, FailedConnectionKeepsTheBrowserOpen)
{
    m_env.storeProject(QStringLiteral("Broken"), QStringLiteral("(localdb)\\missing"));
    m_browser->ProjectBrowser();
    select(0);
    open();
    EXPECT_TRUE(m_browser->isVisible());
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Connection Error"));
    EXPECT_TRUE(m_window.captions.isEmpty());
}

// An open by name connects as jobs: a refused connection is shown by the browser,
// under "Connection Error" with the error icon; the server's text in the form a user reads.
TEST_F(ProjectBrowser, AnOpenByNameShowsTheRefusedConnectionsText)
{
    struct Case
    {
        const char *name;
        QString server;
        QString storeProject;
        QString expected;
    };
    const QString missingServer = QStringLiteral("(localdb)\\missing");
    const auto refusal = [](const std::function<void()> &test) {
        const auto error = thrownBy(test);
        return error ? error->description() : QString();
    };
    const Case cases[] = {
        {"NoServer", missingServer, QStringLiteral("$/Sales"), KOVRASQL::FormatSQLError(refusal([&] {
             KOVRASQL::TestConnection(missingServer, QStringLiteral("Sales"), {}, {}, true);
         }))},
        {"NoStoreProject", QStringLiteral("(localdb)"), QStringLiteral("$/Nowhere"), refusal([&] {
             KOVRAVSS::TestConnection(m_env.iniFile(), QStringLiteral("anna"), ProjectEnvironment::kStorePassword,
                                      QStringLiteral("$/Nowhere"));
         })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.expected.isEmpty());
        auto p = m_env.makeProject(QString::fromLatin1(c.name), c.server);
        p->VSS()->SetProject(c.storeProject);
        m_env.database().SaveProject(*p);
        m_ui->clear();
        EXPECT_FALSE(openRecent(QString::fromLatin1(c.name)));
        ASSERT_EQ(m_ui->messages().size(), 1);
        EXPECT_EQ(m_ui->lastMessage().text, c.expected);
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Connection Error"));
        EXPECT_EQ(m_ui->lastMessage().style, Msg::Critical);
        EXPECT_TRUE(m_browser->isVisible());
        m_browser->close();
    }
}

TEST_F(ProjectBrowser, OpenRecentProjectByExactNameOnly)
{
    m_env.storeProject(QStringLiteral("Sales"));
    EXPECT_FALSE(openRecent(QStringLiteral("sales")));
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Project could not be found in the project list!"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Unable to open project"));
    EXPECT_TRUE(m_browser->isVisible()) << "the browser is shown when the project cannot be opened";
    m_browser->close();

    EXPECT_TRUE(openRecent(QStringLiteral("Sales")));
    EXPECT_EQ(m_window.captions.last(), QStringLiteral("Sales - KOVRA"));
    EXPECT_FALSE(m_browser->isVisible());
}

// An open by name connects as jobs: the window's events go on while the server answers and the
// answer comes by signal once the project is open. A browser destroyed midway (the program ends)
// leaves the stored list as it was, opens nothing and answers nothing.
TEST_F(ProjectBrowser, AnOpenByNameConnectsOffTheWindowAndAnswersBySignal)
{
    m_env.storeProject(QStringLiteral("Old"));
    m_env.storeProject(QStringLiteral("Sales"));
    const QStringList before = m_env.database().GetMostRecentProject();
    std::optional<bool> answer;
    auto listen = [&answer](frmProjectBrowser *browser) {
        QObject::connect(browser, &frmProjectBrowser::recentProjectEnded, [&answer](bool opened) { answer = opened; });
    };
    auto opening = [this, &answer] { return m_browser->isOpening() && !answer.has_value(); };

    listen(m_browser.get());
    std::optional<ServerHold> hold(std::in_place);
    m_browser->OpenRecentProject(-1, QStringLiteral("Sales"));
    EXPECT_TRUE(m_browser->isOpening()) << "the call returned before the server answered";
    EXPECT_TRUE(turnsWhile(opening));
    EXPECT_FALSE(answer.has_value());
    m_browser.reset();
    hold.reset();
    QTest::qWait(50);
    EXPECT_FALSE(answer.has_value());
    EXPECT_TRUE(m_window.captions.isEmpty());
    EXPECT_EQ(m_env.database().GetMostRecentProject(), before);
    EXPECT_TRUE(m_ui->messages().isEmpty());

    m_browser = std::make_unique<frmProjectBrowser>(m_env.database(), m_wizard);
    listen(m_browser.get());
    hold.emplace();
    m_browser->OpenRecentProject(-1, QStringLiteral("Sales"));
    EXPECT_TRUE(m_browser->isOpening());
    EXPECT_TRUE(turnsWhile(opening));
    hold.reset();
    ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 60000));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(m_window.captions, QStringList{QStringLiteral("Sales - KOVRA")});
    EXPECT_FALSE(m_browser->isVisible());
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(ProjectBrowser, ChoosingTheOpenProjectUnchangedGivesNothing)
{
    m_env.storeProject(QStringLiteral("Sales"));
    const auto current = m_env.database().FindProjectByID(1);
    auto chooseFirst = [this] {
        QTimer::singleShot(0, m_browser.get(), [this] {
            select(0);
            button("cmdOpen")->click();
        });
    };
    chooseFirst();
    EXPECT_EQ(m_browser->OpenProjectBrowser(current), nullptr);

    current->VSS()->SetPassword(QStringLiteral("typed at the prompt"));
    chooseFirst();
    const auto chosen = m_browser->OpenProjectBrowser(current);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->Name(), QStringLiteral("Sales"));
    EXPECT_FALSE(chosen->SQL()->ConnectionOpen()) << "choosing does not connect";
}

TEST_F(ProjectBrowser, NewAndChangeSaveWhatTheWizardHandsBack)
{
    m_browser.reset();
    m_wizard.newProject = [this](KOVRADatabase &) { return m_env.makeProject(QStringLiteral("Fresh")); };
    m_wizard.editProject = [](KOVRADatabase &, const std::shared_ptr<KOVRAProject> &p) {
        p->SQL()->SetDatabase(QStringLiteral("Changed"));
        return p;
    };
    m_browser = std::make_unique<frmProjectBrowser>(m_env.database(), m_wizard);
    m_browser->ProjectBrowser();
    button("cmdNew")->click();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Fresh")});
    select(0);
    button("cmdEdit")->click();
    EXPECT_EQ(cell(0, 2), QStringLiteral("Changed"));
    EXPECT_EQ(m_env.database().FindProjectByID(1)->SQL()->Database(), QStringLiteral("Changed"));
}

namespace {
// A main window that cannot load its tree: opening a project fails after the list was renumbered.
class FailingMainWindow : public RecordingMainWindow
{
public:
    void InitDBT(qint32) override
    {
        throw KovraError(KovraError::kGeneric, QStringLiteral("test"), QStringLiteral("The tree cannot be loaded."));
    }
};
} // namespace

TEST_F(ProjectBrowser, AnOpenThatFailsAfterRenumberingLeavesNoStaleNumberToSaveUnder)
{
    FailingMainWindow failing;
    m_env.database().SetMainWindowFactory([&failing] { return &failing; });
    m_browser.reset();
    m_wizard.editProject = [](KOVRADatabase &, const std::shared_ptr<KOVRAProject> &p) {
        p->SQL()->SetDatabase(QStringLiteral("Changed"));
        return p;
    };
    m_browser = std::make_unique<frmProjectBrowser>(m_env.database(), m_wizard);
    for (const char *name : {"A", "B", "C"})
        m_env.storeProject(QLatin1String(name));
    m_browser->ProjectBrowser();
    select(2);
    open();
    EXPECT_TRUE(m_ui->lastMessage().text.contains(QStringLiteral("The tree cannot be loaded.")));
    EXPECT_TRUE(m_browser->isVisible());

    // The list shown matches the store again; changing A changes A and no other project.
    select(listed().indexOf(QStringLiteral("A")));
    button("cmdEdit")->click();
    QStringList stored;
    for (qint32 n = 1; n <= 3; ++n)
        stored << m_env.database().FindProjectByID(n)->Name() + QLatin1Char('/') +
                      m_env.database().FindProjectByID(n)->SQL()->Database();
    EXPECT_EQ(stored.size(), 3);
    EXPECT_TRUE(stored.contains(QStringLiteral("A/Changed"))) << stored.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(stored.filter(QRegularExpression(QStringLiteral("^C/"))).size(), 1)
        << stored.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ProjectBrowser, AnOpenByNameThatFailsReportsTheErrorAndShowsTheBrowser)
{
    // The main window has closed for the switch: without the browser no window would be left.
    FailingMainWindow failing;
    m_env.database().SetMainWindowFactory([&failing] { return &failing; });
    m_env.storeProject(QStringLiteral("A"));
    m_env.storeProject(QStringLiteral("B"));
    bool opened = true;
    EXPECT_NO_THROW(opened = openRecent(QStringLiteral("B")));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(m_ui->lastMessage().text.contains(QStringLiteral("The tree cannot be loaded.")));
    EXPECT_TRUE(m_browser->isVisible());
    EXPECT_EQ(listed(), (QStringList{"B", "A"})) << "the list shown is the one stored after the attempt";
}

// Each row carries its project's number as key, in the order of the project list; the row the user
// picks (a click anywhere on it selects it whole) is the project Change acts on, and a list read
// again after a change has nothing selected.
TEST_F(ProjectBrowser, RowsAreKeyedByProjectNumberAndTheClickedRowIsActedOn)
{
    m_browser.reset();
    QStringList edited;
    m_wizard.editProject = [&edited](KOVRADatabase &, const std::shared_ptr<KOVRAProject> &p) {
        edited << p->Name();
        return p;
    };
    m_browser = std::make_unique<frmProjectBrowser>(m_env.database(), m_wizard);
    QList<int> stored;
    for (const char *name : {"A", "B", "C"})
        stored << m_env.storeProject(QLatin1String(name));
    m_browser->ProjectBrowser();
    ASSERT_EQ(listed().size(), 3);
    for (int row = 0; row < 3; ++row) {
        const auto &record = m_browser->projects()->Item(row + 1);
        EXPECT_EQ(cell(row, 0), record->Name());
        EXPECT_EQ(keys().at(row), record->Sequence()) << row;
    }
    QList<int> sortedKeys = keys();
    std::sort(sortedKeys.begin(), sortedKeys.end());
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(sortedKeys, stored);

    button("cmdEdit")->click();
    EXPECT_TRUE(edited.isEmpty()) << "nothing is selected at first";

    QTreeView *list = m_browser->projectList();
    const int row = listed().indexOf(QStringLiteral("C"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows()->index(row, 3)).center());
    const QModelIndexList whole = list->selectionModel()->selectedIndexes();
    EXPECT_EQ(whole.size(), 4);
    for (const QModelIndex &index : whole)
        EXPECT_EQ(index.row(), row);
    button("cmdEdit")->click();
    EXPECT_EQ(edited, QStringList{QStringLiteral("C")});

    EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty());
    button("cmdEdit")->click();
    EXPECT_EQ(edited.size(), 1);
}

TEST_F(ProjectBrowser, DoubleClickAndEnterOpenTheRowsProject)
{
    m_env.storeProject(QStringLiteral("Old"));
    m_env.storeProject(QStringLiteral("Sales"));
    m_browser->ProjectBrowser();
    QTreeView *list = m_browser->projectList();
    const QRect sales = list->visualRect(rows()->index(listed().indexOf(QStringLiteral("Sales")), 1));
    // A double click as the desktop delivers it: a click, then the second press as a double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, sales.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, sales.center());
    settle();
    EXPECT_EQ(m_window.captions, QStringList{QStringLiteral("Sales - KOVRA")});
    EXPECT_FALSE(m_browser->isVisible());

    m_browser->ProjectBrowser();
    select(listed().indexOf(QStringLiteral("Old")));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    EXPECT_EQ(m_window.captions.last(), QStringLiteral("Old - KOVRA"));
    EXPECT_FALSE(m_browser->isVisible());
}

// Open Project waits for the servers off the window's thread; Close meanwhile stops the opening and
// leaves the project closed and the stored list as it was.
TEST_F(ProjectBrowser, CloseWhileConnectingStopsTheOpeningAndLeavesEverythingAsItWas)
{
    m_env.storeProject(QStringLiteral("Old"));
    m_env.storeProject(QStringLiteral("Sales"));
    m_browser->ProjectBrowser();
    select(1);
    const QStringList before = m_env.database().GetMostRecentProject();

    // Left alone, the server would hold the login for ever.
    ServerHold hold;
    button("cmdOpen")->click();
    EXPECT_TRUE(m_browser->isOpening());
    EXPECT_FALSE(button("cmdOpen")->isEnabled());
    EXPECT_FALSE(m_browser->projectList()->isEnabled());
    EXPECT_TRUE(button("Close")->isEnabled());
    EXPECT_TRUE(turnsWhile([this] { return m_browser->isOpening(); }));

    button("Close")->click();
    EXPECT_FALSE(m_browser->isOpening());
    EXPECT_TRUE(m_browser->isVisible());
    EXPECT_TRUE(button("cmdOpen")->isEnabled());
    hold.release();
    EXPECT_TRUE(m_window.captions.isEmpty());
    EXPECT_EQ(m_env.database().GetMostRecentProject(), before);
    EXPECT_FALSE(m_browser->projects()->Item(2)->SQL()->ConnectionOpen());
    EXPECT_TRUE(m_ui->messages().isEmpty());

    open();
    EXPECT_EQ(m_window.captions, QStringList{QStringLiteral("Sales - KOVRA")});
    EXPECT_FALSE(m_browser->isVisible());
}

namespace {
// A main window that builds what the real one builds from the server when a project opens (the
// tree's roots, the database user for the status bar) with the project's connection closed
// underneath it: whatever it still had to ask the server on the window's thread fails.
class ServerlessLoadWindow : public RecordingMainWindow
{
public:
    void Init(KOVRADatabase *database) override { m_database = database; }
    void InitDBT(qint32) override
    {
        m_database->Project()->SQL()->DBConn()->Close();
        try {
            for (const auto &item : m_database->GetItemInfo(QStringLiteral("Start"), QString()))
                roots << item->Key();
            user = m_database->Project()->SQL()->DatabaseUserName();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }

    QStringList roots;
    QString user;
    QString failure;

private:
    KOVRADatabase *m_database = nullptr;
};
} // namespace

// Opening a project reads what the main window needs from the server (function support, the
// database user) on the connection job; the window builds its roots without waiting, whether the
// project's connection was opened by the job or was open already.
TEST_F(ProjectBrowser, OpeningReadsTheServerOnTheJobAndTheWindowBuildsItsRootsFromWhatItRead)
{
    // The same answers from a connection of the test's own.
    KOVRASQL reference;
    reference.OpenOwnConnection(m_env.makeProject(QStringLiteral("Reference"))
                                    ->SQL()
                                    ->PrepareLogin({.authentication = SQLAuthentication::StoredSetting})
                                    .value());
    const bool functions = reference.UserDefinedFunctionsAllowed();
    const QString user = reference.DatabaseUserName();
    ASSERT_TRUE(functions) << "the embedded server accepts user-defined functions";

    // The database keeps the main window it made for the next opening.
    ServerlessLoadWindow window;
    m_env.database().SetMainWindowFactory([&window] { return &window; });
    for (const bool openBefore : {false, true}) {
        SCOPED_TRACE(openBefore ? "connection open before" : "connection opened by the job");
        window.roots.clear();
        window.user = QStringLiteral("(not read)");
        window.failure.clear();
        const QString name = QStringLiteral("Sales%1").arg(openBefore);
        m_env.storeProject(name);
        m_browser->ProjectBrowser();
        const int row = int(listed().indexOf(name));
        ASSERT_GE(row, 0);
        select(row);
        if (openBefore) {
            KOVRASQL &sql = *m_browser->projects()->Item(row + 1)->SQL();
            sql.OpenOwnConnection(sql.CurrentLogin());
        }

        {
            ServerHold hold;
            button("cmdOpen")->click();
            EXPECT_TRUE(m_browser->isOpening());
            EXPECT_TRUE(turnsWhileHeld([this] { return m_browser->isOpening(); }))
                << "the browser's event loop turned while the server was asked";
        }
        settle();
        EXPECT_TRUE(window.failure.isEmpty()) << window.failure.toStdString();
        EXPECT_TRUE(window.roots.contains(QStringLiteral("UserDefinedFunctions")))
            << window.roots.join(u',').toStdString();
        EXPECT_EQ(window.user, user);
        EXPECT_FALSE(m_browser->isVisible());
        m_browser = std::make_unique<frmProjectBrowser>(m_env.database(), m_wizard);
    }
}
