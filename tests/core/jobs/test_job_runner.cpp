#include "core/jobs/HandedBackError.h"
#include "core/jobs/JobRunner.h"
#include "core/jobs/JobShared.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/Connection.h"
#include "platform/dataaccess/DataAccessErrors.h"
#include "platform/dataaccess/ScopedDataHome.h"
#include "platform/localdb/LocalDb.h"
#include "support/ScriptedUserInterface.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {
// What one runner handed back, recorded on the owner's thread.
struct Outcome
{
    std::optional<int> result;
    std::optional<JobError> error;
    QList<JobProgress> progress;
    int finished = 0;
    QThread *deliveredOn = nullptr;
};

// A fake job whose steps the test releases one by one: before each step it reports its progress
// and waits for the test, checking its cancel flag as a real job does between steps.
struct SteppedJob
{
    std::shared_ptr<QSemaphore> go = std::make_shared<QSemaphore>();
    std::shared_ptr<QAtomicPointer<QThread>> ranOn = std::make_shared<QAtomicPointer<QThread>>();
    int steps = 3;
    bool checks = true;

    std::function<int(JobContext &)> work() const
    {
        return [go = go, ranOn = ranOn, steps = steps, checks = checks](JobContext &context) {
            ranOn->storeRelease(QThread::currentThread());
            int done = 0;
            for (int step = 1; step <= steps; ++step) {
                go->acquire();
                if (checks)
                    context.checkCancelled();
                context.report(step, QStringLiteral("Step %1").arg(step), step * 100 / steps);
                ++done;
            }
            return done;
        };
    }
};

void record(JobRunner &runner, Outcome &out, const std::function<int(JobContext &)> &work)
{
    QObject::connect(&runner, &JobRunner::progressed, [&out](const JobProgress &p) { out.progress.append(p); });
    QObject::connect(&runner, &JobRunner::finished, [&out] { ++out.finished; });
    runner.start(
        work,
        [&out](int value) {
            out.result = value;
            out.deliveredOn = QThread::currentThread();
        },
        [&out](const JobError &e) {
            out.error = e;
            out.deliveredOn = QThread::currentThread();
        });
}

bool waitFinished(JobRunner &runner)
{
    QSignalSpy spy(&runner, &JobRunner::finished);
    return !runner.isRunning() || spy.wait(10000);
}
} // namespace

TEST(JobRunner, ResultAndProgressReachTheOwnersThreadInOrder)
{
    JobRunner runner;
    Outcome out;
    SteppedJob job;
    record(runner, out, job.work());
    EXPECT_TRUE(runner.isRunning());
    job.go->release(3);
    ASSERT_TRUE(waitFinished(runner));

    EXPECT_FALSE(runner.isRunning());
    ASSERT_TRUE(out.result.has_value());
    EXPECT_EQ(*out.result, 3);
    EXPECT_FALSE(out.error.has_value());
    EXPECT_EQ(out.finished, 1);
    EXPECT_EQ(out.deliveredOn, QThread::currentThread());
    EXPECT_NE(job.ranOn->loadAcquire(), QThread::currentThread());
    ASSERT_EQ(out.progress.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.progress[i].step, i + 1);
        EXPECT_EQ(out.progress[i].text, QStringLiteral("Step %1").arg(i + 1));
    }
    EXPECT_EQ(out.progress.last().percent, 100);
}

TEST(JobRunner, EveryKindOfFailureArrivesAsOneTypedError)
{
    KovraError server(DataAccess::kCommandError, DataAccess::errorSource(),
                      DataAccess::serverMessagePrefix() + QStringLiteral("Invalid object name 'T'."), 208,
                      QStringLiteral("42S02"));
    server.setLine(3);
    const KovraError store(KovraError::kFileError, QStringLiteral("VSS"), QStringLiteral("File not found"));
    struct Case
    {
        const char *name;
        std::function<void()> raise;
        JobErrorCode code;
        qint32 number;
        qint32 serverNumber;
        QString state;
        qint32 line;
        QString text;
    };
    const QList<Case> cases = {
        {"server", [server] { throw server; }, JobErrorCode::Server, DataAccess::kCommandError, 208,
         QStringLiteral("42S02"), 3, server.description()},
        {"layer", [store] { throw store; }, JobErrorCode::Failed, KovraError::kFileError, 0, QString(), 0,
         QStringLiteral("File not found")},
        {"unexpected", [] { throw std::runtime_error("bad state"); }, JobErrorCode::Internal, 0, 0, QString(), 0,
         QStringLiteral("bad state")},
        {"cancelled", [] { throw JobCancelled(); }, JobErrorCode::Cancelled, 0, 0, QString(), 0,
         QStringLiteral("Cancelled.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JobRunner runner;
        Outcome out;
        record(runner, out, [raise = c.raise](JobContext &) -> int {
            raise();
            return 1;
        });
        ASSERT_TRUE(waitFinished(runner));
        EXPECT_FALSE(out.result.has_value());
        ASSERT_TRUE(out.error.has_value());
        EXPECT_EQ(out.error->code, c.code);
        EXPECT_EQ(out.error->number, c.number);
        EXPECT_EQ(out.error->serverNumber, c.serverNumber);
        EXPECT_EQ(out.error->state, c.state);
        EXPECT_EQ(out.error->line, c.line);
        EXPECT_EQ(out.error->text, c.text);
        EXPECT_EQ(out.finished, 1);
        EXPECT_EQ(out.deliveredOn, QThread::currentThread());
    }
}

TEST(JobRunner, CancelStopsAtTheNextCheckAndDropsLaterProgress)
{
    JobRunner runner;
    Outcome out;
    SteppedJob job;
    record(runner, out, job.work());
    job.go->release(1);
    QSignalSpy progressed(&runner, &JobRunner::progressed);
    ASSERT_TRUE(progressed.wait(10000));
    runner.cancel();
    EXPECT_TRUE(runner.isRunning()); // until the job has really stopped
    EXPECT_TRUE(runner.isCancelling());
    job.go->release(2);
    ASSERT_TRUE(waitFinished(runner));
    EXPECT_FALSE(out.result.has_value());
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(out.error->code, JobErrorCode::Cancelled);
    EXPECT_EQ(out.progress.size(), 1);
    EXPECT_EQ(out.finished, 1);
}

TEST(JobRunner, AJobThatCompletedBeforeItsCheckHandsBackItsResult)
{
    JobRunner runner;
    Outcome out;
    SteppedJob job;
    job.checks = false; // the work has no point left at which stopping would leave it whole
    record(runner, out, job.work());
    runner.cancel();
    job.go->release(3);
    ASSERT_TRUE(waitFinished(runner));
    ASSERT_TRUE(out.result.has_value());
    EXPECT_EQ(*out.result, 3);
    EXPECT_FALSE(out.error.has_value());
    EXPECT_TRUE(out.progress.isEmpty()); // reports after the cancel are dropped
}

TEST(JobRunner, AnAbandonedRunEndsAtOnceAndSendsNothingMore)
{
    JobRunner runner;
    Outcome out;
    SteppedJob job;
    record(runner, out, job.work());
    runner.abandon();
    EXPECT_FALSE(runner.isRunning());
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(out.error->code, JobErrorCode::Cancelled);
    EXPECT_EQ(out.finished, 1);
    job.go->release(3);
    QTest::qWait(200);
    EXPECT_FALSE(out.result.has_value());
    EXPECT_TRUE(out.progress.isEmpty());
    EXPECT_EQ(out.finished, 1);
}

TEST(JobRunner, AReplacedRunsReportsAreDropped)
{
    JobRunner runner;
    Outcome out;
    SteppedJob first;
    record(runner, out, first.work());
    int second = 0;
    runner.start([](JobContext &context) {
        context.report(1, QStringLiteral("Second"), 50);
        return 7;
    }, [&second](int value) { second = value; }, [](const JobError &) { ADD_FAILURE() << "second run failed"; });
    ASSERT_TRUE(waitFinished(runner));
    EXPECT_EQ(second, 7);
    // The first run goes on to its end on its own; nothing of it reaches the owner.
    first.go->release(3);
    QTest::qWait(200);
    EXPECT_FALSE(out.result.has_value());
    EXPECT_FALSE(out.error.has_value());
    ASSERT_EQ(out.progress.size(), 1);
    EXPECT_EQ(out.progress[0].text, QStringLiteral("Second"));
    EXPECT_EQ(out.finished, 1);
}

TEST(JobRunner, ARunOutlivingItsRunnerReportsNowhere)
{
    SteppedJob job;
    bool called = false;
    {
        JobRunner runner;
        runner.start(job.work(), [&called](int) { called = true; }, [&called](const JobError &) { called = true; });
    }
    job.go->release(3);
    QTest::qWait(200);
    EXPECT_FALSE(called);
}

namespace {
// An embedded database with an empty table L (i int); answers its connection text.
QString jobsDatabase()
{
    const QString instance = QStringLiteral("(localdb)\\jobs");
    localdb::createInstanceIfMissing(instance);
    localdb::createDatabase(instance, QStringLiteral("Jobs"));
    const QString text = QStringLiteral("Driver={SQL Server};Server=(localdb)\\jobs;Database=Jobs;Trusted_Connection=yes;");
    Connection setup;
    setup.Open(text);
    setup.Execute(QStringLiteral("CREATE TABLE L (i int)"));
    return text;
}
} // namespace

TEST(JobRunner, CancelStopsTheCommandRunningOnAnAttachedConnection)
{
    ScopedDataHome data;
    ASSERT_TRUE(data.isValid());
    const QString text = jobsDatabase();

    JobRunner runner;
    Outcome out;
    record(runner, out, [text](JobContext &context) {
        Connection connection;
        connection.Open(text);
        AttachedConnection attached(context, connection);
        context.report(1, QStringLiteral("Looping"), 0);
        // Left alone, the loop would run for minutes.
        connection.Execute(QStringLiteral("SET NOCOUNT ON\nDECLARE @i int\nSET @i = 0\nWHILE @i < 99999999\n"
                                          "BEGIN\nINSERT INTO L VALUES (@i)\nSET @i = @i + 1\nEND"));
        return 1;
    });
    QSignalSpy progressed(&runner, &JobRunner::progressed);
    ASSERT_TRUE(progressed.wait(10000));
    // The embedded server forgets a stop that comes before the command starts: repeat it.
    for (int i = 0; i < 500 && runner.isRunning(); ++i) {
        runner.cancel();
        QTest::qWait(20);
    }
    ASSERT_TRUE(waitFinished(runner));
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(out.error->code, JobErrorCode::Cancelled);
}

TEST(JobRunner, ACancelWhileTheConnectionOpensStopsTheJobBeforeItsFirstCommand)
{
    ScopedDataHome data;
    ASSERT_TRUE(data.isValid());
    const QString text = jobsDatabase();

    JobRunner runner;
    Outcome out;
    auto opened = std::make_shared<QSemaphore>();
    auto cancelled = std::make_shared<QSemaphore>();
    record(runner, out, [text, opened, cancelled](JobContext &context) {
        Connection connection;
        connection.Open(text);
        // The user's cancel arrives after the connection is open and before it is attached.
        opened->release();
        cancelled->acquire();
        AttachedConnection attached(context, connection);
        connection.Execute(QStringLiteral("INSERT INTO L VALUES (1)"));
        return 1;
    });
    ASSERT_TRUE(opened->tryAcquire(1, 10000));
    runner.cancel();
    cancelled->release();
    ASSERT_TRUE(waitFinished(runner));
    ASSERT_TRUE(out.error.has_value());
    EXPECT_EQ(out.error->code, JobErrorCode::Cancelled);

    Connection check;
    check.Open(text);
    EXPECT_EQ(check.Execute(QStringLiteral("SELECT COUNT(*) AS n FROM L")).Fields(0).Value.toInt(), 0)
        << "the command ran after the cancel";
}

// What a job's work tells on its worker is recorded there, answered as a box closed without a
// choice, and shown on the owner's thread when the run ends: in order, once, before the outcome is
// handed over, whether the run succeeded or failed.
TEST(JobRunner, MessagesToldByTheWorkAreShownByTheOwnerWhenTheRunEnds)
{
    ScopedScriptedUI ui;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "succeeded");
        ui->clear();
        JobRunner runner;
        Outcome out;
        SteppedJob gate; // released once, after the messages are told
        auto answers = std::make_shared<QList<Msg::Result>>();
        auto told = std::make_shared<QSemaphore>();
        qsizetype shownAtOutcome = -1;
        runner.start(
            [go = gate.go, answers, told, fails](JobContext &) {
                answers->append(UserInterface::current().MsgBox(QStringLiteral("first"), Msg::OKOnly | Msg::Critical,
                                                                QStringLiteral("One")));
                answers->append(UserInterface::current().MsgBox(QStringLiteral("second"), Msg::OKCancel | Msg::Question,
                                                                QStringLiteral("Two")));
                told->release();
                go->acquire();
                if (fails)
                    throw KovraError(KovraError::kGeneric, QStringLiteral("VSS"), QStringLiteral("refused"));
                return 1;
            },
            [&](int value) {
                out.result = value;
                shownAtOutcome = ui->messages().size();
            },
            [&](const JobError &error) {
                out.error = error;
                shownAtOutcome = ui->messages().size();
            });
        told->acquire();
        QCoreApplication::processEvents();
        EXPECT_TRUE(ui->messages().isEmpty()) << "nothing is shown while the job runs";
        gate.go->release();
        ASSERT_TRUE(waitFinished(runner));
        EXPECT_EQ(*answers, (QList<Msg::Result>{Msg::OK, Msg::Cancel}));
        ASSERT_EQ(ui->messages().size(), 2);
        EXPECT_EQ(ui->messages()[0].text, QStringLiteral("first"));
        EXPECT_EQ(ui->messages()[0].title, QStringLiteral("One"));
        EXPECT_EQ(ui->messages()[0].style, Msg::OKOnly | Msg::Critical);
        EXPECT_EQ(ui->messages()[1].text, QStringLiteral("second"));
        EXPECT_EQ(ui->messages()[1].style, Msg::OKCancel | Msg::Question);
        EXPECT_EQ(shownAtOutcome, 2) << "shown before the outcome is handled";
        EXPECT_EQ(out.result.has_value(), !fails);
        EXPECT_EQ(out.error.has_value(), fails);
    }
}

// A thread that records nothing never reaches the installed port: a message box or a prompt asked
// there is not shown, is answered as one closed without a choice, and is reported to the hook.
TEST(UserInterfacePort, WhatIsAskedOffTheApplicationsThreadWithoutARecorderIsReportedNotShown)
{
    ScopedScriptedUI ui;
    ui->answerMsgBox(Msg::Yes);
    ui->answerInput(QStringLiteral("typed"));
    QStringList reported;
    const UserInterface::OffThreadHook previous = UserInterface::setOffThreadHook(
        [&reported](const QString &kind, const QString &text) { reported << kind + QStringLiteral(" ") + text; });
    Msg::Result answer = Msg::Yes;
    bool entered = true;
    QString text = QStringLiteral("as it was");
    std::thread worker([&] {
        answer = UserInterface::current().MsgBox(QStringLiteral("Go on?"), Msg::YesNo | Msg::Question,
                                                 QStringLiteral("Question"));
        entered = UserInterface::current().InputBox(QStringLiteral("Name:"), QStringLiteral("Rename"), text);
    });
    worker.join();
    UserInterface::setOffThreadHook(previous);
    EXPECT_EQ(reported, (QStringList{"MsgBox Question: Go on?", "InputBox Rename: Name:"}));
    EXPECT_EQ(answer, Msg::No);
    EXPECT_FALSE(entered);
    EXPECT_EQ(text, QStringLiteral("as it was"));
    EXPECT_TRUE(ui->shown.isEmpty());
    // On the application's thread the installed port answers as before.
    EXPECT_EQ(UserInterface::current().MsgBox(QStringLiteral("Go on?"), Msg::YesNo, QString()), Msg::Yes);
    EXPECT_EQ(ui->shown.size(), 1);
}

// What a job that hands back its errors does with an error met in its work: kept for the result
// while the job runs; while it is being cancelled, a command the cancel stopped ends the work as
// cancelled (its result and notices still reach the window) and anything else goes to the runner.
TEST(HandedBackError, ACommandTheCancelStoppedEndsTheWorkAsCancelled)
{
    const KovraError stoppedCommand(DataAccess::kCommandError, DataAccess::errorSource(),
                                    DataAccess::serverMessagePrefix() + QStringLiteral("Query was cancelled by user."),
                                    3617, QStringLiteral("HY008"));
    const KovraError other(KovraError::kFileError, QStringLiteral("VSS"), QStringLiteral("File not found"));
    enum class Ends { HandedBack, StoppedByCancel, Thrown };
    struct Case
    {
        const char *name;
        bool cancelled;
        KovraError error;
        Ends ends;
    };
    const QList<Case> cases = {
        {"a stopped command while running", false, stoppedCommand, Ends::HandedBack},
        {"another error while running", false, other, Ends::HandedBack},
        {"a stopped command while cancelling", true, stoppedCommand, Ends::StoppedByCancel},
        {"another error while cancelling", true, other, Ends::Thrown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto shared = std::make_shared<JobShared>(nullptr, 0);
        if (c.cancelled)
            shared->cancel();
        const JobContext context(shared);
        std::optional<JobError> error;
        std::optional<Ends> ended;
        try {
            ended = stoppedByCancel(context, error, [&] { throw c.error; }) ? Ends::StoppedByCancel : Ends::HandedBack;
        } catch (const KovraError &e) {
            EXPECT_EQ(e.description(), c.error.description());
            ended = Ends::Thrown;
        }
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(error.has_value(), c.ends == Ends::HandedBack);
        if (error)
            EXPECT_EQ(error->text, JobError::fromKovraError(c.error).text);
    }
}
