#pragma once

#include "app/common/KOVRACommandId.h"
#include "app/common/KOVRAMainServices.h"
#include "app/common/KOVRAWindowRoutes.h"
#include "core/model/KOVRAMainWindow.h"
#include "core/projects/KOVRAProject.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>

class KOVRADatabase;
class KOVRADBTItems;
class QLabel;
class QMdiArea;
class QMenu;
class QSplitter;
class QTreeView;
class QWidget;
class DatabaseTree;
class ExtraPanel;

// The program's multiple-document main window: the database tree and the extra panel on the left,
// the editor windows in the client area, the project's names in the status bar. The current
// database object drives it while it opens a project.
class mdiMain : public QMainWindow, public KOVRAMainWindow, public KOVRAMainServices
{
    Q_OBJECT
public:
    // The project browser's part in the main window: choose a project (modal), and open one by name
    // after the main window has closed (showing the browser when that fails).
    struct ProjectBrowserHooks
    {
        std::function<std::shared_ptr<KOVRAProject>(const std::shared_ptr<KOVRAProject> &current)> choose;
        std::function<bool(const QString &name)> openRecent;
        std::function<void()> showAbout;
    };

    explicit mdiMain(ProjectBrowserHooks hooks, KOVRAWindowRoutes routes = {}, QWidget *parent = nullptr);

    // KOVRAMainWindow
    void SetLoading(bool loading) override { m_loading = loading; }
    void Init(KOVRADatabase *database) override;
    void InitDBT(qint32 dbtWidthTwips) override;
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    void SetHeight(qint32 twips) override;
    void SetWidth(qint32 twips) override;
    void SetWindowState(qint32 state) override;
    void SetDatabaseTreeVisible(bool visible) override;
    void SetExtraPanelVisible(bool visible) override;
    void SetVisible(bool visible) override { setVisible(visible); }
    void CheckProjectSyncInfo() override;

    // KOVRAMainServices
    KOVRADatabase *Database() const override { return m_database; }
    KOVRAChildWindow *ActiveChild() const override;
    void SetActiveChild(KOVRAChildWindow *child) override;
    void ChildClosed(KOVRAChildWindow *child) override;
    void SetCatchAltF4(bool value) override { m_catchAltF4 = value; }
    bool KeyPreview(QKeyEvent *event, int helpContext = 23) override;
    QIcon Icon(const QString &key) const override;
    void RefreshItem(const QString &tag, const QString &key, RefreshTarget target = RefreshTarget::Node) override;
    void EditPermissions(const std::shared_ptr<KOVRAObjectItem> &object) override;
    void AddChildWindow(KOVRAChildWindow *child) override;

    // Runs a command on the database tree or its objects (new, open, delete, refresh, add/remove on
    // one side, permissions, rename, undelete, query window, mail links, project switch) for the
    // item key that sent it; false when the command is not one of these.
    bool ExecuteTreeCommand(CommandId command, const QString &itemKey);

    bool Loading() const { return m_loading; }
    bool DatabaseTreeVisible() const { return m_databaseTreeVisible; }
    bool ExtraPanelVisible() const { return m_extraPanelVisible; }

    // Closes the window; false when an editor window refused.
    bool CloseProject();
    // The "Project Browser" command.
    void ShowProjectBrowser();
    // Switches to the recent project at lIndex (strName "") or to the project named strName.
    void SwitchProject(qint32 lIndex, const QString &strName);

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
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildMenus();
    void buildStatusPanels();
    // ---- Database tree (mdiMainTree.cpp) ----
    // Runs a command that the tree, its popup or its extra panel sent.
    void dispatchTreeCommand(CommandId command, const QString &itemKey);
    // The synchronisation (command 17); refreshes the tree when it changed anything.
    void RunSynchronisation();
    void OpenSQLQuery();
    void ShowDeletedItems();
    void persistWindowSize();
    int twipsPerPixelX() const;
    int twipsPerPixelY() const;

    ProjectBrowserHooks m_hooks;
    KOVRAChildWindow *m_activeForm = nullptr;
    bool m_catchAltF4 = false;
    KOVRAWindowRoutes m_routes;
    KOVRADatabase *m_database = nullptr;
    bool m_loading = false;
    bool m_databaseTreeVisible = false;
    bool m_extraPanelVisible = false;
    bool m_unloadCompleted = false;
    QStringList m_recentProjects; // entry 0 empty, then the names from number 1

    QSplitter *m_splitPanel;
    QSplitter *m_splitDBT;
    QWidget *m_picDBT;
    DatabaseTree *m_tree;
    QTreeView *m_tvwDBT;
    ExtraPanel *m_ebcExtraInfo;
    QMdiArea *m_mdiArea;
    QMenu *m_recentMenu = nullptr;
    QList<QLabel *> m_panels;
};
