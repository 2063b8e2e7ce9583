#include "app/mainwindow/DatabaseTree.h"
#include "app/mainwindow/DatabaseTreeModel.h"
#include "app/mainwindow/ExtraPanel.h"
#include "app/mainwindow/TreeProgressListener.h"
#include "app/mainwindow/mdiMain.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "platform/base/KovraError.h"
#include "support/LayoutChecks.h"
#include "support/FirstConnectionCheck.h"
#include "support/ProjectEnvironment.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"
#include "support/ServerHold.h"
#include "support/StoreDamage.h"
#include "support/StoreMessages.h"

#include "app/common/Guard.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/objects/KOVRAStoredProcedures.h"
#include "core/jobs/JobRunner.h"
#include "core/objects/KOVRATables.h"
#include "platform/localdb/LocalDb.h"

#include <QApplication>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {
// An editor window as the main window sees it: answers the contract and records what it was told.
class FakeEditor : public QWidget, public KOVRAChildWindow
{
public:
    FakeEditor(KOVRAMainServices &services, ChildFormType type, QString tag, QString key,
               std::shared_ptr<KOVRAObjectItem> object)
        : m_services(services), m_type(type), m_tag(std::move(tag)), m_key(std::move(key)), m_object(std::move(object))
    {}
    ~FakeEditor() override { m_services.ChildClosed(this); }
    QWidget *widget() override { return this; }
    ChildFormType FormType() const override { return m_type; }
    QString ObjectTag() const override { return m_tag; }
    QString ObjectKey() const override { return m_key; }
    std::shared_ptr<KOVRAObjectItem> CurrentObject() const override { return m_object; }
    QString CurrentIcon() const override { return QString(); }
    QString OpenFileText() const override { return QString(); }
    QString SaveFileText() const override { return QString(); }
    bool CanPermissions() const override { return m_type == ChildFormType::ObjectTextEditor; }
    bool HasUnsavedChanges() const override { return unsaved; }
    void RefreshCaption() override { calls << QStringLiteral("RefreshCaption"); }
    void GetLatestVersion() override { calls << QStringLiteral("GetLatestVersion"); }
    bool CloseItem(CloseMode mode) override
    {
        calls << (mode == CloseMode::Force ? QStringLiteral("CloseForce") : QStringLiteral("CloseAsk"));
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        return true;
    }
    QStringList calls;
    bool unsaved = false;

private:
    KOVRAMainServices &m_services;
    ChildFormType m_type;
    QString m_tag, m_key;
    std::shared_ptr<KOVRAObjectItem> m_object;
};

class DatabaseTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sql(QStringLiteral("CREATE TABLE dbo.Orders (id int NOT NULL, note nvarchar(40))"));
        sql(QStringLiteral("CREATE PROCEDURE dbo.MyProc AS SELECT 1"));
        sql(QStringLiteral("CREATE PROCEDURE dbo.OnlyInSQL AS SELECT 2"));
        sql(QStringLiteral("CREATE TRIGGER dbo.trOrders ON dbo.Orders FOR INSERT AS SELECT 1"));
        m_routes.OpenObject = [this](KOVRAMainServices &s, const std::shared_ptr<KOVRAObjectItem> &o) {
            auto *w =
                new FakeEditor(s, ChildFormType::ObjectTextEditor, o->ObjectType(), QStringLiteral("I") + o->DBID(), o);
            m_opened << w;
            return w;
        };
        m_routes.EditObjectPermissions = [this](KOVRAMainServices &s, const std::shared_ptr<KOVRAObjectItem> &o) {
            auto *w =
                new FakeEditor(s, ChildFormType::PermissionEditor, o->ObjectType(), QStringLiteral("I") + o->DBID(), o);
            m_opened << w;
            return w;
        };
        m_routes.NewObject = [this](KOVRAMainServices &s, const std::shared_ptr<KOVRAObjectItem> &o,
                                    const QString &text) {
            m_newTexts << text;
            auto *w = new FakeEditor(s, ChildFormType::ObjectTextEditor, o->ObjectType(), QStringLiteral("NEW"), o);
            m_opened << w;
            return w;
        };
        m_routes.StartSync = [this](KOVRAMainServices &) {
            ++m_syncRuns;
            return false;
        };
    }
    void TearDown() override { delete m_window; }

    void sql(const QString &batch)
    {
        localdb::ConnectOptions options;
        options.database = QStringLiteral("Sales");
        options.trusted = true;
        localdb::Session::open(options)->execute(batch);
    }

    // Opens the project "Sales" in a fresh main window; with addToStore MyProc is put in the store.
    void open(bool addToStore = true)
    {
        m_window = new mdiMain(m_hooks, m_routes);
        m_env.database().SetMainWindowFactory([this] { return m_window; });
        auto p = m_env.database().FindProjectByID(m_env.storeProject(QStringLiteral("Sales")));
        ASSERT_NO_THROW(p->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
        ASSERT_NO_THROW(p->VSS()->OpenConnection());
        m_ui->answerMsgBox(Msg::No); // no first synchronisation
        m_env.database().OpenProject(p);
        ASSERT_TRUE(firstSynchronisationAsked(*m_window, *m_ui));
        if (addToStore) {
            m_env.database().GetItemInfo(QStringLiteral("StoredProcedures"));
            ASSERT_TRUE(versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc"))
                            ->SyncAdd(SyncLocation::VersionStore));
        }
        m_ui->clear();
    }

    DatabaseTree &tree() { return *m_window->tree(); }
    DatabaseTreeModel &model() { return *tree().model(); }

    std::shared_ptr<KOVRAVersionedItem> versioned(const QString &tag, const QString &name)
    {
        return std::dynamic_pointer_cast<KOVRAVersionedItem>(
            m_env.database().GetObject(tag, QStringLiteral("I") + id(name)));
    }
    QString id(const QString &name)
    {
        localdb::ConnectOptions options;
        options.database = QStringLiteral("Sales");
        options.trusted = true;
        return localdb::Session::open(options)
            ->execute(QStringLiteral("SELECT OBJECT_ID(N'dbo.%1')").arg(name))
            .items[0]
            .rows[0][0]
            .toString();
    }

    QModelIndex root(const QString &key)
    {
        for (int i = 0; i < model().rowCount(); ++i)
            if (model().key(model().index(i, 0)) == key)
                return model().index(i, 0);
        return QModelIndex();
    }
    // Expands the node as the view does and waits until the level job it may start has ended.
    void expand(const QModelIndex &node)
    {
        tree().view()->expand(node);
        waitForLevels();
    }
    bool runningJobs() { return tree().isRunningJobs(); }
    void waitForLevels()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !tree().isRunningJobs(); }, 10000));
    }
    void waitForDescription()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !tree().isReadingDescription(); }, 10000));
    }
    // The child of parent whose text contains text, expanding parent first.
    QModelIndex child(const QModelIndex &parent, const QString &text)
    {
        expand(parent);
        for (int i = 0; i < model().rowCount(parent); ++i)
            if (model().text(model().index(i, 0, parent)).contains(text))
                return model().index(i, 0, parent);
        return QModelIndex();
    }
    // Selects the node with the mouse; the popup's "Refresh from here" then acts on it.
    QAction *selectForRefresh(const QModelIndex &node)
    {
        QTreeView *view = tree().view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(node).center());
        return tree().popupMenu()->findChild<QAction *>(QStringLiteral("mnuRefreshNode"));
    }
    QModelIndex procedure(const QString &name) { return child(root(QStringLiteral("StoredProcedures")), name); }
    // The line of the extra panel's first ("Item") bar with the key.
    QModelIndex panelLine(const QString &key)
    {
        auto *m = tree().extraPanel()->model();
        const QModelIndex bar = m->index(0, 0);
        for (int i = 0; i < m->rowCount(bar); ++i)
            if (m->index(i, 0, bar).data(Qt::UserRole + 1).toString() == key)
                return m->index(i, 0, bar);
        return QModelIndex();
    }
    QModelIndex table() { return child(root(QStringLiteral("Tables")), QStringLiteral("Orders")); }

    void rightClick(const QModelIndex &node)
    {
        QTreeView *view = tree().view();
        const QPoint at = node.isValid() ? view->visualRect(node).center() : QPoint(5, view->viewport()->height() - 3);
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        tree().popupMenu()->hide();
    }
    QStringList visiblePopupItems()
    {
        QStringList keys;
        for (QAction *a : tree().popupMenu()->actions())
            if (a->isVisible() && !a->isSeparator())
                keys << a->objectName();
        return keys;
    }
    QString popupCaption(const QString &key)
    {
        for (QAction *a : tree().popupMenu()->actions())
            if (a->objectName() == key)
                return a->text();
        return QString();
    }

    ScopedScriptedUI m_ui;
    ProjectEnvironment m_env;
    mdiMain::ProjectBrowserHooks m_hooks;
    KOVRAWindowRoutes m_routes;
    QList<FakeEditor *> m_opened;
    QStringList m_newTexts;
    int m_syncRuns = 0;
    mdiMain *m_window = nullptr;
};
} // namespace

TEST_F(DatabaseTreeTest, FourRootsWithFunctionsAndNoneForTriggers)
{
    open(false);
    QStringList keys;
    for (int i = 0; i < model().rowCount(); ++i)
        keys << model().key(model().index(i, 0));
    EXPECT_EQ(keys, (QStringList{"StoredProcedures", "Tables", "UserDefinedFunctions", "Views"}));
    EXPECT_EQ(model().text(model().index(0, 0)), QStringLiteral("Stored Procedures"));
}

TEST_F(DatabaseTreeTest, ThreeRootsWithoutFunctionSupport)
{
    // The capability probe creates this function; one already there makes the server refuse it.
    sql(QStringLiteral("CREATE FUNCTION udfCheck_SQL_SERVER_VERSION () RETURNS INT AS BEGIN RETURN 1 END"));
    open(false);
    QStringList keys;
    for (int i = 0; i < model().rowCount(); ++i)
        keys << model().key(model().index(i, 0));
    EXPECT_EQ(keys, (QStringList{"StoredProcedures", "Tables", "Views"}));
}

TEST_F(DatabaseTreeTest, ProgressTextsAndEscape)
{
    open(false);
    QStringList texts;
    TreeProgressListener listener([&texts](const QString &t) { texts << t; });
    m_env.database().AddEventListener(&listener);
    const int objects = m_env.database().GetItemInfo(QStringLiteral("StoredProcedures")).Count();
    EXPECT_EQ(objects, 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("Getting - Stored Procedures: 50%"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Adding - Stored Procedures: 100%"))) << texts.join('|').toStdString();
    EXPECT_EQ(texts.last(), QString()) << "the completed event empties the panel";

    m_env.database().RemoveEventListener(&listener);

    // The user's expansion loads the level as a job: the texts reach the status panel from it.
    const QModelIndex procedures = root(QStringLiteral("StoredProcedures"));
    expand(procedures);
    EXPECT_TRUE(model().isLoaded(procedures));
    EXPECT_EQ(model().rowCount(procedures), 2);

    // The main window shows the texts in its "DBT:STATUS" panel and clears it at the end.
    m_window->SetStatusPanelText(QStringLiteral("DBT:STATUS"), QStringLiteral("stale"));
    expand(root(QStringLiteral("Views")));
    EXPECT_EQ(m_window->statusPanelTexts().first(), QString());
}

TEST_F(DatabaseTreeTest, ExpandingAKindLoadsItOffTheWindowAndEscLeavesItAsItWas)
{
    open(false);
    const QModelIndex procedures = root(QStringLiteral("StoredProcedures"));
    QTreeView *view = tree().view();
    // The user selects the kind and opens it with the Right key.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(procedures).center());
    {
        ServerHold hold;
        QTest::keyClick(view, Qt::Key_Right);
        EXPECT_TRUE(tree().isRunningJobs()) << "the key returned before the server answered";
        EXPECT_FALSE(model().isLoaded(procedures));
        EXPECT_TRUE(turnsWhileHeld([this] { return runningJobs(); }))
            << "the window's events went on while the level loaded";
        QTest::keyClick(view, Qt::Key_Escape);
        waitForLevels();
    }
    EXPECT_FALSE(view->isExpanded(procedures));
    EXPECT_FALSE(model().isLoaded(procedures));
    EXPECT_EQ(model().rowCount(procedures), 0);
    EXPECT_EQ(m_env.database().StoredProcedures()->Count(), 0) << "the stopped load left the list as it was";
    EXPECT_TRUE(m_ui->messages().isEmpty()) << "a stop is no error";
    EXPECT_EQ(m_window->statusPanelTexts().first(), QString());

    // The next opening loads it, and the database object holds what the level shows.
    QTest::keyClick(view, Qt::Key_Right);
    waitForLevels();
    EXPECT_TRUE(view->isExpanded(procedures));
    ASSERT_EQ(model().rowCount(procedures), 2);
    const auto proc = versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc"));
    ASSERT_TRUE(proc);
    EXPECT_TRUE(proc->InSQL());
    EXPECT_FALSE(proc->InVSS());
    EXPECT_EQ(proc->ActiveDBConnection(), m_env.database().Project()->SQL()) << "adopted onto the window's connection";
}

TEST_F(DatabaseTreeTest, AReloadKeepsTheObjectsAnEditorHolds)
{
    open();
    const auto held = versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc"));
    ASSERT_TRUE(held);
    sql(QStringLiteral("CREATE PROCEDURE dbo.Added AS SELECT 3"));
    expand(root(QStringLiteral("StoredProcedures")));
    EXPECT_EQ(versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc")), held);
    EXPECT_TRUE(held->InVSS()) << "it took the loaded state";
    EXPECT_TRUE(procedure(QStringLiteral("Added")).isValid());
    EXPECT_TRUE(versioned(QStringLiteral("StoredProcedure"), QStringLiteral("Added")));
}

TEST_F(DatabaseTreeTest, ALevelThatCannotLoadShowsItsErrorAndStaysClosed)
{
    open(false);
    const QModelIndex procedures = root(QStringLiteral("StoredProcedures"));
    // The store went away after the project opened: the job's own store connection fails.
    const KOVRAVSS::Login login = m_env.database().Project()->VSS()->CurrentLogin();
    ASSERT_TRUE(QFile::rename(m_env.iniFile(), m_env.iniFile() + QStringLiteral(".gone")));
    QString expected;
    try {
        KOVRAVSS::OpenLogin(login);
    } catch (const KovraError &e) {
        expected = GuardText(e.number(), e.source(), e.description());
    }
    ASSERT_FALSE(expected.isEmpty());
    expand(procedures);
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().text, expected) << "shown as the window's guard shows an error";
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Error"));
    EXPECT_FALSE(tree().view()->isExpanded(procedures));
    EXPECT_FALSE(model().isLoaded(procedures));
    EXPECT_EQ(m_env.database().StoredProcedures()->Count(), 0);
    ASSERT_TRUE(QFile::rename(m_env.iniFile() + QStringLiteral(".gone"), m_env.iniFile()));
}

TEST_F(DatabaseTreeTest, RefreshAfterRecreateLeavesOneExpandedNodeWithTheNewId)
{
    open();
    QModelIndex proc = procedure(QStringLiteral("MyProc"));
    ASSERT_TRUE(proc.isValid());
    expand(proc);
    ASSERT_GT(model().rowCount(proc), 0);
    const QString oldKey = model().key(proc);

    sql(QStringLiteral("DROP PROCEDURE dbo.MyProc"));
    sql(QStringLiteral("CREATE PROCEDURE dbo.MyProc AS SELECT 3"));
    const QString newKey = QStringLiteral("I") + id(QStringLiteral("MyProc"));
    ASSERT_NE(newKey, oldKey);
    tree().selectNode(proc);
    m_window->ExecuteTreeCommand(CommandId::RefreshFromHere, QStringLiteral("mnuRefreshNode"));
    waitForLevels(); // the object's state is read as a job

    const QModelIndex procedures = root(QStringLiteral("StoredProcedures"));
    int named = 0;
    for (int i = 0; i < model().rowCount(procedures); ++i)
        if (model().text(model().index(i, 0, procedures)).contains(QStringLiteral("MyProc")))
            ++named;
    EXPECT_EQ(named, 1);
    proc = model().findNode(QStringLiteral("StoredProcedure"), newKey);
    ASSERT_TRUE(proc.isValid());
    EXPECT_FALSE(model().findNode(QStringLiteral("StoredProcedure"), oldKey).isValid());
    EXPECT_TRUE(tree().view()->isExpanded(proc));
    EXPECT_GT(model().rowCount(proc), 0) << "its detail lines are loaded again";

    // A whole-tree refresh re-expands the expanded root and keeps the roots in text order; the
    // loaded kinds are read again as jobs.
    m_window->ExecuteTreeCommand(CommandId::RefreshDatabaseTree, QString());
    EXPECT_TRUE(tree().isRunningJobs());
    waitForLevels();
    EXPECT_TRUE(tree().view()->isExpanded(root(QStringLiteral("StoredProcedures"))));
    EXPECT_TRUE(model().findNode(QStringLiteral("StoredProcedure"), newKey).isValid());
    EXPECT_EQ(model().text(model().index(0, 0)), QStringLiteral("Stored Procedures"));
}

// A store error a level's reload meets on its worker is collected there and shown by the tree once,
// when the level has been read again.
TEST_F(DatabaseTreeTest, StoreErrorsALevelsReloadMeetsAreShownOnceItHasEnded)
{
    open();
    expand(root(QStringLiteral("StoredProcedures")));
    const QString oldId = id(QStringLiteral("MyProc"));
    const QString text = QStringLiteral("CREATE PROCEDURE dbo.MyProc AS SELECT 3");
    sql(QStringLiteral("DROP PROCEDURE dbo.MyProc"));
    sql(QStringLiteral("CREATE TABLE dbo.Filler (id int)"));
    sql(text);
    const QString newId = id(QStringLiteral("MyProc"));
    ASSERT_NE(newId, oldId);
    // The item cannot follow the procedure to its new id: an item of that name is there already.
    ASSERT_TRUE(m_env.database().Project()->VSS()->AddItem(newId + QStringLiteral(".sp"), text));
    m_ui->clear();
    m_window->ExecuteTreeCommand(CommandId::RefreshDatabaseTree, QString());
    waitForLevels();
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_TRUE(IsRefusedRename(m_ui->lastMessage(), oldId + QStringLiteral(".sp"), newId + QStringLiteral(".sp")));
}

TEST_F(DatabaseTreeTest, PopupFollowsTheSelectedNode)
{
    open();
    const QStringList always{"mnuNewItem", "mnuRefresh"};
    rightClick(QModelIndex());
    EXPECT_EQ(visiblePopupItems(), always) << "empty space";

    const struct
    {
        const char *name;
        std::function<QModelIndex()> node;
        QStringList shown;
    } cases[] = {
        {"root",
         [&] { return root(QStringLiteral("StoredProcedures")); },
         {"mnuNewItem", "mnuRefreshNode", "mnuRefresh"}},
        {"table", [&] { return table(); }, {"mnuNewItem", "mnuPopupEditPermission", "mnuRefreshNode", "mnuRefresh"}},
        {"procedure in both places",
         [&] { return procedure(QStringLiteral("MyProc")); },
         {"mnuPopupGetLatest", "mnuPopupCheckOut", "mnuNewItem", "mnuEditItem", "mnuRenameItem", "mnuDeleteItem",
          "mnuPopupEditPermission", "mnuRefreshNode", "mnuRefresh"}},
        {"procedure only in SQL",
         [&] { return procedure(QStringLiteral("OnlyInSQL")); },
         {"mnuNewItem", "mnuPopupEditPermission", "mnuVSSAdd", "mnuSQLRemove", "mnuRefreshNode", "mnuRefresh"}},
        {"trigger only in SQL",
         [&] { return child(child(table(), QStringLiteral("Triggers")), QStringLiteral("trOrders")); },
         {"mnuNewItem", "mnuVSSAdd", "mnuSQLRemove", "mnuRefreshNode", "mnuRefresh"}},
    };
    for (const auto &c : cases) {
        const QModelIndex node = c.node();
        ASSERT_TRUE(node.isValid()) << c.name;
        tree().selectNode(node);
        rightClick(node);
        EXPECT_EQ(visiblePopupItems(), c.shown) << c.name;
    }

    // A right-click on another node describes, and leaves selected, the selected node.
    const QModelIndex proc = procedure(QStringLiteral("MyProc"));
    tree().selectNode(proc);
    rightClick(root(QStringLiteral("Tables")));
    EXPECT_EQ(tree().selectedNode(), proc);
    EXPECT_TRUE(popupCaption(QStringLiteral("mnuEditItem")).startsWith(QStringLiteral("&Edit ")));
    EXPECT_TRUE(popupCaption(QStringLiteral("mnuEditItem")).endsWith(QStringLiteral("MyProc")));
}

// The popup as built: every entry in order with its text, whether it is a separator, enabled, shows
// an icon, and its (empty) shortcut; the New submenu lists the kinds the database offers.
TEST_F(DatabaseTreeTest, PopupEntriesTheirTextsOrderStatesAndShortcuts)
{
    open();
    const struct
    {
        const char *key;
        const char *text; // "-": a separator
        bool enabled;
    } expected[] = {
        {"mnuPopupGetLatest", "Get Latest Version", true},
        {"mnuPopupCheckIn", "Check In", true},
        {"mnuPopupCheckOut", "Check out", true},
        {"mnuPopupUndoCheckout", "Undo Check out", true},
        {"mnuSpacer_1", "-", true},
        {"mnuNewItem", "&New", true},
        {"mnuSpacer_2", "-", true},
        {"mnuEditItem", "&Edit", true},
        {"mnuRenameItem", "Rena&me", false}, // no rename dialog wired
        {"mnuDeleteItem", "&Delete", true},
        {"mnuSpacer_3", "-", true},
        {"mnuPopupEditPermission", "Edit &Permissions", true},
        {"mnuSpacer_4", "-", true},
        {"mnuVSSAdd", "&Add to VSS", true},
        {"mnuSQLAdd", "&Add to SQL", true},
        {"mnuVSSRemove", "&Delete from VSS", true},
        {"mnuSQLRemove", "&Delete from SQL", true},
        {"mnuSpacer_5", "-", true},
        {"mnuRefreshNode", "&Refresh from here", true},
        {"mnuRefresh", "Refresh Database &Tree", true},
    };
    const QList<QAction *> actions = tree().popupMenu()->actions();
    ASSERT_EQ(actions.size(), int(std::size(expected)));
    for (int i = 0; i < actions.size(); ++i) {
        const QAction *a = actions[i];
        const auto &e = expected[i];
        const bool separator = qstrcmp(e.text, "-") == 0;
        EXPECT_EQ(a->objectName(), QLatin1String(e.key)) << i;
        EXPECT_EQ(a->isSeparator(), separator) << e.key;
        if (!separator)
            EXPECT_EQ(a->text(), QLatin1String(e.text)) << e.key;
        EXPECT_EQ(a->isEnabled(), e.enabled) << e.key;
        EXPECT_EQ(a->icon().isNull(), separator) << e.key;
        EXPECT_TRUE(a->shortcut().isEmpty()) << e.key;
        EXPECT_TRUE(a->statusTip().isEmpty()) << e.key;
    }
    QMenu *newMenu = actions[5]->menu();
    ASSERT_TRUE(newMenu);
    EXPECT_EQ(newMenu->objectName(), QStringLiteral("mnuNewItem"));
    QStringList newItems;
    for (const QAction *a : newMenu->actions()) {
        newItems << a->objectName() + QLatin1Char('=') + a->text();
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
    }
    EXPECT_EQ(newItems, (QStringList{"NEWITEM:1=New &Stored Procedure", "NEWITEM:2=New &User Defined Function",
                                     "NEWITEM:3=New &View", "NEWITEM:4=New &Trigger"}));
}

TEST_F(DatabaseTreeTest, CommandsWithoutTheirWindowAreDisabledAndDoNothing)
{
    m_routes.OpenObject = nullptr; // no text editor wired
    open();
    for (QAction *a : tree().popupMenu()->actions()) {
        const QString key = a->objectName();
        if (key == QLatin1String("mnuEditItem") || key == QLatin1String("mnuPopupCheckOut"))
            EXPECT_FALSE(a->isEnabled()) << key.toStdString();
        if (key == QLatin1String("mnuPopupEditPermission") || key == QLatin1String("mnuRefresh"))
            EXPECT_TRUE(a->isEnabled()) << key.toStdString();
    }
    tree().selectNode(procedure(QStringLiteral("MyProc")));
    m_window->ExecuteTreeCommand(CommandId::EditObject, QString());
    EXPECT_TRUE(m_window->mdiArea()->subWindowList().isEmpty());
    tree().RefreshExtraInfo();
    EXPECT_EQ(int(tree().extraPanel()->lineCommand(QStringLiteral("Item"), QStringLiteral("mnuPopupEditItem"))), 2);
}

TEST_F(DatabaseTreeTest, ExtraPanelFollowsTheContextMenuAndSkipsTheSameNode)
{
    open();
    ExtraPanel *panel = tree().extraPanel();
    const QString item = QStringLiteral("Item");
    EXPECT_EQ(panel->lineKeys(item), QStringList{"NoItem"});
    EXPECT_EQ(panel->lineText(item, QStringLiteral("NoItem")), QStringLiteral("No item is currently selected"));
    EXPECT_EQ(panel->lineKeys(QStringLiteral("Tools")), (QStringList{"Refresh", "Sync"}));

    const QModelIndex proc = procedure(QStringLiteral("MyProc"));
    tree().selectNode(proc);
    tree().RefreshExtraInfo();
    EXPECT_EQ(panel->lineKeys(item),
              (QStringList{"mnuPopupEditItem", "mnuPopupRenameItem", "mnuPopupDeleteItem", "mnuPopupGetLatest",
                           "mnuPopupCheckOut", "mnuPopupEditPermission", "RefreshNode"}));
    EXPECT_TRUE(panel->lineText(item, QStringLiteral("mnuPopupEditItem")).endsWith(QStringLiteral("MyProc")));

    // The same node with the same state: no rebuild (a line taken away stays away).
    panel->removeLine(item, QStringLiteral("mnuPopupRenameItem"));
    tree().RefreshExtraInfo();
    EXPECT_FALSE(panel->hasLine(item, QStringLiteral("mnuPopupRenameItem")));

    // Checked out since: rebuilt, Check In and Undo Check Out above "Refresh from here".
    ASSERT_TRUE(versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc"))->CheckOut());
    tree().RefreshExtraInfo();
    const QStringList lines = panel->lineKeys(item);
    EXPECT_TRUE(lines.contains(QStringLiteral("mnuPopupRenameItem")));
    EXPECT_TRUE(lines.contains(QStringLiteral("mnuPopupCheckIn")));
    EXPECT_TRUE(lines.contains(QStringLiteral("mnuPopupUndoCheckOut")));
    EXPECT_FALSE(lines.contains(QStringLiteral("mnuPopupCheckOut")));
    EXPECT_EQ(lines.last(), QStringLiteral("RefreshNode"));

    // A root: only "Refresh from here"; no selection: only the text line.
    tree().selectNode(root(QStringLiteral("Views")));
    tree().RefreshExtraInfo();
    EXPECT_EQ(panel->lineKeys(item), QStringList{"RefreshNode"});
    tree().selectNode(QModelIndex());
    tree().RefreshExtraInfo();
    EXPECT_EQ(panel->lineKeys(item), QStringList{"NoItem"});
    EXPECT_EQ(panel->lineText(item, QStringLiteral("NoItem")), QStringLiteral("No object is currently selected"));

    // A click on a line runs its command for the selected node.
    tree().selectNode(procedure(QStringLiteral("OnlyInSQL")));
    tree().RefreshExtraInfo();
    const QModelIndex addLine = panelLine(QStringLiteral("mnuPopupAddToVSS"));
    ASSERT_TRUE(addLine.isValid());
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, panel->visualRect(addLine).center());
    waitForLevels();
    EXPECT_TRUE(versioned(QStringLiteral("StoredProcedure"), QStringLiteral("OnlyInSQL"))->InVSS());
    EXPECT_FALSE(panel->hasLine(item, QStringLiteral("mnuPopupAddToVSS"))) << "refreshed after the click";

    // A described object gets a "Description" bar after "Tools"; the user's last choice of open or
    // closed carries over to the next one.
    versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc"))->SetDescription(QStringLiteral("Adds."));
    tree().selectNode(procedure(QStringLiteral("MyProc")));
    tree().RefreshExtraInfo();
    waitForDescription();
    ASSERT_EQ(panel->barKeys(), (QStringList{"Item", "Tools", "Description"}));
    EXPECT_EQ(panel->lineText(QStringLiteral("Description"), QStringLiteral("DescriptionText")),
              QStringLiteral("Adds."));
    EXPECT_TRUE(panel->barExpanded(QStringLiteral("Description")));
    const QModelIndex descriptionBar = panel->model()->index(2, 0);
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, panel->visualRect(descriptionBar).center());
    EXPECT_FALSE(panel->barExpanded(QStringLiteral("Description")));
    tree().selectNode(root(QStringLiteral("Views")));
    tree().RefreshExtraInfo();
    EXPECT_EQ(panel->barKeys(), (QStringList{"Item", "Tools"}));
    tree().selectNode(procedure(QStringLiteral("MyProc")));
    tree().RefreshExtraInfo();
    waitForDescription();
    ASSERT_TRUE(panel->hasBar(QStringLiteral("Description")));
    EXPECT_FALSE(panel->barExpanded(QStringLiteral("Description")));
}

// The selected object's description is read as a job when the user picks its node: the click
// returns before it has been read, the panel then shows it, and in a fast run of selections only
// the last object's description reaches the panel, while an object without one shows no bar.
TEST_F(DatabaseTreeTest, TheDescriptionIsReadOffTheWindowAndTheLastSelectionWins)
{
    open();
    auto myProc = versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc"));
    auto other = versioned(QStringLiteral("StoredProcedure"), QStringLiteral("OnlyInSQL"));
    ASSERT_TRUE(other->SyncAdd(SyncLocation::VersionStore));
    myProc->SetDescription(QStringLiteral("Adds."));
    other->SetDescription(QStringLiteral("Only here."));
    const QModelIndex first = procedure(QStringLiteral("MyProc"));
    const QModelIndex second = procedure(QStringLiteral("OnlyInSQL"));
    ASSERT_EQ(second.row(), first.row() + 1);
    ExtraPanel *panel = tree().extraPanel();
    QTreeView *view = tree().view();
    const QString bar = QStringLiteral("Description");
    auto shown = [&] { return panel->hasBar(bar) ? panel->lineText(bar, QStringLiteral("DescriptionText")) : QString(); };

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(first).center());
    EXPECT_TRUE(tree().isReadingDescription()) << "the click returned before the store was read";
    EXPECT_FALSE(panel->hasBar(bar));
    EXPECT_TRUE(turnsWhile([] { return true; }, 1)) << "the window's events go on";
    waitForDescription();
    EXPECT_EQ(shown(), QStringLiteral("Adds."));

    // Down, Up, Down without a pause: each selection replaces the read before it.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Down})
        QTest::keyClick(view, key);
    EXPECT_EQ(QModelIndex(tree().selectedNode()), second);
    waitForDescription();
    EXPECT_EQ(shown(), QStringLiteral("Only here."));
    QTest::qWait(50);
    EXPECT_EQ(shown(), QStringLiteral("Only here.")) << "no earlier read arrives late";

    // Moving to a node without a description drops the read still running and shows no bar.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(root(QStringLiteral("Views"))).center());
    EXPECT_FALSE(tree().isReadingDescription());
    QTest::qWait(50);
    EXPECT_FALSE(panel->hasBar(bar));
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(DatabaseTreeTest, DeleteNamesTheObjectAndWarnsAboutUnsavedWork)
{
    open();
    const QModelIndex proc = procedure(QStringLiteral("MyProc"));
    tree().selectNode(proc);
    m_window->ExecuteTreeCommand(CommandId::EditObject, QString());
    ASSERT_EQ(m_opened.size(), 1);
    FakeEditor *editor = m_opened[0];
    editor->unsaved = true;

    m_ui->answerMsgBox(Msg::No);
    m_window->ExecuteTreeCommand(CommandId::DeleteObject, QStringLiteral("mnuDeleteItem"));
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Delete Item"));
    EXPECT_TRUE(
        m_ui->lastMessage().text.startsWith(QStringLiteral("Are you sure you want to Delete the Item [dbo].[MyProc]")));
    EXPECT_TRUE(m_ui->lastMessage().text.contains(QStringLiteral("unsaved changes")));
    EXPECT_TRUE(proc.isValid());
    EXPECT_TRUE(editor->calls.isEmpty());

    // The editor's frame is kept after its close, so that the calls it recorded can be read
    // once the event loop has run.
    auto *frame = qobject_cast<QMdiSubWindow *>(editor->parentWidget());
    ASSERT_TRUE(frame);
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    m_ui->answerMsgBox(Msg::Yes);
    const QString key = model().key(proc);
    m_window->ExecuteTreeCommand(CommandId::DeleteObject, QStringLiteral("mnuDeleteItem"));
    waitForLevels();
    EXPECT_FALSE(model().findNode(QStringLiteral("StoredProcedure"), key).isValid());
    EXPECT_EQ(editor->calls, QStringList{"CloseForce"});
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(DatabaseTreeTest, RemovingFromOneSideAsksFirst)
{
    open();
    tree().selectNode(procedure(QStringLiteral("OnlyInSQL")));
    const QString key = model().key(tree().selectedNode());
    m_ui->answerMsgBox(Msg::No);
    m_window->ExecuteTreeCommand(CommandId::DeleteFromSQL, QStringLiteral("mnuSQLRemove"));
    EXPECT_EQ(m_ui->lastMessage().text,
              QStringLiteral("Are you sure you want to Delete the Item [dbo].[OnlyInSQL] from SQL?"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Delete from SQL"));
    EXPECT_FALSE(id(QStringLiteral("OnlyInSQL")).isEmpty()) << "still in SQL Server";

    m_ui->answerMsgBox(Msg::Yes);
    m_window->ExecuteTreeCommand(CommandId::DeleteFromSQL, QStringLiteral("mnuSQLRemove"));
    waitForLevels();
    EXPECT_TRUE(id(QStringLiteral("OnlyInSQL")).isEmpty());
    EXPECT_FALSE(model().findNode(QStringLiteral("StoredProcedure"), key).isValid());
}

TEST_F(DatabaseTreeTest, OpenBringsAnOpenEditorForwardAndDropOpens)
{
    open();
    const QModelIndex proc = procedure(QStringLiteral("MyProc"));
    tree().selectNode(proc);
    m_window->ExecuteTreeCommand(CommandId::EditObject, QString());
    tree().selectNode(procedure(QStringLiteral("OnlyInSQL")));
    m_window->ExecuteTreeCommand(CommandId::EditObject, QString());
    EXPECT_EQ(m_opened.size(), 1) << "an object only in SQL Server opens nothing";

    // A node dragged onto the editor area: the same object's editor comes forward, no second one.
    QMdiArea *area = m_window->mdiArea();
    area->addSubWindow(new QWidget)->show();
    tree().setMouseDownNode(proc);
    QMimeData mime;
    mime.setText(model().text(proc));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QApplication::sendEvent(area->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(m_opened.size(), 1);
    EXPECT_EQ(area->activeSubWindow()->widget(), m_opened[0]);
    EXPECT_EQ(tree().selectedNode(), proc);

    // Roots and a column list are not accepted.
    tree().setMouseDownNode(root(QStringLiteral("StoredProcedures")));
    EXPECT_FALSE(tree().dropAllowed(QStringLiteral("Stored Procedures")));
    tree().setMouseDownNode(table());
    EXPECT_TRUE(tree().dropAllowed(model().text(table())));
    EXPECT_FALSE(tree().dropAllowed(QStringLiteral("id,\r\nnote")));
}

TEST_F(DatabaseTreeTest, DragOfAnExpandedTableCarriesItsColumns)
{
    open(false);
    QModelIndex orders = child(root(QStringLiteral("Tables")), QStringLiteral("Orders"));
    ASSERT_TRUE(orders.isValid());
    EXPECT_EQ(model().dragText(orders, true), model().text(orders)) << "never expanded";
    expand(orders);
    EXPECT_EQ(model().dragText(orders, true), QStringLiteral("id,\r\nnote"));
    EXPECT_EQ(model().dragText(orders, false), model().text(orders));
}

TEST_F(DatabaseTreeTest, NewTriggerFillsItsTableAndShowsAfterItsFolderRefresh)
{
    open();
    m_env.database().SetDefaultText(QStringLiteral("Triggers"),
                                    QStringLiteral("CREATE TRIGGER x ON <TABLEWITHOWNER> -- <TABLE>/<TABLEOWNER>"));
    int entry = 0;
    int n = 0;
    for (const auto &item : m_env.database().GetItemsForNewMenu()) {
        ++n;
        if (item->Key() == QLatin1String("Trigger"))
            entry = n;
    }
    ASSERT_GT(entry, 0);
    const QModelIndex orders = table();
    const QModelIndex folder = child(orders, QStringLiteral("Triggers"));
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(model().key(folder), QStringLiteral("T") + id(QStringLiteral("Orders")));

    tree().selectNode(folder);
    m_window->ExecuteTreeCommand(CommandId::NewObject, QStringLiteral("NEWITEM:%1").arg(entry));
    tree().selectNode(procedure(QStringLiteral("MyProc")));
    m_window->ExecuteTreeCommand(CommandId::NewObject, QStringLiteral("NEWITEM:%1").arg(entry));
    EXPECT_EQ(m_newTexts, (QStringList{"CREATE TRIGGER x ON dbo.Orders -- Orders/dbo", "CREATE TRIGGER x ON  -- /"}));

    // The editor's refresh after a new trigger's first check-in names the kind, not the folder.
    expand(folder);
    const int before = model().rowCount(folder);
    sql(QStringLiteral("CREATE TRIGGER dbo.trOrders2 ON dbo.Orders FOR UPDATE AS SELECT 2"));
    m_window->RefreshItem(QStringLiteral("Triggers"), QStringLiteral("Triggers"));
    waitForLevels();
    EXPECT_EQ(model().rowCount(folder), before + 1);
}

TEST_F(DatabaseTreeTest, RenameReKeysTheNodeAndReloadsTheOpenEditor)
{
    QStringList answers{QString(), QStringLiteral("MyProcRenamed")};
    QStringList asked;
    m_routes.RenameItem = [&](KOVRAMainServices &, const QString &oldName, const QString &owner) {
        asked << owner + QLatin1Char('.') + oldName;
        return answers.takeFirst();
    };
    open();
    const QPersistentModelIndex proc = procedure(QStringLiteral("MyProc"));
    const QString oldKey = model().key(proc);
    tree().selectNode(proc);
    m_window->ExecuteTreeCommand(CommandId::EditObject, QString());
    ASSERT_EQ(m_opened.size(), 1);

    m_window->ExecuteTreeCommand(CommandId::RenameObject, QStringLiteral("mnuRenameItem"));
    EXPECT_EQ(model().key(proc), oldKey) << "cancelled";
    EXPECT_TRUE(m_opened[0]->calls.isEmpty());

    // The second time from the extra panel's line, as the user clicks it.
    ExtraPanel *panel = tree().extraPanel();
    const QString item = QStringLiteral("Item");
    tree().RefreshExtraInfo();
    const QModelIndex renameLine = panelLine(QStringLiteral("mnuPopupRenameItem"));
    ASSERT_TRUE(renameLine.isValid());
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, panel->visualRect(renameLine).center());
    waitForLevels();
    EXPECT_EQ(asked, (QStringList{"dbo.MyProc", "dbo.MyProc"}));
    const QString newId = id(QStringLiteral("MyProcRenamed"));
    ASSERT_FALSE(newId.isEmpty());
    ASSERT_TRUE(proc.isValid());
    EXPECT_EQ(model().key(proc), QStringLiteral("I") + newId);
    EXPECT_TRUE(model().text(proc).contains(QStringLiteral("MyProcRenamed")));
    EXPECT_EQ(m_opened[0]->calls, (QStringList{"GetLatestVersion", "RefreshCaption"}));
    // The panel names the object by its new name, on every line that names it.
    for (const char *line : {"mnuPopupEditItem", "mnuPopupRenameItem", "mnuPopupDeleteItem"}) {
        EXPECT_TRUE(panel->lineText(item, QLatin1String(line)).endsWith(QStringLiteral("MyProcRenamed"))) << line;
        EXPECT_FALSE(panel->lineText(item, QLatin1String(line)).endsWith(QStringLiteral("MyProc"))) << line;
    }
    saveScreenshot(m_window, QStringLiteral("extra-panel-after-rename"));
}

TEST_F(DatabaseTreeTest, PermissionsFromTheTreeAndFromTheActiveEditor)
{
    open();
    const QModelIndex proc = procedure(QStringLiteral("MyProc"));
    tree().selectNode(proc);
    m_window->ExecuteTreeCommand(CommandId::Permissions, QStringLiteral("mnuPopupEditPermission"));
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened[0]->FormType(), ChildFormType::PermissionEditor);
    m_window->ExecuteTreeCommand(CommandId::Permissions, QStringLiteral("StoredProcedure|") + model().key(proc));
    EXPECT_EQ(m_opened.size(), 1) << "the open permission editor comes forward";
    m_window->ExecuteTreeCommand(CommandId::Permissions, QStringLiteral("a|b|c"));
    EXPECT_EQ(m_opened.size(), 1);

    // A double click on the object's permissions node opens (here: brings forward) the same editor;
    // on the object itself it opens its text editor.
    const QModelIndex permissions = child(proc, QStringLiteral("Permission"));
    ASSERT_TRUE(permissions.isValid());
    QTreeView *view = tree().view();
    view->scrollTo(permissions);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(permissions).center());
    EXPECT_EQ(tree().selectedNode(), permissions);
    EXPECT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_window->mdiArea()->activeSubWindow()->widget(), m_opened[0]);
    view->scrollTo(proc);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(proc).center());
    ASSERT_EQ(m_opened.size(), 2);
    EXPECT_EQ(m_opened[1]->FormType(), ChildFormType::ObjectTextEditor);
    delete m_opened.takeLast()->parentWidget();

    // From the menu: the active editor's object, when that editor offers permissions.
    delete m_opened.takeFirst()->parentWidget();
    m_window->ExecuteTreeCommand(CommandId::Permissions, QString());
    EXPECT_TRUE(m_opened.isEmpty()) << "no active editor";
    m_window->ExecuteTreeCommand(CommandId::EditObject, QString());
    ASSERT_EQ(m_opened.size(), 1);
    m_window->ExecuteTreeCommand(CommandId::Permissions, QString());
    ASSERT_EQ(m_opened.size(), 2);
    EXPECT_EQ(m_opened[1]->FormType(), ChildFormType::PermissionEditor);
}

TEST_F(DatabaseTreeTest, ToolCommands)
{
    int queries = 0;
    m_routes.OpenSQLQuery = [&queries](KOVRAMainServices &s) {
        ++queries;
        return new FakeEditor(s, ChildFormType::SQLQuery, QString(), QString(), nullptr);
    };
    m_routes.ShowDeletedItems = [](KOVRAMainServices &) { return false; };
    open(false);
    m_window->ExecuteTreeCommand(CommandId::ReportCriticalBug, QString());
    m_window->ExecuteTreeCommand(CommandId::RequestNiceToHaveFeature, QString());
    ASSERT_EQ(m_ui->openedUrls.size(), 2);
    EXPECT_TRUE(m_ui->openedUrls[0].startsWith(QStringLiteral("mailto:"))) << m_ui->openedUrls[0].toStdString();
    auto subject = [](const QString &link) {
        return QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded);
    };
    EXPECT_EQ(subject(m_ui->openedUrls[0]), QStringLiteral("Bug Report - Importance: HIGH"));
    EXPECT_EQ(subject(m_ui->openedUrls[1]), QStringLiteral("Feature Request - Importance: Low"));

    m_window->ExecuteTreeCommand(CommandId::SQLQueryWindow, QString());
    m_window->ExecuteTreeCommand(CommandId::SQLQueryWindow, QString());
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), 2);
    EXPECT_TRUE(m_window->ExecuteTreeCommand(CommandId::Undelete, QString()));
    EXPECT_FALSE(m_window->ExecuteTreeCommand(CommandId::Cut, QString()));
}

TEST_F(DatabaseTreeTest, FirstSynchronisationRunsTheSyncRoute)
{
    m_window = new mdiMain(m_hooks, m_routes);
    m_env.database().SetMainWindowFactory([this] { return m_window; });
    auto p = m_env.database().FindProjectByID(m_env.storeProject(QStringLiteral("Sales")));
    ASSERT_NO_THROW(p->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
    ASSERT_NO_THROW(p->VSS()->OpenConnection());
    m_ui->answerMsgBox(Msg::Yes);
    m_env.database().OpenProject(p);
    EXPECT_TRUE(firstSynchronisationAsked(*m_window, *m_ui));
    EXPECT_EQ(m_syncRuns, 1);
}

// A switch to another project hides the window and returns at once; the answer comes later by
// signal (the browser's jobs), the window's events going on meanwhile. When the project could not
// be opened the previous one, still connected, comes back.
TEST_F(DatabaseTreeTest, AFailedRecentSwitchLeavesAProjectOpen)
{
    QStringList tried;
    // The browser's answer: the test sends it once it has seen the window's events go on.
    bool answerDue = false;
    m_hooks.openRecent = [&tried](const QString &name) { tried << name; };
    open(false);
    m_window->SwitchProject(-1, QStringLiteral("Missing"));
    EXPECT_EQ(tried, QStringList{"Missing"});
    EXPECT_FALSE(m_window->isVisible()) << "hidden until the answer comes";
    EXPECT_TRUE(turnsWhile([this, &answerDue] { return !answerDue && !m_window->isVisible(); }))
        << "the window's events went on while the project opened";
    QTimer::singleShot(0, m_window, [this, &answerDue] {
        answerDue = true;
        m_window->RecentProjectEnded(false);
    });
    ASSERT_TRUE(QTest::qWaitFor([&answerDue] { return answerDue; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window->isReopening(); }, 10000));
    EXPECT_TRUE(m_window->isVisible());
    ASSERT_TRUE(m_env.database().Project());
    EXPECT_EQ(m_env.database().Project()->Name(), QStringLiteral("Sales"));
    EXPECT_GE(model().rowCount(), 3);
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
}

// A project opened into the window while the previous one is being brought back after a failed
// switch (the user opens one from the browser shown meanwhile) takes its place: the bringing back
// stops, what it still sends is dropped, and the later project alone is open. The previous
// project's connection was opened anew, so bringing it back reads the server's facts as a job.
TEST_F(DatabaseTreeTest, AProjectOpenedWhileThePreviousComesBackTakesItsPlace)
{
    m_hooks.openRecent = [this](const QString &) {
        QTimer::singleShot(0, m_window, [this] { m_window->RecentProjectEnded(false); });
    };
    open(false);
    const auto previous = m_env.database().Project();
    previous->SQL()->CloseConnection();
    ASSERT_NO_THROW(previous->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
    ASSERT_FALSE(previous->SQL()->HasServerFacts());
    const auto later = m_env.database().FindProjectByID(m_env.storeProject(QStringLiteral("Archive")));
    ASSERT_TRUE(later);
    {
        // The bringing back waits on the server until the other opening is under way: its end,
        // whenever the worker reaches it, can only arrive after that opening began.
        ServerHold hold;
        m_window->SwitchProject(-1, QStringLiteral("Missing"));
        ASSERT_TRUE(waitUntilHeld());
        EXPECT_TRUE(m_window->isReopening());
        EXPECT_FALSE(m_window->isVisible());
    }
    ASSERT_NO_THROW(later->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
    ASSERT_NO_THROW(later->VSS()->OpenConnection());
    m_ui->answerMsgBox(Msg::No); // no first synchronisation
    m_env.database().OpenProject(later);
    EXPECT_FALSE(m_window->isReopening());
    ASSERT_TRUE(firstConnectionChecked(*m_window));
    // Whatever the stopped run still sends has arrived once it has ended and the posted events
    // are handled.
    ASSERT_TRUE(JobRunner::waitForRunsToEnd(20000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_env.database().Project() == later) << "the previous project was opened over the later one";
    EXPECT_FALSE(previous->SQL()->HasServerFacts()) << "the stopped run's answer reached the previous project";
    EXPECT_TRUE(previous->SQL()->ConnectionOpen()) << "the previous project's connection is left as it was";
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->windowTitle().startsWith(QStringLiteral("Archive"))) << m_window->windowTitle().toStdString();
    waitForLevels();
    EXPECT_GE(model().rowCount(), 3);
    for (const auto &m : m_ui->messages())
        EXPECT_NE(m.title, QStringLiteral("Connection Error")) << m.text.toStdString();
}

namespace {
// Records for a level: (key, tag, text), each object with a placeholder below it.
KOVRADBTItems level(const QList<QStringList> &rows)
{
    KOVRADBTItems items;
    for (const QStringList &row : rows) {
        const auto &item = items.Add(row[0]);
        item->SetKey(row[0]);
        item->SetTag(row[1]);
        item->SetText(row[2]);
        const auto &placeholder = item->Children().Add(row[0] + QStringLiteral("_tmp"));
        placeholder->SetKey(row[0] + QStringLiteral("_tmp"));
        placeholder->SetTag(QStringLiteral("temp"));
    }
    return items;
}
} // namespace

TEST(DatabaseTreeModelTest, ReexpandsExactlyTheKeysThatWereExpanded)
{
    QStringList loaded;
    DatabaseTreeModel model(
        [&loaded](const QString &, const QString &key) {
            loaded << key;
            return level({{key + QStringLiteral("_line"), QString(), QStringLiteral("line")}});
        },
        nullptr);
    QList<QPersistentModelIndex> expand;
    // A key that is part of another key ("I2" inside "I12") is not taken for it.
    model.AddDBTItems(level({{"I2", "StoredProcedure", "two"}, {"I12", "StoredProcedure", "twelve"}}), QModelIndex(),
                      {QStringLiteral("I12")}, &expand);
    EXPECT_EQ(loaded, QStringList{"I12"});
    ASSERT_EQ(expand.size(), 1);
    EXPECT_EQ(model.key(expand[0]), QStringLiteral("I12"));
    EXPECT_FALSE(model.isLoaded(model.index(0, 0)));
    EXPECT_TRUE(model.isLoaded(model.index(1, 0)));
}

TEST(DatabaseTreeModelTest, AFailedLoadIsReportedAndLeavesTheTreeLoadingAgain)
{
    ScopedScriptedUI ui;
    bool fail = true;
    DatabaseTreeModel model(
        [&fail](const QString &, const QString &) -> KOVRADBTItems {
            if (fail)
                throw KovraError(1, QStringLiteral("test"), QStringLiteral("connection lost"));
            return level({{"I5", "StoredProcedure", "five"}});
        },
        nullptr);
    model.AddDBTItems(level({{"StoredProcedures", "StoredProcedures", "Stored Procedures"}}), QModelIndex(), {},
                      nullptr);
    const QModelIndex root = model.index(0, 0);
    ASSERT_TRUE(model.canFetchMore(root));
    model.fetchMore(root);
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_TRUE(ui->lastMessage().text.contains(QStringLiteral("connection lost")));
    EXPECT_FALSE(model.fillingTree());
    EXPECT_TRUE(model.canFetchMore(root)) << "the level is still to be loaded";
    fail = false;
    model.fetchMore(root);
    EXPECT_EQ(model.rowCount(root), 1);
    EXPECT_FALSE(model.canFetchMore(root));
}

// Ctrl+R reads the loaded kinds again as jobs: the levels show what they showed until the jobs end,
// and Esc stops them with the levels and the database object's lists as they were.
TEST_F(DatabaseTreeTest, CtrlRReadsTheLoadedKindsAgainOffTheWindowAndEscKeepsWhatTheyShowed)
{
    open();
    const QModelIndex procedures = root(QStringLiteral("StoredProcedures"));
    expand(procedures);
    ASSERT_EQ(model().rowCount(procedures), 2);
    sql(QStringLiteral("CREATE PROCEDURE dbo.Added AS SELECT 3"));
    const QString added = id(QStringLiteral("Added"));
    QTreeView *view = tree().view();
    {
        ServerHold hold;
        QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(tree().isRunningJobs()) << "the key returned before the server answered";
        EXPECT_EQ(model().rowCount(procedures), 2) << "the level shows what it showed meanwhile";
        ASSERT_TRUE(waitUntilHeld());
        QTest::keyClick(view, Qt::Key_Escape);
        waitForLevels();
    }
    EXPECT_TRUE(view->isExpanded(procedures));
    EXPECT_EQ(model().rowCount(procedures), 2) << "a stopped refresh changes nothing";
    EXPECT_FALSE(m_env.database().StoredProcedures()->ObjectIsOfThisType(added));
    EXPECT_TRUE(m_ui->messages().isEmpty()) << "a stop is no error";

    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    waitForLevels();
    EXPECT_TRUE(view->isExpanded(procedures));
    EXPECT_EQ(model().rowCount(procedures), 3);
    EXPECT_TRUE(m_env.database().StoredProcedures()->ObjectIsOfThisType(added));
}

// Refresh from here on an object reads its state as a job: the node shows it when the job ends, and
// Esc stops the job with the object and its node as they were.
TEST_F(DatabaseTreeTest, RefreshFromHereReadsAnObjectOffTheWindowAndEscKeepsTheNode)
{
    open();
    const QPersistentModelIndex proc = procedure(QStringLiteral("MyProc"));
    ASSERT_TRUE(proc.isValid());
    const auto object = versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc"));
    // Checked out behind the tree's back: only a refresh shows it.
    ASSERT_TRUE(m_env.database().Project()->VSS()->CheckOut(object->DBID() + QStringLiteral(".sp")));
    const QString image = model().data(proc, DatabaseTreeModel::ImageNameRole).toString();
    QTreeView *view = tree().view();
    QAction *refresh = selectForRefresh(proc);
    ASSERT_TRUE(refresh);
    {
        ServerHold hold;
        refresh->trigger();
        EXPECT_TRUE(tree().isRunningJobs()) << "the command returned before the server answered";
        ASSERT_TRUE(waitUntilHeld());
        QTest::keyClick(view, Qt::Key_Escape);
        waitForLevels();
    }
    EXPECT_FALSE(object->IsCheckedOutByMe()) << "a stopped refresh changes nothing";
    EXPECT_EQ(model().data(proc, DatabaseTreeModel::ImageNameRole).toString(), image);
    EXPECT_TRUE(m_ui->messages().isEmpty());

    refresh->trigger();
    waitForLevels();
    EXPECT_TRUE(object->IsCheckedOutByMe());
    EXPECT_NE(model().data(proc, DatabaseTreeModel::ImageNameRole).toString(), image);
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
}

// The state a refresh reads off the window meets a stored text the store cannot hand out (an
// object gone from SQL Server is named by its stored text): the tree shows the store's error once,
// on its own thread when the job has ended, and drops the node of the object missing on one side.
TEST_F(DatabaseTreeTest, RefreshOfAnObjectWhoseStoredTextCannotBeReadShowsTheStoreErrorOnce)
{
    open();
    const QPersistentModelIndex proc = procedure(QStringLiteral("MyProc"));
    ASSERT_TRUE(proc.isValid());
    const auto object = versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc"));
    const QString item = object->DBID() + QStringLiteral(".sp");
    const QString dataFile = QFileInfo(m_env.iniFile()).dir().filePath(QStringLiteral("kovra-store.db"));
    ASSERT_GT(spoilStoredText(dataFile, item), 0);
    std::optional<StoreItemError> storeError;
    try {
        m_env.database().Project()->VSS()->ItemContent(item);
    } catch (const StoreItemError &e) {
        storeError = e;
    }
    ASSERT_TRUE(storeError) << "the spoilt text was read";
    sql(QStringLiteral("DROP PROCEDURE dbo.MyProc"));
    QAction *refresh = selectForRefresh(proc);
    ASSERT_TRUE(refresh);
    m_ui->clear();
    refresh->trigger();
    waitForLevels();
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().text, storeError->description());
    EXPECT_EQ(m_ui->lastMessage().title, storeError->title());
    EXPECT_EQ(m_ui->lastMessage().style, Msg::OKOnly | Msg::Critical);
    EXPECT_FALSE(proc.isValid()) << "missing from SQL Server, the node goes";
}

// A table's node is refreshed likewise: the command returns at once, the node shows what it showed
// until the job ends, Esc stops the job with the table's node and the tables' list as they were.
TEST_F(DatabaseTreeTest, RefreshFromHereReadsATableOffTheWindowAndEscKeepsTheNode)
{
    open();
    const QPersistentModelIndex orders = table();
    ASSERT_TRUE(orders.isValid());
    const QString key = model().key(orders);
    const auto tables = m_env.database().Tables();
    ASSERT_TRUE(tables->IsTable(key));
    // Dropped behind the tree's back: only a refresh shows it.
    sql(QStringLiteral("DROP TABLE dbo.Orders"));
    QTreeView *view = tree().view();
    QAction *refresh = selectForRefresh(orders);
    ASSERT_TRUE(refresh);
    {
        ServerHold hold;
        refresh->trigger();
        EXPECT_TRUE(tree().isRunningJobs()) << "the command returned before the server answered";
        EXPECT_TRUE(turnsWhileHeld([this] { return runningJobs(); }))
            << "the window's events went on while the table was read";
        EXPECT_TRUE(orders.isValid()) << "the node shows what it showed meanwhile";
        QTest::keyClick(view, Qt::Key_Escape);
        waitForLevels();
    }
    EXPECT_TRUE(orders.isValid()) << "a stopped refresh changes nothing";
    EXPECT_EQ(model().key(orders), key);
    EXPECT_TRUE(tables->IsTable(key));
    EXPECT_TRUE(m_ui->messages().isEmpty()) << "a stop is no error";

    {
        ServerHold hold;
        refresh->trigger();
        EXPECT_TRUE(turnsWhile([this] { return runningJobs(); }));
        EXPECT_TRUE(orders.isValid());
        hold.release();
        waitForLevels();
    }
    EXPECT_FALSE(orders.isValid()) << "the job's read removed the dropped table's node";
    EXPECT_FALSE(tables->IsTable(key));
    EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
}

// What an editor's save asks of the main window (RefreshItem) reads the object's state as a job: the
// node shows what it showed until the job ends; Esc on the tree, or the window closing, stops it
// with the object and its node as they were.
TEST_F(DatabaseTreeTest, AnEditorsRefreshOfItsObjectReadsOffTheWindow)
{
    open();
    const QPersistentModelIndex proc = procedure(QStringLiteral("MyProc"));
    ASSERT_TRUE(proc.isValid());
    const auto object = versioned(QStringLiteral("StoredProcedure"), QStringLiteral("MyProc"));
    const QString tag = model().tag(proc);
    const QString key = model().key(proc);
    ASSERT_TRUE(m_env.database().Project()->VSS()->CheckOut(object->DBID() + QStringLiteral(".sp")));
    const QString image = model().data(proc, DatabaseTreeModel::ImageNameRole).toString();
    enum class Ending { Esc, ReadToItsEnd };
    for (const Ending ending : {Ending::Esc, Ending::ReadToItsEnd}) {
        SCOPED_TRACE(int(ending));
        {
            ServerHold hold;
            static_cast<KOVRAMainServices *>(m_window)->RefreshItem(tag, key);
            EXPECT_TRUE(tree().isRunningJobs()) << "the call returned before the server answered";
            EXPECT_TRUE(turnsWhileHeld([this] { return runningJobs(); }))
                << "the window's events went on while the server worked";
            EXPECT_EQ(model().data(proc, DatabaseTreeModel::ImageNameRole).toString(), image);
            if (ending == Ending::Esc)
                QTest::keyClick(tree().view(), Qt::Key_Escape);
            else
                hold.release();
            waitForLevels();
        }
        if (ending == Ending::Esc) {
            EXPECT_FALSE(object->IsCheckedOutByMe()) << "a stopped refresh changes nothing";
            EXPECT_EQ(model().data(proc, DatabaseTreeModel::ImageNameRole).toString(), image);
        } else {
            EXPECT_TRUE(object->IsCheckedOutByMe());
            EXPECT_NE(model().data(proc, DatabaseTreeModel::ImageNameRole).toString(), image);
        }
        EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
    }

    // The window closing while the read runs drops it: nothing of it arrives afterwards.
    ASSERT_TRUE(m_env.database().Project()->VSS()->UndoCheckout(object->DBID() + QStringLiteral(".sp")));
    {
        ServerHold hold;
        static_cast<KOVRAMainServices *>(m_window)->RefreshItem(tag, key);
        ASSERT_TRUE(tree().isRunningJobs());
        ASSERT_TRUE(waitUntilHeld());
        delete std::exchange(m_window, nullptr);
        hold.release();
        QTest::qWait(300);
    }
    EXPECT_TRUE(object->IsCheckedOutByMe()) << "the object keeps the state it had";
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

namespace {
// The commands that change an object run as jobs: the window's events go on while the held
// server keeps the job's command waiting, the commands that would collide stay disabled, and Esc
// leaves the object on both sides either as it was or with the operation completed, never between.
class ObjectCommandJobTest : public DatabaseTreeTest
{
protected:
    struct Sides
    {
        bool inSQL;
        bool inVSS;
        bool operator==(const Sides &) const = default;
    };
    struct Case
    {
        const char *popupKey;
        const char *object; // the object the command is picked on
        const char *endsAs; // its name afterwards
        Sides before, after; // of the object, and of endsAs at the end
        bool asks;           // a Yes/No question comes first
        QString lastTitle;   // the last message's title when done ("" none)
        // The command the job holds at is its first change: Esc then stops it with nothing done
        // and nothing told. Otherwise the held command is a read past the last point to stop, and
        // the operation runs to its end.
        bool stopsWhileHeld;
    };

    void run(const Case &c)
    {
        m_routes.RenameItem = [](KOVRAMainServices &, const QString &, const QString &) {
            return QStringLiteral("Renamed");
        };
        open();
        KOVRAVSS &store = *m_env.database().Project()->VSS();
        const QString object = QLatin1String(c.object);
        const QString endsAs = QLatin1String(c.endsAs);
        const QString itemName = id(object) + QStringLiteral(".sp");
        // Where the picked object and the object it ends as stand: a rename makes a new object
        // (a new id and item) and drops the old one, which a count of both names could not tell.
        auto sidesOf = [&](const QString &name) {
            const QString now = id(name);
            const QString item = name == object ? itemName : now + QStringLiteral(".sp");
            return Sides{!now.isEmpty(), (name == object || !now.isEmpty()) && store.ItemExists(item)};
        };
        using State = std::pair<Sides, Sides>;
        auto sides = [&] { return State{sidesOf(object), sidesOf(endsAs)}; };
        const bool renames = object != endsAs;
        const State before{c.before, renames ? Sides{false, false} : c.before};
        const State after{renames ? Sides{false, false} : c.after, c.after};
        ASSERT_TRUE(sides() == before);
        const QModelIndex node = procedure(QLatin1String(c.object));
        QTreeView *view = tree().view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(node).center());
        QAction *command = tree().popupMenu()->findChild<QAction *>(QLatin1String(c.popupKey));
        ASSERT_TRUE(command);
        {
            ServerHold hold;
            if (c.asks)
                m_ui->answerMsgBox(Msg::Yes);
            command->trigger();
            EXPECT_TRUE(tree().isChangingObject()) << "the command returned before the server answered";
            rightClick(node);
            EXPECT_FALSE(command->isEnabled()) << "a second change waits for the first to end";
            EXPECT_TRUE(turnsWhileHeld([this] { return tree().isChangingObject(); }))
                << "the window's events went on while the server worked";
            QTest::keyClick(view, Qt::Key_Escape);
            hold.release();
            waitForLevels();
        }
        const State stopped = sides();
        EXPECT_TRUE(stopped == before || stopped == after) << "a stop leaves nothing half done";
        if (c.stopsWhileHeld)
            EXPECT_TRUE(stopped == before) << "Esc stopped the first change while it waited";
        else
            EXPECT_TRUE(stopped == after) << "past the last point to stop, the operation ran to its end";
        if (stopped == before) {
            // Stopped before it began: nothing told, and the command runs again to its end.
            EXPECT_TRUE(m_ui->messages().size() == (c.asks ? 1 : 0));
            rightClick(tree().selectedNode());
            EXPECT_TRUE(command->isEnabled());
            if (c.asks)
                m_ui->answerMsgBox(Msg::Yes);
            command->trigger();
            waitForLevels();
        }
        EXPECT_TRUE(sides() == after);
        if (!c.lastTitle.isEmpty()) {
            ASSERT_FALSE(m_ui->messages().isEmpty());
            EXPECT_EQ(m_ui->lastMessage().title, c.lastTitle);
        }
        // The tree shows what the job read: a renamed node under its new id, a removed one gone.
        const QModelIndex shown =
            model().findNode(QStringLiteral("StoredProcedure"), QStringLiteral("I") + id(QLatin1String(c.endsAs)));
        EXPECT_EQ(shown.isValid(), c.after.inSQL && c.after.inVSS);
    }
};
} // namespace

TEST_F(ObjectCommandJobTest, Rename)
{
    run({"mnuRenameItem", "MyProc", "Renamed", {true, true}, {true, true}, false,
         QStringLiteral("Item Successfully Renamed"), true});
    // The box the user reads, worded by the rename and shown by the tree once the job is over.
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Item was successfully renamed from [MyProc] to [Renamed]"));
    EXPECT_EQ(m_ui->lastMessage().style, Msg::OKOnly | Msg::Information);
}

TEST_F(ObjectCommandJobTest, Delete)
{
    run({"mnuDeleteItem", "MyProc", "MyProc", {true, true}, {false, false}, true, QString(), true});
}

TEST_F(ObjectCommandJobTest, AddToStore)
{
    run({"mnuVSSAdd", "OnlyInSQL", "OnlyInSQL", {true, false}, {true, true}, false, QString(), false});
}

TEST_F(ObjectCommandJobTest, DeleteFromSQLServer)
{
    run({"mnuSQLRemove", "OnlyInSQL", "OnlyInSQL", {true, false}, {false, false}, true, QString(), true});
}

// A rename the server refuses (the name is taken) tells the server's text under "Could not Rename
// Item" and leaves both sides and the node as they were.
TEST_F(DatabaseTreeTest, ARefusedRenameTellsWhyAndChangesNothing)
{
    m_routes.RenameItem = [](KOVRAMainServices &, const QString &, const QString &) {
        return QStringLiteral("OnlyInSQL");
    };
    open();
    const QString before = id(QStringLiteral("MyProc"));
    const QPersistentModelIndex node = procedure(QStringLiteral("MyProc"));
    QTreeView *view = tree().view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(node).center());
    tree().popupMenu()->findChild<QAction *>(QStringLiteral("mnuRenameItem"))->trigger();
    waitForLevels();
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Could not Rename Item"));
    EXPECT_EQ(m_ui->lastMessage().style, Msg::OKOnly | Msg::Critical);
    EXPECT_EQ(id(QStringLiteral("MyProc")), before);
    EXPECT_TRUE(m_env.database().Project()->VSS()->ItemExists(before + QStringLiteral(".sp")));
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(model().key(node), QStringLiteral("I") + before);
}

// An object's own lines (a procedure's fields, permissions and state; a table's columns, permissions
// and Triggers folder) load as a job like a kind's level: the window's events go on, Esc closes the
// node again unread, and the next opening shows the lines.
TEST_F(DatabaseTreeTest, ExpandingAnObjectLoadsItsLinesOffTheWindowAndEscLeavesItClosed)
{
    open();
    const struct
    {
        const char *root;
        const char *name;
        const char *line; // a line the loaded node shows
    } cases[] = {
        {"StoredProcedures", "MyProc", "Permission"},
        {"Tables", "Orders", "Triggers"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QPersistentModelIndex node = child(root(QLatin1String(c.root)), QLatin1String(c.name));
        ASSERT_TRUE(node.isValid());
        QTreeView *view = tree().view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(node).center());
        {
            ServerHold hold;
            QTest::keyClick(view, Qt::Key_Right);
            EXPECT_TRUE(tree().isRunningJobs()) << "the key returned before the server answered";
            EXPECT_TRUE(turnsWhileHeld([this] { return runningJobs(); }))
                << "the window's events went on while the lines loaded";
            QTest::keyClick(view, Qt::Key_Escape);
            waitForLevels();
        }
        EXPECT_FALSE(view->isExpanded(node));
        EXPECT_FALSE(model().isLoaded(node));
        EXPECT_TRUE(m_ui->messages().isEmpty()) << "a stop is no error";

        QTest::keyClick(view, Qt::Key_Right);
        waitForLevels();
        EXPECT_TRUE(view->isExpanded(node));
        QStringList lines;
        for (int i = 0; i < model().rowCount(node); ++i)
            lines << model().text(model().index(i, 0, node));
        EXPECT_TRUE(lines.contains(QLatin1String(c.line))) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
    }
}
