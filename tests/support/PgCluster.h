#pragma once

#include "platform/versionstore/ServerStore.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A throw-away PostgreSQL cluster of the tests' own: initdb in a private temporary folder, the
// server on 127.0.0.1 and a free port, trust login for one role on that address only. When the
// tests run as root the cluster runs as the unprivileged user "nobody" (the server refuses root).
// Stopped and removed when the test program ends.
class PgCluster
{
public:
    // The cluster of this test program, started at the first call. nullptr when Debian's
    // postgresql binaries are not installed or the cluster could not start; whyNot() says which.
    static PgCluster *shared();
    static QString whyNot();

    ~PgCluster();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("kovra"); }
    QString database() const { return QStringLiteral("postgres"); }
    // A schema name no test has used yet in this cluster.
    QString freshSchema();
    // Where a new server store goes: this cluster, the test role, a fresh schema.
    ServerStore freshStore();
    // Makes a login role (no superuser) unless it exists; a store user logs in as the role of
    // the user's name in lower case. Answers whether the role exists afterwards.
    bool ensureRole(const QString &name);

    // Stops the server at once (immediate shutdown: sessions are cut off) and starts it again.
    bool stop();
    bool start();

private:
    PgCluster() = default;
    bool init(QString *why);
    // Runs a postgresql program as the cluster's user; answers its exit code (-1: did not run).
    int run(const QString &program, const QStringList &arguments, QString *output = nullptr) const;

    QString m_bin;
    QString m_dir;
    int m_port = 0;
    int m_uid = -1;
    int m_gid = -1;
    int m_schemas = 0;
};
