#include "app/startup/modStatup.h"
#include "core/jobs/JobContext.h"
#include "core/jobs/JobError.h"
#include "core/jobs/JobRunner.h"
#include "platform/sqlite/Connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace {

// Runs QApplication::exec() with the program's last-window rule; a guard ends a loop that would
// otherwise run on (answering 99).
class LastWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_quitOnLast = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);
        m_connection = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, QuitWhenNoWindowIsLeft);
        m_guard.setSingleShot(true);
        QObject::connect(&m_guard, &QTimer::timeout, qApp, [] { QApplication::exit(99); });
    }
    void TearDown() override
    {
        QObject::disconnect(m_connection);
        QApplication::setQuitOnLastWindowClosed(m_quitOnLast);
    }
    int exec()
    {
        m_guard.start(10000);
        const int rc = QApplication::exec();
        m_guard.stop();
        return rc;
    }
    // What a step does while it reads the next project's saved passwords: it waits in a nested
    // event loop, as the secret store does.
    static void waitInANestedLoop(int ms)
    {
        QEventLoop wait;
        QTimer::singleShot(ms, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }

    bool m_quitOnLast = true;
    QMetaObject::Connection m_connection;
    QTimer m_guard;
};

TEST_F(LastWindow, AProjectSwitchThatWaitsWithNoWindowShownKeepsTheProcess)
{
    QWidget current;
    QWidget next;
    bool nextShownAndUsed = false;
    current.show();
    QTimer::singleShot(0, qApp, [&] {
        // The main window closes, the next project is read (with a wait), its window shows.
        current.close();
        waitInANestedLoop(200);
        next.show();
        QTimer::singleShot(200, qApp, [&] {
            nextShownAndUsed = next.isVisible();
            next.close();
        });
    });
    EXPECT_EQ(exec(), 0);
    EXPECT_TRUE(nextShownAndUsed) << "the process ended during the switch";
}

TEST_F(LastWindow, AStepThatWaitsAndShowsNoWindowEndsTheProcessAfterItsWait)
{
    QWidget only;
    bool waited = false;
    only.show();
    QTimer::singleShot(0, qApp, [&] {
        only.close();
        waitInANestedLoop(200);
        waited = true;
    });
    EXPECT_EQ(exec(), 0) << "closing the last window ends the process";
    EXPECT_TRUE(waited);
}

// A window's run that is still going when the last window has gone: it waits for a write lock that
// another connection of the process holds, which a cancel does not reach (SQLite waits out its
// busy timeout of several seconds). The process must end at once all the same, with its code.
TEST(ProcessEnd, EndsAtOnceWhileARunWaitsForALockHeldByAnotherConnection)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kCode = 3;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("locked.sqlite"));
            sqlite::Connection holder(path, sqlite::OpenMode::Create);
            holder.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
            holder.exec(QStringLiteral("BEGIN IMMEDIATE"));
            std::atomic<bool> waiting = false;
            auto *runner = new JobRunner;
            runner->start(
                [path, &waiting](JobContext &) {
                    sqlite::Connection writer(path, sqlite::OpenMode::Existing);
                    waiting = true;
                    writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
                },
                [] {}, [](const JobError &) {});
            while (!waiting)
                QThread::msleep(5);
            delete runner; // its window closed
            EndWithoutStragglers(kCode);
            std::exit(0);
        },
        ::testing::ExitedWithCode(kCode), "");
    EXPECT_LT(timer.elapsed(), 3000) << "the process waited for the run at its end";
}

// A run that ends within the moment the end step gives it is waited for (its last write is made),
// and the step returns: the process then ends the ordinary way.
TEST(ProcessEnd, WaitsForARunThatEndsSoonAndReturns)
{
    std::atomic<bool> done = false;
    {
        JobRunner runner;
        runner.start(
            [&done](JobContext &) {
                QThread::msleep(100);
                done = true;
            },
            [] {}, [](const JobError &) {});
    } // its window closed
    EndWithoutStragglers(0);
    EXPECT_TRUE(done) << "the end step did not wait for the run";
}

} // namespace
