#pragma once

#include "platform/versionstore/ServerStore.h"

#include <QString>
#include <optional>

// The "srcsafe.ini" file the user picks: it names the store and the store's identity. The store
// is a data file (a plain file name beside the ini file) or a schema on a PostgreSQL server
// (Server_Host, Server_Port, Server_Database, Server_Schema, and optionally Server_User and
// Server_Service; never a password). Lines are "Key = Value"; ";" starts a comment.
class StoreIni
{
public:
    static constexpr const char *kFileName = "srcsafe.ini";

    // Throws kIniUnreadable when the file is missing or unreadable, kNotAStore when it names no
    // store, names a data file outside its own folder, or names a server store with a bad port.
    static StoreIni read(const QString &iniPath);
    // Writes a new ini file; fails when one exists already.
    static void write(const QString &iniPath, const QString &dataFile, const QString &storeId);
    static void write(const QString &iniPath, const ServerStore &server, const QString &storeId);

    // Empty for a server store.
    const QString &dataFilePath() const { return m_dataFilePath; }
    const std::optional<ServerStore> &server() const { return m_server; }
    const QString &storeId() const { return m_storeId; }

private:
    static void writeText(const QString &iniPath, const QString &text);

    QString m_dataFilePath;
    std::optional<ServerStore> m_server;
    QString m_storeId;
};
