#include "platform/secrets/KeychainSecretStore.h"
#include "platform/secrets/MemorySecretStore.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Status = SecretStore::Status;

TEST(MemorySecretStoreTest, KeepsReplacesAndForgetsSecretsByKey)
{
    MemorySecretStore store;
    QString secret = QStringLiteral("untouched");
    EXPECT_EQ(store.read(QStringLiteral("a"), secret), Status::NotFound);
    EXPECT_EQ(secret, QStringLiteral("untouched"));

    EXPECT_EQ(store.write(QStringLiteral("a"), QStringLiteral(" pass word ")), Status::Ok);
    EXPECT_EQ(store.write(QStringLiteral("A"), QStringLiteral("other")), Status::Ok);
    EXPECT_EQ(store.read(QStringLiteral("a"), secret), Status::Ok);
    EXPECT_EQ(secret, QStringLiteral(" pass word ")) << "secrets are kept exactly, blanks included";
    EXPECT_EQ(store.write(QStringLiteral("a"), QString()), Status::Ok);
    EXPECT_EQ(store.read(QStringLiteral("a"), secret), Status::Ok);
    EXPECT_EQ(secret, QString());

    EXPECT_EQ(store.remove(QStringLiteral("a")), Status::Ok);
    EXPECT_EQ(store.remove(QStringLiteral("a")), Status::NotFound);
    EXPECT_EQ(store.read(QStringLiteral("A"), secret), Status::Ok);
    EXPECT_EQ(secret, QStringLiteral("other"));
    EXPECT_EQ(store.count(), 1);
}

TEST(KeychainSecretStoreTest, WithoutASecretServiceEveryCallAnswersUnavailable)
{
    // No session bus to reach: the store must answer, not hang, and never claim success.
    const bool hadBus = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kovra-test-bus");
    KeychainSecretStore store(QStringLiteral("KOVRA test"), 10000);
    QString secret = QStringLiteral("untouched");
    EXPECT_EQ(store.write(QStringLiteral("k"), QStringLiteral("pw")), Status::Unavailable);
    EXPECT_EQ(store.read(QStringLiteral("k"), secret), Status::Unavailable);
    EXPECT_EQ(secret, QStringLiteral("untouched"));
    EXPECT_EQ(store.remove(QStringLiteral("k")), Status::Unavailable);
    if (hadBus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
