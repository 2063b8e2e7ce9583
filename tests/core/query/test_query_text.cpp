#include "core/query/QueryText.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/DataAccessErrors.h"

#include <gtest/gtest.h>

TEST(QueryTextBatches, CutAtGoWithTheEditorLineOfEachBatch)
{
    struct Case
    {
        QString text;
        QList<QueryBatch> expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("select 1\r\ngo\r\nselect 2"),
         {{QStringLiteral("select 1\r\n"), 1}, {QStringLiteral("\r\nselect 2"), 2}}},
        {QStringLiteral("select 1\ngo\n\n\nselect 2\nGO\n"),
         {{QStringLiteral("select 1\n"), 1}, {QStringLiteral("\n\n\nselect 2\n"), 2}}},
        // Blank batches are left out but still count their lines.
        {QStringLiteral(" \r\n\t\r\ngo\r\n\r\ngo\r\nselect 3"), {{QStringLiteral("\r\nselect 3"), 5}}},
        {QStringLiteral("go\ngo\n  \n"), {}},
        // A "go" inside a comment or a text is not a separator.
        {QStringLiteral("select 'go'\n/* go */ select 1"), {{QStringLiteral("select 'go'\n/* go */ select 1"), 1}}},
    };
    for (const Case &c : cases) {
        const QList<QueryBatch> batches = QueryBatches(c.text);
        ASSERT_EQ(batches.size(), c.expected.size()) << c.text.toStdString();
        for (qsizetype i = 0; i < batches.size(); ++i) {
            EXPECT_EQ(batches[i].text, c.expected[i].text) << c.text.toStdString();
            EXPECT_EQ(batches[i].firstLine, c.expected[i].firstLine) << c.text.toStdString();
        }
    }
}

TEST(QueryTextMessages, RowCountsAndErrorLines)
{
    EXPECT_EQ(RowCountMessage(0), QStringLiteral("(0 row affected)"));
    EXPECT_EQ(RowCountMessage(1), QStringLiteral("(1 row affected)"));
    EXPECT_EQ(RowCountMessage(5), QStringLiteral("(5 rows affected)"));

    KovraError located(DataAccess::kCommandError, DataAccess::errorSource(),
                       DataAccess::serverMessagePrefix() + QStringLiteral("Incorrect syntax near 'z'."), 102);
    located.setLine(3);
    EXPECT_EQ(BatchErrorMessage(located, {QStringLiteral("x"), 2}),
              QStringLiteral("Line 3: Incorrect syntax near 'z'.\n(Line 4 in editor)"));

    const KovraError unlocated(DataAccess::kCommandError, DataAccess::errorSource(),
                               DataAccess::serverMessagePrefix() + QStringLiteral("Something failed."));
    EXPECT_EQ(BatchErrorMessage(unlocated, {QStringLiteral("x"), 7}), QStringLiteral("Something failed."));
}
