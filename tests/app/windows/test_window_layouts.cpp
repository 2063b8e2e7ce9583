#include "MainWindowFixture.h"
#include "WindowCatalogue.h"
#include "WindowChecks.h"
#include "app/common/QtScreenMetrics.h"
#include "app/mainwindow/DatabaseTree.h"
#include "app/mainwindow/DatabaseTreeModel.h"
#include "app/mainwindow/ExtraPanel.h"
#include "app/routes/WindowRoutes.h"
#include "app/widgets/cNoStatusBar.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Every window fits the small screen, shows its controls whole and apart, and tabs through them in
// reading order. With KOVRA_SCREENSHOT_DIR set, each window also leaves a picture for a look by eye.
namespace {
void expectLaidOut(QWidget *w, const QString &name)
{
    ASSERT_NE(w, nullptr) << name.toStdString();
    w->show();
    QTest::qWait(30);
    // The About box's credits roll through their own frame; the query window's results toggle is a
    // thin arrow strip.
    const QMap<QString, QStringList> exempt{{QStringLiteral("about"), {QStringLiteral("lblText")}},
                                            {QStringLiteral("query-window"), {QStringLiteral("cmdSplit")}},
                                            {QStringLiteral("query-results"), {QStringLiteral("cmdSplit")}}};
    auto check = [&](const QString &view) {
        EXPECT_EQ(layoutFaults(w, exempt.value(name)), QStringList()) << view.toStdString();
        EXPECT_EQ(tabOrderFaults(w), QStringList()) << view.toStdString();
        saveScreenshot(w, QStringLiteral("layout-") + view);
    };
    check(name);
    // A window of pages (the options' categories, the project wizard's steps) is checked on each.
    for (QStackedWidget *pages : w->findChildren<QStackedWidget *>()) {
        if (!pages->isVisible())
            continue;
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            if (i == shown)
                continue;
            pages->setCurrentIndex(i);
            QTest::qWait(10);
            check(QStringLiteral("%1-%2").arg(name).arg(i));
        }
        pages->setCurrentIndex(shown);
    }
}
} // namespace

TEST_F(WindowCatalogue, EveryWindowFitsTheSmallScreenWholeAndTabsInReadingOrder)
{
    for (const Window &entry : windows())
        withWindow(entry, [&entry](QWidget *w) { expectLaidOut(w, QString::fromLatin1(entry.name)); });
}

// The progress windows look alike: their step grids' rows are of one height, and their Cancel
// buttons carry the same picture.
TEST_F(WindowCatalogue, TheProgressWindowsStepRowsAreOfOneHeightAndTheirCancelButtonsAlike)
{
    QMap<QString, int> rowHeights;
    for (const Window &entry : windows()) {
        const QString name = QString::fromLatin1(entry.name);
        if (name != QLatin1String("sync-process") && name != QLatin1String("documentation-progress"))
            continue;
        withWindow(entry, [&](QWidget *w) {
            auto *steps = w->findChild<QTreeView *>(QStringLiteral("lvwSteps"));
            ASSERT_NE(steps, nullptr) << entry.name;
            ASSERT_GT(steps->model()->rowCount(), 0) << entry.name;
            rowHeights[name] = steps->visualRect(steps->model()->index(0, 1)).height();
            auto *cancel = w->findChild<QAbstractButton *>(QStringLiteral("cmdCancel"));
            ASSERT_NE(cancel, nullptr) << entry.name;
            EXPECT_EQ(cancel->icon().pixmap(16).toImage(),
                      w->style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(16).toImage())
                << entry.name;
        });
    }
    ASSERT_EQ(rowHeights.size(), 2);
    EXPECT_EQ(rowHeights.value(QStringLiteral("sync-process")), rowHeights.value(QStringLiteral("documentation-progress")));
}

TEST(MainWindowLayout, FitsTheSmallScreenWholeAndTabsInReadingOrder)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    mdiMain window{mdiMain::ProjectBrowserHooks{}};
    ASSERT_NO_FATAL_FAILURE(openProjectIn(window, env, *ui));
    window.resize(kSmallScreen);
    expectLaidOut(&window, QStringLiteral("main-window"));
}

// On a first run the main window opens at its default size, narrower than its status bar's panels
// at their natural widths: the panels give up their blank room, so that every one shows inside the
// bar and the connection's names show whole.
TEST(MainWindowLayout, FirstRunStatusBarFitsTheWindowWithItsNamesWhole)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    mdiMain window{mdiMain::ProjectBrowserHooks{}};
    ASSERT_NO_FATAL_FAILURE(openProjectIn(window, env, *ui));
    window.show();
    QTest::qWait(30);
    EXPECT_LE(window.width(), kSmallScreen.width());
    EXPECT_LE(window.height(), kSmallScreen.height());
    cNoStatusBar *bar = window.statusBarWidget();
    ASSERT_EQ(bar->PanelCount(), 9);
    int natural = 0;
    for (int i = 1; i <= bar->PanelCount(); ++i)
        natural += std::max(bar->PanelMinWidth(QString::number(i)), bar->PanelIdealWidth(QString::number(i)));
    EXPECT_GT(natural, bar->width()) << "the panels at their natural widths are wider than the window";
    for (int i = 1; i <= bar->PanelCount(); ++i) {
        const QString number = QString::number(i);
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(bar->GetPanelRect(number, left, top, right, bottom));
        EXPECT_LE(right, bar->width()) << "panel " << i;
        EXPECT_LT(left, right) << "panel " << i;
        const QString text = bar->PanelText(number);
        if (!text.isEmpty())
            EXPECT_GE(right - left, bar->fontMetrics().horizontalAdvance(text) + 8) << text.toStdString();
    }
    saveScreenshot(&window, QStringLiteral("layout-first-run"));
}

// The items of view that do not show their texts whole: each shown item, as its delegate lays it
// out on one line (indentation, icon, text and margins), ends inside the viewport.
static QStringList cutItems(QTreeView *view)
{
    QStringList cut;
    QAbstractItemModel *model = view->model();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex index = model->index(r, 0, parent);
            const QRect rect = view->visualRect(index);
            if (!rect.isValid() || rect.top() >= view->viewport()->height())
                continue;
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.font = view->font();
            option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
            option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
            const int right = rect.left() + view->itemDelegateForIndex(index)->sizeHint(option, index).width();
            if (right > view->viewport()->width())
                cut << QStringLiteral("%1 (%2 > %3)").arg(index.data().toString()).arg(right).arg(view->viewport()->width());
            if (view->isExpanded(index))
                walk(index);
        }
    };
    walk(QModelIndex());
    return cut;
}

// A first run on a 1280 x 800 screen: the main window and an editor window open at their default
// sizes in twips, converted by the interface font, and hold their texts whole.
TEST(MainWindowLayout, FirstRunDefaultSizesHoldTheirTextsInTheInterfaceFont)
{
    const QFont font = QApplication::font();
    const int tppX = QtScreenMetrics::twipsPerPixelX(font);
    const int tppY = QtScreenMetrics::twipsPerPixelY(font);
    ScreenMetrics::install(std::make_unique<FixedScreenMetrics>(1280, 800, tppX, tppY));
    const auto restore = qScopeGuard([] { ScreenMetrics::install(nullptr); });
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    localdb::ConnectOptions options;
    options.database = QStringLiteral("Sales");
    options.trusted = true;
    localdb::Session::open(options)->execute(
        QStringLiteral("CREATE PROCEDURE dbo.usp_AddCustomer @Name nvarchar(100), @City nvarchar(60) AS SELECT @Name"));
    mdiMain window{mdiMain::ProjectBrowserHooks{}, MakeWindowRoutes()};
    ASSERT_NO_FATAL_FAILURE(openProjectIn(window, env, *ui));
    window.show();
    QTest::qWait(30);
    EXPECT_EQ(window.width(), 10320 / tppX);
    EXPECT_EQ(window.height(), 8580 / tppY);
    EXPECT_LE(window.width(), kSmallScreen.width());
    EXPECT_LE(window.height(), kSmallScreen.height());
    EXPECT_GT(window.width(), 10320 / 15) << "the interface font is wider than the one the sizes were made for";

    // The tree's labels and the extra panel's lines, with a procedure selected.
    DatabaseTree *tree = window.tree();
    DatabaseTreeModel *model = tree->model();
    QModelIndex procedures;
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->key(model->index(i, 0)) == QLatin1String("StoredProcedures"))
            procedures = model->index(i, 0);
    ASSERT_TRUE(procedures.isValid());
    tree->view()->expand(procedures);
    ASSERT_TRUE(QTest::qWaitFor([tree] { return !tree->isRunningJobs(); }, 10000));
    ASSERT_GT(model->rowCount(procedures), 0);
    const QModelIndex procedure = model->index(0, 0, procedures);
    QTest::mouseClick(tree->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->view()->visualRect(procedure).center());
    QTest::qWait(30);
    EXPECT_EQ(cutItems(tree->view()), QStringList());
    EXPECT_EQ(cutItems(tree->extraPanel()), QStringList());

    saveScreenshot(&window, QStringLiteral("first-run-main-window"));

    // Added to the store from the extra panel, the procedure opened by a double click gets an
    // editor window of the default size.
    ExtraPanel *panel = tree->extraPanel();
    const QModelIndex bar = panel->model()->index(0, 0);
    QModelIndex addLine;
    for (int i = 0; i < panel->model()->rowCount(bar); ++i)
        if (panel->model()->index(i, 0, bar).data(Qt::UserRole + 1).toString() == QLatin1String("mnuPopupAddToVSS"))
            addLine = panel->model()->index(i, 0, bar);
    ASSERT_TRUE(addLine.isValid());
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, Qt::NoModifier, panel->visualRect(addLine).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tree->isRunningJobs(); }, 10000));
    QTest::mouseDClick(tree->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       tree->view()->visualRect(procedure).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.mdiArea()->subWindowList().size() == 1; }, 5000));
    QMdiSubWindow *editor = window.mdiArea()->subWindowList().first();
    QTest::qWait(50);
    // As wide as its caption needs, within the main window's area.
    EXPECT_GE(editor->width(), 5000 / tppX);
    EXPECT_LE(editor->width(), window.mdiArea()->viewport()->width());
    EXPECT_LE(captionOverflow(*editor), 0) << editor->windowTitle().toStdString();
    EXPECT_EQ(editor->height(), 5000 / tppY);
    QTest::qWait(100);
    EXPECT_EQ(layoutFaults(editor->widget()), QStringList());
    EXPECT_EQ(cutItems(tree->extraPanel()), QStringList()) << "the lines of a stored procedure";
    saveScreenshot(&window, QStringLiteral("first-run-editor"));
}
