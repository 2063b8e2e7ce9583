#pragma once

#include "platform/dataaccess/Connection.h"

#include <QString>
#include <QStringList>

// A management connection to a server, in the manner of the server-management objects the
// system was written against: connect with Windows authentication or a login, list the
// databases, look one up, run a batch parse-only. Failures carry that library's numbers:
// kServerNotFound (server missing or unreachable), kLoginFailed, kDatabaseNotFound; other errors
// pass through from the data-access layer unchanged.
class SqlServerSession
{
public:
    static constexpr qint32 kServerNotFound = qint32(0x80040000u);
    static constexpr qint32 kLoginFailed = qint32(0x80044818u);
    static constexpr qint32 kDatabaseNotFound = qint32(0x80045510u);

    // Always true: the management services are part of this program.
    static bool isInstalled() { return true; }

    void Connect(const QString &server, const QString &login, const QString &password, bool loginSecure);
    void Close();
    bool IsConnected() const { return m_conn.IsOpen(); }

    // Database names in the server's order.
    QStringList Databases();
    // Throws kDatabaseNotFound when the server has no database of that name (any letter case).
    void FindDatabase(const QString &name);
    // Checks the batch's syntax without running it; throws the server's error.
    void ExecuteParseOnly(const QString &batch);

private:
    Connection m_conn;
};
