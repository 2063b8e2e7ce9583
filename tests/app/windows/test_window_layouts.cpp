#include "MainWindowFixture.h"
#include "WindowCatalogue.h"
#include "WindowChecks.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include <QApplication>
#include <QMap>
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
    EXPECT_EQ(layoutFaults(w, exempt.value(name)), QStringList()) << name.toStdString();
    EXPECT_EQ(tabOrderFaults(w), QStringList()) << name.toStdString();
    saveScreenshot(w, QStringLiteral("layout-") + name);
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
