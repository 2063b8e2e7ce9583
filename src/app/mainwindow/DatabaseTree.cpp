#include "app/mainwindow/DatabaseTree.h"

#include "app/common/Guard.h"
#include "app/common/modDialogs.h"
#include "app/mainwindow/DatabaseTreeModel.h"
#include "app/mainwindow/ExtraPanel.h"
#include "app/mainwindow/TreeProgressListener.h"
#include "core/common/UserInterface.h"
#include "core/database/KOVRADatabase.h"
#include "core/jobs/JobRunner.h"
#include "core/mainwindow/KOVRACommandTable.h"
#include "core/mainwindow/TreeMenus.h"
#include "core/mainwindow/TreeTexts.h"
#include "core/model/ObjectStoreJob.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "platform/base/Clock.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeView>

namespace {
const QString kItemBar = QStringLiteral("Item");

// The popup's commands that change an object on SQL Server or in the store.
bool changesObject(const QString &key)
{
    for (const char *name : {"mnuRenameItem", "mnuDeleteItem", "mnuVSSAdd", "mnuSQLAdd", "mnuVSSRemove", "mnuSQLRemove"})
        if (key == QLatin1String(name))
            return true;
    return false;
}
const QString kToolsBar = QStringLiteral("Tools");
const QString kDescriptionBar = QStringLiteral("Description");
const QString kRefreshNodeLine = QStringLiteral("RefreshNode");

// The tree view: a right-button press leaves the selection alone (the popup acts on the selected
// node), and the drag and the mouse events are handed to the tree's owner.
class DatabaseTreeView : public QTreeView
{
public:
    std::function<void(const QModelIndex &)> onPress;
    std::function<void(const QPoint &, Qt::MouseButton)> onRelease;
    std::function<void(const QPoint &)> onDoubleClick;
    std::function<void(Qt::DropActions)> onStartDrag;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        onPress(indexAt(e->position().toPoint()));
        if (e->button() == Qt::RightButton) {
            e->accept();
            return;
        }
        QTreeView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::RightButton)
            QTreeView::mouseReleaseEvent(e);
        onRelease(e->position().toPoint(), e->button());
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        QTreeView::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton)
            onDoubleClick(e->position().toPoint());
    }
    void startDrag(Qt::DropActions supportedActions) override { onStartDrag(supportedActions); }
};

// Items shown whatever the node.
bool alwaysShown(const QString &key)
{
    return key == QLatin1String("mnuNewItem") || key == QLatin1String("mnuSpacer_2") ||
           key == QLatin1String("mnuRefresh");
}
} // namespace

DatabaseTree::DatabaseTree(Host host, QObject *parent)
    : QObject(parent), m_host(std::move(host)),
      m_model(new DatabaseTreeModel(
          [this](const QString &tag, const QString &key) -> std::optional<KOVRADBTItems> {
              if (!m_database)
                  return KOVRADBTItems();
              return m_database->GetItemInfo(tag, key, {.bIncludeNullable = true});
          },
          [this](const QString &image) { return icon(image); }, this)),
      m_view(new DatabaseTreeView), m_panel(new ExtraPanel), m_popup(new QMenu(m_view)),
      m_progress(std::make_unique<TreeProgressListener>([this](const QString &text) {
          if (m_host.showStatus)
              m_host.showStatus(text);
      }))
{
    m_model->setLevelStarter([this](const QModelIndex &node) { return startLevelJob(node); });
    m_view->setObjectName(QStringLiteral("tvwDBT"));
    m_panel->setObjectName(QStringLiteral("ebcExtraInfo"));
    m_popup->setObjectName(QStringLiteral("mnuPopup"));
    m_view->setModel(m_model);
    m_view->setHeaderHidden(true);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setRootIsDecorated(true);
    m_view->setDragEnabled(true);
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    // The program's standard tree look: hot tracking, 250 twips of indentation.
    m_view->setMouseTracking(true);
    m_view->viewport()->setAttribute(Qt::WA_Hover, true);
    m_view->setIndentation(17);
    // The extra panel's lines stand just right of their bar's arrow, as in an explorer bar: the
    // room is the lines' (an object's name), not the branch's.
    m_panel->setIndentation(12);

    auto *view = static_cast<DatabaseTreeView *>(m_view.data());
    view->onPress = [this](const QModelIndex &node) { m_mouseDownNode = node; };
    view->onRelease = [this](const QPoint &pos, Qt::MouseButton button) {
        Guard([&] {
            if (button == Qt::RightButton)
                onRightRelease(pos);
            RefreshExtraInfo();
        });
        m_mouseDownNode = QPersistentModelIndex();
    };
    view->onDoubleClick = [this](const QPoint &pos) { Guard([&] { onDoubleClick(pos); }); };
    view->onStartDrag = [this](Qt::DropActions actions) { Guard([&] { onDragStart(actions); }); };
    connect(m_view, &QTreeView::expanded, this, [this](const QModelIndex &node) {
        // The lazy load of a level the user opened (the view may have fetched it already).
        m_model->fetchMore(node);
        if (m_model->takeStopped(node))
            m_view->collapse(node);
    });
    m_view->installEventFilter(this);

    connect(m_panel, &ExtraPanel::lineClicked, this, [this](const QString &key, CommandId command) {
        Guard([&] {
            if (command != CommandId::None && m_host.dispatch)
                m_host.dispatch(command, key);
            RefreshExtraInfo();
        });
    });
    connect(m_panel, &ExtraPanel::barToggled, this, [this](const QString &key, bool expanded) {
        if (key == kDescriptionBar)
            m_descriptionBarExpanded = expanded;
    });

    if (m_host.mdiArea) {
        m_host.mdiArea->viewport()->setAcceptDrops(true);
        m_host.mdiArea->viewport()->installEventFilter(this);
    }
}

DatabaseTree::~DatabaseTree()
{
    stopJobs();
    if (m_database)
        m_database->RemoveEventListener(m_progress.get());
    // The widgets belong to the window they were placed in; unplaced ones are this object's.
    if (m_view && !m_view->parent())
        delete m_view.data();
    if (m_panel && !m_panel->parent())
        delete m_panel.data();
}

QIcon DatabaseTree::icon(const QString &key) const
{
    return m_host.services ? m_host.services->Icon(key) : QIcon();
}

// ---- Building ----------------------------------------------------------------------------------

void DatabaseTree::InitDBT(KOVRADatabase *database)
{
    BusyPointer busy;
    // A level still loading belongs to the tree being replaced.
    stopJobs();
    if (m_database && m_database != database)
        m_database->RemoveEventListener(m_progress.get());
    m_database = database;
    if (m_database)
        m_database->AddEventListener(m_progress.get());

    buildExtraPanelBars();
    m_lastExtraInfoNode = QPersistentModelIndex();
    m_lastExtraInfoNone = true;

    m_model->clear();
    if (m_database) {
        QList<QPersistentModelIndex> expand;
        m_model->AddDBTItems(m_database->GetItemInfo(QStringLiteral("Start"), QString(), {.bIncludeNullable = true}),
                             QModelIndex(), {}, &expand);
        expandAll(expand);
    }
    RefreshExtraInfo();

    m_newItems.clear();
    if (m_database)
        for (const auto &item : m_database->GetItemsForNewMenu())
            m_newItems.append({item->Key(), item->Text()});
    buildPopupMenu();
}

void DatabaseTree::buildExtraPanelBars()
{
    m_panel->clearBars();
    m_descriptionBarExpanded = true;
    m_panel->addBar(kItemBar, QStringLiteral("Selected Item"), true);
    m_panel->addLine(kItemBar, QStringLiteral("NoItem"), QStringLiteral("No item is currently selected"),
                     CommandId::None, QIcon(),
                     -1, ExtraPanel::LineStyle::Text);
    m_panel->addBar(kToolsBar, QStringLiteral("Functions Available"), false);
    m_panel->addLine(kToolsBar, QStringLiteral("Refresh"), QStringLiteral("Refresh Database Tree"),
                     CommandId::RefreshDatabaseTree, icon(QStringLiteral("REFRESH")), -1,
                     ExtraPanel::LineStyle::Link);
    m_panel->addLine(kToolsBar, QStringLiteral("Sync"), QStringLiteral("Synchronize SQL and VSS"),
                     CommandId::Synchronise, icon(QStringLiteral("SYNC")), -1, ExtraPanel::LineStyle::Link);
    m_panel->setLineEnabled(kToolsBar, QStringLiteral("Sync"), routeAvailable(CommandId::Synchronise));
}

void DatabaseTree::buildPopupMenu()
{
    m_popup->clear();
    // The command table's popup items in their order; "mnuNewItem" holds the new-item entries.
    for (const CommandItem &entry : KOVRACommandTable::ItemsOf(CommandPlacement::Popup)) {
        const CommandId command = entry.command;
        const QString iconKey = entry.iconKey.isEmpty() ? KOVRACommandTable::CommandIconKey(entry.command) : entry.iconKey;
        QAction *action = nullptr;
        if (entry.isSeparator()) {
            action = m_popup->addSeparator();
        } else if (command == CommandId::NewObject) {
            QMenu *sub = m_popup->addMenu(entry.caption);
            sub->setObjectName(entry.key);
            sub->setIcon(icon(iconKey));
            action = sub->menuAction();
            for (int n = 0; n < m_newItems.size(); ++n) {
                const QString itemKey = QStringLiteral("NEWITEM:%1").arg(n + 1);
                QAction *item = sub->addAction(icon(m_newItems[n].first + QStringLiteral(":NEW")),
                                               QStringLiteral("New &") + m_newItems[n].second);
                item->setObjectName(itemKey);
                item->setEnabled(routeAvailable(CommandId::NewObject));
                connect(item, &QAction::triggered, this, [this, itemKey] {
                    if (m_host.dispatch)
                        m_host.dispatch(CommandId::NewObject, itemKey);
                });
            }
        } else {
            action = m_popup->addAction(icon(iconKey), entry.caption);
            action->setEnabled(routeAvailable(command));
            connect(action, &QAction::triggered, this, [this, command, key = entry.key] {
                if (m_host.dispatch)
                    m_host.dispatch(command, key);
            });
        }
        action->setObjectName(entry.key);
    }
}

bool DatabaseTree::routeAvailable(CommandId command) const
{
    const KOVRAWindowRoutes *r = m_host.routes;
    switch (command) {
    case CommandId::NewObject:
        return r && r->NewObject;
    case CommandId::EditObject:
    case CommandId::GetLatestVersion:
    case CommandId::CheckIn:
    case CommandId::CheckOut:
    case CommandId::UndoCheckOut:
        return r && r->OpenObject;
    case CommandId::RenameObject:
        return r && r->RenameItem;
    case CommandId::Permissions:
        return r && r->EditObjectPermissions;
    case CommandId::Synchronise:
        return r && r->StartSync;
    default:
        return true;
    }
}

// ---- Expansion and refresh -----------------------------------------------------------------------

QSet<QString> DatabaseTree::expandedKeys() const
{
    QSet<QString> keys;
    for (const QModelIndex &node : m_model->allNodes()) {
        const QString key = m_model->key(node);
        if (!key.isEmpty() && m_view->isExpanded(node))
            keys.insert(key);
    }
    return keys;
}

void DatabaseTree::expandAll(const QList<QPersistentModelIndex> &nodes)
{
    DatabaseTreeModel::FillScope filling(*m_model);
    for (const QPersistentModelIndex &node : nodes)
        if (node.isValid())
            m_view->expand(node);
}

void DatabaseTree::RefreshNode(const QModelIndex &index)
{
    if (!index.isValid() || !m_database)
        return;
    const QPersistentModelIndex node(index);
    // A versioned object's state lives on SQL Server and in the store: it is read as a job and
    // the node shows it when the job ends (after an editor's save, a new object, a command).
    if (startStateJob(node) || startTableRefreshJob(node))
        return;
    std::shared_ptr<KOVRADBTItem> record;
    OperationNotices notices;
    {
        DatabaseTreeModel::FillScope filling(*m_model);
        record = m_database->RefreshItem(m_model->tag(node), m_model->key(node), notices);
    }
    // What the read met is told before the node changes, as it was met.
    TellNotices(notices);
    refreshNode(node, record);
}

void DatabaseTree::ShowItemState(const QString &tag, const QString &key, const KOVRAObjectVSS::ObjectState &state)
{
    OperationNotices notices;
    refreshFoundNode(tag, key, [&] { return m_database->RefreshItemState(tag, key, state, notices); });
    TellNotices(notices);
}

void DatabaseTree::refreshFoundNode(const QString &tag, const QString &key,
                                    const std::function<std::shared_ptr<KOVRADBTItem>()> &makeRecord)
{
    const QModelIndex found = m_model->findNode(tag, key);
    if (!found.isValid() || !m_database)
        return;
    const QPersistentModelIndex node(found);
    std::shared_ptr<KOVRADBTItem> record;
    {
        DatabaseTreeModel::FillScope filling(*m_model);
        record = makeRecord();
    }
    refreshNode(node, record);
}

void DatabaseTree::refreshNode(const QModelIndex &index, const std::shared_ptr<KOVRADBTItem> &record)
{
    const QPersistentModelIndex node(index);
    if (!record || !node.isValid())
        return;
    DatabaseTreeModel::FillScope filling(*m_model);
    if (record->RemoveItem()) {
        m_model->removeNode(node);
        RefreshExtraInfo();
        return;
    }
    m_view->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { m_view->setUpdatesEnabled(true); });
    m_model->updateNode(node, *record);
    const QSet<QString> expanded = expandedKeys();
    const bool wasExpanded = m_view->isExpanded(node);
    // A kind's level is read again as a job; the level shows what it showed until the job ends.
    if (m_model->isLoaded(node) &&
        startLevelJob(node, [this, node, expanded, wasExpanded](const KOVRADBTItems &records) {
            showReloadedLevel(node, records, expanded, wasExpanded);
        }))
        return;
    if (m_model->isLoaded(node)) {
        m_model->unload(node);
        QList<QPersistentModelIndex> expand;
        m_model->loadLevel(node, expanded, &expand);
        if (m_model->takeStopped(node)) {
            m_view->collapse(node);
        } else {
            if (wasExpanded)
                expand.prepend(node);
            expandAll(expand);
        }
    }
    const QModelIndex selected = selectedNode();
    m_view->scrollTo(selected.isValid() ? selected : QModelIndex(node));
    RefreshExtraInfo();
}

void DatabaseTree::showReloadedLevel(const QPersistentModelIndex &node, const KOVRADBTItems &records,
                                     const QSet<QString> &expanded, bool wasExpanded)
{
    if (!node.isValid())
        return;
    m_view->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { m_view->setUpdatesEnabled(true); });
    QList<QPersistentModelIndex> expand;
    m_model->unload(node);
    m_model->replaceLevel(node, records, expanded, &expand);
    if (wasExpanded)
        expand.prepend(node);
    expandAll(expand);
    const QModelIndex selected = selectedNode();
    m_view->scrollTo(selected.isValid() ? selected : QModelIndex(node));
}

void DatabaseTree::RefreshDatabaseTree()
{
    QList<QPersistentModelIndex> roots;
    for (int i = 0; i < m_model->rowCount(); ++i)
        roots << QPersistentModelIndex(m_model->index(i, 0));
    for (const QPersistentModelIndex &root : roots)
        RefreshNode(root);
    m_model->sortRoots();
}

void DatabaseTree::RefreshItem(const QString &tag, const QString &key, RefreshTarget target)
{
    const QModelIndex node = m_model->findNode(tag, key);
    if (!node.isValid()) {
        // A new trigger names its kind ("Triggers") as tag and key, which no node carries: the
        // triggers live in their tables' folders, so the folders already loaded are reloaded.
        if (tag == QLatin1String("Triggers") && key == tag) {
            QList<QPersistentModelIndex> folders;
            for (const QModelIndex &n : m_model->allNodes())
                if (m_model->tag(n) == tag && m_model->isLoaded(n))
                    folders << QPersistentModelIndex(n);
            for (const QPersistentModelIndex &folder : folders)
                RefreshNode(folder);
        }
        return;
    }
    if (target == RefreshTarget::Parent && node.parent().isValid())
        RefreshNode(node.parent());
    else
        RefreshNode(node);
}

// ---- Level jobs ---------------------------------------------------------------------------------

namespace {
// The progress of a level job as the tree's status text, reported from the worker.
class LevelJobProgress : public TreeProgressListener
{
public:
    explicit LevelJobProgress(const JobContext &context)
        : TreeProgressListener([&context](const QString &text) { context.report(0, text, -1); })
    {}
};
} // namespace

bool DatabaseTree::startLevelJob(const QModelIndex &node)
{
    const QPersistentModelIndex level(node);
    return startLevelJob(node, [this, level](const KOVRADBTItems &records) { m_model->finishLevel(level, records); });
}

bool DatabaseTree::startLevelJob(const QModelIndex &node, std::function<void(const KOVRADBTItems &)> show)
{
    if (!m_database)
        return false;
    std::optional<TreeLevelJob> job = m_database->PrepareLevelJob(m_model->tag(node), m_model->key(node));
    if (!job)
        return false;
    JobRunner *runner = newJob();
    const QPersistentModelIndex level(node);
    auto ended = [this, runner] { jobEnded(runner); };
    // A level being opened closes again when its load did not end well; a level being refreshed
    // keeps what it showed.
    auto notShown = [this, level] {
        if (!level.isValid() || !m_model->isLoading(level))
            return;
        m_model->stopLevel(level);
        m_view->collapse(level);
    };
    runner->start(
        [job = std::move(*job)](JobContext &context) {
            LevelJobProgress progress(context);
            return job.run(context, &progress);
        },
        [this, ended, notShown, show = std::move(show)](const TreeLevelResult &result) {
            ended();
            const bool shown = Guard([&] {
                const KOVRADBTItems records = m_database->AdoptLevel(result);
                DatabaseTreeModel::FillScope filling(*m_model);
                show(records);
            });
            if (!shown)
                notShown();
            TellAll(result.messages);
            RefreshExtraInfo();
        },
        [ended, notShown](const JobError &error) {
            ended();
            notShown();
            TellJobError(error);
        });
    return true;
}

JobRunner *DatabaseTree::newJob()
{
    auto *runner = new JobRunner(this);
    m_jobs << runner;
    connect(runner, &JobRunner::progressed, this, [this](const JobProgress &progress) {
        if (m_host.showStatus)
            m_host.showStatus(progress.text);
    });
    return runner;
}

void DatabaseTree::jobEnded(JobRunner *runner)
{
    m_jobs.removeAll(runner);
    runner->deleteLater();
    if (m_host.showStatus)
        m_host.showStatus(QString());
}

bool DatabaseTree::startStateJob(const QPersistentModelIndex &node)
{
    const auto object = std::dynamic_pointer_cast<KOVRAVersionedItem>(objectOf(node));
    if (!object || object->IsNew())
        return false;
    JobRunner *runner = newJob();
    const QString tag = m_model->tag(node);
    const QString key = m_model->key(node);
    runner->start(
        [subject = object->Object().JobSubject()](JobContext &context) { return RunStateJob(context, subject); },
        [this, runner, tag, key](const ObjectStateRead &read) {
            jobEnded(runner);
            // What the read met first, then the node as read.
            TellNotices(read.notices);
            Guard([&] { ShowItemState(tag, key, read.state); });
        },
        [this, runner](const JobError &error) {
            jobEnded(runner);
            TellJobError(error);
        });
    return true;
}

bool DatabaseTree::startTableRefreshJob(const QPersistentModelIndex &node)
{
    const QString tag = m_model->tag(node);
    const QString key = m_model->key(node);
    std::optional<TableRefreshJob> job = m_database->PrepareTableRefreshJob(tag, key);
    if (!job)
        return false;
    JobRunner *runner = newJob();
    runner->start([job = std::move(*job)](JobContext &context) { return job.run(context); },
                  [this, runner, tag, key](const KOVRAObjectNonVSS::RefreshRead &read) {
                      jobEnded(runner);
                      Guard([&] { refreshFoundNode(tag, key, [&] { return m_database->RefreshTable(key, read); }); });
                  },
                  [this, runner](const JobError &error) {
                      jobEnded(runner);
                      TellJobError(error);
                  });
    return true;
}

bool DatabaseTree::isRunningJobs() const
{
    return !m_jobs.isEmpty();
}

bool DatabaseTree::isReadingDescription() const
{
    return m_descriptionJob && m_descriptionJob->isRunning();
}

void DatabaseTree::cancelJobs()
{
    for (JobRunner *runner : QList<JobRunner *>(m_jobs))
        runner->cancel();
}

void DatabaseTree::stopJobs()
{
    // Destroying a runner cancels its run and drops whatever it still sends.
    delete std::exchange(m_descriptionJob, nullptr);
    m_objectJob = nullptr;
    const QList<JobRunner *> runners = std::exchange(m_jobs, {});
    for (JobRunner *runner : runners)
        delete runner;
}

// ---- Selection and events ----------------------------------------------------------------------

QModelIndex DatabaseTree::selectedNode() const
{
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void DatabaseTree::selectNode(const QModelIndex &node)
{
    if (node.isValid())
        m_view->setCurrentIndex(node);
    else
        m_view->selectionModel()->clearSelection();
}

QModelIndex DatabaseTree::nodeOrSelected(const QModelIndex &node) const
{
    return node.isValid() ? node : selectedNode();
}

std::shared_ptr<KOVRAObjectItem> DatabaseTree::objectOf(const QModelIndex &node) const
{
    if (!node.isValid() || !m_database)
        return nullptr;
    return m_database->GetObject(m_model->tag(node), m_model->key(node));
}

void DatabaseTree::onDoubleClick(const QPoint &pos)
{
    const QModelIndex node = m_view->indexAt(pos);
    if (!node.isValid())
        return;
    selectNode(node);
    if (m_host.dispatch) {
        if (m_model->tag(node) == QLatin1String("Permission")) {
            const QModelIndex object = node.parent();
            m_host.dispatch(CommandId::Permissions, m_model->tag(object) + QLatin1Char('|') + m_model->key(object));
        } else {
            m_host.dispatch(CommandId::EditObject, QString());
        }
    }
    RefreshExtraInfo();
}

void DatabaseTree::onRightRelease(const QPoint &pos)
{
    PreparePopupMenu(m_view->indexAt(pos));
    m_popup->popup(m_view->viewport()->mapToGlobal(pos));
}

void DatabaseTree::setDragSubnodes(bool on)
{
    m_dragSubnodes = on;
    m_model->setDragSubnodes(on);
}

void DatabaseTree::onDragStart(Qt::DropActions actions)
{
    if (!m_mouseDownNode.isValid())
        return;
    auto *drag = new QDrag(m_view);
    auto *mime = new QMimeData;
    mime->setText(m_model->dragText(m_mouseDownNode, m_dragSubnodes));
    drag->setMimeData(mime);
    drag->exec(actions, Qt::CopyAction);
    if (m_mouseDownNode.isValid()) {
        selectNode(m_mouseDownNode);
        m_mouseDownNode = QPersistentModelIndex();
        RefreshExtraInfo();
    }
}

bool DatabaseTree::dropAllowed(const QString &droppedText) const
{
    return m_mouseDownNode.isValid() && m_database && droppedText == m_model->text(m_mouseDownNode) &&
           m_database->CanOpenObject(m_model->tag(m_mouseDownNode), m_model->key(m_mouseDownNode));
}

bool DatabaseTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Esc stops the levels being loaded; they stay collapsed and load again when next opened.
        if (key->key() == Qt::Key_Escape && isRunningJobs()) {
            if (event->type() == QEvent::KeyPress)
                cancelJobs();
            return true;
        }
        bool consumed = false;
        Guard([&] { consumed = m_host.services && m_host.services->KeyPreview(key, 23); });
        if (event->type() == QEvent::KeyRelease)
            Guard([this] { RefreshExtraInfo(); });
        return consumed;
    }
    if (m_host.mdiArea && watched == m_host.mdiArea->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            bool allowed = false;
            Guard([&] { allowed = drag->mimeData()->hasText() && dropAllowed(drag->mimeData()->text()); });
            if (allowed) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            Guard([&] {
                if (!drop->mimeData()->hasText() || !dropAllowed(drop->mimeData()->text()))
                    return;
                const QPersistentModelIndex node = m_mouseDownNode;
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                OpenItem(node);
                selectNode(node);
                m_mouseDownNode = QPersistentModelIndex();
            });
            return true;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- Popup menu and extra panel ------------------------------------------------------------------

void DatabaseTree::PreparePopupMenu(const QModelIndex &nodeUnderMouse)
{
    KOVRAContextMenu menu;
    const QModelIndex selected = selectedNode();
    if (nodeUnderMouse.isValid() && selected.isValid() && m_database)
        menu = m_database->GetContextMenu(m_model->tag(selected), m_model->key(selected));
    const QSet<QString> shown = VisiblePopupItems(menu, nodeUnderMouse.isValid());
    for (QAction *action : m_popup->actions()) {
        const QString key = action->objectName();
        if (!alwaysShown(key))
            action->setVisible(shown.contains(key));
        // An object's change that runs keeps the commands that would change one disabled.
        if (changesObject(key))
            action->setEnabled(!isChangingObject() && (key != QLatin1String("mnuRenameItem") ||
                                                       routeAvailable(CommandId::RenameObject)));
        if (key == QLatin1String("mnuEditItem"))
            action->setText(QStringLiteral("&Edit ") + menu.DisplayName);
        else if (key == QLatin1String("mnuRenameItem"))
            action->setText(QStringLiteral("Rena&me ") + menu.DisplayName);
        else if (key == QLatin1String("mnuDeleteItem"))
            action->setText(QStringLiteral("&Delete ") + menu.DisplayName);
    }
}

void DatabaseTree::RefreshExtraInfo()
{
    const QModelIndex selected = selectedNode();
    const std::shared_ptr<KOVRAObjectItem> object = objectOf(selected);
    const auto versioned = std::dynamic_pointer_cast<KOVRAVersionedItem>(object);

    const QString objectName = object ? object->Owner() + QLatin1Char('.') + object->Name() : QString();
    const bool sameNode = selected.isValid()
                              ? (!m_lastExtraInfoNone && QPersistentModelIndex(selected) == m_lastExtraInfoNode &&
                                 objectName == m_lastExtraInfoName)
                              : m_lastExtraInfoNone;
    if (sameNode) {
        std::optional<PanelObjectState> state;
        if (object) {
            state = PanelObjectState{object->IsEditable(), versioned && versioned->InVSS(),
                                     versioned && versioned->InSQL(), versioned && versioned->IsCheckedOutByMe()};
        }
        if (ItemBarStillMatches(state, m_panel->lineKeys(kItemBar)))
            return;
    }
    m_lastExtraInfoNode = QPersistentModelIndex(selected);
    m_lastExtraInfoNone = !selected.isValid();
    m_lastExtraInfoName = objectName;
    stopDescriptionRead();

    m_panel->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { m_panel->setUpdatesEnabled(true); });
    for (const QString &bar : m_panel->barKeys())
        if (bar != kToolsBar && bar != kItemBar)
            m_panel->removeBar(bar);
    for (const QString &line : m_panel->lineKeys(kItemBar))
        if (line != kRefreshNodeLine)
            m_panel->removeLine(kItemBar, line);
    if (!selected.isValid()) {
        m_panel->removeLine(kItemBar, kRefreshNodeLine);
        m_panel->addLine(kItemBar, QStringLiteral("NoItem"), QStringLiteral("No object is currently selected"),
                         CommandId::None,
                         QIcon(), -1, ExtraPanel::LineStyle::Text);
        return;
    }
    m_panel->addLine(kItemBar, kRefreshNodeLine, QStringLiteral("Refresh from here"), CommandId::RefreshFromHere,
                     icon(QStringLiteral("REFRESH")), -1, ExtraPanel::LineStyle::Link);
    if (!object)
        return;
    for (const ExtraPanelLine &line :
         ItemBarLines(m_database->GetContextMenu(m_model->tag(selected), m_model->key(selected)))) {
        m_panel->addLine(kItemBar, line.key, line.text, line.command, icon(line.iconKey),
                         m_panel->linePosition(kItemBar, kRefreshNodeLine), ExtraPanel::LineStyle::Link);
        m_panel->setLineEnabled(kItemBar, line.key, routeAvailable(line.command));
    }
    if (versioned && versioned->IsEditable()) {
        // The same object rebuilt for a change of state keeps the text it showed while it is read
        // again; another object shows none until its own has been read.
        if (sameNode)
            showDescription(m_description);
        else
            m_description.clear();
        readDescription(*versioned);
    }
}

void DatabaseTree::readDescription(KOVRAVersionedItem &object)
{
    if (!m_descriptionJob)
        m_descriptionJob = new JobRunner(this);
    // A read started before replaces the one still running: an answer for a node the selection has
    // left never reaches the panel.
    m_descriptionJob->start(
        [subject = object.Object().JobSubject()](JobContext &context) { return RunDescriptionJob(context, subject); },
        [this](const QString &text) {
            m_description = text;
            showDescription(text);
        },
        // As ever, a description that cannot be read is not shown, and nobody is told.
        [](const JobError &) {});
}

void DatabaseTree::stopDescriptionRead()
{
    if (m_descriptionJob && m_descriptionJob->isRunning())
        m_descriptionJob->abandon();
}

void DatabaseTree::showDescription(const QString &text)
{
    if (m_panel->hasBar(kDescriptionBar))
        m_panel->removeBar(kDescriptionBar);
    if (text.isEmpty())
        return;
    m_panel->addBar(kDescriptionBar, QStringLiteral("Description"), false);
    m_panel->addLine(kDescriptionBar, QStringLiteral("DescriptionText"), text, CommandId::None, QIcon(), -1,
                     ExtraPanel::LineStyle::Text);
    m_panel->setBarExpanded(kDescriptionBar, m_descriptionBarExpanded);
}

// ---- Object commands -----------------------------------------------------------------------------

KOVRAChildWindow *DatabaseTree::FindChildForm(const QString &tag, const QString &key, ChildFormType type) const
{
    if (!m_host.mdiArea)
        return nullptr;
    for (QMdiSubWindow *sub : m_host.mdiArea->subWindowList()) {
        if (sub->property("tag").toString() != QLatin1String("ALLOWEDIT"))
            continue;
        auto *child = dynamic_cast<KOVRAChildWindow *>(sub->widget());
        if (child && child->FormType() == type && child->ObjectTag() == tag && child->ObjectKey() == key)
            return child;
    }
    return nullptr;
}

void DatabaseTree::bringForward(KOVRAChildWindow *window)
{
    for (QMdiSubWindow *sub : m_host.mdiArea->subWindowList()) {
        if (sub->widget() == window->widget()) {
            if (sub->isMinimized())
                sub->showNormal();
            m_host.mdiArea->setActiveSubWindow(sub);
            break;
        }
    }
    window->widget()->setFocus();
    window->SetFocusOfChild();
}

void DatabaseTree::showNewWindow(KOVRAChildWindow *window)
{
    if (!window)
        return;
    // A window that did not add itself to the client area is added here.
    for (QMdiSubWindow *sub : m_host.mdiArea->subWindowList())
        if (sub->widget() == window->widget()) {
            m_host.mdiArea->setActiveSubWindow(sub);
            return;
        }
    m_host.services->AddChildWindow(window);
}

void DatabaseTree::NewItem(int entry)
{
    if (!m_database || m_newItems.isEmpty() || !m_host.routes || !m_host.routes->NewObject)
        return;
    const int n = entry <= 0 ? 1 : entry;
    if (n > m_newItems.size())
        return;
    BusyPointer busy;
    const auto object =
        std::dynamic_pointer_cast<KOVRAVersionedItem>(m_database->NewItemOfType(m_newItems[n - 1].first));
    if (!object)
        return;
    const QModelIndex selected = selectedNode();
    TemplateValues values;
    m_database->GetTableName(m_model->tag(selected), m_model->key(selected), values.table, values.owner);
    values.now = Clock::current().now();
    if (const auto &project = m_database->Project()) {
        values.vssUser = project->VSS()->UserName();
        values.sqlLogin = project->SQL()->UserName();
    }
    const QString text = ExpandTemplate(m_database->GetDefaultText(object->ParentObjectType()), values);
    showNewWindow(m_host.routes->NewObject(*m_host.services, object, text));
}

void DatabaseTree::OpenItem(const QModelIndex &given)
{
    const QModelIndex node = nodeOrSelected(given);
    if (!node.isValid() || !m_host.routes || !m_host.routes->OpenObject)
        return;
    const auto object = std::dynamic_pointer_cast<KOVRAVersionedItem>(objectOf(node));
    if (!object || !object->IsEditable() || !object->InSQL() || !object->InVSS())
        return;
    if (KOVRAChildWindow *open =
            FindChildForm(m_model->tag(node), m_model->key(node), ChildFormType::ObjectTextEditor)) {
        bringForward(open);
        return;
    }
    showNewWindow(m_host.routes->OpenObject(*m_host.services, object));
}

void DatabaseTree::RenameItem(const QModelIndex &given)
{
    const QPersistentModelIndex node(nodeOrSelected(given));
    const auto object = objectOf(node);
    if (!object || !m_host.routes || !m_host.routes->RenameItem || isChangingObject())
        return;
    const auto versioned = std::dynamic_pointer_cast<KOVRAVersionedItem>(object);
    if (!versioned)
        return;
    const QString newName = m_host.routes->RenameItem(*m_host.services, object->Name(), object->Owner());
    if (newName.isEmpty())
        return;
    const QString tag = m_model->tag(node);
    const QString oldKey = m_model->key(node);
    ObjectOperationRequest request;
    request.operation = ObjectOperation::Rename;
    request.newName = newName;
    startObjectOperation(node, request, [this, tag, oldKey](const ObjectOperationResult &result) {
        if (!result.done || !result.state)
            return;
        SyncOpenEditor({QStringLiteral("I") + result.state->dbid, oldKey}, tag, false);
    });
}

void DatabaseTree::DeleteItem(const QModelIndex &given)
{
    const QPersistentModelIndex node(nodeOrSelected(given));
    const auto object = objectOf(node);
    if (!object || isChangingObject())
        return;
    const QString tag = m_model->tag(node);
    const QString key = m_model->key(node);
    QString question = QStringLiteral("Are you sure you want to Delete the Item ") +
                       BracketedObjectName(object->Owner(), object->Name());
    // Deleting closes the object's editors without their save prompt: say so when one holds work.
    for (ChildFormType type : {ChildFormType::ObjectTextEditor, ChildFormType::PermissionEditor}) {
        KOVRAChildWindow *open = FindChildForm(tag, key, type);
        if (open && open->HasUnsavedChanges()) {
            question += QStringLiteral("\n\nAn open editor of this object has unsaved changes; they will be lost.");
            break;
        }
    }
    if (UserInterface::current().MsgBox(question, Msg::YesNo | Msg::Question, QStringLiteral("Delete Item")) !=
        Msg::Yes)
        return;
    if (!std::dynamic_pointer_cast<KOVRAVersionedItem>(object)) {
        // Kinds that are not versioned answer the command themselves (they refuse it).
        if (!m_database->DeleteItem(tag, key))
            return;
        SyncOpenEditor({key}, tag, true);
        if (node.isValid())
            m_model->removeNode(node);
        RefreshExtraInfo();
        return;
    }
    ObjectOperationRequest request;
    request.operation = ObjectOperation::Delete;
    startObjectOperation(node, request, [this, tag, key](const ObjectOperationResult &result) {
        if (result.done)
            SyncOpenEditor({key}, tag, true);
    });
}

void DatabaseTree::startObjectOperation(const QPersistentModelIndex &node, const ObjectOperationRequest &request,
                                        std::function<void(const ObjectOperationResult &)> applied)
{
    const auto object = std::dynamic_pointer_cast<KOVRAVersionedItem>(objectOf(node));
    if (!object || !m_database)
        return;
    JobRunner *runner = newJob();
    m_objectJob = runner;
    const QString tag = m_model->tag(node);
    const QString key = m_model->key(node);
    auto ended = [this, runner] {
        if (m_objectJob == runner)
            m_objectJob = nullptr;
        jobEnded(runner);
    };
    runner->start(
        [subject = object->Object().OperationSubject(), request](JobContext &context) {
            return RunObjectOperation(context, subject, request);
        },
        [this, ended, tag, key, node, applied = std::move(applied)](const ObjectOperationResult &result) {
            ended();
            TellOutcome(result.notices, result.error);
            Guard([&] {
                if (result.state)
                    ShowItemState(tag, key, *result.state);
                else if (node.isValid())
                    RefreshNode(node);
                applied(result);
            });
            RefreshExtraInfo();
        },
        [ended](const JobError &error) {
            ended();
            TellJobError(error);
        });
}

void DatabaseTree::SyncOpenEditor(const QStringList &keys, const QString &tag, bool closeEditors)
{
    for (ChildFormType type : {ChildFormType::ObjectTextEditor, ChildFormType::PermissionEditor}) {
        QList<KOVRAChildWindow *> done;
        for (const QString &key : keys) {
            KOVRAChildWindow *open = FindChildForm(tag, key, type);
            if (!open || done.contains(open))
                continue;
            done << open;
            if (closeEditors) {
                open->CloseItem(CloseMode::Force);
            } else {
                open->GetLatestVersion();
                open->RefreshCaption();
            }
        }
    }
}

void DatabaseTree::EditPermissions(const QString &objectTag, const QString &objectKey,
                                   const std::shared_ptr<KOVRAObjectItem> &objToUse)
{
    if (!m_host.routes || !m_host.routes->EditObjectPermissions || !m_database)
        return;
    QString tag = objectTag;
    QString key = objectKey;
    std::shared_ptr<KOVRAObjectItem> object = objToUse;
    if (object) {
        tag = object->ObjectType();
        key = QStringLiteral("I") + object->DBID();
    } else if (tag.isEmpty() && key.isEmpty()) {
        KOVRAChildWindow *active = m_host.services->ActiveChild();
        if (!active || !active->CanPermissions() || !active->CurrentObject())
            return;
        tag = active->ObjectTag();
        key = active->ObjectKey();
        object = active->CurrentObject();
    } else {
        object = m_database->GetObject(tag, key);
        if (!object)
            return;
    }
    BusyPointer busy;
    if (KOVRAChildWindow *open = FindChildForm(tag, key, ChildFormType::PermissionEditor)) {
        bringForward(open);
        return;
    }
    showNewWindow(m_host.routes->EditObjectPermissions(*m_host.services, object));
}

void DatabaseTree::SyncroniseAction(const QModelIndex &given, SyncAction action, SyncLocation location)
{
    const QPersistentModelIndex node(given);
    const auto object = std::dynamic_pointer_cast<KOVRAVersionedItem>(objectOf(node));
    if (!object || isChangingObject())
        return;
    if (action == SyncAction::Remove) {
        // Removing from one side drops the only copy there is: the user confirms first.
        const bool vss = location == SyncLocation::VersionStore;
        const QString question = QStringLiteral("Are you sure you want to Delete the Item %1 from %2?")
                                     .arg(BracketedObjectName(object->Owner(), object->Name()),
                                          vss ? QStringLiteral("VSS") : QStringLiteral("SQL"));
        if (UserInterface::current().MsgBox(question, Msg::YesNo | Msg::Question,
                                            vss ? QStringLiteral("Delete from VSS")
                                                : QStringLiteral("Delete from SQL")) != Msg::Yes)
            return;
    }
    ObjectOperationRequest request;
    request.location = location;
    switch (action) {
    case SyncAction::Add:
        request.operation = ObjectOperation::SyncAdd;
        break;
    case SyncAction::Change:
        request.operation = ObjectOperation::SyncChange;
        break;
    case SyncAction::Remove:
        request.operation = ObjectOperation::SyncRemove;
        break;
    }
    startObjectOperation(node, request, [](const ObjectOperationResult &) {});
}
