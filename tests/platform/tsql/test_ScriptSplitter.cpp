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

TEST(ScriptSplitter, RepeatCountsCommentsAndCarriageReturns)
{
    const QString script = QStringLiteral("SELECT 1\r\ngo\r\n\r\n/* go\r\nGO\r\n*/ SELECT 2\nGO 3\nSELECT 'x\n"
                                          "GO'\n  GO  -- done\nGOTO x\n");
    const auto batches = splitScript(script);
    ASSERT_EQ(batches.size(), 4);
    EXPECT_EQ(batches[0].text, QStringLiteral("SELECT 1\r\n"));
    EXPECT_EQ(batches[0].repeat, 1);
    EXPECT_EQ(batches[1].text, QStringLiteral("\r\n/* go\r\nGO\r\n*/ SELECT 2\n"));
    EXPECT_EQ(batches[1].firstLine, 3);
    EXPECT_EQ(batches[1].repeat, 3);
    // A string spanning lines holds its "GO" line.
    EXPECT_EQ(batches[2].text, QStringLiteral("SELECT 'x\nGO'\n"));
    EXPECT_EQ(batches[2].firstLine, 8);
    EXPECT_EQ(batches[3].text, QStringLiteral("GOTO x\n"));
    EXPECT_EQ(batches[3].firstLine, 11);
}

// Comment openers inside names and strings are no comments, and comments nest: GO lines are
// found exactly where the server's client tools find them.
TEST(ScriptSplitter, OpenersInsideNamesAndStringsAndNestedComments)
{
    const struct
    {
        const char *script;
        QStringList batches;
    } cases[] = {
        {"SELECT 1 AS [a/*b]\nGO\nSELECT 2", {"SELECT 1 AS [a/*b]\n", "SELECT 2"}},
        {"SELECT 1 AS \"a/*b\"\nGO\nSELECT 2", {"SELECT 1 AS \"a/*b\"\n", "SELECT 2"}},
        {"SELECT '/*'\nGO\nSELECT 2", {"SELECT '/*'\n", "SELECT 2"}},
        {"SELECT 'it''s /*'\nGO\nSELECT 2", {"SELECT 'it''s /*'\n", "SELECT 2"}},
        {"SELECT 1 -- /*\nGO\nSELECT 2", {"SELECT 1 -- /*\n", "SELECT 2"}},
        {"/* a /* b */\nGO\n*/ SELECT 1\nGO\nSELECT 2", {"/* a /* b */\nGO\n*/ SELECT 1\n", "SELECT 2"}},
        {"SELECT [a\nGO\nb]\nGO\nSELECT 2", {"SELECT [a\nGO\nb]\n", "SELECT 2"}},
        {"SELECT N'a\nGO\n'\nGO\nSELECT 2", {"SELECT N'a\nGO\n'\n", "SELECT 2"}},
        {"SELECT [a]]\nGO\n]\nGO\nSELECT 2", {"SELECT [a]]\nGO\n]\n", "SELECT 2"}},
        // Left open, a string or a comment holds the rest of the script, GO lines too.
        {"SELECT 1\nGO\nSELECT 'a\nGO\nSELECT 2", {"SELECT 1\n", "SELECT 'a\nGO\nSELECT 2"}},
        {"SELECT 1\nGO\n/* /* */\nGO\nSELECT 2", {"SELECT 1\n", "/* /* */\nGO\nSELECT 2"}},
        // GO stands alone on its line as a word of its own; a comment it opens holds GO lines.
        {"SELECT 1 /* a */ GO\nGO\nSELECT 2", {"SELECT 1 /* a */ GO\n", "SELECT 2"}},
        {"SELECT 1\nGO_1\nGO#\ngo$\nGO\nSELECT 2", {"SELECT 1\nGO_1\nGO#\ngo$\n", "SELECT 2"}},
        {"SELECT 1\nGO /* c\nGO\n*/\nGO\nSELECT 2", {"SELECT 1\nGO /* c\nGO\n*/\n", "SELECT 2"}},
        {"SELECT 1--x\nGO\nGO\n\nGO\nSELECT 2\nGO", {"SELECT 1--x\n", "SELECT 2\n"}},
    };
    for (const auto &c : cases) {
        QStringList texts;
        for (const auto &b : splitScript(QString::fromUtf8(c.script)))
            texts << b.text;
        EXPECT_EQ(texts, c.batches) << c.script;
    }
}

// A GO line may start with any of the blanks the client tools skip (space, tab, vertical tab, form
// feed), not with other characters, nor with a blank outside ASCII such as a no-break space.
TEST(ScriptSplitter, BlanksBeforeGo)
{
    const QString script = QStringLiteral("SELECT 1\n\tGO\nSELECT 2\n\x0b\x0cgo 2\nSELECT 3\n") + QChar(0x00A0) +
                           QStringLiteral("GO\n.GO\nSELECT 4\r\n \r\n");
    const auto batches = splitScript(script);
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].text, QStringLiteral("SELECT 1\n"));
    EXPECT_EQ(batches[1].text, QStringLiteral("SELECT 2\n"));
    EXPECT_EQ(batches[1].firstLine, 3);
    EXPECT_EQ(batches[1].repeat, 2);
    EXPECT_EQ(batches[2].text,
              QStringLiteral("SELECT 3\n") + QChar(0x00A0) + QStringLiteral("GO\n.GO\nSELECT 4\r\n \r\n"));
    EXPECT_EQ(batches[2].firstLine, 5);
}

// Read one at a time, the batches come with their lines and counts as the whole split gives them,
// whether the script ends on a GO line, on white space or on code; past the end nothing more comes.
// A plain GO line may carry blanks around it, but nothing else.
TEST(ScriptSplitter, OneBatchAtATime)
{
    const struct
    {
        const char *script;
        QList<tsql::ScriptBatch> batches;
    } cases[] = {
        {"SELECT 1\nGO 2\n", {{"SELECT 1\n", 1, 2}}},
        {"SELECT 1\nGO\n  \n", {{"SELECT 1\n", 1, 1}}},
        {"SELECT 1\nGO\nSELECT 2", {{"SELECT 1\n", 1, 1}, {"SELECT 2", 3, 1}}},
        {"\nGO\n/* x\nGO */\nGO\nSELECT 3\r\ngo", {{"/* x\nGO */\n", 3, 1}, {"SELECT 3\r\n", 6, 1}}},
        {" GO \t\r\nSELECT 1\n\tgO\f\r\nSELECT 2\nGO;\nGOx\nG O\n", {{"SELECT 1\n", 2, 1}, {"SELECT 2\nGO;\nGOx\nG O\n", 4, 1}}},
        {"", {}},
    };
    for (const auto &c : cases) {
        const QString script = QString::fromUtf8(c.script);
        tsql::ScriptSplitter splitter(script);
        for (const tsql::ScriptBatch &expected : c.batches) {
            const std::optional<tsql::ScriptBatch> batch = splitter.next();
            ASSERT_TRUE(batch.has_value()) << c.script;
            EXPECT_EQ(batch->text, expected.text) << c.script;
            EXPECT_EQ(batch->firstLine, expected.firstLine) << c.script;
            EXPECT_EQ(batch->repeat, expected.repeat) << c.script;
        }
        EXPECT_FALSE(splitter.next().has_value()) << c.script;
        EXPECT_FALSE(splitter.next().has_value()) << c.script;
    }
}
