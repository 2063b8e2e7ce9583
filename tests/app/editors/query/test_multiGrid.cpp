#include "app/editors/multiGrid.h"
#include "app/editors/tabButton.h"
#include "core/query/ResultTableModel.h"
#include "platform/dataaccess/ScopedDataHome.h"
#include "platform/localdb/LocalDb.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QString kConnection =
    QStringLiteral("Driver={SQL Server};Server=(localdb)\\grid;Database=Grid;Trusted_Connection=yes;");

class MultiGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        localdb::createInstanceIfMissing(QStringLiteral("(localdb)\\grid"));
        localdb::createDatabase(QStringLiteral("(localdb)\\grid"), QStringLiteral("Grid"));
        grid.resize(600, 400);
        grid.show();
    }

    bool execute(const QString &text)
    {
        QSignalSpy finished(&grid, &multiGrid::runFinished);
        grid.ExecuteQuery(text, kConnection);
        return finished.wait(15000);
    }

    ScopedDataHome data;
    multiGrid grid;
};

QString cell(QTableView *view, int row, int column)
{
    return view->model()->data(view->model()->index(row, column)).toString();
}
} // namespace

TEST_F(MultiGridTest, StartsOnTheMessagesTabWithoutAResultsTab)
{
    EXPECT_TRUE(grid.ShowingMessages());
    EXPECT_TRUE(grid.findChild<QPlainTextEdit *>(QStringLiteral("txtMessages"))->isVisible());
    EXPECT_FALSE(grid.findChild<tabButton *>(QStringLiteral("cmdResults"))->isVisible());
    EXPECT_EQ(grid.findChild<tabButton *>(QStringLiteral("cmdMessages"))->State(), TabButtonState::Pressed);
    // Without a connection nothing runs.
    QSignalSpy started(&grid, &multiGrid::runStarted);
    grid.ExecuteQuery(QStringLiteral("select 1"));
    grid.ParseQuery(QStringLiteral("select 1"));
    EXPECT_EQ(started.size(), 0);
}

TEST_F(MultiGridTest, StackedGridsScrollWhenTheyDoNotFit)
{
    QString text = QStringLiteral("CREATE TABLE N (i int)\ngo\nSET NOCOUNT ON\nDECLARE @i int\nSET @i = 0\n"
                                  "WHILE @i < 20\nBEGIN\nINSERT INTO N VALUES (@i)\nSET @i = @i + 1\nEND\ngo\n");
    for (int i = 0; i < 5; ++i)
        text += QStringLiteral("SELECT i FROM N\ngo\n");
    ASSERT_TRUE(execute(text));
    ASSERT_EQ(grid.ResultGridCount(), 5);
    EXPECT_FALSE(grid.ShowingMessages());
    EXPECT_TRUE(grid.ScrollNeeded());
    auto *results = grid.findChild<QScrollArea *>(QStringLiteral("picResults"));
    EXPECT_TRUE(results->isVisible());
    QTableView *first = grid.ResultGrid(0);
    const int rowHeight = first->verticalHeader()->defaultSectionSize();
    EXPECT_GE(first->height(), 8 * rowHeight);
    EXPECT_LT(first->height(), 9 * rowHeight + 40);
    // Grids stack without overlapping.
    for (int i = 1; i < 5; ++i)
        EXPECT_GT(grid.ResultGrid(i)->y(), grid.ResultGrid(i - 1)->geometry().bottom());
    EXPECT_GT(results->widget()->height(), results->viewport()->height());

    // The tabs switch the panes.
    QTest::mouseClick(grid.findChild<tabButton *>(QStringLiteral("cmdMessages")), Qt::LeftButton);
    EXPECT_TRUE(grid.ShowingMessages());
    EXPECT_FALSE(results->isVisible());
    // A resize keeps the Messages tab on view.
    grid.resize(500, 300);
    EXPECT_FALSE(results->isVisible());
    QTest::mouseClick(grid.findChild<tabButton *>(QStringLiteral("cmdResults")), Qt::LeftButton);
    EXPECT_TRUE(results->isVisible());
}

TEST_F(MultiGridTest, OneGridFillsTheResultsAndTheLastOfAFewStretches)
{
    ASSERT_TRUE(execute(QStringLiteral("select 1 AS a")));
    ASSERT_EQ(grid.ResultGridCount(), 1);
    auto *results = grid.findChild<QScrollArea *>(QStringLiteral("picResults"));
    EXPECT_GE(grid.ResultGrid(0)->height(), results->viewport()->height() - 2);

    ASSERT_TRUE(execute(QStringLiteral("select 1 AS a\nselect 2 AS b")));
    ASSERT_EQ(grid.ResultGridCount(), 2);
    EXPECT_FALSE(grid.ScrollNeeded());
    EXPECT_GE(grid.ResultGrid(1)->geometry().bottom(), results->viewport()->height() - 3);
    EXPECT_EQ(cell(grid.ResultGrid(1), 0, 0), QStringLiteral("2"));
}

TEST_F(MultiGridTest, AnEmptyTextReportsSuccessWithoutGrids)
{
    ASSERT_TRUE(execute(QStringLiteral("  \r\n\t\r\ngo\r\n  \r\n")));
    EXPECT_EQ(grid.ResultGridCount(), 0);
    EXPECT_EQ(grid.MessagesText(), QStringLiteral("The command(s) completed successfully."));
    EXPECT_EQ(grid.findChild<QPlainTextEdit *>(QStringLiteral("txtMessages"))->toPlainText(),
              QStringLiteral("The command(s) completed successfully."));
}
