#include "app/mainwindow/mdiMain.h"

#include "app/common/Guard.h"
#include "app/common/modDialogs.h"
#include "app/mainwindow/DatabaseTree.h"
#include "app/mainwindow/ExtraPanel.h"
#include "app/widgets/cMDISplit.h"
#include "app/widgets/cNoStatusBar.h"
#include "app/widgets/cSplitButton.h"
#include "app/widgets/cSplitter.h"
#include "core/common/ScreenMetrics.h"
#include "core/common/UserInterface.h"
#include "core/database/KOVRADatabase.h"
#include "core/jobs/JobRunner.h"
#include "core/model/KOVRADBTItem.h"
#include "core/projects/ProjectConnector.h"
#include "core/projects/SyncHistoryJob.h"

#include "app/common/KOVRAChildWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The grab band of the side panel and the bar between tree and extra panel, in pixels.
constexpr int kSplitSize = 10;
// The split buttons: 150 x 1050 twips (side panel) and 1050 x 150 twips (extra panel).
constexpr int kSplitButtonLong = 70;
constexpr int kTickMs = 10;
} // namespace

mdiMain::mdiMain(ProjectBrowserHooks hooks, KOVRAWindowRoutes routes, QWidget *parent)
    : QMainWindow(parent), m_hooks(std::move(hooks)), m_routes(std::move(routes)), m_picSplitPanel(new QWidget),
      m_splitDBT(new cSplitter(this)), m_picDBT(new QWidget), m_mdiArea(new QMdiArea), m_mdiSplit(new cMDISplit(this)),
      m_cmdSplit(new cSplitButton), m_cmdSplitDBT(new cSplitButton), m_statusBar(new cNoStatusBar),
      m_tbrDBT(new QToolBar(QStringLiteral("Database Tree Toolbar"), this)),
      m_tbrEdit(new QToolBar(QStringLiteral("Edit"), this)), m_tmr(new QTimer(this)), m_userReader(new JobRunner(this)),
      m_syncInfo(new JobRunner(this))
{
    DatabaseTree::Host host;
    host.services = this;
    host.mdiArea = m_mdiArea;
    host.routes = &m_routes;
    host.dispatch = [this](CommandId command, const QString &key) { dispatchTreeCommand(command, key); };
    host.showStatus = [this](const QString &text) { SetStatusPanelText(QStringLiteral("DBT:STATUS"), text); };
    m_tree = new DatabaseTree(std::move(host), this);
    m_tvwDBT = m_tree->view();
    m_ebcExtraInfo = m_tree->extraPanel();
    setObjectName(QStringLiteral("mdiMain"));
    setWindowTitle(QStringLiteral("KOVRA"));
    setWindowIcon(m_icons.Icon(QStringLiteral("APP")));
    m_picSplitPanel->setObjectName(QStringLiteral("picSplitPanel"));
    m_picDBT->setObjectName(QStringLiteral("picDBT"));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_cmdSplit->setObjectName(QStringLiteral("cmdSplit"));
    m_cmdSplitDBT->setObjectName(QStringLiteral("cmdSplitDBT"));
    m_statusBar->setObjectName(QStringLiteral("picStatusBar"));
    m_tbrDBT->setObjectName(QStringLiteral("tbrDBT"));
    m_tbrEdit->setObjectName(QStringLiteral("tbrEdit"));

    // The side panel: the tree above the extra panel, with the drag band on its right edge.
    m_picDBT->setParent(m_picSplitPanel);
    m_cmdSplit->setParent(m_picSplitPanel);
    m_cmdSplit->setFixedSize(kSplitSize, kSplitButtonLong);
    m_cmdSplit->setArrowType(Qt::LeftArrow);
    m_cmdSplit->setToolTip(QStringLiteral("Hide or show the Database Tree"));
    m_cmdSplitDBT->setParent(m_picDBT);
    m_cmdSplitDBT->setFixedSize(kSplitButtonLong, kSplitSize);
    m_cmdSplitDBT->setArrowType(Qt::DownArrow);
    m_cmdSplitDBT->setToolTip(QStringLiteral("Hide or show the Database Tree Context Panel"));
    m_splitDBT->SetContainer(m_picDBT);
    m_splitDBT->SetSplitterSize(kSplitSize);
    m_splitDBT->SetFullDrag(false);
    m_splitDBT->SetKeepProportion(true);
    m_splitDBT->Bind(m_tvwDBT, m_ebcExtraInfo);
    m_cmdSplitDBT->raise();
    m_picSplitPanel->setFixedWidth(2865 / twipsPerPixelX());
    m_picSplitPanel->installEventFilter(this);
    m_picDBT->installEventFilter(this);
    connect(m_splitDBT, &cSplitter::PositionChange, this,
            [this](int position) { Guard([this, position] { treeSplitterMoved(position); }); });
    connect(m_cmdSplit, &QToolButton::clicked, this, [this] { ExecuteCommand(CommandId::ToggleDatabaseTree); });
    connect(m_cmdSplitDBT, &QToolButton::clicked, this, [this] { ExecuteCommand(CommandId::ToggleExtraPanel); });

    auto *client = new QWidget;
    client->setObjectName(QStringLiteral("picClient"));
    auto *rows = new QVBoxLayout(client);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(m_picSplitPanel);
    columns->addWidget(m_mdiArea, 1);
    rows->addLayout(columns, 1);
    rows->addWidget(m_statusBar);
    setCentralWidget(client);
    // Tab runs down the side panel, then on to the client area.
    QWidget::setTabOrder(m_tvwDBT, m_cmdSplitDBT);
    QWidget::setTabOrder(m_cmdSplitDBT, m_ebcExtraInfo);
    QWidget::setTabOrder(m_ebcExtraInfo, m_cmdSplit);
    QWidget::setTabOrder(m_cmdSplit, m_mdiArea);

    for (QToolBar *bar : {m_tbrDBT, m_tbrEdit}) {
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        addToolBar(Qt::TopToolBarArea, bar);
    }
    // No toolbar menu of the frame's own: View, Toolbars is the one place to show and hide them.
    setContextMenuPolicy(Qt::NoContextMenu);

    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (sub && sub->property("tag").toString() == QLatin1String("ALLOWEDIT"))
            if (auto *child = dynamic_cast<KOVRAChildWindow *>(sub->widget()))
                m_activeForm = child;
    });
    connect(m_tmr, &QTimer::timeout, this, [this] { Tick(); });
    m_tmr->setInterval(kTickMs);
    qApp->installEventFilter(this);

    InitMenusAndToolbars();
    resize(1024, 720);
}

void mdiMain::Init(KOVRADatabase *database)
{
    m_activeForm = nullptr;
    m_database = database;
    m_unloadCompleted = false;
}

int mdiMain::twipsPerPixelX() const
{
    return std::max(1, ScreenMetrics::current().twipsPerPixelX());
}
int mdiMain::twipsPerPixelY() const
{
    return std::max(1, ScreenMetrics::current().twipsPerPixelY());
}

void mdiMain::InitDBT(qint32 dbtWidthTwips)
{
    BusyPointer busy;
    m_unloadCompleted = false;
    if (dbtWidthTwips > 0)
        m_picSplitPanel->setFixedWidth(std::max(1, dbtWidthTwips / twipsPerPixelX()));
    m_mdiSplit->SetSplitSize(kSplitSize);
    m_mdiSplit->SetFullDrag(false);
    m_mdiSplit->Attach(m_picSplitPanel, cMDISplit::Alignment::Left, m_mdiArea);

    m_tree->InitDBT(m_database);
    InitMenusAndToolbars();
    m_tmr->start();
    show();
}

mdiMain::~mdiMain()
{
    // Editor windows tell this window's services when they close; they go while those services
    // are still whole, not later among QWidget's children; a window already closed but not yet
    // deleted is no longer listed by the area, so its children are asked.
    const QList<QMdiSubWindow *> windows = m_mdiArea->findChildren<QMdiSubWindow *>();
    for (QMdiSubWindow *window : windows)
        delete window;
}

// ---- Status bar -------------------------------------------------------------------------------

void mdiMain::buildStatusPanels()
{
    // Each opening builds the bar anew for the project it shows.
    auto *fresh = new cNoStatusBar;
    fresh->setObjectName(QStringLiteral("picStatusBar"));
    // Its panels together are wider than the window at its first size: they give up their blank
    // room first, and the connection's names show whole as long as there is room for them.
    fresh->SetOverflow(StatusBarLayout::Overflow::Shrink);
    delete centralWidget()->layout()->replaceWidget(m_statusBar, fresh); // the old bar's layout item
    delete m_statusBar;
    m_statusBar = fresh;
    m_statusBar->SetSizeGrip(!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
    m_statusBar->setVisible(!m_database || m_database->ShowMainStatusBar());

    // A user still being read for an earlier bar is read again for this one when needed.
    m_userReader->abandon();
    QString texts[9];
    if (m_database && m_database->Project()) {
        const KOVRAProject &project = *m_database->Project();
        const KOVRASQL &sql = *project.SQL();
        const KOVRAVSS &vss = *project.VSS();
        const std::optional<QString> dbUser = sql.KnownDatabaseUserName();
        const QString login = loginPanelText(sql.UserName(), dbUser.value_or(QString()));
        const QString values[9] = {QString(), project.Name(), sql.Server(),   sql.Database(), login,
                                   QString(), vss.Project(),  vss.UserName(), QString()};
        std::copy(std::begin(values), std::end(values), std::begin(texts));
    }
    struct Panel
    {
        const char *key;
        int minWidth;
        bool spring;
        bool fit;
    };
    static const Panel panels[9] = {{"DBT:STATUS", 300, false, false},
                                    {"", 100, false, true},
                                    {"", 125, false, true},
                                    {"", 125, false, true},
                                    {"", 125, false, true},
                                    {"", 15, false, false},
                                    {"", 125, false, true},
                                    {"", 125, false, true},
                                    {"", 64, true, false}};
    for (int i = 0; i < 9; ++i) {
        cNoStatusBar::PanelOptions o;
        o.text = texts[i];
        o.minWidth = panels[i].minWidth;
        o.spring = panels[i].spring;
        o.fitToContents = panels[i].fit;
        o.key = QLatin1String(panels[i].key);
        m_statusBar->AddPanel(o);
    }
    if (m_database && m_database->Project() && m_database->Project()->SQL()->ConnectionOpen() &&
        !m_database->Project()->SQL()->KnownDatabaseUserName())
        readDatabaseUser(m_database->Project());
}

QString mdiMain::loginPanelText(const QString &login, const QString &databaseUser)
{
    if (databaseUser.isEmpty() || databaseUser.toLower() == login.toLower())
        return login;
    return login + QStringLiteral(" (%1)").arg(databaseUser);
}

void mdiMain::readDatabaseUser(const std::shared_ptr<KOVRAProject> &project)
{
    // The project's connection belongs to this thread: the job asks on a login of its own, and its
    // answer is kept only for the very connection it was read for.
    const KOVRASQL &sql = *project->SQL();
    const KOVRASQL::Login login = sql.CurrentLogin();
    const Connection *connection = sql.DBConn();
    const std::weak_ptr<KOVRAProject> asked = project;
    m_userReader->start(
        [login](JobContext &context) {
            KOVRASQL own;
            own.OpenOwnConnection(login);
            AttachedConnection attached(context, *own.DBConn());
            return KOVRASQL::ReadDatabaseUserName(*own.DBConn(), login.login);
        },
        [this, asked, login, connection](const std::optional<QString> &dbUser) {
            const std::shared_ptr<KOVRAProject> project = asked.lock();
            if (!dbUser || !project || !m_database || m_database->Project() != project)
                return;
            KOVRASQL &sql = *project->SQL();
            const KOVRASQL::Login now = sql.CurrentLogin();
            if (sql.DBConn() != connection || now.server != login.server || now.database != login.database ||
                now.login != login.login)
                return;
            sql.AdoptDatabaseUserName(*dbUser);
            SetStatusPanelText(QStringLiteral("5"), loginPanelText(sql.UserName(), *dbUser));
        },
        // The bar is for reading only: a user that cannot be read leaves the login alone there, and
        // the commands that need the server tell its error when they run.
        [](const JobError &) {});
}

void mdiMain::SetStatusPanelText(const QString &key, const QString &text)
{
    m_statusBar->SetPanelText(key, text);
}

QStringList mdiMain::statusPanelTexts() const
{
    QStringList texts;
    for (int i = 1; i <= m_statusBar->PanelCount(); ++i)
        texts.append(m_statusBar->PanelText(QString::number(i)));
    return texts;
}

void mdiMain::SetStatusBarVisible(bool visible)
{
    m_statusBar->setVisible(visible);
}

// ---- Size, state and the two panels ------------------------------------------------------------

void mdiMain::SetHeight(qint32 twips)
{
    resize(width(), std::max(1, twips / twipsPerPixelY()));
}

void mdiMain::SetWidth(qint32 twips)
{
    resize(std::max(1, twips / twipsPerPixelX()), height());
}

void mdiMain::SetWindowState(qint32 state)
{
    setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

void mdiMain::SetDatabaseTreeVisible(bool visible)
{
    m_databaseTreeVisible = visible;
    if (m_database)
        m_database->SetDBTVisible(visible);
    m_picDBT->setVisible(visible);
    m_mdiSplit->Detach();
    if (visible) {
        m_mdiSplit->Attach(m_picSplitPanel, cMDISplit::Alignment::Left, m_mdiArea);
        if (m_database)
            m_picSplitPanel->setFixedWidth(std::max(1, m_database->DBTWidth() / twipsPerPixelX()));
    } else {
        // Only the band with its button remains.
        m_picSplitPanel->setFixedWidth(m_mdiSplit->SplitSize());
    }
    m_cmdSplit->setArrowType(visible ? Qt::LeftArrow : Qt::RightArrow);
    layoutSidePanel();
}

void mdiMain::SetExtraPanelVisible(bool visible)
{
    m_extraPanelVisible = visible;
    if (m_database)
        m_database->SetExtraPanelVisible(visible);
    m_ebcExtraInfo->setVisible(visible);
    m_tree->RefreshExtraInfo();
    m_splitDBT->SetMouseEnabled(visible);
    if (visible) {
        const int stored = m_database ? m_database->ExtraPanelHeight() : -1;
        if (stored == -1)
            m_splitDBT->SetProportion(50);
        else
            m_splitDBT->SetPosition(stored);
        m_splitDBT->Resize();
        m_cmdSplitDBT->setArrowType(Qt::DownArrow);
    } else {
        m_cmdSplitDBT->setArrowType(Qt::UpArrow);
    }
    layoutDBT();
}

void mdiMain::CheckProjectSyncInfo()
{
    if (!m_database || !m_database->Project())
        return;
    const std::shared_ptr<KOVRAProject> project = m_database->Project();
    const std::weak_ptr<KOVRAProject> asked = project;
    m_syncInfo->start(
        [store = SyncHistoryJob::StoreLoginOf(*project)](JobContext &context) {
            context.checkCancelled();
            return SyncHistoryJob::ReadFirstConnection(store);
        },
        [this, asked](const FirstConnection &connecting) {
            // The question is about the project that is open: one closed meanwhile is not asked about.
            const std::shared_ptr<KOVRAProject> project = asked.lock();
            if (!project || !m_database || m_database->Project() != project)
                return;
            TellNotices(connecting.notices);
            if (!connecting)
                return;
            const Msg::Result answer = UserInterface::current().MsgBox(
                QStringLiteral("This is the first time anyone has connected to this project. Would you like to "
                               "Synchronize?"),
                Msg::YesNo | Msg::Question, QStringLiteral("Start Synchronization Process?"));
            if (answer == Msg::Yes) {
                Guard([this] { RunSynchronisation(); });
                return;
            }
            // The entry is written as a job too; this runner is free again, its read has ended.
            m_syncInfo->start(
                [store = SyncHistoryJob::StoreLoginOf(*project)](JobContext &) {
                    return SyncHistoryJob::Record(store, QStringLiteral("NoSyncWanted"));
                },
                [](const OperationNotices &notices) { TellNotices(notices); },
                [](const JobError &error) { TellJobError(error); });
        },
        [](const JobError &error) { TellJobError(error); });
}

bool mdiMain::isCheckingSyncInfo() const
{
    return m_syncInfo->isRunning();
}

void mdiMain::layoutSidePanel()
{
    const int w = m_picSplitPanel->width();
    const int h = m_picSplitPanel->height();
    const int band = m_mdiSplit->SplitSize();
    m_picDBT->setGeometry(0, 0, std::max(0, w - band), h);
    m_cmdSplit->move(w - m_cmdSplit->width(), (h - m_cmdSplit->height()) / 2);
    if (!m_loading && m_databaseTreeVisible && m_database)
        m_database->SetDBTWidth(w * twipsPerPixelX());
}

void mdiMain::layoutDBT()
{
    const int w = m_picDBT->width();
    const int h = m_picDBT->height();
    const int b = m_cmdSplitDBT->height();
    if (m_extraPanelVisible) {
        m_splitDBT->Resize();
    } else {
        m_tvwDBT->setGeometry(0, 0, w, std::max(0, h - b));
        m_cmdSplitDBT->move(m_cmdSplitDBT->x(), h - b);
    }
    m_cmdSplitDBT->move((w - m_cmdSplitDBT->width()) / 2, m_cmdSplitDBT->y());
    m_cmdSplitDBT->raise();
}

void mdiMain::treeSplitterMoved(int position)
{
    m_cmdSplitDBT->move(m_cmdSplitDBT->x(), position);
    if (!m_loading && m_database)
        m_database->SetExtraPanelHeight(position);
}

// ---- Closing ----------------------------------------------------------------------------------

bool mdiMain::UnloadChildren()
{
    // Every editor window is asked first, its save prompt included; the first that refuses stops
    // the close with every window still open, and those that had agreed will ask again next time.
    QList<KOVRAChildWindow *> agreed;
    for (QMdiSubWindow *w : m_mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        auto *child = w->property("tag").toString() == QLatin1String("ALLOWEDIT")
                          ? dynamic_cast<KOVRAChildWindow *>(w->widget())
                          : nullptr;
        if (!child)
            continue;
        if (!child->QueryClose()) {
            for (KOVRAChildWindow *a : agreed)
                a->CancelClose();
            return false;
        }
        agreed << child;
    }
    m_mdiArea->closeAllSubWindows();
    for (QMdiSubWindow *w : m_mdiArea->subWindowList())
        if (w->property("tag").toString() == QLatin1String("ALLOWEDIT"))
            return false;
    return true;
}

bool mdiMain::CloseProject()
{
    m_unloadCompleted = false;
    close();
    return m_unloadCompleted;
}

void mdiMain::closeEvent(QCloseEvent *event)
{
    m_unloadCompleted = false;
    if (!UnloadChildren()) {
        event->ignore();
        return;
    }
    m_tmr->stop();
    m_activeForm = nullptr;
    m_unloadCompleted = true;
    event->accept();
}

void mdiMain::ShowProjectBrowser()
{
    if (!m_hooks.choose || !m_database)
        return;
    if (const auto chosen = m_hooks.choose(m_database->Project()))
        SwitchProject(-1, chosen->Name());
}

void mdiMain::SwitchProject(qint32 lIndex, const QString &strName)
{
    if (strName.isEmpty() && lIndex < 2)
        return;
    const QString name = strName.isEmpty() ? m_recentProjects.value(lIndex) : strName;
    if (name.isEmpty())
        return;
    const std::shared_ptr<KOVRAProject> previous = m_database ? m_database->Project() : nullptr;
    // The window stays loaded and is only hidden while the next project opens into it, so the
    // process never sees its last window closed in between.
    if (!UnloadChildren())
        return;
    m_tmr->stop();
    m_activeForm = nullptr;
    m_editCommandsDisabled = false;
    hide();
    if (!m_hooks.openRecent)
        return;
    m_switchedFrom = previous;
    m_hooks.openRecent(name);
}

void mdiMain::RecentProjectEnded(bool opened)
{
    const std::shared_ptr<KOVRAProject> previous = std::exchange(m_switchedFrom, nullptr);
    if (opened || !previous || !m_database)
        return;
    // The new project could not be opened: the previous project, still connected, comes back
    // rather than leaving the program without a window.
    if (!previous->SQL()->ConnectionOpen() || !previous->VSS()->ConnectionOpen())
        return;
    if (!m_reopener) {
        m_reopener = new ProjectConnector(this);
        connect(m_reopener, &ProjectConnector::connected, this, [this] {
            const std::shared_ptr<KOVRAProject> project = std::exchange(m_reopening, nullptr);
            if (m_database && project)
                Guard([&] { m_database->OpenProject(project); });
        });
        connect(m_reopener, &ProjectConnector::failed, this, [this](const JobError &error) {
            m_reopening.reset();
            TellJobError(error, QStringLiteral("Connection Error"), JobErrorWording::DescriptionOnly);
        });
    }
    m_reopening = previous;
    m_reopener->start(previous);
}

bool mdiMain::isReopening() const
{
    return m_reopener && m_reopener->isRunning();
}

void mdiMain::SetLoading(bool loading)
{
    // A project opening into this window (from the browser shown after a failed switch) takes the
    // place of the previous one still being brought back.
    if (loading && isReopening()) {
        m_reopener->cancel();
        m_reopening.reset();
    }
    m_loading = loading;
}

// ---- Window events ----------------------------------------------------------------------------

void mdiMain::persistWindowSize()
{
    if (m_loading || !m_database)
        return;
    const Qt::WindowStates state = windowState();
    const qint32 stateValue = state & Qt::WindowMinimized ? 1 : (state & Qt::WindowMaximized ? 2 : 0);
    m_database->SetWindowState(stateValue);
    if (stateValue == 0) {
        m_database->SetWindowHeight(height() * twipsPerPixelY());
        m_database->SetWindowWidth(width() * twipsPerPixelX());
    }
}

void mdiMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_statusBar->SetSizeGrip(!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
    Guard([this] { persistWindowSize(); });
}

void mdiMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        m_statusBar->SetSizeGrip(!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
        Guard([this] { persistWindowSize(); });
    }
}

bool mdiMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_picSplitPanel)
            Guard([this] { layoutSidePanel(); });
        else if (watched == m_picDBT)
            Guard([this] { layoutDBT(); });
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    // The frame's own controls (tree, side panel, toolbars, split buttons, the client area's
    // background) hand their keys to the shortcut lookup; editor windows call KeyPreview themselves.
    // A key that propagates to a parent is seen once, at the control that had the focus.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    for (QWidget *p = widget; p && p != m_mdiArea; p = p->parentWidget())
        if (qobject_cast<QMdiSubWindow *>(p))
            return false;
    QWidget *focus = QApplication::focusWidget();
    if (widget != focus && !(focus == nullptr && widget == this))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Ctrl+F4 closes the active editor window wherever the focus is in the frame, as it does
    // inside the window; it is no shortcut of the table.
    if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_F4 && key->modifiers() == Qt::ControlModifier) {
        if (QMdiSubWindow *active = m_mdiArea->activeSubWindow())
            active->close();
        return true;
    }
    bool consumed = false;
    Guard([&] { consumed = KeyPreview(key, 23); });
    return consumed;
}

// ---- Services of the editor windows ------------------------------------------------------------

KOVRAChildWindow *mdiMain::ActiveChild() const
{
    return m_activeForm;
}

void mdiMain::SetActiveChild(KOVRAChildWindow *child)
{
    m_activeForm = child;
}

void mdiMain::ChildClosed(KOVRAChildWindow *child)
{
    if (m_activeForm == child)
        m_activeForm = nullptr;
}

QIcon mdiMain::Icon(const QString &key) const
{
    return m_icons.Icon(key);
}

int mdiMain::GetIconIndex(const QString &key, bool zeroBased) const
{
    if (!m_database)
        return -1;
    int position = 0;
    for (const auto &icon : m_database->Icons()) {
        if (icon->Name().compare(key, Qt::CaseInsensitive) == 0)
            return zeroBased ? position : position + 1;
        ++position;
    }
    return -1;
}

void mdiMain::AddChildWindow(KOVRAChildWindow *child)
{
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(child->widget());
    sub->setProperty("tag", QStringLiteral("ALLOWEDIT"));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(m_icons.Icon(child->CurrentIcon()));
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    m_activeForm = child;
}

void mdiMain::RefreshForms()
{
    for (QMdiSubWindow *sub : m_mdiArea->subWindowList())
        if (sub->property("tag").toString() == QLatin1String("ALLOWEDIT"))
            if (auto *child = dynamic_cast<KOVRAChildWindow *>(sub->widget()))
                child->RefreshCaption();
}
