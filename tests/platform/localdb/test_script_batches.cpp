#include "platform/localdb/ScriptBatches.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace localdb;

TEST(ScriptBatches, SplitsAtGoLinesAndKeepsFirstLines)
{
    const QString script = QStringLiteral("SELECT 1\r\ngo\r\n\r\n/* go\r\nGO\r\n*/ SELECT 2\nGO 3\nSELECT 'x\n"
                                          "GO'\n  GO  -- done\nGOTO x\n");
    const QList<ScriptBatch> batches = splitScript(script);
    ASSERT_EQ(batches.size(), 4);
    EXPECT_EQ(batches[0].text, QStringLiteral("SELECT 1\r\n"));
    EXPECT_EQ(batches[0].firstLine, 1);
    EXPECT_EQ(batches[1].text, QStringLiteral("\r\n/* go\r\nGO\r\n*/ SELECT 2\n"));
    EXPECT_EQ(batches[1].firstLine, 3);
    EXPECT_EQ(batches[1].repeat, 3);
    // "GO'" is no GO line; a GO line may carry blanks and a trailing comment; GOTO is no GO.
    EXPECT_EQ(batches[2].text, QStringLiteral("SELECT 'x\nGO'\n"));
    EXPECT_EQ(batches[2].firstLine, 8);
    EXPECT_EQ(batches[3].text, QStringLiteral("GOTO x\n"));
    EXPECT_EQ(batches[3].firstLine, 11);
}

TEST(ScriptBatches, ScriptWithoutGoIsOneBatchAndBlankBatchesAreDropped)
{
    EXPECT_EQ(splitScript(QStringLiteral("SELECT 1\nSELECT 2")).size(), 1);
    EXPECT_TRUE(splitScript(QStringLiteral("\nGO\n  \nGO\n")).isEmpty());
}
