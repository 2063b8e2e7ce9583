#include "app/mainwindow/mdiMain.h"

#include "app/mainwindow/DatabaseTree.h"
#include "app/mainwindow/ExtraPanel.h"
#include "core/common/Guard.h"
#include "core/common/ScreenMetrics.h"
#include "core/common/UserInterface.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRADatabase.h"

#include "app/common/KOVRAChildWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int kStatusPanelCount = 9;

// A status bar panel: it asks for its width (its minimum, or its text's width where it fits its
// contents) but gives way in a narrow window instead of overlapping its neighbours.
class StatusPanel : public QLabel
{
public:
    using QLabel::QLabel;
    void setWanted(int width)
    {
        m_wanted = width;
        updateGeometry();
    }
    QSize sizeHint() const override { return {m_wanted, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int m_wanted = 0;
};
} // namespace

mdiMain::mdiMain(ProjectBrowserHooks hooks, KOVRAWindowRoutes routes, QWidget *parent)
    : QMainWindow(parent), m_hooks(std::move(hooks)), m_routes(std::move(routes)),
      m_splitPanel(new QSplitter(Qt::Horizontal, this)), m_splitDBT(new QSplitter(Qt::Vertical)), m_picDBT(new QWidget),
      m_mdiArea(new QMdiArea)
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
    m_splitPanel->setObjectName(QStringLiteral("picSplitPanel"));
    m_splitDBT->setObjectName(QStringLiteral("mSplitDBT"));
    m_picDBT->setObjectName(QStringLiteral("picDBT"));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));

    m_splitDBT->addWidget(m_tvwDBT);
    m_splitDBT->addWidget(m_ebcExtraInfo);
    auto *dbtLayout = new QVBoxLayout(m_picDBT);
    dbtLayout->setContentsMargins(0, 0, 0, 0);
    dbtLayout->addWidget(m_splitDBT);
    m_splitPanel->addWidget(m_picDBT);
    m_splitPanel->addWidget(m_mdiArea);
    m_splitPanel->setStretchFactor(1, 1);
    m_splitPanel->setCollapsible(1, false);
    setCentralWidget(m_splitPanel);

    for (int i = 0; i < kStatusPanelCount; ++i) {
        auto *panel = new StatusPanel(this);
        panel->setObjectName(QStringLiteral("statusPanel%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        m_panels.append(panel);
        if (i == kStatusPanelCount - 1)
            statusBar()->addWidget(panel, 1);
        else
            statusBar()->addWidget(panel);
    }
    m_panels[0]->setProperty("key", QStringLiteral("DBT:STATUS"));
    buildMenus();
    resize(1024, 720);
}

void mdiMain::buildMenus()
{
    menuBar()->clear();
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction *browser = file->addAction(QStringLiteral("Project &Browser..."));
    browser->setObjectName(QStringLiteral("mnuProjectBrowser"));
    connect(browser, &QAction::triggered, this, [this] { Guard([this] { ShowProjectBrowser(); }); });
    m_recentMenu = file->addMenu(QStringLiteral("&Recent Projects"));
    m_recentMenu->setObjectName(QStringLiteral("mnuRecentProjects"));
    file->addSeparator();
    QAction *exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, [this] { Guard([this] { CloseProject(); }); });

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction *topics = help->addAction(QStringLiteral("&Help Topics"));
    connect(topics, &QAction::triggered, this, [] { UserInterface::current().ShowHelp(23); });
    QAction *about = help->addAction(QStringLiteral("&About KOVRA..."));
    about->setObjectName(QStringLiteral("mnuAbout"));
    connect(about, &QAction::triggered, this, [this] {
        if (m_hooks.showAbout)
            Guard(m_hooks.showAbout);
    });
}

void mdiMain::Init(KOVRADatabase *database)
{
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
    if (dbtWidthTwips > 0) {
        const int width = dbtWidthTwips / twipsPerPixelX();
        m_splitPanel->setSizes({width, std::max(1, this->width() - width)});
    }

    // The recent-projects menu: entries from number 2 switch projects; number 1 is the open one.
    m_recentProjects = m_database ? m_database->GetMostRecentProject() : QStringList{QString()};
    m_recentMenu->clear();
    for (int i = 1; i < m_recentProjects.size(); ++i) {
        QAction *entry = m_recentMenu->addAction(QStringLiteral("&%1 - %2").arg(i).arg(m_recentProjects[i]));
        entry->setObjectName(QStringLiteral("mnuRecent%1").arg(i));
        connect(entry, &QAction::triggered, this, [this, i] { Guard([this, i] { SwitchProject(i, QString()); }); });
    }
    m_tree->InitDBT(m_database);
    buildStatusPanels();
    show();
}

void mdiMain::buildStatusPanels()
{
    statusBar()->setSizeGripEnabled(!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
    statusBar()->setVisible(!m_database || m_database->ShowMainStatusBar());
    for (QLabel *panel : m_panels)
        panel->clear();
    if (!m_database || !m_database->Project())
        return;
    const KOVRAProject &project = *m_database->Project();
    KOVRASQL &sql = *project.SQL();
    const KOVRAVSS &vss = *project.VSS();
    QString login = sql.UserName();
    const QString dbUser = sql.ConnectionOpen() ? sql.DatabaseUserName() : QString();
    if (!dbUser.isEmpty() && dbUser.toLower() != login.toLower())
        login += QStringLiteral(" (%1)").arg(dbUser);
    const QString texts[kStatusPanelCount] = {QString(), project.Name(), sql.Server(),   sql.Database(), login,
                                              QString(), vss.Project(),  vss.UserName(), QString()};
    // Panels 2 to 8 but the gap fit their texts; the others keep their minimum widths.
    const int minimum[kStatusPanelCount] = {300, 100, 125, 125, 125, 15, 125, 125, 64};
    for (int i = 0; i < kStatusPanelCount; ++i) {
        m_panels[i]->setText(texts[i]);
        const bool fits = i >= 1 && i <= 7 && i != 5;
        const int textWidth =
            m_panels[i]->fontMetrics().horizontalAdvance(texts[i]) + 2 * m_panels[i]->frameWidth() + 6;
        static_cast<StatusPanel *>(m_panels[i])->setWanted(fits ? std::max(minimum[i], textWidth) : minimum[i]);
    }
}

void mdiMain::SetStatusPanelText(const QString &key, const QString &text)
{
    for (QLabel *panel : m_panels) {
        if (panel->property("key").toString() == key) {
            panel->setText(text);
            return;
        }
    }
}

QStringList mdiMain::statusPanelTexts() const
{
    QStringList texts;
    for (const QLabel *panel : m_panels)
        texts.append(panel->text());
    return texts;
}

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
    if (visible && m_database) {
        const int width = m_database->DBTWidth() / twipsPerPixelX();
        m_splitPanel->setSizes({width, std::max(1, this->width() - width)});
    }
}

void mdiMain::SetExtraPanelVisible(bool visible)
{
    m_extraPanelVisible = visible;
    if (m_database)
        m_database->SetExtraPanelVisible(visible);
    m_ebcExtraInfo->setVisible(visible);
    m_tree->RefreshExtraInfo();
    if (visible && m_database) {
        const int stored = m_database->ExtraPanelHeight();
        const int total = std::max(2, m_splitDBT->height());
        // A height never stored splits the panel in the middle.
        const int lower = stored == -1 ? total / 2 : std::min(stored, total - 1);
        m_splitDBT->setSizes({total - lower, lower});
    }
}

void mdiMain::CheckProjectSyncInfo()
{
    if (!m_database || !m_database->Project() || !m_database->Project()->IsFirstUserToConnect())
        return;
    const Msg::Result answer = UserInterface::current().MsgBox(
        QStringLiteral("This is the first time anyone has connected to this project. Would you like to Synchronize?"),
        Msg::YesNo + Msg::Question, QStringLiteral("Start Synchronization Process?"));
    if (answer == Msg::Yes)
        RunSynchronisation();
    else
        m_database->Project()->ProjectWasSyncronized(QStringLiteral("NoSyncWanted"));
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
    // Every editor window runs its own close handling first; any of them may refuse.
    m_mdiArea->closeAllSubWindows();
    for (QMdiSubWindow *w : m_mdiArea->subWindowList()) {
        if (w->property("tag").toString() == QLatin1String("ALLOWEDIT")) {
            event->ignore();
            return;
        }
    }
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
    if (!CloseProject())
        return;
    if (!m_hooks.openRecent || m_hooks.openRecent(name))
        return;
    // The new project could not be opened and the main window is closed: the previous project,
    // still connected, comes back rather than leaving the program without a window.
    if (previous && m_database && previous->SQL()->ConnectionOpen() && previous->VSS()->ConnectionOpen())
        Guard([&] { m_database->OpenProject(previous); });
}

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
    statusBar()->setSizeGripEnabled(!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)));
    Guard([this] { persistWindowSize(); });
}

void mdiMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Guard([this] { persistWindowSize(); });
}

void mdiMain::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier)
        UserInterface::current().ShowHelp(23);
    QMainWindow::keyReleaseEvent(event);
}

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

bool mdiMain::KeyPreview(QKeyEvent *, int)
{
    return false;
}

QIcon mdiMain::Icon(const QString &) const
{
    return QIcon();
}

void mdiMain::AddChildWindow(KOVRAChildWindow *child)
{
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(child->widget());
    sub->setProperty("tag", QStringLiteral("ALLOWEDIT"));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    m_activeForm = child;
}
