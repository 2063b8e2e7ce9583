#include "core/common/UserInterface.h"
#include "platform/base/PasswordHash.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    setUpIsolatedEnvironment();
    // Throw-away stores and logins: the cheapest hash keeps thousands of logins fast.
    PasswordHash::SetDefaultCost(PasswordHash::Cost::Minimal);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A message box or prompt asked for on a worker that records nothing is a fault: fail loudly.
    UserInterface::setOffThreadHook([](const QString &kind, const QString &text) {
        ADD_FAILURE() << kind.toStdString() << " asked for off the application's thread: " << text.toStdString();
    });
    return RUN_ALL_TESTS();
}
