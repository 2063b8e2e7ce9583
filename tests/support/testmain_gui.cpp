#include "core/common/UserInterface.h"
#include "core/jobs/JobRunner.h"
#include "platform/base/PasswordHash.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Test discovery runs the binary outside ctest's environment: pick the platform here.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setUpIsolatedEnvironment();
    // Throw-away stores and logins: the cheapest hash keeps thousands of logins fast.
    PasswordHash::SetDefaultCost(PasswordHash::Cost::Minimal);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A message box or prompt asked for on a worker that records nothing is a fault: fail loudly.
    UserInterface::setOffThreadHook([](const QString &kind, const QString &text) {
        ADD_FAILURE() << kind.toStdString() << " asked for off the application's thread: " << text.toStdString();
    });
    const int rc = RUN_ALL_TESTS();
    // A window closed mid-job leaves its run to finish on the pool: let it end while the
    // application and the servers' state it uses still exist, not among the exit's destructors.
    JobRunner::waitForRunsToEnd(60000);
    return rc;
}
