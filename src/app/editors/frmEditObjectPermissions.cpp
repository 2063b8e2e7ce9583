#include "app/editors/frmEditObjectPermissions.h"

#include "app/common/Guard.h"
#include "app/common/KOVRAMainServices.h"
#include "app/common/modDialogs.h"
#include "app/editors/PermissionCellDelegate.h"
#include "app/editors/PermissionTableModel.h"
#include "core/common/ScreenMetrics.h"
#include "core/common/SqlQuoting.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/database/KOVRADatabase.h"
#include "core/editors/PermissionStatements.h"
#include "core/jobs/JobRunner.h"
#include "core/model/KOVRAObjectItem.h"
#include "core/model/KOVRAPermissions.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr int kHelpContext = 39;
// The design client area (4605 by 4785 twips) at 15 twips per pixel.
constexpr int kDesignHeight = 319;
} // namespace

frmEditObjectPermissions::frmEditObjectPermissions(KOVRAMainServices &main, QWidget *parent)
    : QWidget(parent), m_main(main), m_model(new PermissionTableModel(
                                         m_state, [&main](const QString &key) { return main.Icon(key); }, this)),
      m_grid(new QTableView(this)), m_saving(new JobRunner(this))
{
    setObjectName(QStringLiteral("frmEditObjectPermissions"));
    setProperty("tag", QStringLiteral("ALLOWEDIT"));
    m_grid->setObjectName(QStringLiteral("grdPermission"));
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new PermissionCellDelegate(m_grid));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setIconSize(QSize(16, 16));
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    setFocusProxy(m_grid);
}

frmEditObjectPermissions::~frmEditObjectPermissions()
{
    // QWidget's destructor hides the grid after m_state is gone, and a hidden header still asks the
    // model for its captions: the grid lets go of the model first.
    m_grid->setModel(nullptr);
}

void frmEditObjectPermissions::EditObjectPermissions(KOVRADatabase *sdbCurrent,
                                                     std::shared_ptr<KOVRAObjectItem> objToOpen)
{
    m_db = sdbCurrent;
    m_object = std::move(objToOpen);
    RefreshCaption();
    setWindowIcon(m_main.Icon(CurrentIcon()));
    if (m_object) {
        auto list = m_object->PermissionsToRead(false, m_db ? m_db->ShowPermissionsInEditor() : 0);
        // Until the read ends the grid shows the object's right columns without grantees (a list
        // of its own: the read fills the other one on the worker).
        auto columns = std::make_shared<KOVRAPermissions>();
        columns->SetHasExecuteOnly(list->HasExecuteOnly());
        columns->SetHasExecAndRefOnly(list->HasExecAndRefOnly());
        showPermissions(std::move(columns));
        startRead(std::move(list), ReadKind::First);
    }
    // Wide enough for every right column, as high as the design.
    int width = 2 * m_grid->frameWidth() + 20;
    for (int c = 0; c < m_model->columnCount(); ++c)
        width += m_grid->columnWidth(c);
    resize(width, kDesignHeight);
    m_main.AddChildWindow(this);
}

QString frmEditObjectPermissions::ObjectTag() const
{
    return m_object ? m_object->ObjectType() : QString();
}

QString frmEditObjectPermissions::ObjectKey() const
{
    return m_object ? QStringLiteral("I") + m_object->DBID() : QString();
}

void frmEditObjectPermissions::RefreshCaption()
{
    if (!m_object)
        return;
    QString caption;
    if (m_db && m_db->ShowOwnerNameInName())
        caption = m_object->Owner() + QLatin1Char('.');
    caption +=
        m_object->Name() + QStringLiteral(" (") + m_object->ObjectDisplayName() + QStringLiteral(") - Permissions");
    setWindowTitle(caption);
}

void frmEditObjectPermissions::LoadPermissions()
{
    RefreshCaption();
    setWindowIcon(m_main.Icon(CurrentIcon()));
    if (!m_object)
        return;
    BusyPointer busy;
    const qint32 filter = m_db ? m_db->ShowPermissionsInEditor() : 0;
    showPermissions(m_object->GetPermissions(false, filter));
}

void frmEditObjectPermissions::showPermissions(std::shared_ptr<KOVRAPermissions> permissions)
{
    if (!permissions)
        permissions = std::make_shared<KOVRAPermissions>();
    m_permissions = std::move(permissions);
    m_state.Load(*m_permissions);
    m_model->reload();
    m_grid->setColumnWidth(0, PermissionTableModel::kNameWidth);
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, PermissionTableModel::kRightWidth);
}

void frmEditObjectPermissions::afterSaved(bool changed, AfterSave after, std::shared_ptr<KOVRAPermissions> reread)
{
    m_state.MarkSaved();
    m_state.ResetUndo();
    if (changed)
        m_main.RefreshItem(ObjectTag(), ObjectKey());
    if (after == AfterSave::ReportAndReload) {
        UserInterface::current().MsgBox(QStringLiteral("Permissions successfully saved!"), Msg::Information,
                                        QStringLiteral("Permissions Saved"));
        if (reread) {
            RefreshCaption();
            showPermissions(std::move(reread));
        } else {
            LoadPermissions();
        }
    }
}

void frmEditObjectPermissions::setSaving(bool saving)
{
    m_savingNow = saving;
    m_grid->setEnabled(!saving);
}

void frmEditObjectPermissions::startSave()
{
    startSaveJob(AfterSave::ReportAndReload);
}

void frmEditObjectPermissions::startSaveJob(AfterSave after)
{
    const std::shared_ptr<KOVRASQL> sql = m_permissions ? m_permissions->ActiveDBConnection() : nullptr;
    if (m_savingNow || m_loadingNow || !sql || !sql->ConnectionOpen() || !IsValidDBID(m_permissions->DatabaseID()))
        return;
    setSaving(true);
    // The job reads the name and runs the statements on a connection of its own, from a copy of
    // the grid's state; the grid cannot change meanwhile. It then reads the grid's new state, as
    // the object's own read would, so that the window only shows it (a quiet save shows nothing).
    const std::shared_ptr<KOVRAPermissions> readAgain =
        after == AfterSave::ReportAndReload ? listToReadAgain() : nullptr;
    m_saving->start(
        [login = sql->CurrentLogin(), sql, id = m_permissions->DatabaseID(), state = m_state,
         readAgain](JobContext &context) {
            auto own = std::make_shared<KOVRASQL>();
            own->OpenOwnConnection(login);
            SavedPermissions saved;
            {
                AttachedConnection attached(context, *own->DBConn());
                // The object's name as it is now, read by its id: a renamed object keeps its id.
                const QString objectName = own->GetObjectName(id, true);
                if (objectName.isEmpty())
                    return saved;
                const QStringList statements = state.ChangedStatements(objectName);
                context.checkCancelled();
                ExecutePermissionStatements(*own->DBConn(), statements, [&context] { return context.isCancelled(); });
                saved.changed = !statements.isEmpty();
            }
            if (!readAgain)
                return saved;
            // The save has taken effect: from here on nothing stops the job, and a failing read
            // leaves the reading to the window.
            try {
                readAgain->SetActiveDBConnection(own);
                readAgain->GetItemPermissions();
                saved.reread = readAgain;
            } catch (...) {
            }
            // The list outlives this connection: it reads through the project's from now on.
            readAgain->SetActiveDBConnection(sql);
            return saved;
        },
        [this, after](SavedPermissions saved) {
            setSaving(false);
            // Taken at once, so that whatever follows leaves the window closable again.
            const bool closeAfter = std::exchange(m_closeAfterSave, false);
            // Gone from the database: nothing was done and the window stays changed (and open).
            if (!saved.changed)
                return;
            const bool shown =
                Guard([this, after, &saved] { afterSaved(*saved.changed, after, std::move(saved.reread)); });
            // A save chosen on closing the window closes it once done.
            if (shown && closeAfter) {
                m_closeConfirmed = true;
                outerWindow()->close();
            }
        },
        [this](const JobError &error) {
            setSaving(false);
            m_closeAfterSave = false;
            TellJobError(error);
        });
}

void frmEditObjectPermissions::SaveText()
{
    Guard([this] { startSave(); });
}

std::shared_ptr<KOVRAPermissions> frmEditObjectPermissions::listToReadAgain() const
{
    auto list = std::make_shared<KOVRAPermissions>();
    list->SetDatabaseID(m_permissions->DatabaseID());
    list->SetHasExecuteOnly(m_permissions->HasExecuteOnly());
    list->SetHasExecAndRefOnly(m_permissions->HasExecAndRefOnly());
    list->SetQuickList(m_permissions->QuickList());
    list->SetShow(m_db ? m_db->ShowPermissionsInEditor() : m_permissions->Show());
    return list;
}

void frmEditObjectPermissions::setLoading(bool loading)
{
    m_loadingNow = loading;
    m_grid->setEnabled(!loading);
}

void frmEditObjectPermissions::startLoad()
{
    if (m_savingNow || m_loadingNow)
        return;
    auto list = listToReadAgain();
    list->SetActiveDBConnection(m_permissions ? m_permissions->ActiveDBConnection() : nullptr);
    startRead(std::move(list), ReadKind::Again);
}

void frmEditObjectPermissions::startRead(std::shared_ptr<KOVRAPermissions> list, ReadKind kind)
{
    const std::shared_ptr<KOVRASQL> sql = list->ActiveDBConnection();
    // A grid read from no object (a new one, one not in SQL Server) has nothing to ask the server:
    // the object's own read answers at once.
    if (!sql || !sql->ConnectionOpen() || !IsValidDBID(list->DatabaseID())) {
        LoadPermissions();
        return;
    }
    if (!m_loading)
        m_loading = new JobRunner(this);
    setLoading(true);
    m_loading->start(
        [login = sql->CurrentLogin(), sql, list](JobContext &context) {
            auto own = std::make_shared<KOVRASQL>();
            own->OpenOwnConnection(login);
            {
                AttachedConnection attached(context, *own->DBConn());
                context.checkCancelled();
                list->SetActiveDBConnection(own);
                list->GetItemPermissions();
            }
            // The list outlives this connection: it reads and saves through the project's from now on.
            list->SetActiveDBConnection(sql);
            return list;
        },
        [this](std::shared_ptr<KOVRAPermissions> read) {
            setLoading(false);
            RefreshCaption();
            showPermissions(std::move(read));
        },
        [this, kind](const JobError &error) {
            setLoading(false);
            if (kind == ReadKind::First) {
                // A window whose permissions could not be read is not kept: it goes before the
                // error is told, as when the read waited for the server.
                m_closeConfirmed = true;
                outerWindow()->close();
            }
            TellJobError(error);
        });
}

void frmEditObjectPermissions::GetLatestVersion()
{
    Guard([this] { startLoad(); });
}

bool frmEditObjectPermissions::QuerySaveChanges()
{
    if (!m_state.Changed())
        return true;
    BusyPointer busy;
    const auto setting =
        m_db ? static_cast<PermissionCloseSetting>(m_db->ShowSaveChangesPermission()) : PermissionCloseSetting::Ask;
    switch (setting) {
    case PermissionCloseSetting::Discard:
        m_state.DiscardChanges();
        return true;
    case PermissionCloseSetting::Save:
        return startSaveOnClose();
    case PermissionCloseSetting::Ask:
        break;
    }
    switch (UserInterface::current().MsgBox(QStringLiteral("Would you like to save the changes made?"),
                                            Msg::YesNoCancel | Msg::Question,
                                            QStringLiteral("Save Changes to Permissions?"))) {
    case Msg::Yes:
        return startSaveOnClose();
    case Msg::No:
        m_state.DiscardChanges();
        return true;
    default:
        return false;
    }
}

bool frmEditObjectPermissions::startSaveOnClose()
{
    // The save runs as the editor's own save job; the window stays open meanwhile and closes itself
    // once the save is done (a failed one, or one that found the object gone, keeps it open). When
    // the close was part of closing the main window or its project, that close stops here: the
    // window closes by itself and the user closes the main window again.
    startSaveJob(AfterSave::Quiet);
    m_closeAfterSave = m_savingNow;
    return false;
}

QWidget *frmEditObjectPermissions::outerWindow()
{
    auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget());
    return frame ? static_cast<QWidget *>(frame) : this;
}

bool frmEditObjectPermissions::QueryClose()
{
    if (m_closeConfirmed)
        return true;
    bool ok = false;
    if (!Guard([&] { ok = QuerySaveChanges(); }) || !ok)
        return false;
    m_closeConfirmed = true;
    return true;
}

bool frmEditObjectPermissions::CloseItem(CloseMode mode)
{
    // A save under way ends before the window asks anything; closing by force cancels it.
    if (m_savingNow) {
        if (mode == CloseMode::AskToSave)
            return false;
        m_saving->cancel();
    }
    if (mode == CloseMode::AskToSave) {
        bool ok = false;
        if (!Guard([&] { ok = QuerySaveChanges(); }) || !ok)
            return false;
    }
    m_closeConfirmed = true;
    return outerWindow()->close();
}

void frmEditObjectPermissions::closeEvent(QCloseEvent *e)
{
    if (!m_closeConfirmed && m_savingNow) {
        e->ignore();
        return;
    }
    if (!m_closeConfirmed) {
        bool ok = false;
        if (!Guard([&] { ok = QuerySaveChanges(); }) || !ok) {
            e->ignore();
            return;
        }
    }
    m_closeConfirmed = true;
    if (!m_closed) {
        m_closed = true;
        m_main.ChildClosed(this);
    }
    e->accept();
}

bool frmEditObjectPermissions::CanCopy() const
{
    const QModelIndex current = m_grid->currentIndex();
    return current.isValid() && current.column() == 0;
}

void frmEditObjectPermissions::CopyText()
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid() && current.column() == 0)
        QGuiApplication::clipboard()->setText(m_state.granteeName(current.row()));
}

void frmEditObjectPermissions::showUndoRecord(const std::optional<PermissionUndoRecord> &record)
{
    if (record)
        m_model->cellChanged(record->Row, record->Col);
}

void frmEditObjectPermissions::Undo()
{
    showUndoRecord(m_state.Undo());
}

void frmEditObjectPermissions::Redo()
{
    showUndoRecord(m_state.Redo());
}

void frmEditObjectPermissions::CyclePermission(int row, int col)
{
    if (m_state.CyclePermission(row, col))
        m_model->cellChanged(row, col);
}

bool frmEditObjectPermissions::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        m_main.SetActiveChild(this);
    return QWidget::event(e);
}

bool frmEditObjectPermissions::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(e);
        if (m_main.KeyPreview(key, kHelpContext))
            return true;
        if (e->type() == QEvent::KeyPress && watched == m_grid &&
            (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            const QModelIndex current = m_grid->currentIndex();
            if (current.isValid())
                CyclePermission(current.row(), current.column());
            return true; // the grid has nothing more to do with these keys
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (watched == m_grid->viewport()) {
            auto *mouse = static_cast<QMouseEvent *>(e);
            const auto held = mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            if (mouse->button() == Qt::LeftButton && held == Qt::NoModifier) {
                const QModelIndex hit = m_grid->indexAt(mouse->position().toPoint());
                if (hit.isValid())
                    CyclePermission(hit.row(), hit.column());
            }
        }
        break;
    case QEvent::FocusIn:
        if (watched == m_grid) {
            m_main.SetActiveChild(this);
            if (!m_grid->currentIndex().isValid() && m_model->rowCount() > 0)
                m_grid->setCurrentIndex(m_model->index(0, 0));
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void frmEditObjectPermissions::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    storeWindowSize();
}

void frmEditObjectPermissions::storeWindowSize()
{
    QWidget *outer = outerWindow();
    if (!m_db || !outer->isVisible() || outer->isMinimized())
        return;
    if (outer->isMaximized()) {
        m_db->SetChildWindowState(ChildWindowShow::Maximised);
        return;
    }
    m_db->SetChildWindowState(ChildWindowShow::Normal);
    const ScreenMetrics &screen = ScreenMetrics::current();
    m_db->SetChildWindowWidth(outer->frameGeometry().width() * screen.twipsPerPixelX());
    m_db->SetChildWindowHeight(outer->frameGeometry().height() * screen.twipsPerPixelY());
}
