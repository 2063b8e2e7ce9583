#pragma once

#include <QStringList>
#include <QTextStream>
#include <optional>

#include "platform/versionstore/ServerStore.h"

// The commands of the version store admin tool. Each answers the process exit code: 0 done,
// 1 refused or failed (the reason is on standard error), 2 a usage error.
class StoreCommands
{
public:
    StoreCommands(QTextStream &out, QTextStream &err) : m_out(out), m_err(err) {}

    // arguments without the program name.
    int run(QStringList arguments);

private:
    int help(const QString &command);
    int create(const QStringList &args);
    int copy(const QStringList &args);
    int upgrade(const QStringList &args);
    int addUser(const QStringList &args);
    int removeUser(const QStringList &args);
    int setPassword(const QStringList &args);
    int users(const QStringList &args);
    int projects(const QStringList &args);
    int items(const QStringList &args);
    int history(const QStringList &args);
    int check(const QStringList &args);

    int usage(const QString &command);
    // Takes "--name value" out of args; def when absent.
    static QString takeOption(QStringList &args, const QString &name, const QString &def);
    static bool takeFlag(QStringList &args, const QString &name);
    // Takes the server store options out of args; nullopt when none names a server.
    static std::optional<ServerStore> takeServer(QStringList &args);

    QTextStream &m_out;
    QTextStream &m_err;
};
