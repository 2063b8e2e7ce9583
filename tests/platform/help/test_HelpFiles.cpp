#include "platform/help/HelpFiles.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(HelpFiles, ContextTable)
{
    EXPECT_EQ(HelpFiles::topicForContextId(1), QStringLiteral("Introduction.htm"));
    EXPECT_EQ(HelpFiles::topicForContextId(11), QStringLiteral("GettingStarted_Step2.htm#OpenProject"));
    EXPECT_EQ(HelpFiles::topicForContextId(21), QStringLiteral("ProjectManager.htm#Browser"));
    EXPECT_EQ(HelpFiles::topicForContextId(58), QStringLiteral("Manual.htm"));
    EXPECT_EQ(HelpFiles::topicForContextId(67), QStringLiteral("ScriptGenerator.htm#Destination"));
    for (int outside : {0, -1, 68, 1000})
        EXPECT_EQ(HelpFiles::topicForContextId(outside), QString()) << outside;
}

// Every topic the program can ask for must exist as a page, and every anchor as an id on it.
TEST(HelpFiles, EveryTopicExistsInTheShippedPages)
{
    const QDir folder(HelpFiles::helpFolder());
    ASSERT_TRUE(QFile::exists(HelpFiles::helpFilePath())) << HelpFiles::helpFilePath().toStdString();
    for (int id = 1; id <= 67; ++id) {
        const QString topic = HelpFiles::topicForContextId(id);
        const QString page = topic.section(QLatin1Char('#'), 0, 0);
        const QString anchor = topic.section(QLatin1Char('#'), 1);
        QFile f(folder.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString html = QString::fromUtf8(f.readAll());
        if (!anchor.isEmpty())
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(anchor))) << topic.toStdString();
    }
}
