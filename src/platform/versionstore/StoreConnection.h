#pragma once

#include "platform/versionstore/ServerStore.h"
#include "platform/sqlite/Transaction.h"
#include "platform/versionstore/StoreStatement.h"

#include <QString>
#include <memory>
#include <optional>

namespace sqlite {
class Connection;
}
namespace pg {
class Connection;
class Error;
} // namespace pg

// The store's database: the SQLite data file of a store on one machine, or one schema of a
// PostgreSQL database for a team. Both hold the same tables and answer the same statements; the
// few that the two speak differently are given in both forms. Every refusal is thrown as a
// VssError: a busy, damaged or foreign data file, a server that cannot be reached or went away.
class StoreConnection
{
public:
    enum class Kind { File, Server };

    // Opens an existing data file, or creates it when create is true.
    StoreConnection(const QString &path, bool create);
    // Connects to a server store. The password is used only when the server asks for one that
    // the user's libpq password or service file does not give; it is never kept beyond the call.
    StoreConnection(const ServerStore &server, const QString &password);
    ~StoreConnection();
    // Whether the server asks for a password that the user's libpq files do not give.
    static bool serverNeedsPassword(const ServerStore &server);
    // The store a "srcsafe.ini" names. On a server store, a session for the store user storeUser
    // logs in as that user's role (ServerRules::roleOf); without one, as the ini file's server login.
    static std::unique_ptr<StoreConnection> open(const class StoreIni &ini, const QString &password,
                                                 const QString &storeUser = QString());
    StoreConnection(const StoreConnection &) = delete;
    StoreConnection &operator=(const StoreConnection &) = delete;

    Kind kind() const { return m_server ? Kind::Server : Kind::File; }
    // The data file, or the server store's "host:port/database (schema)": for messages.
    const QString &path() const { return m_shown; }
    // The server store's schema (empty for a data file).
    const QString &serverSchema() const { return m_schema; }
    // The server role of this session (empty for a data file, or libpq's default login).
    const QString &serverUser() const { return m_serverUser; }

    // Runs statements without parameters or results (schema, transaction control).
    void exec(const QString &sql);
    // For a data file known to be a store: commits go to a write-ahead log, synced once per commit
    // (every committed change is on the disk when the commit returns), instead of a rollback
    // journal written, synced twice, deleted, and the data file and its folder synced, on every
    // commit. The log is folded back into the data file as it grows and when the last connection
    // closes. The users of a data-file store share one machine, which the log's shared index
    // needs. Does nothing on a server.
    void useWriteAheadLog();
    // A statement prepared once per connection, keyed by the literal's address. Parameters are
    // written ?1, ?2, ...
    StoreStatement query(const char *sql);
    // The same for a statement the two kinds of store speak differently.
    StoreStatement query(const char *fileSql, const char *serverSql);

    // A read snapshot: from beginRead to the matching endRead (calls nest) the reads see one state
    // of the store. A write transaction taken meanwhile ends the snapshot first and opens a new one
    // after it, so the reads after it see what it wrote. endRead never throws.
    void beginRead();
    void endRead();

    // For StoreTransaction on a server store: one writer at a time per store, waiting for the one
    // before; reads inside see the latest committed state.
    void beginServerWrite();
    void commitServerWrite();
    void rollbackServerWrite() noexcept;

    // Throws the server's error in the store's words.
    [[noreturn]] void serverFailed(const pg::Error &e) const;

    // The SQLite connection of a file store (nullptr on a server store): for the file's own checks.
    sqlite::Connection *file() const { return m_file.get(); }

private:
    void serverExec(const QString &sql);
    void pauseServerRead();
    void resumeServerRead();

    std::unique_ptr<sqlite::Connection> m_file;
    std::unique_ptr<pg::Connection> m_server;
    QString m_shown;
    QString m_schema;
    QString m_serverUser;
    int m_serverReadDepth = 0;
    bool m_serverSnapshotOpen = false;
};

// A write transaction: rolled back unless commit() was reached. On a data file it is the SQLite
// layer's BEGIN IMMEDIATE guard; on a server it takes the store's writer lock at the start. Either
// way two processes that read-then-write the same rows are serialised instead of both acting on
// what they read, so a race has exactly one winner.
class StoreTransaction
{
public:
    explicit StoreTransaction(StoreConnection &db);
    ~StoreTransaction();
    StoreTransaction(const StoreTransaction &) = delete;
    StoreTransaction &operator=(const StoreTransaction &) = delete;

    void commit();

private:
    StoreConnection &m_db;
    std::optional<sqlite::Transaction> m_file;
    bool m_done = false;
};
