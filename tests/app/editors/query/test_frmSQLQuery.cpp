#include "QueryWindowFixture.h"

#include "app/editors/SQLTextEditor.h"
#include "app/editors/tabButton.h"
#include "core/common/ScreenMetrics.h"
#include "core/query/ResultTableModel.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolBar>

namespace {
QString cell(QTableView *view, int row, int column)
{
    return view->model()->data(view->model()->index(row, column)).toString();
}

QString readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}
} // namespace

TEST_F(QueryWindowFixture, OpensEmptyAsAQueryWindowOfItsOwn)
{
    // A file an earlier version of the window used is neither read nor emptied.
    const QString oldWorkFile = env.workFolder() + QStringLiteral("/SQLQuery.sql");
    {
        QFile f(oldWorkFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("select 42");
    }
    std::unique_ptr<KOVRAChildWindow> child(OpenSQLQueryWindow(services));
    auto *w = static_cast<frmSQLQuery *>(child.get());
    EXPECT_EQ(services.addedChildren, QList<KOVRAChildWindow *>{child.get()});
    EXPECT_EQ(w->FormType(), ChildFormType::SQLQuery);
    EXPECT_EQ(w->ObjectTag(), QString());
    EXPECT_EQ(w->ObjectKey(), QString());
    EXPECT_EQ(w->CurrentObject(), nullptr);
    EXPECT_TRUE(w->CanOpenFile());
    EXPECT_TRUE(w->CanSaveFile());
    EXPECT_TRUE(w->CanFind());
    EXPECT_TRUE(w->CanReplace());
    EXPECT_FALSE(w->CanCheckIn());
    EXPECT_EQ(w->OpenFileText(), QStringLiteral("Open"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("SQL Query Window"));
    EXPECT_EQ(w->Editor()->Text(), QString());
    EXPECT_EQ(w->Editor()->CurrentFile(), QString());
    EXPECT_EQ(readFile(oldWorkFile), QStringLiteral("select 42"));
    EXPECT_EQ(w->StatusText(), QStringLiteral("Ready."));
    EXPECT_EQ(w->findChild<QLabel *>(QStringLiteral("Caret"))->text(), QStringLiteral("Ln 1, Col 1"));
    EXPECT_TRUE(w->Results()->isHidden());
    for (const char *key : {"SQLQUERY", "SQLQUERY:PARSE", "SQLQUERY:EXECUTE", "SQLQUERY:PANEL"})
        EXPECT_TRUE(services.iconKeys.contains(QString::fromLatin1(key))) << key;
    // It fits a 1280 x 800 screen.
    EXPECT_LE(w->width(), 1280);
    EXPECT_LE(w->height(), 800);
}

TEST_F(QueryWindowFixture, TwoBatchesGiveTwoGridsAndTheirMessages)
{
    auto w = openWindow();
    auto *execute =
        w->findChild<QToolBar *>(QStringLiteral("tbrQuery"))->findChild<QAction *>(QStringLiteral("SQWBAR:EXECUTE"));
    ASSERT_NE(execute, nullptr);
    w->Editor()->SetText(QStringLiteral("select 1\r\ngo\r\nselect 2"));
    QSignalSpy finished(w->Results(), &multiGrid::runFinished);
    execute->trigger();
    EXPECT_FALSE(w->Results()->isHidden()); // shown as the run starts
    ASSERT_TRUE(finished.wait(15000));

    ASSERT_EQ(w->Results()->ResultGridCount(), 2);
    EXPECT_EQ(cell(w->Results()->ResultGrid(0), 0, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(w->Results()->ResultGrid(1), 0, 0), QStringLiteral("2"));
    EXPECT_EQ(w->Results()->ResultGrid(0)->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("(No column name)"));
    EXPECT_EQ(w->Results()->ResultGrid(0)->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(w->Results()->MessagesText(), QStringLiteral("\n(1 row affected)\n\n(1 row affected)\n"));
    EXPECT_FALSE(w->Results()->ShowingMessages());
    EXPECT_EQ(w->StatusText(), QStringLiteral("Ready."));
    EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("Figures"))->text().startsWith(QStringLiteral("2 rows")));
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("SQWBAR:PANEL"))->isChecked());
}

TEST_F(QueryWindowFixture, RowCountsErrorsWithTheirEditorLineAndModuleDefinitions)
{
    auto w = openWindow();
    ASSERT_TRUE(
        run(*w, QStringLiteral("CREATE TABLE T (i int)\nINSERT INTO T VALUES (1)\nINSERT INTO T VALUES (2)\n"
                               "INSERT INTO T VALUES (3)\nINSERT INTO T VALUES (4)\nINSERT INTO T VALUES (5)")));
    ASSERT_TRUE(run(*w, QStringLiteral("UPDATE T SET i = i + 1")));
    EXPECT_EQ(w->Results()->MessagesText(), QStringLiteral("\n(5 rows affected)\n"));
    EXPECT_TRUE(w->Results()->ShowingMessages());

    ASSERT_TRUE(run(*w, QStringLiteral("select 1\r\ngo\r\nselect 1\r\nselect x y z")));
    const QString messages = w->Results()->MessagesText();
    EXPECT_TRUE(messages.contains(QStringLiteral("\n(Line 4 in editor)\n"))) << messages.toStdString();
    EXPECT_FALSE(messages.contains(QStringLiteral("[Microsoft]")));
    EXPECT_TRUE(w->Results()->ShowingMessages()); // a batch failed
    EXPECT_EQ(w->Results()->ResultGridCount(), 1);
    EXPECT_EQ(w->StatusText(), QStringLiteral("Query completed with errors ..."));

    ASSERT_TRUE(run(*w, QStringLiteral("CREATE PROCEDURE dbo.usp_Total AS\r\nSELECT SUM(i) AS Total FROM T\r\n")));
    EXPECT_EQ(w->Results()->MessagesText(), QStringLiteral("The command(s) completed successfully."));
    ASSERT_TRUE(run(*w, QStringLiteral("EXEC dbo.usp_Total")));
    ASSERT_EQ(w->Results()->ResultGridCount(), 1);
    EXPECT_EQ(cell(w->Results()->ResultGrid(0), 0, 0), QStringLiteral("20"));

    // Parse checks without running and makes no grid.
    ASSERT_TRUE(run(*w, QStringLiteral("DROP TABLE T"), QueryMode::Parse));
    EXPECT_EQ(w->Results()->ResultGridCount(), 0);
    EXPECT_EQ(w->Results()->MessagesText(), QStringLiteral("The command(s) completed successfully."));
    ASSERT_TRUE(run(*w, QStringLiteral("SELECT COUNT(*) FROM T")));
    EXPECT_EQ(cell(w->Results()->ResultGrid(0), 0, 0), QStringLiteral("5"));
}

TEST_F(QueryWindowFixture, SeparatorsTabsAndNullsStayInTheirCells)
{
    auto w = openWindow();
    ASSERT_TRUE(run(*w, QStringLiteral("select 'a#<|>#b' AS One, 'c%<>|%d' AS Two, 'e\tf' AS Three, NULL AS Four")));
    ASSERT_EQ(w->Results()->ResultGridCount(), 1);
    QTableView *g = w->Results()->ResultGrid(0);
    ASSERT_EQ(g->model()->rowCount(), 1);
    ASSERT_EQ(g->model()->columnCount(), 4);
    EXPECT_EQ(cell(g, 0, 0), QStringLiteral("a#<|>#b"));
    EXPECT_EQ(cell(g, 0, 1), QStringLiteral("c%<>|%d"));
    EXPECT_EQ(cell(g, 0, 2), QStringLiteral("e\tf"));
    EXPECT_EQ(cell(g, 0, 3), QStringLiteral("(null)"));
}

TEST_F(QueryWindowFixture, ASelectionRunsOnlyTheSelectedText)
{
    auto w = openWindow();
    w->Editor()->SetText(QStringLiteral("select 1 AS First\nselect 2 AS Second"));
    w->Editor()->editor()->setSelection(1, 0, 1, 18);
    ASSERT_EQ(w->Editor()->SelectedText(), QStringLiteral("select 2 AS Second"));
    QSignalSpy finished(w->Results(), &multiGrid::runFinished);
    w->ExecuteQueryText();
    ASSERT_TRUE(finished.wait(15000));
    ASSERT_EQ(w->Results()->ResultGridCount(), 1);
    EXPECT_EQ(w->Results()->ResultGrid(0)->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Second"));

    // Nothing but blanks selected: nothing runs.
    w->Editor()->SetText(QStringLiteral("   \n  "));
    QSignalSpy started(w->Results(), &multiGrid::runStarted);
    w->ExecuteQueryText();
    w->ParseQueryText();
    EXPECT_EQ(started.size(), 0);
}

TEST_F(QueryWindowFixture, AltXExecutesAndOtherKeysGoToTheMainWindow)
{
    auto w = openWindow();
    w->Editor()->SetText(QStringLiteral("select 7"));
    QSignalSpy finished(w->Results(), &multiGrid::runFinished);
    QsciScintilla *editor = w->Editor()->editor();
    QTest::keyClick(editor, Qt::Key_X, Qt::AltModifier);
    ASSERT_TRUE(finished.wait(15000));
    EXPECT_EQ(w->Results()->ResultGridCount(), 1);
    EXPECT_EQ(w->Editor()->Text(), QStringLiteral("select 7"));

    services.keys.clear();
    QTest::keyClick(editor, Qt::Key_X, Qt::AltModifier | Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_F5);
    QList<RecordingMainServices::Key> keys; // without the modifier keys' own events
    for (const auto &k : services.keys) {
        EXPECT_EQ(k.helpContext, 56);
        if (k.key != Qt::Key_Alt && k.key != Qt::Key_Control)
            keys.append(k);
    }
    ASSERT_EQ(keys.size(), 4);
    EXPECT_TRUE(keys[0].press);
    EXPECT_FALSE(keys[1].press);
    EXPECT_EQ(keys[0].key, int(Qt::Key_X));
    EXPECT_EQ(keys[2].key, int(Qt::Key_F5));
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(QueryWindowFixture, FocusRegistersTheWindowWithTheMainWindow)
{
    auto w = openWindow();
    services.activeChild = nullptr;
    w->activateWindow();
    w->Editor()->editor()->setFocus();
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(w->Editor()->editor(), &in);
    QApplication::processEvents();
    EXPECT_EQ(services.activeChild, w.get());
    EXPECT_TRUE(services.catchAltF4);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(w->Editor()->editor(), &out);
    EXPECT_FALSE(services.catchAltF4);
}

TEST_F(QueryWindowFixture, ClosingWithChangedTextAsksToSave)
{
    auto w = openWindow();
    w->Editor()->editor()->insert(QStringLiteral("select 1"));
    ASSERT_TRUE(w->Editor()->IsModified());

    ui->answerMsgBox(Msg::Cancel);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(ui->lastMessage().title, QStringLiteral("Save SQL"));
    EXPECT_EQ(ui->lastMessage().text, QStringLiteral("Would you like to save the changes made?"));
    EXPECT_TRUE(services.closedChildren.isEmpty());

    // Yes, then Cancel in the save dialog: the window stays open.
    ui->answerMsgBox(Msg::Yes);
    EXPECT_FALSE(w->CloseItem());
    EXPECT_EQ(w->dialogs, 1);
    EXPECT_EQ(w->StatusText(), QStringLiteral("Ready."));

    ui->answerMsgBox(Msg::No);
    EXPECT_TRUE(w->CloseItem());
    EXPECT_EQ(services.closedChildren, QList<KOVRAChildWindow *>{w.get()});
    EXPECT_EQ(services.activeChild, nullptr);
}

TEST_F(QueryWindowFixture, EachWindowSavesToItsOwnFile)
{
    auto first = openWindow();
    auto second = openWindow();
    const QString a = env.workFolder() + QStringLiteral("/a.sql");
    const QString b = env.workFolder() + QStringLiteral("/b.sql");
    first->Editor()->editor()->insert(QStringLiteral("select 'first'"));
    second->Editor()->editor()->insert(QStringLiteral("select 'second'"));
    first->saveAnswers = {a};
    second->saveAnswers = {b};
    EXPECT_TRUE(first->SaveText(frmSQLQuery::SaveConfirmation::Silent));
    second->SaveText();
    EXPECT_EQ(ui->lastMessage().title, QStringLiteral("SQL Query Saved"));
    EXPECT_EQ(readFile(a), QStringLiteral("select 'first'"));
    EXPECT_EQ(readFile(b), QStringLiteral("select 'second'"));
    EXPECT_FALSE(first->Editor()->IsModified());

    // Later saves go to the same file without a dialog, and the other window's file stays.
    first->Editor()->editor()->append(QStringLiteral(" -- more"));
    EXPECT_TRUE(first->SaveText(frmSQLQuery::SaveConfirmation::Silent));
    EXPECT_EQ(first->dialogs, 1);
    EXPECT_EQ(readFile(a), QStringLiteral("select 'first' -- more"));
    EXPECT_EQ(readFile(b), QStringLiteral("select 'second'"));
    EXPECT_TRUE(first->CloseItem()); // nothing changed since the save: no question
    EXPECT_EQ(ui->messages().size(), 1);

    // Open, then Cancel: the text stays.
    second->OpenText();
    EXPECT_EQ(second->Editor()->Text(), QStringLiteral("select 'second'"));
    second->openAnswers = {a};
    second->OpenText();
    EXPECT_EQ(second->Editor()->Text(), QStringLiteral("select 'first' -- more"));
    EXPECT_EQ(second->FileName(), a);
}

TEST_F(QueryWindowFixture, CancelEndsTheRunForTheWindowAtOnce)
{
    auto w = openWindow();
    w->Editor()->SetText(QStringLiteral("select 1\ngo\nselect 2"));
    QSignalSpy finished(w->Results(), &multiGrid::runFinished);
    w->ExecuteQueryText();
    auto *cancel = w->findChild<QAction *>(QStringLiteral("SQWBAR:CANCEL"));
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_FALSE(w->findChild<QAction *>(QStringLiteral("SQWBAR:EXECUTE"))->isEnabled());
    cancel->trigger();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.first().first().value<QueryOutcome>().cancelled);
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_TRUE(w->Results()->MessagesText().contains(QStringLiteral("Query cancelled by the user.")));
    EXPECT_EQ(w->StatusText(), QStringLiteral("Query cancelled ..."));
    // What the worker still sends is dropped.
    QTest::qWait(300);
    EXPECT_EQ(w->Results()->ResultGridCount(), 0);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(QueryWindowFixture, TheSplitButtonTogglesTheResultsPane)
{
    auto w = openWindow();
    auto *split = w->findChild<QWidget *>(QStringLiteral("cmdSplit"));
    ASSERT_NE(split, nullptr);
    QTest::mouseClick(split, Qt::LeftButton);
    EXPECT_FALSE(w->Results()->isHidden());
    EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("SQWBAR:PANEL"))->isChecked());
    EXPECT_NEAR(w->Results()->height(), w->Editor()->height() + split->height(), 12);
    QTest::mouseClick(split, Qt::LeftButton);
    EXPECT_TRUE(w->Results()->isHidden());
}

// The window opens at the size it was last given, however large, as long as the screen holds it.
TEST_F(QueryWindowFixture, OpensAtTheStoredSizeWithinTheScreen)
{
    ScreenMetrics::install(std::make_unique<FixedScreenMetrics>(1920, 1080, 15, 15));
    const struct
    {
        QSize stored;
        QSize opened;
    } cases[] = {
        {{1500, 900}, {1500, 900}},
        {{1300, 700}, {1300, 700}},
        {{3000, 2000}, {1920, 1080}},
        {{100, 100}, {420, 300}},
    };
    for (const auto &c : cases) {
        env.database().SetChildWindowWidth(c.stored.width() * 15);
        env.database().SetChildWindowHeight(c.stored.height() * 15);
        auto w = openWindow();
        EXPECT_EQ(w->size(), c.opened) << c.stored.width() << "x" << c.stored.height();
    }
    ScreenMetrics::install(nullptr);
}

// As a sub-window of the main window's area the window gets its stored size too (the sub-window
// would size itself to the window's size hint), and its stored size stays as it was.
TEST_F(QueryWindowFixture, InTheMainWindowsAreaTheWindowGetsItsStoredSize)
{
    ScreenMetrics::install(std::make_unique<FixedScreenMetrics>(1280, 800, 15, 15));
    env.database().SetChildWindowWidth(600 * 15);
    env.database().SetChildWindowHeight(450 * 15);
    MdiServices mdi(&env.database());
    mdi.area.resize(1000, 700);
    mdi.area.show();
    auto *w = new ScriptedQueryWindow(mdi);
    w->OpenSQLQuery(&env.database());
    QTest::qWait(20);
    EXPECT_EQ(w->size(), QSize(600, 450));
    EXPECT_EQ(env.database().ChildWindowWidth(), 600 * 15);
    EXPECT_EQ(env.database().ChildWindowHeight(), 450 * 15);
    ScreenMetrics::install(nullptr);
}
