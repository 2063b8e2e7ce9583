#include "MainWindowFixture.h"
#include "WindowCatalogue.h"
#include "WindowChecks.h"
#include "app/widgets/cNoStatusBar.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QApplication>
#include <QMap>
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

TEST(MainWindowLayout, FitsTheSmallScreenWholeAndTabsInReadingOrder)
{
    ScopedScriptedUI ui;
    ProjectEnvironment env;
    mdiMain window{mdiMain::ProjectBrowserHooks{}};
    ASSERT_NO_FATAL_FAILURE(openProjectIn(window, env, *ui));
    window.resize(kSmallScreen);
    expectLaidOut(&window, QStringLiteral("main-window"));
}

// On a first run the main window opens at its default size, narrower than its status bar's panels:
// every panel keeps the width its text needs, and the bar cuts the panels at its right edge instead
// of squeezing them.
TEST(MainWindowLayout, FirstRunStatusBarKeepsNaturalWidthsAndCutsAtTheRightEdge)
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
    int cut = 0;
    for (int i = 1; i <= bar->PanelCount(); ++i) {
        const QString number = QString::number(i);
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(bar->GetPanelRect(number, left, top, right, bottom));
        if (left >= bar->width())
            break;
        const QString text = bar->PanelText(number);
        if (!text.isEmpty())
            EXPECT_GE(right - left, bar->fontMetrics().horizontalAdvance(text) + 8) << text.toStdString();
        if (right > bar->width())
            ++cut;
    }
    EXPECT_EQ(cut, 1) << "the default window is narrower than the panels; one panel is cut at the edge";
    saveScreenshot(&window, QStringLiteral("layout-first-run"));
}
