#pragma once

#include "app/common/KOVRAChildWindow.h"
#include "core/mainwindow/KOVRACommandId.h"
#include "app/common/KOVRAMainServices.h"
#include "app/common/KOVRAWindowRoutes.h"
#include "app/mainwindow/ExtraPanel.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/SyncLocation.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>

class DatabaseTreeModel;
class JobRunner;
class KOVRADatabase;
class KOVRAObjectItem;
class KOVRAVersionedItem;
class QMdiArea;
class QMenu;
class QTreeView;
class TreeProgressListener;
struct ObjectOperationRequest;
struct ObjectOperationResult;

enum class SyncAction : int {
    Add = 1,
    Change = 2,
    Remove = 3,
};

// The database tree of the main window with everything on it: the lazily filled tree view, its
// popup menu, drag and drop onto the editor area, the extra information panel under it, the
// progress texts of a load (a kind's level loads as a job while the window stays live), and the
// object commands (new, open, rename, delete, permissions, synchronisation actions) that bring the
// tree and the open editor windows up to date.
//
// Every command the user picks here (popup item, panel line, double click) goes to the main
// window's dispatcher, which calls back into the operations below.
class DatabaseTree : public QObject
{
    Q_OBJECT
public:
    // What the tree uses of its main window.
    struct Host
    {
        KOVRAMainServices *services = nullptr;
        QMdiArea *mdiArea = nullptr;
        const KOVRAWindowRoutes *routes = nullptr;
        // Runs a numbered command with the key of the item that sent it.
        std::function<void(CommandId, const QString &itemKey)> dispatch;
        // Shows the progress of a load ("" clears it).
        std::function<void(const QString &text)> showStatus;
    };

    explicit DatabaseTree(Host host, QObject *parent = nullptr);
    ~DatabaseTree() override;

    QTreeView *view() const { return m_view; }
    ExtraPanel *extraPanel() const { return m_panel; }
    DatabaseTreeModel *model() const { return m_model; }
    QMenu *popupMenu() const { return m_popup; }

    // Builds the tree for the project just opened: the extra panel's bars, the roots, the new-item
    // list and the popup menu. Listens to the database object's progress from now on.
    void InitDBT(KOVRADatabase *database);

    // ---- Refreshing ---------------------------------------------------------------------------
    // Renews the node from the database object and reloads its loaded levels, expanding again the
    // nodes that were expanded; removes it when its object left both sides. A versioned object's
    // state and a kind's level are read as jobs: the node shows what it showed until they end, and
    // Esc on the tree stops them with the node and the object as they were.
    void RefreshNode(const QModelIndex &node);
    void RefreshDatabaseTree();
    void RefreshItem(const QString &tag, const QString &key, RefreshTarget target);
    // The object's node from the state a job read (see KOVRADatabase::RefreshItemState).
    void ShowItemState(const QString &tag, const QString &key, const KOVRAObjectVSS::ObjectState &state);
    void RefreshExtraInfo();

    // ---- Popup menu ---------------------------------------------------------------------------
    // Shows and names the popup's items for the selected node (none when the mouse was not over a
    // node).
    void PreparePopupMenu(const QModelIndex &nodeUnderMouse);

    // ---- Object commands ----------------------------------------------------------------------
    // entry: 1-based position in the new-item list; 0 takes the first.
    void NewItem(int entry);
    void OpenItem(const QModelIndex &node = QModelIndex());
    void RenameItem(const QModelIndex &node = QModelIndex());
    void DeleteItem(const QModelIndex &node = QModelIndex());
    // With an object: its editor; else with tag and key: that object's; else the active editor
    // window's object, when that window offers permissions.
    void EditPermissions(const QString &objectTag = QString(), const QString &objectKey = QString(),
                         const std::shared_ptr<KOVRAObjectItem> &objToUse = nullptr);
    void SyncroniseAction(const QModelIndex &node, SyncAction action, SyncLocation location);
    // The open editor window of that type for the object with this tag and key, or nullptr.
    KOVRAChildWindow *FindChildForm(const QString &tag, const QString &key, ChildFormType type) const;

    // Activates a window a route opened, adding it to the client area unless it added itself.
    void showNewWindow(KOVRAChildWindow *window);

    // Whether a job loads a level of the tree, reads a node's object or changes one; Esc on the
    // tree stops them all (an object's change only before it has begun).
    bool isRunningJobs() const;
    // Whether a rename, delete or synchronisation action runs: the commands that change an object
    // stay disabled until it has ended.
    bool isChangingObject() const { return m_objectJob != nullptr; }
    // Whether the selected object's description is being read for the extra panel (a job of its
    // own, which Esc leaves alone: it changes nothing and the next selection replaces it).
    bool isReadingDescription() const;
    void cancelJobs();

    QModelIndex selectedNode() const;
    void selectNode(const QModelIndex &node);
    // The Drag Subnodes option: a dragged table carries its column list.
    void setDragSubnodes(bool on);
    bool dragSubnodes() const { return m_dragSubnodes; }

    // ---- Drag and drop onto the editor area (the tree's own events call these) ----------------
    // The node under the last mouse press in the tree; invalid after the release.
    QModelIndex mouseDownNode() const { return m_mouseDownNode; }
    void setMouseDownNode(const QModelIndex &node) { m_mouseDownNode = node; }
    bool dropAllowed(const QString &droppedText) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Starts the job that loads a collection's level for the model; false for levels read at once.
    bool startLevelJob(const QModelIndex &node);
    // The same with what becomes of the loaded records on the window's thread.
    bool startLevelJob(const QModelIndex &node, std::function<void(const KOVRADBTItems &)> show);
    // A refreshed level: the node's rows replaced by the records, the nodes that were expanded
    // expanded again.
    void showReloadedLevel(const QPersistentModelIndex &node, const KOVRADBTItems &records,
                           const QSet<QString> &expanded, bool wasExpanded);
    void stopJobs();
    // The extra panel's "Description" bar: the object's description is read as a job on a store
    // connection of its own and shown when it arrives; the panel shows the bar only for a
    // description that is not empty.
    void readDescription(KOVRAVersionedItem &object);
    void stopDescriptionRead();
    void showDescription(const QString &text);
    // Runs the operation on the node's object as a job. When it ends the messages it told are
    // shown in order, the node shows the state it left and then applied runs with the result
    // (on the window's thread, not after a stop).
    void startObjectOperation(const QPersistentModelIndex &node, const ObjectOperationRequest &request,
                              std::function<void(const ObjectOperationResult &)> applied);
    // Registers a runner of the tree's: listed while it runs, its progress shown as the status.
    JobRunner *newJob();
    void jobEnded(JobRunner *runner);
    // Starts the job that reads a versioned object's state for its node; false for other nodes
    // (and an object not saved yet), whose records are made at once.
    bool startStateJob(const QPersistentModelIndex &node);
    // Likewise for a table's node: where the table stands is read as a job on a connection of its
    // own; false for other nodes. The node shows what it showed until the job ends.
    bool startTableRefreshJob(const QPersistentModelIndex &node);
    // Makes the record of the node with the tag and key, if the tree still shows one, and shows it.
    void refreshFoundNode(const QString &tag, const QString &key,
                          const std::function<std::shared_ptr<KOVRADBTItem>()> &makeRecord);
    // RefreshNode with the node's record already made.
    void refreshNode(const QModelIndex &node, const std::shared_ptr<KOVRADBTItem> &record);
    void buildPopupMenu();
    void buildExtraPanelBars();
    QIcon icon(const QString &key) const;
    QSet<QString> expandedKeys() const;
    void expandAll(const QList<QPersistentModelIndex> &nodes);
    QModelIndex nodeOrSelected(const QModelIndex &node) const;
    std::shared_ptr<KOVRAObjectItem> objectOf(const QModelIndex &node) const;
    void bringForward(KOVRAChildWindow *window);
    // With closeEditors: closes the object's editors without asking; else reloads them.
    void SyncOpenEditor(const QStringList &keys, const QString &tag, bool closeEditors);
    bool routeAvailable(CommandId command) const;
    void onDoubleClick(const QPoint &pos);
    void onRightRelease(const QPoint &pos);
    void onDragStart(Qt::DropActions actions);

    Host m_host;
    KOVRADatabase *m_database = nullptr;
    DatabaseTreeModel *m_model;
    QPointer<QTreeView> m_view;
    QPointer<ExtraPanel> m_panel;
    QMenu *m_popup;
    std::unique_ptr<TreeProgressListener> m_progress;
    QList<JobRunner *> m_jobs;
    JobRunner *m_objectJob = nullptr;
    JobRunner *m_descriptionJob = nullptr;
    QString m_description; // the selected object's description as last read
    QList<QPair<QString, QString>> m_newItems; // item type, display name
    QPersistentModelIndex m_mouseDownNode;
    QPersistentModelIndex m_lastExtraInfoNode;
    bool m_lastExtraInfoNone = true; // the "Item" bar was last built for no selection
    QString m_lastExtraInfoName;     // owner.name of the object it was built for: a rename rebuilds it
    bool m_descriptionBarExpanded = true;
    bool m_dragSubnodes = false;
};
