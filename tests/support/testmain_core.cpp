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
    return RUN_ALL_TESTS();
}
