#pragma once

#include "platform/sqlite/FailurePolicy.h"
#include "platform/sqlite/Statement.h"

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

enum class OpenMode { Existing, Create };

// One SQLite database file: extended result codes, a busy timeout so that other processes' work is
// waited for instead of failing at once, foreign keys on, and double-quoted words taken only as
// identifiers (a misspelt column fails instead of becoming a string). Prepared statements are
// cached per connection (the one statement cache of the program's SQLite files). Every refusal of
// SQLite goes through the owner's FailurePolicy.
class Connection
{
public:
    Connection(const QString &path, OpenMode mode, const FailurePolicy &policy = FailurePolicy::throwing());
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    // Runs statements without results (schema, pragmas, transaction control).
    void exec(const QString &sql);
    // A statement from the cache keyed by its text, compiled on first use. A cached statement is
    // lent to one user at a time: a text asked for again while its statement is still out (a nested
    // use, such as a function the statement calls running the same text) is compiled for that one
    // use, so neither user resets the other's run. The cache holds at most kCacheLimit texts; when
    // it is full, the statements not out on loan are dropped and compile again on their next use,
    // so a stream of texts that never repeat (generated queries) cannot grow it without bound.
    Statement cached(const QString &sql);
    // A statement from the cache keyed by the text's address: sql must be a string literal. Saves
    // hashing the text on the hot paths that run the same few statements over and over. Lent as
    // cached() lends; the literals are few, so this part is never dropped.
    Statement query(const char *sql);
    // A statement compiled for one use.
    Statement prepare(const QString &sql);
    // Finalizes every cached statement; none may be out on loan.
    void clearCache();

    qint64 changes() const;
    qint64 lastInsertId() const;
    bool inTransaction() const;

    // A read snapshot: from beginRead to the matching endRead (calls nest) the reads run in one
    // read transaction, so a run of reads sees one state of the file and takes its locks once
    // instead of once per statement. A Transaction taken meanwhile ends the snapshot before it
    // starts and opens a new one when it ends (pauseRead/resumeRead), so the reads after it see
    // what it wrote. endRead never throws.
    void beginRead();
    void endRead();
    void pauseRead();
    void resumeRead();

    static constexpr int kBusyTimeoutMs = 10000;
    static constexpr int kCacheLimit = 512;

    [[noreturn]] void fail(Stage stage, int code, const QString &message) const;

private:
    // A cached statement and whether a Statement holds it now. Each entry is allocated on its own,
    // so that the flag a lent Statement clears stays where it is while other texts are added.
    struct CacheEntry
    {
        sqlite3_stmt *stmt = nullptr;
        bool onLoan = false;
    };
    sqlite3_stmt *compileHandle(const char *sql, int bytes, unsigned flags);
    Statement lend(CacheEntry &entry);
    void dropIdle();

    sqlite3 *m_db = nullptr;
    QString m_path;
    const FailurePolicy *m_policy;
    QHash<QString, CacheEntry *> m_cache;
    QHash<const char *, CacheEntry *> m_literalCache;
    int m_readDepth = 0;
    bool m_snapshotOpen = false; // the open transaction is the read snapshot's
};

} // namespace sqlite
