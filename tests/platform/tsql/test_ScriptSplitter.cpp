#include "platform/tsql/ScriptSplitter.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using tsql::splitScript;

TEST(ScriptSplitter, SplitsAtGoLinesAndKeepsLineNumbers)
{
    const QString script = QStringLiteral("SELECT 1\n"
                                          "go\n"
                                          "\n"
                                          "PRINT 'x'\n"
                                          "  GO 2 -- twice\n"
                                          "GO\n"
                                          "SELECT 'GO'\n"
                                          "GOTO x\n"
                                          "Go");
    const auto batches = splitScript(script);
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].text, QStringLiteral("SELECT 1\n"));
    EXPECT_EQ(batches[0].firstLine, 1);
    EXPECT_EQ(batches[1].text, QStringLiteral("\nPRINT 'x'\n"));
    EXPECT_EQ(batches[1].firstLine, 3);
    EXPECT_EQ(batches[2].text, QStringLiteral("SELECT 'GO'\nGOTO x\n"));
    EXPECT_EQ(batches[2].firstLine, 7);
}

TEST(ScriptSplitter, ScriptWithoutGoIsOneBatch)
{
    const auto batches = splitScript(QStringLiteral("SELECT 1\r\nSELECT 2"));
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].text, QStringLiteral("SELECT 1\r\nSELECT 2"));
    EXPECT_TRUE(splitScript(QStringLiteral("  \nGO\n\n")).isEmpty());
}
