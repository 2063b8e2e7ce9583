#include "app/startup/modStatup.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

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

} // namespace
