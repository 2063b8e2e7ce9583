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

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
    QHash<const char *, struct sqlite3_stmt *> m_cache;
};
