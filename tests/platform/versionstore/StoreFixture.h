#pragma once

#include "platform/base/KovraError.h"
#include "platform/versionstore/VssCheckout.h"
#include "platform/versionstore/VssDatabase.h"
#include "platform/versionstore/VssStoreAdmin.h"
#include "platform/versionstore/VssVersion.h"
#include "support/PgCluster.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// The two kinds of store every store test runs on.
enum class StoreKind { File, Server };

inline std::string PrintToString(StoreKind kind)
{
    return kind == StoreKind::File ? "File" : "Server";
}

// A fresh store in a private temporary folder with the administrator "Admin" and the users
// "anna" and "ben", plus a working folder. Hashes use the minimal cost so that hundreds of logins
// stay quick; the login path is the same. The store is a data file, or (StoreOnBothKinds) a fresh
// schema in the tests' own PostgreSQL cluster with its "srcsafe.ini" in the same folder.
class StoreFixture : public ::testing::Test
{
protected:
    virtual StoreKind kind() const { return StoreKind::File; }
    bool onServer() const { return kind() == StoreKind::Server; }

    static inline const QString kAdminPassword = QStringLiteral("adm1n pass");
    static inline const QString kAnnaPassword = QStringLiteral("anna's secret");
    static inline const QString kBenPassword = QStringLiteral("  ben  ");

    void SetUp() override
    {
        if (onServer() && !PgCluster::shared())
            GTEST_SKIP() << "no PostgreSQL cluster for the server store tests: " << PgCluster::whyNot().toStdString();
        makeStore(false);
    }

    // Where a new server store goes: a schema of its own in the tests' cluster, whose cluster has
    // the roles of the fixture's store users.
    static ServerStore freshServerStore()
    {
        for (const char *role : {"admin", "anna", "ben"})
            PgCluster::shared()->ensureRole(QString::fromLatin1(role));
        return PgCluster::shared()->freshStore();
    }

    void makeStore(bool multipleCheckouts)
    {
        ASSERT_TRUE(m_dir.isValid());
        m_storeFolder = m_dir.filePath(multipleCheckouts ? QStringLiteral("multi") : QStringLiteral("store"));
        if (onServer())
            m_ini = VssStoreAdmin::CreateOnServer(m_storeFolder, freshServerStore(), QStringLiteral("Admin"),
                                                  kAdminPassword, multipleCheckouts, PasswordHash::Cost::Minimal);
        else
            m_ini = VssStoreAdmin::Create(m_storeFolder, QStringLiteral("Admin"), kAdminPassword, multipleCheckouts,
                                          PasswordHash::Cost::Minimal);
        VssStoreAdmin admin(m_ini, QStringLiteral("Admin"), kAdminPassword);
        admin.AddUser(QStringLiteral("anna"), kAnnaPassword, false, PasswordHash::Cost::Minimal);
        admin.AddUser(QStringLiteral("Ben"), kBenPassword, false, PasswordHash::Cost::Minimal);
        m_work = m_dir.filePath(multipleCheckouts ? QStringLiteral("work-multi") : QStringLiteral("work"));
        QDir().mkpath(m_work);
    }

    VssDatabase open(const QString &user, const QString &password) const
    {
        VssDatabase db;
        db.Open(m_ini, user, password);
        return db;
    }
    VssDatabase anna() const { return open(QStringLiteral("anna"), kAnnaPassword); }
    VssDatabase ben() const { return open(QStringLiteral("Ben"), kBenPassword); }

    QString workFile(const QString &name) const { return QDir(m_work).filePath(name); }
    QString dataFile() const { return QDir(m_storeFolder).filePath(QStringLiteral("kovra-store.db")); }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        if (f.exists())
            f.setPermissions(f.permissions() | QFileDevice::WriteOwner);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The error number a step throws, 0 when it succeeds.
    static qint32 errorOf(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const KovraError &e) {
            return e.number();
        }
        return 0;
    }
    static bool isReadOnly(const QString &path) { return !(QFile::permissions(path) & QFileDevice::WriteOwner); }

    // Adds a file item with text to project (an item path) as the given user.
    VssItem addFile(VssDatabase &db, const QString &project, const QString &name, const QByteArray &text,
                    const QString &comment = QString())
    {
        const QString path = workFile(name);
        writeFile(path, text);
        VssItem item = db.VSSItem(project).Add(path, comment);
        QFile::remove(path);
        return item;
    }

    QTemporaryDir m_dir;
    QString m_storeFolder;
    QString m_ini;
    QString m_work;
};

// A store test that runs on a data file and on a server store.
class StoreOnBothKinds : public StoreFixture, public ::testing::WithParamInterface<StoreKind>
{
protected:
    StoreKind kind() const override { return GetParam(); }
};

#define KOVRA_ON_BOTH_KINDS(suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Kinds, suite, ::testing::Values(StoreKind::File, StoreKind::Server),                   \
                             [](const ::testing::TestParamInfo<StoreKind> &info) { return PrintToString(info.param); })
