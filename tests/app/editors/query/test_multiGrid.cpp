#include "app/editors/multiGrid.h"
#include "app/editors/tabButton.h"
#include "core/query/ResultTableModel.h"
#include "platform/dataaccess/ScopedDataHome.h"
#include "support/LayoutChecks.h"
#include "platform/localdb/LocalDb.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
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

// Two result sets of one batch: each adds its own row-count line, after the lines before it.
TEST_F(MultiGridTest, EachResultSetOfABatchAddsItsRowCount)
{
    ASSERT_TRUE(execute(QStringLiteral("CREATE TABLE N (i int)\ngo\nSET NOCOUNT ON\nDECLARE @i int\nSET @i = 0\n"
                                       "WHILE @i < 20\nBEGIN\nINSERT INTO N VALUES (@i)\nSET @i = @i + 1\nEND\n"
                                       "SET NOCOUNT OFF\ngo\n"
                                       "SELECT i FROM N\nSELECT i FROM N WHERE i < 5\nSELECT i FROM N WHERE i = 3")));
    ASSERT_EQ(grid.ResultGridCount(), 3);
    EXPECT_EQ(grid.ResultGrid(1)->model()->rowCount(), 5);
    const QString messages = grid.MessagesText();
    const qsizetype twenty = messages.indexOf(QStringLiteral("(20 rows affected)"));
    const qsizetype five = messages.indexOf(QStringLiteral("(5 rows affected)"));
    const qsizetype one = messages.indexOf(QStringLiteral("(1 row affected)"));
    EXPECT_GE(twenty, 0) << messages.toStdString();
    EXPECT_GT(five, twenty) << messages.toStdString();
    EXPECT_GT(one, five) << messages.toStdString();

    // Result sets larger than the chunks the rows travel in.
    ASSERT_TRUE(execute(QStringLiteral("SET NOCOUNT ON\nDECLARE @i int\nSET @i = 0\nWHILE @i < 6000\nBEGIN\n"
                                       "INSERT INTO N VALUES (@i)\nSET @i = @i + 1\nEND\nSET NOCOUNT OFF\n"
                                       "SELECT i FROM N\nSELECT i FROM N WHERE i < 3000\nPRINT 'done'")));
    ASSERT_EQ(grid.ResultGridCount(), 2);
    EXPECT_EQ(grid.MessagesText().count(QStringLiteral("(6020 rows affected)")), 1) << grid.MessagesText().toStdString();
    EXPECT_EQ(grid.MessagesText().count(QStringLiteral("(3020 rows affected)")), 1) << grid.MessagesText().toStdString();

    // Two result sets of a procedure.
    ASSERT_TRUE(execute(QStringLiteral("CREATE PROCEDURE TwoSets AS\nSELECT i FROM N WHERE i < 2\n"
                                       "SELECT i FROM N WHERE i < 3\ngo\nEXEC TwoSets")));
    ASSERT_EQ(grid.ResultGridCount(), 2);
    EXPECT_TRUE(grid.MessagesText().contains(QStringLiteral("(4 rows affected)")) &&
                grid.MessagesText().contains(QStringLiteral("(6 rows affected)")))
        << grid.MessagesText().toStdString();
}

// Row counts of several result sets in one batch, as SET NOCOUNT leaves them: each result set
// adds its own line while NOCOUNT is off, none while it is on (for the batch or inside a procedure).
TEST_F(MultiGridTest, RowCountLinesFollowSetNocount)
{
    ASSERT_TRUE(execute(QStringLiteral("CREATE PROCEDURE TwoRows AS\nSELECT 1 AS a\nSELECT 2 AS b\ngo\n"
                                       "CREATE PROCEDURE TwoQuiet AS\nSET NOCOUNT ON\nSELECT 1 AS a\nSELECT 2 AS b")));
    const struct
    {
        const char *batch;
        int grids;
        int counts;
    } cases[] = {
        {"SELECT 1; SELECT 2", 2, 2},
        {"EXEC TwoRows", 2, 2},
        {"SET NOCOUNT ON; EXEC TwoRows; SELECT 3", 3, 0},
        {"SET NOCOUNT OFF; EXEC TwoRows; SELECT 3", 3, 3},
        {"EXEC TwoQuiet; SELECT 3", 3, 1},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(execute(QString::fromLatin1(c.batch))) << c.batch;
        EXPECT_EQ(grid.ResultGridCount(), c.grids) << c.batch;
        EXPECT_EQ(grid.MessagesText().count(QStringLiteral("(1 row affected)")), c.counts)
            << c.batch << ": " << grid.MessagesText().toStdString();
    }
}

// A result larger than one page: Ctrl+End and a drag of the scroll bar reach the last row, and
// a long value in a later page widens its column.
TEST_F(MultiGridTest, CtrlEndAndTheScrollBarReachTheLastRowAndWidthsFollowLaterRows)
{
    const int total = 3 * ResultTableModel::kFetchRows + 17;
    ASSERT_TRUE(execute(QStringLiteral("CREATE TABLE L (i int, s varchar(200))\ngo\nSET NOCOUNT ON\nDECLARE @i int\n"
                                       "SET @i = 0\nWHILE @i < %1\nBEGIN\nINSERT INTO L VALUES (@i, 'x')\n"
                                       "SET @i = @i + 1\nEND\nUPDATE L SET s = REPLICATE('W', 30) WHERE i = %2\n"
                                       "go\nSELECT i, s FROM L ORDER BY i")
                            .arg(total)
                            .arg(total - 2)));
    ASSERT_EQ(grid.ResultGridCount(), 1);
    QTableView *view = grid.ResultGrid(0);
    QAbstractItemModel *model = view->model();
    EXPECT_LT(model->rowCount(), total) << "the view is handed a page at a time";
    const int wide = QFontMetrics(view->font()).horizontalAdvance(QString(30, QLatin1Char('W')));
    EXPECT_GE(view->columnWidth(1), wide) << "the long value is in the last page";

    view->setFocus();
    view->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(model->rowCount(), total);
    EXPECT_EQ(view->currentIndex().row(), total - 1);
    EXPECT_EQ(cell(view, view->currentIndex().row(), 0), QString::number(total - 1));
    saveScreenshot(&grid, QStringLiteral("results-ctrl-end"));

    // Again with a new run: a press on the scroll bar's handle hands every row over, so its
    // range covers the whole result.
    ASSERT_TRUE(execute(QStringLiteral("SELECT i, s FROM L ORDER BY i")));
    view = grid.ResultGrid(0);
    model = view->model();
    ASSERT_LT(model->rowCount(), total);
    QScrollBar *bar = view->verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, handle.center());
    QApplication::processEvents(); // the view lays the rows out between two mouse events
    const QPoint bottom(handle.center().x(), bar->height() - 1);
    QMouseEvent drag(QEvent::MouseMove, bottom, bar->mapToGlobal(bottom), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &drag);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bottom);
    EXPECT_EQ(model->rowCount(), total);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(view->rowAt(view->viewport()->height() - 2), total - 1) << "the last row is on view";
}
