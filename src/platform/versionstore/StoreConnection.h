#pragma once

#include "platform/versionstore/StoreStatement.h"

#include <QHash>
#include <QString>

struct sqlite3;

// The store's SQLite data file. Statements are prepared once per connection and reused; every
// refusal of SQLite is thrown as a VssError with the data file's own message.
class StoreConnection
{
public:
    // Opens an existing data file, or creates it when create is true. Foreign keys are on and a
    // busy data file is waited for a bounded time before the step fails.
    StoreConnection(const QString &path, bool create);
    ~StoreConnection();
    StoreConnection(const StoreConnection &) = delete;
    StoreConnection &operator=(const StoreConnection &) = delete;

    void exec(const QString &sql);
    StoreStatement query(const char *sql);
    qint64 lastInsertId() const;
    int changes() const;
    const QString &path() const { return m_path; }

    [[noreturn]] void fail(const QString &what) const;

    // A read snapshot: from beginRead to the matching endRead (calls nest) the reads run in one
    // read transaction, so a run of reads sees one state of the store and takes its locks once
    // instead of once per statement. A write transaction (StoreTransaction) taken meanwhile ends
    // the snapshot before it starts and opens a new one when it ends, so the reads after it see
    // what it wrote. endRead never throws.
    void beginRead();
    void endRead();
    // For StoreTransaction: ends an open snapshot's transaction, and opens it again.
    void pauseRead();
    void resumeRead();

private:
    bool inTransaction() const;

    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<const char *, struct sqlite3_stmt *> m_cache;
    int m_readDepth = 0;
};
