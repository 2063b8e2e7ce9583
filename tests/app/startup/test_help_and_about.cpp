#include "app/common/WindowPlacement.h"
#include "app/startup/HelpIntegration.h"
#include "app/startup/HelpWindow.h"
#include "app/startup/frmAbout.h"
#include "core/common/ScreenMetrics.h"
#include "platform/help/HelpFiles.h"
#include "support/QtPrinters.h"
#include "support/ScriptedUserInterface.h"

#include "kovra_build_config.h"
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(HelpIntegration, OpensTopicWithAnchorAndDefaultTopic)
{
    ScopedScriptedUI ui;
    HelpIntegration help;
    help.ShowHelp(nullptr, 21);
    ASSERT_NE(help.window(), nullptr);
    EXPECT_TRUE(help.window()->currentUrl().toLocalFile().endsWith(QStringLiteral("/ProjectManager.htm")));
    EXPECT_EQ(help.window()->currentUrl().fragment(), QStringLiteral("Browser"));

    help.ShowHelp(nullptr, 58);
    EXPECT_TRUE(help.window()->currentUrl().toLocalFile().endsWith(QStringLiteral("/Manual.htm")));

    for (int defaultish : {0, 68}) {
        help.ShowHelp(nullptr, defaultish);
        EXPECT_EQ(help.window()->currentUrl().toLocalFile(), HelpFiles::helpFilePath());
    }
    EXPECT_TRUE(ui->messages().isEmpty());
}

TEST(HelpIntegration, MissingHelpFileGivesMessageEveryTime)
{
    ScopedScriptedUI ui;
    QTemporaryDir empty;
    HelpFiles::setHelpFolderOverride(empty.path());
    HelpIntegration help;
    help.ShowHelp(nullptr, 1);
    help.ShowHelp(nullptr, 0);
    HelpFiles::setHelpFolderOverride(QString());
    ASSERT_EQ(ui->messages().size(), 2);
    EXPECT_EQ(ui->lastMessage().text, QStringLiteral("The help file is could not be found!"));
    EXPECT_EQ(ui->lastMessage().title, QStringLiteral("No help available!"));
    EXPECT_EQ(ui->lastMessage().style, Msg::Exclamation);
    EXPECT_EQ(help.window(), nullptr);
}

TEST(frmAbout, TextRisesAndStartsAgainFromBelow)
{
    frmAbout about;
    const int start = about.textTopTwips();
    EXPECT_EQ(start, about.viewportHeightTwips()); // starts just below the visible area
    about.scrollTick();
    EXPECT_EQ(about.textTopTwips(), start - 10);

    // Scrolls through completely: the whole text and the viewport, then starts again.
    int ticks = 1;
    while (about.textTopTwips() != start && ticks < 100000) {
        about.scrollTick();
        ++ticks;
    }
    EXPECT_GE(ticks * 10, about.textHeightTwips() + about.viewportHeightTwips());
    EXPECT_GT(about.textHeightTwips(), 0);

    const auto *text = about.findChild<QLabel *>(QStringLiteral("lblText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().contains(QStringLiteral("Version:     ")));
    // One version everywhere: the caption shows the same full version as the text.
    const QString version =
        QStringLiteral("%1.%2.%3").arg(KOVRA_VERSION_MAJOR).arg(KOVRA_VERSION_MINOR).arg(KOVRA_VERSION_PATCH);
    EXPECT_TRUE(about.windowTitle().endsWith(QLatin1Char(' ') + version)) << about.windowTitle().toStdString();
    EXPECT_TRUE(text->text().contains(QStringLiteral("Version:     ") + version));
}

TEST(frmAbout, LinksOpenThroughTheDesktopAndCloseMarkCloses)
{
    ScopedScriptedUI ui;
    frmAbout about;
    about.show();
    QTest::mouseClick(about.findChild<QLabel *>(QStringLiteral("lblMailTo")), Qt::LeftButton);
    QTest::mouseClick(about.findChild<QLabel *>(QStringLiteral("lblURL")), Qt::LeftButton);
    ASSERT_EQ(ui->openedUrls.size(), 2);
    EXPECT_TRUE(ui->openedUrls[0].startsWith(QStringLiteral("mailto:")));
    EXPECT_TRUE(ui->openedUrls[1].startsWith(QStringLiteral("http")));

    ui->urlsCanOpen = false;
    QTest::mouseClick(about.findChild<QLabel *>(QStringLiteral("lblURL")), Qt::LeftButton);
    EXPECT_EQ(ui->lastMessage().text, QStringLiteral("Could not find associated Browser"));
    EXPECT_TRUE(about.isVisible());

    QTest::mouseClick(about.findChild<QLabel *>(QStringLiteral("lblClose")), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

// The help window opens in the middle of the screen, whole with its title bar, also when it was
// last left partly off the screen; Esc closes it from its page.
TEST(HelpIntegration, TheWindowOpensInsideTheScreenAndEscClosesIt)
{
    ScopedScriptedUI ui;
    for (bool leftOffScreen : {false, true}) {
        SCOPED_TRACE(leftOffScreen ? "left off the screen" : "first opening");
        HelpIntegration help;
        help.ShowHelp(nullptr, 21);
        HelpWindow *w = help.window();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QRect available = w->screen()->availableGeometry();
        // The frame holds the title bar.
        EXPECT_TRUE(available.contains(w->frameGeometry()));
        EXPECT_LE(w->frameGeometry().top(), w->geometry().top());
        if (!leftOffScreen)
            EXPECT_LE((w->frameGeometry().center() - available.center()).manhattanLength(), 40);

        QWidget *page = w->findChild<QWidget *>(QStringLiteral("txtHelp"));
        page->setFocus();
        QTest::keyClick(page, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        if (!leftOffScreen) {
            // Leave it above and left of the screen for the next opening.
            w->move(available.left() - 100, available.top() - 200);
            SaveWindowPlacement(w, QStringLiteral("Help"));
        }
    }
}
