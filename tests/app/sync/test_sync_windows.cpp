#include "app/routes/WindowRoutes.h"
#include "app/sync/SyncResultsModel.h"
#include "app/sync/frmSyncDiff.h"
#include "app/sync/frmSyncProcess.h"
#include "app/sync/frmSyncResults.h"
#include "core/sync/SyncFixture.h"
#include "core/common/modFSO.h"
#include "core/jobs/JobRunner.h"
#include "core/jobs/JobStepList.h"
#include "platform/dataaccess/Recordset.h"
#include "support/RecordingMainServices.h"
#include "support/StoreDamage.h"
#include "support/ServerHold.h"
#include "support/StoreMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

namespace {
// Runs action on the first modal window of type T once it is shown (the caller is then inside
// that window's exec).
template <typename T> void whenShown(std::function<void(T *)> action)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            poll->stop();
            poll->deleteLater();
            action(w);
        }
    });
    poll->start();
}

// The lines the differences window shows, each as "SQL Server's text|the store's text".
QStringList shownLines(frmSyncDiff *diff)
{
    QStringList lines;
    QAbstractItemModel *m = diff->view()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        lines << m->index(r, 1).data().toString() + QLatin1Char('|') + m->index(r, 3).data().toString();
    return lines;
}

void waitForApply(frmSyncResults *w)
{
    QTRY_VERIFY_WITH_TIMEOUT(!w->Applying(), 20000);
}

// Saves a picture of the window for a look by eye when KOVRA_SHOTS names a folder.
void shoot(QWidget *w, const QString &name)
{
    const QString folder = qEnvironmentVariable("KOVRA_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
} // namespace

class SyncWindows : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        m_services = std::make_unique<RecordingMainServices>(m_db.get());
    }
    int rowOf(const SyncResultsModel &model, const QString &name)
    {
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.rows().row(r).name == QStringLiteral("dbo.") + name)
                return r;
        return -1;
    }
    void clickArrow(frmSyncResults *w, int row, Qt::MouseButton button)
    {
        QTableView *grid = w->grid();
        const QRect cell = grid->visualRect(w->model()->index(row, SyncResultsModel::Arrow));
        QTest::mouseClick(grid->viewport(), button, Qt::NoModifier, cell.center());
    }
    bool historyHasSynchronization()
    {
        return m_vss->ItemExists(QStringLiteral("SyncHistory")) &&
               m_vss->ItemContent(QStringLiteral("SyncHistory")).startsWith("Synchronization: ");
    }

    // Every object of the database and every live item of the store, with its check-out.
    QStringList databaseAndStore()
    {
        QStringList all;
        auto rs = m_sql->OpenRecordset(QStringLiteral("SELECT name FROM sysobjects ORDER BY name"));
        for (; rs && !rs->IsEOF(); rs->MoveNext())
            all << QStringLiteral("sql ") + rs->Value(QStringLiteral("name")).toString();
        for (const auto &item : m_vss->LiveItems(QStringLiteral("*")))
            all << QStringLiteral("store ") + item.Name + QLatin1Char(' ') + item.CheckedOutBy;
        return all;
    }

    // The results window of a fresh compare, shown.
    std::unique_ptr<frmSyncResults> comparedResults()
    {
        frmSyncProcess process(*m_services);
        EXPECT_EQ(process.RunSteps(), frmSyncProcess::Outcome::Completed);
        auto w = std::make_unique<frmSyncResults>(*m_services, process.Problems());
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    std::unique_ptr<RecordingMainServices> m_services;
};

TEST_F(SyncWindows, ProcessWindowListsTwoStepsPerKindAndCompletesThemAll)
{
    frmSyncProcess window(*m_services);
    JobStepList *steps = window.steps();
    ASSERT_EQ(steps->rowCount(), 8);
    EXPECT_EQ(steps->StepText(0), QStringLiteral("Step 1 - Find Stored Procedures in SQL and VSS"));
    EXPECT_EQ(steps->StepText(1), QStringLiteral("Step 2 - Compare Stored Procedures content"));
    EXPECT_EQ(steps->StepText(7), QStringLiteral("Step 8 - Compare Triggers content"));
    EXPECT_EQ(steps->StepStatus(0), QStringLiteral("Not Started"));
    EXPECT_EQ(steps->StepKey(0), QStringLiteral("SQLVSSStoredProcedures"));
    shoot(&window, QStringLiteral("process-before"));
    QTimer::singleShot(160, &window, [&window] { shoot(&window, QStringLiteral("process-running")); });

    EXPECT_EQ(window.RunSteps(), frmSyncProcess::Outcome::Completed);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(steps->StepStatus(i), QStringLiteral("Completed")) << i;
    EXPECT_EQ(window.Problems().size(), 12);
    EXPECT_EQ(window.findChild<QProgressBar *>(QStringLiteral("pbrCurrent"))->format(), QStringLiteral("100%"));
    shoot(&window, QStringLiteral("process-completed"));
}

TEST_F(SyncWindows, CancelEndsTheRunWithoutResultsOrHistory)
{
    whenShown<frmSyncProcess>([](frmSyncProcess *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(frmSyncProcess::StartSync(*m_services));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_FALSE(historyHasSynchronization());
}

TEST_F(SyncWindows, TheCompareRunsOffTheWindowsThreadAndCancelLeavesEverythingAsItWas)
{
    const QStringList before = databaseAndStore();
    // Every command of the compare now waits; the window must go on turning meanwhile.
    ServerHold hold;
    bool sawProgressWhileRunning = false;
    bool cancelButtonDisabled = false;
    whenShown<frmSyncProcess>([&](frmSyncProcess *w) {
        // The step list shows the run's progress while this thread is free to handle events.
        QTRY_VERIFY_WITH_TIMEOUT(w->steps()->StepStatus(0) != QStringLiteral("Not Started"), 20000);
        sawProgressWhileRunning = turnsWhileHeld([w] { return w->isRunning(); });
        shoot(w, QStringLiteral("process-job-running"));
        QTest::keyClick(w, Qt::Key_Escape);
        cancelButtonDisabled = !w->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->isEnabled();
    });
    EXPECT_FALSE(frmSyncProcess::StartSync(*m_services));
    hold.release();
    EXPECT_TRUE(sawProgressWhileRunning);
    EXPECT_TRUE(cancelButtonDisabled);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_ui->messages().isEmpty());
    EXPECT_FALSE(historyHasSynchronization());
    EXPECT_EQ(databaseAndStore(), before);
}

// The run's history entry is written by the compare job on a store connection of its own: while
// another connection holds the store's write lock, the window's events go on with the compare done
// and the entry waiting; once the lock is let go the entry is written and the results follow.
TEST_F(SyncWindows, TheRunsHistoryEntryWaitsOnTheStoreOffTheWindow)
{
    sqlite::Connection holder(QFileInfo(m_vss->IniFile()).dir().filePath(QStringLiteral("kovra-store.db")),
                              sqlite::OpenMode::Existing);
    holder.exec(QStringLiteral("BEGIN IMMEDIATE"));
    bool turnedWhileWaiting = false;
    whenShown<frmSyncProcess>([&](frmSyncProcess *w) {
        const int last = w->steps()->rowCount() - 1;
        QTRY_VERIFY_WITH_TIMEOUT(w->steps()->StepStatus(last) == QStringLiteral("Completed"), 20000);
        turnedWhileWaiting = turnsWhile([w] { return w->isRunning(); });
        holder.exec(QStringLiteral("ROLLBACK"));
    });
    whenShown<frmSyncResults>([this](frmSyncResults *w) {
        m_ui->answerMsgBox(Msg::Yes); // closed with items still not in sync
        w->close();
    });
    EXPECT_FALSE(frmSyncProcess::StartSync(*m_services));
    EXPECT_TRUE(turnedWhileWaiting) << "the window's events stopped while the entry waited";
    EXPECT_TRUE(historyHasSynchronization());
    ASSERT_EQ(m_ui->messages().size(), 1) << "writing the entry told nothing";
    EXPECT_TRUE(m_ui->lastMessage().text.startsWith(QStringLiteral("There are still items that are not in Sync!")));
}

TEST_F(SyncWindows, AnErrorClosesTheRunReportsItAndRecordsNothing)
{
    m_vss->CloseConnection();
    EXPECT_FALSE(MakeWindowRoutes().StartSync(*m_services));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_FALSE(m_ui->messages().isEmpty());
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Synchronization Error"));
    EXPECT_EQ(m_ui->lastMessage().style, Msg::OKOnly | Msg::Critical);
}

// What the store refuses object by object while the compare runs on its worker is recorded there
// and shown once the compare window has closed, as the store words it.
TEST_F(SyncWindows, StoreErrorsMetByTheCompareAreShownWhenItHasEnded)
{
    const auto [oldId, newId] = stageRefusedMove(QStringLiteral("P_moved"));
    m_ui->clear();
    frmSyncProcess process(*m_services);
    ASSERT_EQ(process.RunSteps(), frmSyncProcess::Outcome::Completed);
    // Recorded on the worker, shown once by the window.
    ASSERT_EQ(process.Problems().notices.size(), 1);
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().text, process.Problems().notices[0].text);
    EXPECT_TRUE(IsRefusedRename(m_ui->lastMessage(), oldId + QStringLiteral(".sp"), newId + QStringLiteral(".sp")));
}

TEST_F(SyncWindows, ResultsGridShowsEachSideAndClicksChooseDirections)
{
    const auto window = comparedResults();
    frmSyncResults &w = *window;
    SyncResultsModel *model = w.model();
    ASSERT_EQ(model->rowCount(), 12);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Objects in 'Shop' Database"));
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Objects in VSS Project '$/Db'"));
    const int storeOnly = rowOf(*model, QStringLiteral("P_storeonly"));
    EXPECT_EQ(model->index(storeOnly, 0).data().toString(), QString());
    EXPECT_EQ(model->index(storeOnly, 3).data().toString(), QStringLiteral("dbo.P_storeonly"));

    clickArrow(&w, storeOnly, Qt::LeftButton);
    EXPECT_EQ(model->index(storeOnly, SyncResultsModel::Arrow).data(SyncResultsModel::ImageKeyRole).toString(),
              QStringLiteral("ADD:L"));
    EXPECT_EQ(model->index(storeOnly, 0).data().toString(), QStringLiteral("dbo.P_storeonly")) << "previewed";
    // The three view rows form no block of one kind; the three function rows are of three kinds.
    const int fDiffer = rowOf(*model, QStringLiteral("F_differ"));
    clickArrow(&w, fDiffer, Qt::RightButton);
    EXPECT_EQ(model->rows().GetRowDirection(fDiffer), SyncDirection::MakeSQLLikeVSS);
    EXPECT_EQ(model->rows().GetRowDirection(fDiffer + 1), SyncDirection::None);

    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdInVSS")), Qt::LeftButton);
    for (int r = 0; r < model->rowCount(); ++r)
        EXPECT_EQ(model->rows().GetRowDirection(r), SyncDirection::MakeVSSLikeSQL);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdInSQL")), Qt::LeftButton);
    EXPECT_EQ(model->index(0, SyncResultsModel::Arrow).data(SyncResultsModel::ImageKeyRole).toString(),
              QStringLiteral("CNG:L"));
    // The differing texts side by side, read from both places.
    QStringList seen;
    whenShown<frmSyncDiff>([&seen](frmSyncDiff *diff) {
        ASSERT_TRUE(QTest::qWaitFor([diff] { return !diff->isLoading(); }, 20000));
        QAbstractItemModel *m = diff->view()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            seen << m->index(r, 1).data().toString() + QLatin1Char('|') + m->index(r, 3).data().toString();
        diff->accept();
    });
    w.grid()->setCurrentIndex(model->index(rowOf(*model, QStringLiteral("P_differ")), 0));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdDiff")), Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{"CREATE PROCEDURE dbo.P_differ AS SELECT 1 AS one|CREATE PROCEDURE dbo.P_differ AS "
                                 "SELECT 1 AS one -- changed in the store"}));

    // Mixed directions for the picture.
    clickArrow(&w, rowOf(*model, QStringLiteral("V_differ")), Qt::LeftButton);
    clickArrow(&w, rowOf(*model, QStringLiteral("T_sqlonly")), Qt::LeftButton);
    clickArrow(&w, rowOf(*model, QStringLiteral("T_sqlonly")), Qt::LeftButton);
    shoot(&w, QStringLiteral("results-directions"));
    EXPECT_FALSE(w.grid()->horizontalHeader()->sectionResizeMode(SyncResultsModel::Arrow) == QHeaderView::Interactive);
    m_ui->answerMsgBox(Msg::Yes);
    w.close();
}

// The differences window opens at once with its panes empty and disabled while a job reads both
// texts (the results window's event loop turns meanwhile, the server answering slowly); its Close
// drops the read midway, telling nothing and changing nothing, and the next look reads afresh.
TEST_F(SyncWindows, TheDifferencesAreReadOffTheWindowAndCloseDropsTheRead)
{
    const auto window = comparedResults();
    frmSyncResults &w = *window;
    SyncResultsModel *model = w.model();
    w.grid()->setCurrentIndex(model->index(rowOf(*model, QStringLiteral("P_differ")), 0));
    const QStringList before = databaseAndStore();
    for (const bool closeMidway : {true, false}) {
        SCOPED_TRACE(closeMidway ? "closed while reading" : "read to its end");
        ServerHold hold;
        bool shownWhileReading = false;
        bool enabledWhileReading = true;
        int rowsWhileReading = -1;
        bool enabledAfter = false;
        QStringList seen;
        whenShown<frmSyncDiff>([&](frmSyncDiff *diff) {
            shownWhileReading = diff->isLoading();
            enabledWhileReading = diff->view()->isEnabled();
            rowsWhileReading = diff->view()->model()->rowCount();
            EXPECT_TRUE(turnsWhile([diff] { return diff->isLoading(); }));
            if (!closeMidway) {
                hold.release();
                ASSERT_TRUE(QTest::qWaitFor([diff] { return !diff->isLoading(); }, 20000));
                enabledAfter = diff->view()->isEnabled();
                seen = shownLines(diff);
            }
            QTest::mouseClick(diff->findChild<QPushButton *>(QStringLiteral("cmdClose")), Qt::LeftButton);
        });
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdDiff")), Qt::LeftButton);
        hold.release();
        EXPECT_TRUE(shownWhileReading) << "the window showed before the texts were read";
        EXPECT_FALSE(enabledWhileReading);
        EXPECT_EQ(rowsWhileReading, 0);
        if (closeMidway) {
            EXPECT_TRUE(seen.isEmpty());
        } else {
            EXPECT_TRUE(enabledAfter);
            EXPECT_EQ(seen, (QStringList{"CREATE PROCEDURE dbo.P_differ AS SELECT 1 AS one|CREATE PROCEDURE "
                                         "dbo.P_differ AS SELECT 1 AS one -- changed in the store"}));
        }
        EXPECT_TRUE(m_ui->messages().isEmpty()) << m_ui->lastMessage().text.toStdString();
        EXPECT_EQ(databaseAndStore(), before);
    }
    ASSERT_TRUE(JobRunner::waitForRunsToEnd(20000));
}

// A read of the differences that fails. The store's side (its text is damaged) is told as the
// store words it and reads as no text: the window shows SQL Server's text and stays usable until
// the user closes it. SQL Server's side (the object was dropped after the compare) ends the read:
// the window closes by itself and the server's error is told once it has gone. Either way the
// read changed nothing and nothing of it is left running.
TEST_F(SyncWindows, AFailedReadOfTheDifferencesIsToldAndLeavesNothingRunning)
{
    const auto window = comparedResults();
    frmSyncResults &w = *window;
    SyncResultsModel *model = w.model();
    const QString id = idOf(QStringLiteral("P_differ"));
    const QString item = id + QStringLiteral(".sp");
    auto openDifferences = [&] {
        w.grid()->setCurrentIndex(model->index(rowOf(*model, QStringLiteral("P_differ")), 0));
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdDiff")), Qt::LeftButton);
    };
    {
        SCOPED_TRACE("the store's text cannot be read");
        ASSERT_GT(spoilStoredText(dataFile(), item), 0);
        const ScriptedUserInterface::Shown expected = StoreRefusal([&] { m_vss->ItemContent(item); });
        const QStringList before = databaseAndStore();
        m_ui->clear();
        bool enabled = false;
        QStringList sides;
        whenShown<frmSyncDiff>([&](frmSyncDiff *diff) {
            ASSERT_TRUE(QTest::qWaitFor([diff] { return !diff->isLoading(); }, 20000));
            enabled = diff->view()->isEnabled();
            sides = shownLines(diff);
            QTest::mouseClick(diff->findChild<QPushButton *>(QStringLiteral("cmdClose")), Qt::LeftButton);
        });
        openDifferences();
        ASSERT_EQ(m_ui->messages().size(), 1);
        EXPECT_EQ(m_ui->lastMessage().text, expected.text);
        EXPECT_EQ(m_ui->lastMessage().title, expected.title);
        EXPECT_EQ(m_ui->lastMessage().style, expected.style);
        EXPECT_TRUE(enabled) << "the window is usable with the text it has";
        EXPECT_EQ(sides, QStringList{"CREATE PROCEDURE dbo.P_differ AS SELECT 1 AS one|"});
        EXPECT_EQ(databaseAndStore(), before);
        EXPECT_TRUE(JobRunner::waitForRunsToEnd(20000));
    }
    {
        SCOPED_TRACE("SQL Server's text cannot be read");
        exec(QStringLiteral("DROP PROCEDURE dbo.P_differ"));
        QString expected;
        try {
            m_sql->GetObjectText(id);
            FAIL() << "the dropped object's text was read";
        } catch (const KovraError &e) {
            expected = e.description();
        }
        const QStringList before = databaseAndStore();
        m_ui->clear();
        // Should the window stay open, the test closes it rather than wait for ever.
        bool stayedOpen = false;
        whenShown<frmSyncDiff>([&](frmSyncDiff *diff) {
            stayedOpen = !QTest::qWaitFor([diff] { return !diff->isVisible(); }, 20000);
            if (stayedOpen)
                QTest::mouseClick(diff->findChild<QPushButton *>(QStringLiteral("cmdClose")), Qt::LeftButton);
        });
        openDifferences();
        EXPECT_FALSE(stayedOpen) << "the window stayed open after the read failed";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        ASSERT_EQ(m_ui->messages().size(), 1);
        EXPECT_TRUE(m_ui->lastMessage().text.contains(expected)) << m_ui->lastMessage().text.toStdString();
        EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Error"));
        EXPECT_EQ(m_ui->lastMessage().style, Msg::OKOnly | Msg::Critical);
        EXPECT_EQ(databaseAndStore(), before);
        EXPECT_TRUE(JobRunner::waitForRunsToEnd(20000));
    }
}

TEST_F(SyncWindows, ApplyConfirmsDropsUpdatesBothSidesAndKeepsFailedRows)
{
    ASSERT_TRUE(
        m_vss->ChangeItemContent(QStringLiteral("900003.vw"), QStringLiteral("CREATE VIEW dbo.V_storeonly AS SELEC")));
    frmSyncProcess process(*m_services);
    ASSERT_EQ(process.RunSteps(), frmSyncProcess::Outcome::Completed);
    frmSyncResults w(*m_services, process.Problems());
    w.show();
    SyncResultsModel *model = w.model();
    auto choose = [&](const char *name, SyncDirection d) {
        const int r = rowOf(*model, QLatin1String(name));
        ASSERT_GE(r, 0) << name;
        model->rows().SetDirection(r, d);
    };
    choose("P_sqlonly", SyncDirection::MakeSQLLikeVSS);   // dropped, its text kept
    choose("P_differ", SyncDirection::MakeVSSLikeSQL);    // the store takes SQL Server's text
    choose("V_storeonly", SyncDirection::MakeSQLLikeVSS); // fails: the stored text does not parse
    choose("F_storeonly", SyncDirection::MakeVSSLikeSQL); // removed from the store
    model->refresh();

    // Refusing the confirmation changes nothing.
    m_ui->answerMsgBox(Msg::No);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdApply")), Qt::LeftButton);
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Confirm Synchronization"));
    EXPECT_TRUE(m_ui->lastMessage().text.startsWith(
        QStringLiteral("1 object will be dropped from SQL Server. Their texts are saved in the working folder first."
                       "\r\n1 object will be removed from the version store.")));
    EXPECT_FALSE(w.Applying());
    EXPECT_FALSE(idOf(QStringLiteral("P_sqlonly")).isEmpty());

    m_ui->clear();
    m_ui->answerMsgBox(Msg::Yes);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdApply")), Qt::LeftButton);
    waitForApply(&w);
    EXPECT_TRUE(w.ChangesApplied());
    EXPECT_TRUE(idOf(QStringLiteral("P_sqlonly")).isEmpty());
    EXPECT_EQ(stored(idOf(QStringLiteral("P_differ")) + QStringLiteral(".sp")), serverText(QStringLiteral("P_differ")));
    EXPECT_FALSE(storeHas(QStringLiteral("900002.udf")));
    EXPECT_EQ(model->rowCount(), 9);
    const int failed = rowOf(*model, QStringLiteral("V_storeonly"));
    ASSERT_GE(failed, 0);
    EXPECT_EQ(model->rows().GetRowDirection(failed), SyncDirection::MakeSQLLikeVSS);
    EXPECT_EQ(m_ui->messages().last().title, QStringLiteral("Item not added"));
    EXPECT_TRUE(m_ui->messages().last().text.startsWith(
        QStringLiteral("Could not add the item dbo.V_storeonly to SQL\r\n\r\nError Description: ")))
        << m_ui->messages().last().text.toStdString();
    EXPECT_EQ(m_ui->messages().last().style, Msg::OKOnly | Msg::Critical);
    EXPECT_TRUE(w.findChild<QPushButton *>(QStringLiteral("cmdApply"))->isVisible());
    EXPECT_TRUE(w.findChild<QPushButton *>(QStringLiteral("cmdClose"))->isVisible());
    EXPECT_FALSE(w.findChild<QProgressBar *>(QStringLiteral("pbrSync"))->isVisible());
    QStringList backups = QDir(m_work).entryList({QStringLiteral("Dropped_*.sql")});
    EXPECT_EQ(backups.size(), 1);

    // Closing with rows left asks; No keeps the window.
    m_ui->clear();
    m_ui->answerMsgBox(Msg::No);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdClose")), Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("Close Synchronization Results?"));
    m_ui->answerMsgBox(Msg::Yes);
    w.close();
    EXPECT_FALSE(w.isVisible());
}

// Apply runs off the window's thread on the compare's own connections: against a slow server the
// window goes on turning, shows its progress and Cancel, and takes no other input; Cancel stops the
// run between two objects, so every object is either applied whole (its row gone) or untouched (its
// row still there): a fresh compare finds exactly the rows left.
TEST_F(SyncWindows, ApplyRunsOffTheWindowAndCancelStopsBetweenObjects)
{
    const auto window = comparedResults();
    frmSyncResults &w = *window;
    SyncResultsModel *model = w.model();
    const int before = model->rowCount();
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdInVSS")), Qt::LeftButton);
    auto *cancel = w.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->isVisible());

    ServerHold hold;
    m_ui->clear();
    m_ui->answerMsgBox(Msg::Yes); // removals confirmed
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdApply")), Qt::LeftButton);
    ASSERT_TRUE(w.Applying());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(w.grid()->isEnabled());
    EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("cmdInSQL"))->isEnabled());
    EXPECT_FALSE(w.findChild<QPushButton *>(QStringLiteral("cmdApply"))->isVisible());
    EXPECT_TRUE(w.findChild<QProgressBar *>(QStringLiteral("pbrSync"))->isVisible());
    EXPECT_TRUE(turnsWhileHeld([&w] { return w.Applying(); }, 6)) << "the window's events went on while the server worked";
    // Closing while the run lasts keeps the window.
    w.close();
    EXPECT_TRUE(w.isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The object under way ends as the server answers; the run stops before the next.
    hold.release();
    waitForApply(&w);
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_TRUE(w.grid()->isEnabled());
    EXPECT_TRUE(w.isVisible());
    const int left = model->rowCount();
    EXPECT_GT(left, 0) << "Cancel stopped the run before its end";
    EXPECT_LE(left, before);
    EXPECT_EQ(w.ChangesApplied(), left < before);
    for (const auto &m : m_ui->messages())
        EXPECT_NE(m.title, QStringLiteral("In Sync"));

    frmSyncProcess again(*m_services);
    ASSERT_EQ(again.RunSteps(), frmSyncProcess::Outcome::Completed);
    QStringList found;
    for (const SyncProblem &p : again.Problems())
        found << p.displayName;
    QStringList shown;
    for (int r = 0; r < left; ++r)
        shown << model->rows().row(r).name;
    found.sort();
    shown.sort();
    EXPECT_EQ(found, shown) << "no object is left half applied";

    // Apply again finishes the rest.
    m_ui->answerMsgBox(Msg::Yes);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdApply")), Qt::LeftButton);
    waitForApply(&w);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("In Sync"));
    EXPECT_FALSE(w.isVisible());
}

// "ADD:L" creates the store-only object in SQL Server under a new id and renumbers its item: the
// read-only working copy the store wrote under the old id goes with it.
TEST_F(SyncWindows, AnObjectAddedToSQLTakesItsWorkingCopyToItsNewId)
{
    frmSyncProcess process(*m_services);
    ASSERT_EQ(process.RunSteps(), frmSyncProcess::Outcome::Completed);
    frmSyncResults w(*m_services, process.Problems());
    w.show();
    SyncResultsModel *model = w.model();
    const int storeOnly = rowOf(*model, QStringLiteral("P_storeonly"));
    ASSERT_GE(storeOnly, 0);
    clickArrow(&w, storeOnly, Qt::LeftButton);
    ASSERT_EQ(model->index(storeOnly, SyncResultsModel::Arrow).data(SyncResultsModel::ImageKeyRole).toString(),
              QStringLiteral("ADD:L"));
    m_ui->answerMsgBox(Msg::Yes);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("cmdApply")), Qt::LeftButton);
    waitForApply(&w);

    const QString id = idOf(QStringLiteral("P_storeonly"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(storeHas(id + QStringLiteral(".sp")));
    EXPECT_FALSE(storeHas(QStringLiteral("900001.sp")));
    const QDir work(m_work);
    EXPECT_FALSE(work.exists(QStringLiteral("900001.sp"))) << "no copy of an item the store no longer has";
    ASSERT_TRUE(work.exists(id + QStringLiteral(".sp")));
    EXPECT_TRUE(IsReadOnlyFile(work.filePath(id + QStringLiteral(".sp")))) << "still a read-only copy";
    EXPECT_EQ(ReadTextFile(work.filePath(id + QStringLiteral(".sp")), false),
              QStringLiteral("CREATE PROCEDURE dbo.P_storeonly AS SELECT 1 AS one"));
    m_ui->answerMsgBox(Msg::Yes);
    w.close();
}

TEST_F(SyncWindows, StartSyncAppliesUntilEverythingIsInSyncAndRecordsTheRun)
{
    whenShown<frmSyncResults>([this](frmSyncResults *w) {
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdInVSS")), Qt::LeftButton);
        m_ui->answerMsgBox(Msg::Yes); // removals confirmed
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdApply")), Qt::LeftButton);
    });
    EXPECT_TRUE(frmSyncProcess::StartSync(*m_services));
    QStringList titles;
    for (const auto &m : m_ui->messages())
        titles << m.title;
    EXPECT_EQ(titles, (QStringList{"Confirm Synchronization", "In Sync"}));
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Everything is now in Sync."));
    EXPECT_TRUE(historyHasSynchronization());

    // A second run finds nothing to do.
    m_ui->clear();
    EXPECT_FALSE(frmSyncProcess::StartSync(*m_services));
    ASSERT_EQ(m_ui->messages().size(), 1);
    EXPECT_EQ(m_ui->lastMessage().text, QStringLiteral("Everything is in Sync"));
    EXPECT_EQ(m_ui->lastMessage().title, QStringLiteral("No Synchronization Needed"));
}

TEST_F(SyncWindows, DiffViewShowsBothTextsWithTheChangedLinesMarked)
{
    frmSyncDiff w(
        *m_services, QStringLiteral("dbo.P1"),
        QStringLiteral("CREATE PROCEDURE dbo.P1\r\nAS\r\nSELECT 1 AS one\r\nFROM dbo.Orders\r\n"),
        QStringLiteral("CREATE PROCEDURE dbo.P1\r\nAS\r\nSELECT 2 AS two\r\nFROM dbo.Orders\r\nWHERE 1 = 1\r\n"));
    w.show();
    QAbstractItemModel *m = w.view()->model();
    ASSERT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->index(2, 1).data().toString(), QStringLiteral("SELECT 1 AS one"));
    EXPECT_EQ(m->index(2, 3).data().toString(), QStringLiteral("SELECT 2 AS two"));
    EXPECT_FALSE(m->index(2, 1).data(Qt::BackgroundRole).isNull()) << "changed line marked";
    EXPECT_TRUE(m->index(0, 1).data(Qt::BackgroundRole).isNull()) << "shared line plain";
    EXPECT_EQ(m->index(4, 1).data().toString(), QString());
    EXPECT_EQ(m->index(4, 3).data().toString(), QStringLiteral("WHERE 1 = 1"));
    EXPECT_EQ(m->index(4, 2).data().toInt(), 5);
    shoot(&w, QStringLiteral("diff"));
}

TEST_F(SyncWindows, BlocksOfLikeRowsAreChangedTogetherByTheRightButton)
{
    SyncProblems problems;
    for (int i = 0; i < 7; ++i) {
        SyncProblem p;
        p.DBID = QString::number(1000 + i);
        p.ObjectType = QStringLiteral("StoredProcedure");
        p.inSQL = i != 3 && i != 4;
        p.inVSS = i < 5;
        p.textsDiffer = p.inSQL && p.inVSS;
        p.displayName = QStringLiteral("dbo.usp_%1").arg(i);
        p.kindDisplayName = QStringLiteral("Stored Procedure");
        problems << p;
    }
    frmSyncResults w(*m_services, problems);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    SyncResultsModel *model = w.model();
    auto keys = [model] {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, SyncResultsModel::Arrow).data(SyncResultsModel::ImageKeyRole).toString();
        return out;
    };
    clickArrow(&w, 1, Qt::RightButton);
    clickArrow(&w, 4, Qt::RightButton);
    clickArrow(&w, 4, Qt::RightButton);
    clickArrow(&w, 6, Qt::LeftButton);
    clickArrow(&w, 6, Qt::LeftButton);
    EXPECT_EQ(keys(),
              (QStringList{"CNG:L:R:LTR", "CNG:L:R:LR", "CNG:L:R:LBR", "DEL:R:G:LTR", "DEL:R:G:LBR", "NRM", "ADD:R"}));
    shoot(&w, QStringLiteral("results-blocks"));

    QTest::keyRelease(&w, Qt::Key_F1);
    EXPECT_EQ(m_ui->helpTopics, QList<int>{50});
    w.hide();
}

// The header shows every column's whole title, long database and project names included, without
// scrolling at the window's opening size; below the rows the grid is the desktop's list colour.
TEST_F(SyncWindows, TheHeaderIsWholeAndTheGridWearsTheDesktopColours)
{
    frmSyncProcess process(*m_services);
    ASSERT_EQ(process.RunSteps(), frmSyncProcess::Outcome::Completed);
    for (const QString &project : {QStringLiteral("$/Db"), QStringLiteral("$/KovraDemo")}) {
        SCOPED_TRACE(project.toStdString());
        m_db->Project()->VSS()->SetProject(project);
        frmSyncResults w(*m_services, process.Problems());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTableView *grid = w.grid();
        QHeaderView *header = grid->horizontalHeader();
        int total = 0;
        for (int c = 0; c < w.model()->columnCount(); ++c) {
            EXPECT_GE(header->sectionSize(c),
                      header->fontMetrics().horizontalAdvance(w.model()->headerData(c, Qt::Horizontal).toString()))
                << c;
            total += header->sectionSize(c);
        }
        EXPECT_LE(total, grid->viewport()->width()) << "the last column's header is cut";
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);

        const QImage image = grid->viewport()->grab().toImage();
        const QPoint below(grid->viewport()->width() / 2, grid->viewport()->height() - 3);
        ASSERT_GT(grid->viewport()->height() - 3,
                  grid->visualRect(w.model()->index(w.model()->rowCount() - 1, 0)).bottom());
        EXPECT_EQ(image.pixelColor(below * image.devicePixelRatio()), grid->palette().color(QPalette::Base));
        shoot(&w, QStringLiteral("results-long-names"));
        m_ui->answerMsgBox(Msg::Yes);
        w.close();
    }
}
