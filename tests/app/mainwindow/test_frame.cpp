#include "FakeEditor.h"
#include "app/mainwindow/ExtraPanel.h"
#include "app/mainwindow/mdiMain.h"
#include "app/widgets/cMDISplit.h"
#include "app/widgets/cNoStatusBar.h"
#include "app/widgets/cSplitter.h"
#include "support/LayoutChecks.h"
#include "support/FirstConnectionCheck.h"
#include "support/ProjectEnvironment.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = new mdiMain(m_hooks);
        m_env.database().SetMainWindowFactory([this] { return m_window; });
        m_ui->answerMsgBox(Msg::No); // the first-synchronisation question
        auto p = m_env.database().FindProjectByID(m_env.storeProject(QStringLiteral("Sales")));
        ASSERT_NO_THROW(p->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
        ASSERT_NO_THROW(p->VSS()->OpenConnection());
        m_env.database().OpenProject(p);
        ASSERT_TRUE(firstSynchronisationAsked(*m_window, *m_ui));
        m_ui->clear();
    }
    void TearDown() override { delete m_window; }

    FakeEditor *openEditor(const QString &caption, const QStringList &flags = {})
    {
        auto *editor = new FakeEditor(caption);
        editor->flags = flags;
        m_window->AddChildWindow(editor);
        return editor;
    }

    // Sends a key press or release through the main window's shortcut lookup, as an editor does.
    bool key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods, int helpContext = 23)
    {
        QKeyEvent event(type, qtKey, mods);
        return m_window->KeyPreview(&event, helpContext);
    }

    QStringList windowEntries()
    {
        QStringList entries;
        for (QAction *a : m_window->menu(QStringLiteral("mnuWindows"))->actions())
            if (a->objectName().startsWith(QLatin1String("WINLIST:CHILD:")) && !a->isSeparator())
                entries << a->text() + (a->isChecked() ? QStringLiteral(" [x]") : QString());
        return entries;
    }

    ScopedScriptedUI m_ui;
    ProjectEnvironment m_env;
    mdiMain::ProjectBrowserHooks m_hooks;
    mdiMain *m_window = nullptr;
};

} // namespace

TEST_F(FrameTest, MenuCaptionsShowTheirShortcutsAndEveryItemHasAnIcon)
{
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuRedo"))->text(), QStringLiteral("&Redo\tShift+Ctrl+Z"));
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuWindowPrevious"))->text(),
              QStringLiteral("&Previous Window\tShift+Ctrl+F6"));
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuDragSub"))->text(), QStringLiteral("D&rag Subnodes\tCtrl+Alt+D"));
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuExit"))->text(), QStringLiteral("E&xit"));
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuFindNext"))->isVisible());

    // The New lists follow the kinds of the database object; their icons are the kinds' New icons.
    const QAction *first = m_window->menuItem(QStringLiteral("NEWITEM:1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("New &Stored Procedure"));
    ASSERT_NE(m_window->toolItem(QStringLiteral("DBTBAR:NEWITEM:1")), nullptr);
    EXPECT_EQ(m_window->menuItem(QStringLiteral("MOSTRECENT:1"))->text(), QStringLiteral("&1 - Sales"));

    for (const QString &name : {QStringLiteral("mnuUndo"), QStringLiteral("mnuExit"), QStringLiteral("mnuOptions"),
                                QStringLiteral("mnuBug1"), QStringLiteral("NEWITEM:1")})
        EXPECT_FALSE(m_window->menuItem(name)->icon().pixmap(16).isNull()) << name.toStdString();
    for (const QString &key :
         {QStringLiteral("STOREDPROCEDURE:CHECKEDOUT"), QStringLiteral("PERMISSION:GRANT"),
          QStringLiteral("SQLQUERY:EXECUTE"), QStringLiteral("TABLES"), QStringLiteral("no such key")})
        EXPECT_FALSE(m_window->Icon(key).pixmap(16).isNull()) << key.toStdString();

    // The shared icon list counts from 0 or 1 and ignores case.
    EXPECT_EQ(m_window->GetIconIndex(QStringLiteral("storedprocedures")), 0);
    EXPECT_EQ(m_window->GetIconIndex(QStringLiteral("STOREDPROCEDURES"), false), 1);
    EXPECT_EQ(m_window->GetIconIndex(QStringLiteral("NO SUCH")), -1);

    // A command whose window is not wired stays visible and disabled.
    QAction *sync = m_window->menuItem(QStringLiteral("mnuSync"));
    EXPECT_TRUE(sync->isVisible());
    EXPECT_FALSE(sync->isEnabled());
}

TEST_F(FrameTest, ShortcutsRunOnTheirOwnKeyEventAndMasksMustMatch)
{
    FakeEditor *editor = openEditor(QStringLiteral("A"), {QStringLiteral("Description")});

    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier));
    EXPECT_EQ(editor->calls, QStringList{QStringLiteral("ChangeDescription")});
    EXPECT_FALSE(key(QEvent::KeyRelease, Qt::Key_D, Qt::ControlModifier)) << "its release reaches the control";

    // Ctrl+Alt+D runs on key-up only and toggles Drag Subnodes, whose check mark follows.
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(m_window->DragSubnodes());
    EXPECT_TRUE(key(QEvent::KeyRelease, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_TRUE(m_window->DragSubnodes());
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuDragSub"))->isChecked());
    EXPECT_EQ(editor->calls.size(), 1);

    // F3 is consumed and does nothing; Ctrl+F4 is never a shortcut; Alt+F4 is not while an
    // editor control has the focus.
    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier));
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_F4, Qt::ControlModifier));
    m_window->SetCatchAltF4(true);
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(editor->calls.size(), 1);

    // Otherwise Alt+F4 is Exit: the same way out as the window's close button.
    m_window->SetCatchAltF4(false);
    m_window->mdiArea()->closeAllSubWindows();
    EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier));
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(FrameTest, OptionsApplyTheStatusBarSettingToTheMainWindowAtOnce)
{
    ASSERT_TRUE(m_window->statusBarWidget()->isVisibleTo(m_window));
    QTimer::singleShot(0, m_window, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmOptions") && w->isVisible()) {
                w->findChild<QAbstractButton *>(QStringLiteral("chkMainToolbar"))->click();
                w->findChild<QAbstractButton *>(QStringLiteral("cmdOK"))->click();
            }
        }
    });
    m_window->ExecuteCommand(CommandId::Options, QStringLiteral("mnuOptions"));
    EXPECT_FALSE(m_window->statusBarWidget()->isVisibleTo(m_window));
    EXPECT_FALSE(m_env.database().ShowMainStatusBar());
    EXPECT_TRUE(m_ui->messages().isEmpty());
}

TEST_F(FrameTest, HelpRunsOnKeyUpWithTheContextOfItsPlace)
{
    EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, 35));
    EXPECT_TRUE(m_ui->helpTopics.isEmpty());
    EXPECT_TRUE(key(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier, 35));
    EXPECT_EQ(m_ui->helpTopics, QList<int>{35});

    // In the tree, F1 opens the tree's topic; elsewhere in the main window the main one.
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    m_window->databaseTree()->setFocus();
    QTest::keyPress(m_window->databaseTree(), Qt::Key_F1);
    EXPECT_EQ(m_ui->helpTopics.size(), 1) << "nothing on key-down";
    QTest::keyRelease(m_window->databaseTree(), Qt::Key_F1);
    EXPECT_EQ(m_ui->helpTopics, (QList<int>{35, 34}));
    m_window->ExecuteCommand(CommandId::Help, QStringLiteral("mnuHelpContents"));
    EXPECT_EQ(m_ui->helpTopics.last(), 34);
    m_window->mdiArea()->setFocus();
    m_window->ExecuteCommand(CommandId::Help, QStringLiteral("mnuHelpContents"));
    EXPECT_EQ(m_ui->helpTopics.last(), 23);
}

TEST_F(FrameTest, CommandStatesFollowTheActiveEditor)
{
    m_window->Tick();
    for (const char *name : {"mnuUndo", "mnuCopy", "mnuOpenFile", "mnuTestSQL", "mnuDescription", "mnuCheckOut"})
        EXPECT_FALSE(m_window->menuItem(QLatin1String(name))->isEnabled()) << name;
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuOpenFile"))->text(), QStringLiteral("&Load\tCtrl+L"));
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuSaveFile"))->text(), QStringLiteral("&Save\tCtrl+S"));
    EXPECT_FALSE(m_window->toolItem(QStringLiteral("EDITBAR:UNDO"))->isEnabled());

    FakeEditor *editor = openEditor(QStringLiteral("Query"), {QStringLiteral("Undo"), QStringLiteral("OpenFile")});
    m_window->Tick();
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuUndo"))->isEnabled());
    EXPECT_TRUE(m_window->toolItem(QStringLiteral("EDITBAR:UNDO"))->isEnabled());
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuOpenFile"))->isEnabled());
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuTestSQL"))->isEnabled());
    EXPECT_FALSE(m_window->toolItem(QStringLiteral("EDITBAR:TEST"))->isEnabled());
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuOpenFile"))->text(), QStringLiteral("&Open\tCtrl+L"));

    // A guarded command whose flag is off is not called; one whose flag is on is.
    m_window->ExecuteCommand(CommandId::TestSQL);
    m_window->ExecuteCommand(CommandId::Undo, QStringLiteral("EDITBAR:UNDO"));
    EXPECT_EQ(editor->calls, QStringList{QStringLiteral("Undo")});

    // When the flags change, the next tick follows them.
    editor->flags = QStringList{QStringLiteral("TestSQL")};
    m_window->Tick();
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuUndo"))->isEnabled());
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuTestSQL"))->isEnabled());

    // When the last editor closes, the next tick disables everything again.
    m_window->mdiArea()->currentSubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_window->Tick();
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuTestSQL"))->isEnabled());
    EXPECT_EQ(m_window->menuItem(QStringLiteral("mnuOpenFile"))->text(), QStringLiteral("&Load\tCtrl+L"));
}

TEST_F(FrameTest, AnEditorThatRegisteredItselfGetsTheFocusBackAtMostOncePerSecond)
{
    FakeEditor *a = openEditor(QStringLiteral("A"));
    FakeEditor *b = openEditor(QStringLiteral("B"));
    EXPECT_EQ(m_window->mdiArea()->currentSubWindow()->widget(), b);
    m_window->SetActiveChild(a);
    m_window->Tick();
    EXPECT_EQ(m_window->mdiArea()->currentSubWindow()->widget(), a);
    EXPECT_EQ(a->calls, QStringList{QStringLiteral("SetFocusOfChild")});

    // Within the same second a second request waits.
    m_window->mdiArea()->setActiveSubWindow(m_window->mdiArea()->subWindowList()[1]);
    m_window->SetActiveChild(a);
    m_window->Tick();
    EXPECT_EQ(m_window->mdiArea()->currentSubWindow()->widget(), b);
    EXPECT_EQ(a->calls.size(), 1);
}

TEST_F(FrameTest, WindowMenuListsTheOpenWindowsOnceWithTheActiveOneChecked)
{
    m_window->BuildWindowList();
    EXPECT_TRUE(windowEntries().isEmpty());
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuWindowCascade"))->isEnabled());

    openEditor(QStringLiteral("Alpha"));
    openEditor(QStringLiteral("Beta"));
    openEditor(QStringLiteral("Gamma"));
    m_window->mdiArea()->setActiveSubWindow(m_window->mdiArea()->subWindowList()[1]);
    emit m_window->menu(QStringLiteral("mnuWindows"))->aboutToShow();
    emit m_window->menu(QStringLiteral("mnuWindows"))->aboutToShow();
    EXPECT_EQ(windowEntries(),
              (QStringList{QStringLiteral("&1 Alpha"), QStringLiteral("&2 Beta [x]"), QStringLiteral("&3 Gamma")}));
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuWindowCascade"))->isEnabled());

    // Choosing an entry brings its window to the front.
    m_window->ExecuteCommand(CommandId::BringWindowToFront, QStringLiteral("WINLIST:CHILD:3"));
    EXPECT_EQ(m_window->mdiArea()->currentSubWindow()->windowTitle(), QStringLiteral("Gamma"));
    m_window->ExecuteCommand(CommandId::BringWindowToFront, QStringLiteral("WINLIST:CHILD:Spacer"));
    EXPECT_EQ(m_window->mdiArea()->currentSubWindow()->windowTitle(), QStringLiteral("Gamma"));

    // A hidden window is not listed and does not count.
    m_window->mdiArea()->subWindowList()[0]->hide();
    m_window->BuildWindowList();
    EXPECT_EQ(windowEntries(), (QStringList{QStringLiteral("&1 Beta"), QStringLiteral("&2 Gamma [x]")}));
}

TEST_F(FrameTest, NextAndPreviousWindowFollowTheStackingOrder)
{
    openEditor(QStringLiteral("C"));
    openEditor(QStringLiteral("B"));
    openEditor(QStringLiteral("A")); // stacking order A, B, C
    auto active = [this] { return m_window->mdiArea()->currentSubWindow()->windowTitle(); };
    m_window->ExecuteCommand(CommandId::NextWindow);
    EXPECT_EQ(active(), QStringLiteral("C"));
    m_window->ExecuteCommand(CommandId::NextWindow);
    EXPECT_EQ(active(), QStringLiteral("B"));
    m_window->ExecuteCommand(CommandId::NextWindow);
    EXPECT_EQ(active(), QStringLiteral("A"));
    m_window->ExecuteCommand(CommandId::PreviousWindow);
    EXPECT_EQ(active(), QStringLiteral("B"));
    QStringList order;
    for (QMdiSubWindow *sub : m_window->mdiArea()->subWindowList(QMdiArea::StackingOrder))
        order << sub->windowTitle();
    EXPECT_EQ(order, (QStringList{"A", "C", "B"})) << "A went behind all others";
}

TEST_F(FrameTest, LayoutIsStoredOnDragButNeverWhileLoading)
{
    KOVRADatabase &db = m_env.database();
    QWidget *panel = m_window->sidePanel();
    const int width = panel->width();
    ASSERT_GT(width, 40);

    // A drag of the side panel's edge stores its width in twips.
    const QPoint grab(width - 5, panel->height() / 2);
    QTest::mousePress(panel, Qt::LeftButton, {}, grab);
    QMouseEvent move(QEvent::MouseMove, QPointF(grab.x() + 40, grab.y()), panel->mapToGlobal(QPointF(grab)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &move);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(grab.x() + 40, grab.y()));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->width(), width + 40);
    EXPECT_EQ(db.DBTWidth(), (width + 40) * 15);

    // Showing the extra panel with no stored height splits in the middle; moving the bar stores it.
    db.SetExtraPanelHeight(-1);
    m_window->SetExtraPanelVisible(true);
    cSplitter *split = m_window->treeSplitter();
    EXPECT_DOUBLE_EQ(split->Proportion(), 50.0);
    split->SetPosition(120);
    EXPECT_EQ(db.ExtraPanelHeight(), 120);

    // While a project opens nothing is written.
    m_window->SetLoading(true);
    db.SetWindowWidth(9000);
    m_window->SetWidth(15 * 700);
    split->SetPosition(100);
    panel->setFixedWidth(width);
    QCoreApplication::processEvents();
    EXPECT_EQ(db.WindowWidth(), 9000);
    EXPECT_EQ(db.ExtraPanelHeight(), 120);
    EXPECT_EQ(db.DBTWidth(), (width + 40) * 15);
    m_window->SetLoading(false);

    // Hiding the tree keeps only the band; showing it brings the stored width back.
    m_window->ExecuteCommand(CommandId::ToggleDatabaseTree);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->width(), 10);
    EXPECT_FALSE(db.DBTVisible());
    m_window->ExecuteCommand(CommandId::ToggleDatabaseTree);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->width(), width + 40);
}

TEST_F(FrameTest, ToolbarsAndPanelsToggleAndTheStatusBarTakesProgressTexts)
{
    QToolBar *edit = m_window->toolbar(QStringLiteral("EDITBAR"));
    m_window->ExecuteCommand(CommandId::ToggleEditToolbar);
    emit m_window->menu(QStringLiteral("mnuToolbars"))->aboutToShow();
    EXPECT_TRUE(edit->isHidden());
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuToolbarEdit"))->isChecked());
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuToolbarDBT"))->isChecked());

    m_window->SetDatabaseTreeVisible(false);
    m_window->SetExtraPanelVisible(true);
    emit m_window->menu(QStringLiteral("mnuView"))->aboutToShow();
    EXPECT_FALSE(m_window->menuItem(QStringLiteral("mnuDBTContext"))->isEnabled());
    EXPECT_TRUE(m_window->menuItem(QStringLiteral("mnuDBTContext"))->isChecked());

    m_window->SetStatusPanelText(QStringLiteral("DBT:STATUS"), QStringLiteral("Loading Views 3 of 9"));
    EXPECT_EQ(m_window->statusPanelTexts().first(), QStringLiteral("Loading Views 3 of 9"));
    m_window->SetStatusPanelText(QStringLiteral("NO:SUCH"), QStringLiteral("x"));
    EXPECT_EQ(m_window->statusPanelTexts().size(), 9);
}

TEST_F(FrameTest, PopupCommandsReachTheActiveEditorAndEveryEditorRefreshesItsCaption)
{
    FakeEditor *first = openEditor(QStringLiteral("First"));
    FakeEditor *second = openEditor(QStringLiteral("Second"), {QStringLiteral("CheckOut")});
    m_ui->maxBusyDepth = 0;
    m_window->ExecuteCommand(CommandId::CheckOut, QStringLiteral("mnuPopupCheckOut"));
    EXPECT_EQ(second->calls, QStringList{QStringLiteral("CheckOut")});
    EXPECT_TRUE(first->calls.isEmpty());

    m_window->RefreshForms();
    EXPECT_EQ(first->calls, QStringList{QStringLiteral("RefreshCaption")});
    EXPECT_EQ(second->calls.last(), QStringLiteral("RefreshCaption"));
    EXPECT_EQ(m_ui->maxBusyDepth, 1) << "the hourglass showed while the command ran";
    EXPECT_EQ(m_ui->busyDepth, 0);
}

// The extra panel wears the explorer-bar colours: a blue-grey ground, grey bars (blue for the bar
// of the selected item) with dark lines on a light body, and the hot colour under the pointer.
TEST_F(FrameTest, TheExtraPanelPaintsTheExplorerBarColours)
{
    m_window->resize(900, 700);
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    auto *panel = m_window->findChild<ExtraPanel *>(QStringLiteral("ebcExtraInfo"));
    ASSERT_NE(panel, nullptr);
    panel->clearBars();
    panel->addBar(QStringLiteral("Selected"), QStringLiteral("Selected item"), true);
    panel->addLine(QStringLiteral("Selected"), QStringLiteral("Edit"), QStringLiteral("Edit"), CommandId::EditObject, QIcon(), -1,
                   ExtraPanel::LineStyle::Link);
    panel->addBar(QStringLiteral("Other"), QStringLiteral("Other"), false);
    panel->addLine(QStringLiteral("Other"), QStringLiteral("Info"), QStringLiteral("Some text"), CommandId::None, QIcon(), -1,
                   ExtraPanel::LineStyle::Text);
    QTest::qWait(20);
    const QImage image = panel->viewport()->grab().toImage();
    auto rowRect = [&](int bar, int line) {
        const QModelIndex b = panel->model()->index(bar, 0);
        return panel->visualRect(line < 0 ? b : panel->model()->index(line, 0, b));
    };
    auto colourAt = [&](const QPoint &p) { return image.pixelColor(p * image.devicePixelRatio()).rgb(); };
    const struct
    {
        const char *where;
        QPoint at;
        QColor expected;
    } cases[] = {
        {"ground below the bars", QPoint(5, image.height() / image.devicePixelRatio() - 3), QColor(100, 137, 162)},
        {"selected bar's title, left end", QPoint(1, rowRect(0, -1).top() + 1), QColor(200, 225, 255)},
        {"selected bar's title, right end", QPoint(panel->viewport()->width() - 2, rowRect(0, -1).top() + 1),
         QColor(148, 197, 255)},
        {"selected bar's body", QPoint(panel->viewport()->width() - 2, rowRect(0, 0).center().y()),
         QColor(255, 255, 255)},
        {"other bar's title, left end", QPoint(1, rowRect(1, -1).top() + 1), QColor(207, 207, 207)},
        {"other bar's body", QPoint(panel->viewport()->width() - 2, rowRect(1, 0).center().y()), QColor(223, 223, 223)},
    };
    for (const auto &c : cases) {
        const QColor got = QColor::fromRgb(colourAt(c.at));
        EXPECT_LE(qAbs(got.red() - c.expected.red()) + qAbs(got.green() - c.expected.green()) +
                      qAbs(got.blue() - c.expected.blue()),
                  12)
            << c.where << ": " << got.name().toStdString() << " instead of " << c.expected.name().toStdString();
    }
    const QModelIndex link = panel->model()->index(0, 0, panel->model()->index(0, 0));
    const QModelIndex text = panel->model()->index(0, 0, panel->model()->index(1, 0));
    EXPECT_EQ(link.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 49, 82));
    EXPECT_EQ(text.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 25, 42));
    EXPECT_EQ(panel->model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 33, 87));

    // The pointer over the link line gives it the hot colour, and takes it back when it leaves.
    QTest::mouseMove(panel->viewport(), rowRect(0, 0).center());
    EXPECT_EQ(link.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(65, 179, 255));
    QTest::mouseMove(panel->viewport(), rowRect(1, 0).center());
    EXPECT_EQ(link.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 49, 82));
    EXPECT_EQ(text.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 25, 42)) << "a text line is not hot";
    saveScreenshot(m_window, QStringLiteral("main-window-explorer-bars"));
}
