#pragma once

#include "platform/localdb/SqliteStatement.h"

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace localdb {

// One SQLite database file opened for the embedded server: WAL journal, a busy timeout so that
// sessions of other processes wait instead of failing, foreign keys on. Keeps a cache of prepared
// statements keyed by their text, so repeated catalogue queries are compiled once.
class SqliteConnection
{
public:
    // Opens (and with create, creates) the file. Throws SqliteError.
    SqliteConnection(const QString &path, bool create);
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    ~SqliteConnection();

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    // Runs statements without results (schema, pragmas, transaction control).
    void exec(const QString &sql);
    // A statement from the cache (reset and unbound), compiled on first use.
    SqliteStatement cached(const QString &sql);
    // A statement compiled for one use.
    SqliteStatement prepare(const QString &sql);
    void clearCache();

    qint64 changes() const;
    bool inTransaction() const;

    static constexpr int kBusyTimeoutMs = 10000;

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt *> m_cache;
};

} // namespace localdb
