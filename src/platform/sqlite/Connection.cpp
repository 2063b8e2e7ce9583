#include "platform/sqlite/Connection.h"

#include <QFile>
#include <sqlite3.h>

namespace sqlite {

Connection::Connection(const QString &path, OpenMode mode, const FailurePolicy &policy)
    : m_path(path), m_policy(&policy)
{
    const int flags =
        SQLITE_OPEN_READWRITE | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_policy->report(Stage::Open, rc, why, m_path);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    try {
        exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
        sqlite3_close_v2(m_db);
        throw;
    }
}

Connection::~Connection()
{
    clearCache();
    sqlite3_close_v2(m_db);
}

void Connection::fail(Stage stage, int code, const QString &message) const
{
    m_policy->report(stage, code, message, m_path);
}

void Connection::exec(const QString &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString why = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        fail(Stage::Step, rc, why);
    }
}

sqlite3_stmt *Connection::compileHandle(const char *sql, int bytes, unsigned flags)
{
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql, bytes, flags, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(Stage::Prepare, rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    return stmt;
}

Statement Connection::lend(CacheEntry &entry)
{
    entry.onLoan = true;
    return Statement(m_db, entry.stmt, &entry.onLoan, *m_policy, m_path);
}

Statement Connection::cached(const QString &sql)
{
    if (CacheEntry *entry = m_cache.value(sql))
        return entry->onLoan ? prepare(sql) : lend(*entry);
    if (m_cache.size() >= kCacheLimit)
        dropIdle();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = compileHandle(utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT);
    return lend(**m_cache.insert(sql, new CacheEntry{stmt}));
}

Statement Connection::query(const char *sql)
{
    if (CacheEntry *entry = m_literalCache.value(sql))
        return entry->onLoan ? prepare(QString::fromUtf8(sql)) : lend(*entry);
    sqlite3_stmt *stmt = compileHandle(sql, -1, SQLITE_PREPARE_PERSISTENT);
    return lend(**m_literalCache.insert(sql, new CacheEntry{stmt}));
}

Statement Connection::prepare(const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    return Statement(m_db, compileHandle(utf8.constData(), int(utf8.size()), 0), nullptr, *m_policy, m_path);
}

void Connection::dropIdle()
{
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if ((*it)->onLoan) {
            ++it;
        } else {
            sqlite3_finalize((*it)->stmt);
            delete *it;
            it = m_cache.erase(it);
        }
    }
}

void Connection::clearCache()
{
    for (CacheEntry *entry : std::as_const(m_cache)) {
        sqlite3_finalize(entry->stmt);
        delete entry;
    }
    for (CacheEntry *entry : std::as_const(m_literalCache)) {
        sqlite3_finalize(entry->stmt);
        delete entry;
    }
    m_cache.clear();
    m_literalCache.clear();
}

qint64 Connection::changes() const
{
    return sqlite3_changes64(m_db);
}

qint64 Connection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

void Connection::beginRead()
{
    if (m_readDepth++ > 0)
        return;
    try {
        resumeRead();
    } catch (...) {
        m_readDepth = 0; // no snapshot: no endRead will come
        throw;
    }
}

void Connection::endRead()
{
    if (m_readDepth == 0 || --m_readDepth > 0)
        return;
    try {
        pauseRead();
    } catch (const std::exception &) {
        // Ending a read transaction releases nothing but the lock: a failure leaves SQLite to end it.
    }
}

void Connection::resumeRead()
{
    if (m_readDepth > 0 && !inTransaction()) {
        exec(QStringLiteral("BEGIN"));
        m_snapshotOpen = true;
    }
}

void Connection::pauseRead()
{
    // Only the snapshot's own transaction: a write transaction of the connection is its guard's.
    if (!m_snapshotOpen)
        return;
    m_snapshotOpen = false;
    if (inTransaction())
        exec(QStringLiteral("COMMIT"));
}

} // namespace sqlite
