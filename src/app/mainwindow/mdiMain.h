#pragma once

#include "core/mainwindow/KOVRACommandId.h"
#include "app/common/KOVRAMainServices.h"
#include "app/common/KOVRAWindowRoutes.h"
#include "app/common/KOVRAIconRegistry.h"
#include "core/database/KOVRAMainWindow.h"
#include "core/mainwindow/KOVRACommandTable.h"
#include "core/projects/KOVRAProject.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QStringList>
#include <functional>

class KOVRADatabase;
class KOVRADBTItems;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;
class QWidget;
class DatabaseTree;
class ExtraPanel;
class cMDISplit;
class cNoStatusBar;
class cSplitter;
class ProjectConnector;
class JobRunner;

// The program's multiple-document main window: the database tree and the extra panel on the left,
// the editor windows in the client area, the project's names in the status bar. The current
// database object drives it while it opens a project.
class mdiMain : public QMainWindow, public KOVRAMainWindow, public KOVRAMainServices
{
    Q_OBJECT
public:
    // The project browser's part in the main window: choose a project (modal), and open one by name
    // after the main window has closed (showing the browser when that fails). openRecent starts the
    // opening and returns; its answer comes back through RecentProjectEnded.
    struct ProjectBrowserHooks
    {
        std::function<std::shared_ptr<KOVRAProject>(const std::shared_ptr<KOVRAProject> &current)> choose;
        std::function<void(const QString &name)> openRecent;
        std::function<void()> showAbout;
    };

    explicit mdiMain(ProjectBrowserHooks hooks, KOVRAWindowRoutes routes = {}, QWidget *parent = nullptr);
    ~mdiMain() override;

    // KOVRAMainWindow
    void SetLoading(bool loading) override;
    void Init(KOVRADatabase *database) override;
    void InitDBT(qint32 dbtWidthTwips) override;
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    void SetHeight(qint32 twips) override;
    void SetWidth(qint32 twips) override;
    void SetWindowState(qint32 state) override;
    void SetDatabaseTreeVisible(bool visible) override;
    void SetExtraPanelVisible(bool visible) override;
    void SetVisible(bool visible) override { setVisible(visible); }
    // Reads as a job whether anyone has connected to the project before; when nobody has, asks
    // whether to synchronise once the answer arrives. A project closed or switched meanwhile is not
    // asked about.
    void CheckProjectSyncInfo() override;
    // Whether the first-connection read or the "NoSyncWanted" entry is under way.
    bool isCheckingSyncInfo() const;

    // KOVRAMainServices
    KOVRADatabase *Database() const override { return m_database; }
    // One registry serves every window: Icon(key) here is what editor windows and the tree show.
    KOVRAChildWindow *ActiveChild() const override;
    void SetActiveChild(KOVRAChildWindow *child) override;
    void ChildClosed(KOVRAChildWindow *child) override;
    void SetCatchAltF4(bool value) override { m_catchAltF4 = value; }
    bool KeyPreview(QKeyEvent *event, int helpContext = 23) override;
    QIcon Icon(const QString &key) const override;
    void RefreshItem(const QString &tag, const QString &key, RefreshTarget target = RefreshTarget::Node) override;
    void ShowItemState(const QString &tag, const QString &key, const KOVRAObjectVSS::ObjectState &state) override;
    void EditPermissions(const std::shared_ptr<KOVRAObjectItem> &object) override;
    void AddChildWindow(KOVRAChildWindow *child) override;

    // Runs a command on the database tree or its objects (new, open, delete, refresh, add/remove on
    // one side, permissions, rename, undelete, query window, mail links, project switch) for the
    // item key that sent it; false when the command is not one of these.
    bool ExecuteTreeCommand(CommandId command, const QString &itemKey);

    bool Loading() const { return m_loading; }
    bool DatabaseTreeVisible() const { return m_databaseTreeVisible; }
    bool ExtraPanelVisible() const { return m_extraPanelVisible; }
    bool CatchAltF4() const { return m_catchAltF4; }

    // ---- Commands ----------------------------------------------------------------------------
    // Runs a numbered command for the item key that sent it ("" for shortcuts and buttons), with
    // the help context of the window where it arose (23 the main window). The hourglass shows
    // while it runs. Every sender (menu, popup, toolbar, shortcut, panel) comes through here, so a
    // subclass sees every command the user gives.
    virtual void ExecuteCommand(CommandId command, const QString &itemKey = QString(), int helpContext = 23);
    // The position of the image with this key in the shared icon list, from 0 (zeroBased) or 1;
    // -1 when the list has no such key.
    int GetIconIndex(const QString &key, bool zeroBased = true) const;
    // Every open editor window sets its caption anew (after the settings changed).
    void RefreshForms();
    // Main-menu items by their menu names and toolbar buttons by their keys (tests read them).
    QAction *menuItem(const QString &name) const { return m_menuItems.value(name); }
    QMenu *menu(const QString &name) const { return m_menus.value(name); }
    QAction *toolItem(const QString &key) const { return m_toolItems.value(key); }
    QToolBar *toolbar(const QString &key) const;
    bool DragSubnodes() const { return m_dragSubnodes; }
    // One tick of the 10 ms timer: the refocus of the registered editor window, then the states
    // of the edit commands.
    void Tick();
    // Rebuilds the Window menu's list of open windows.
    void BuildWindowList();
    // The side panel (tree and extra panel with the drag band) and its splitters.
    QWidget *sidePanel() const { return m_picSplitPanel; }
    cMDISplit *sidePanelSplitter() const { return m_mdiSplit; }
    cSplitter *treeSplitter() const { return m_splitDBT; }
    cNoStatusBar *statusBarWidget() const { return m_statusBar; }
    // Shows or hides the status bar (the Options dialog applies its setting at once).
    void SetStatusBarVisible(bool visible);

    // Closes the window; false when an editor window refused.
    bool CloseProject();
    // The "Project Browser" command.
    void ShowProjectBrowser();
    // Switches to the recent project at lIndex (strName "") or to the project named strName. The
    // window hides and the project opens as jobs (see ProjectBrowserHooks::openRecent).
    void SwitchProject(qint32 lIndex, const QString &strName);
    // The answer of a switch's opening. When the project could not be opened, the project open
    // before comes back if its connections are still open: they are checked, and what the window
    // needs from the server read, as jobs; another project opened meanwhile stops that.
    void RecentProjectEnded(bool opened);
    // Whether the project open before a failed switch is being brought back.
    bool isReopening() const;

    // Sets the text of the status bar panel with this key ("DBT:STATUS" shows the tree's progress);
    // nothing for a key no panel has.
    void SetStatusPanelText(const QString &key, const QString &text);
    // The status bar panels' texts, in order (tests read them).
    QStringList statusPanelTexts() const;
    QMdiArea *mdiArea() const { return m_mdiArea; }
    QTreeView *databaseTree() const { return m_tvwDBT; }
    // The database tree with its popup menu, extra panel and object commands.
    DatabaseTree *tree() const { return m_tree; }
    const QStringList &recentProjects() const { return m_recentProjects; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ---- Set-up (mdiMainMenus.cpp) ----
    void InitMenusAndToolbars();
    void InitControls();
    void buildMainMenu();
    void buildToolbars();
    QAction *makeItem(const CommandItem &item, QMenu *parent);
    void updateRouteStates();
    void buildStatusPanels();
    // The login panel's text: the login, with the database user behind it when that differs.
    static QString loginPanelText(const QString &login, const QString &databaseUser);
    // Reads the open project's database user as a job and shows it in the login panel when it
    // comes, for a connection whose user was not read with it.
    void readDatabaseUser(const std::shared_ptr<KOVRAProject> &project);
    // ---- Database tree (mdiMainTree.cpp) ----
    // Runs a command that the tree, its popup or its extra panel sent.
    void dispatchTreeCommand(CommandId command, const QString &itemKey);
    // The synchronisation (command 17); refreshes the tree when it changed anything.
    void RunSynchronisation();
    void OpenSQLQuery();
    void ShowDeletedItems();
    // ---- Commands (mdiMainCommands.cpp) ----
    void forward(CommandId command, bool openFirst);
    void RefocusActiveChild();
    void UpdateCommandStates();
    KOVRAChildWindow *activeEditor() const;
    QMdiSubWindow *subWindowOf(const KOVRAChildWindow *child) const;
    void arrange(CommandId command);
    void stepWindows(bool next);
    void ToggleDragSubnodes();
    void showHelp(int helpContext);
    // ---- Layout (mdiMain.cpp) ----
    void layoutSidePanel();
    void layoutDBT();
    void treeSplitterMoved(int position);
    // Asks every editor window to close; false when one refused (all stay then).
    bool UnloadChildren();
    void persistWindowSize();
    int twipsPerPixelX() const;
    int twipsPerPixelY() const;

    ProjectBrowserHooks m_hooks;
    std::shared_ptr<KOVRAProject> m_switchedFrom; // the project open before the switch under way
    ProjectConnector *m_reopener = nullptr;
    std::shared_ptr<KOVRAProject> m_reopening;
    KOVRAChildWindow *m_activeForm = nullptr;
    bool m_catchAltF4 = false;
    // The modifier mask each key (virtual key code) was last pressed with, until its release.
    QHash<int, int> m_pressedMasks;
    KOVRAWindowRoutes m_routes;
    KOVRADatabase *m_database = nullptr;
    bool m_loading = false;
    bool m_databaseTreeVisible = false;
    bool m_extraPanelVisible = false;
    bool m_unloadCompleted = false;
    QStringList m_recentProjects; // entry 0 empty, then the names from number 1

    QWidget *m_picSplitPanel;
    cSplitter *m_splitDBT;
    QWidget *m_picDBT;
    DatabaseTree *m_tree;
    QTreeView *m_tvwDBT;
    ExtraPanel *m_ebcExtraInfo;
    QMdiArea *m_mdiArea;

    // ---- Frame: menus, toolbars, status bar, splitters, command states ----
    KOVRAIconRegistry m_icons;
    cMDISplit *m_mdiSplit;
    QToolButton *m_cmdSplit;
    QToolButton *m_cmdSplitDBT;
    cNoStatusBar *m_statusBar;
    QToolBar *m_tbrDBT;
    QToolBar *m_tbrEdit;
    QTimer *m_tmr;
    JobRunner *m_userReader; // reads the database user when the connection did not know it
    JobRunner *m_syncInfo;   // the first-connection read, then the "NoSyncWanted" entry
    QHash<QString, QAction *> m_menuItems;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QAction *> m_toolItems;
    QList<ShortcutEntry> m_shortcuts;
    QList<QPair<QString, QString>> m_newItems; // item type, display name; entry n is at n - 1
    QString m_openFileShortcut;
    QString m_saveFileShortcut;
    bool m_dragSubnodes = false;
    bool m_editCommandsDisabled = false;
    QElapsedTimer m_lastRefocus; // monotonic: at most one refocus per second
};
