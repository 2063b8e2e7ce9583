#include "platform/versionstore/StoreConnection.h"

#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace {
// How long a step waits for another process that holds the data file before it gives up.
constexpr int kBusyTimeoutMs = 10000;
} // namespace

StoreConnection::StoreConnection(const QString &path, bool create) : m_path(path)
{
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        VssError::raise(
            VssError::kNotAStore,
            QStringLiteral("The store's data file '%1' cannot be opened: %2").arg(QDir::toNativeSeparators(path), why));
    }
    // The data file holds the users' password hashes: never readable by others. The group keeps
    // access, as a team shares a store on one machine through it; SQLite gives its journal the
    // same mode.
    if (create)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::WriteGroup);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(QStringLiteral("PRAGMA cache_size = -65536")); // 64 MiB: a large store's items and versions stay in memory
}

StoreConnection::~StoreConnection()
{
    for (sqlite3_stmt *s : std::as_const(m_cache))
        sqlite3_finalize(s);
    sqlite3_close(m_db);
}

void StoreConnection::fail(const QString &what) const
{
    const int code = sqlite3_errcode(m_db) & 0xff;
    QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        why = QStringLiteral("the store is busy with another user's work; try again");
    if (code == SQLITE_CORRUPT)
        VssError::raise(VssError::kDamaged,
                        QStringLiteral("The version store's data file '%1' is damaged (%2); run 'kovra-store check' "
                                       "on the store to see what is affected")
                            .arg(QDir::toNativeSeparators(m_path), why));
    if (code == SQLITE_NOTADB)
        VssError::raise(VssError::kNotAStore,
                        QStringLiteral("'%1' is not a version store (%2)").arg(QDir::toNativeSeparators(m_path), why));
    VssError::raise(VssError::kStoreFailure, QStringLiteral("%1: %2").arg(what, why));
}

void StoreConnection::exec(const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        fail(QStringLiteral("The version store could not complete the step"));
    }
}

StoreStatement StoreConnection::query(const char *sql)
{
    // Keyed by the literal's address: every call site passes a string literal.
    sqlite3_stmt *&stmt = m_cache[sql];
    if (!stmt && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        stmt = nullptr;
        m_cache.remove(sql);
        fail(QStringLiteral("The version store could not read its data file"));
    }
    return StoreStatement(*this, stmt);
}

bool StoreConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

void StoreConnection::beginRead()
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

void StoreConnection::endRead()
{
    if (m_readDepth == 0 || --m_readDepth > 0)
        return;
    try {
        pauseRead();
    } catch (const std::exception &) {
        // Ending a read transaction releases nothing but the lock: a failure leaves SQLite to end it.
    }
}

void StoreConnection::resumeRead()
{
    if (m_readDepth > 0 && !inTransaction())
        exec(QStringLiteral("BEGIN"));
}

void StoreConnection::pauseRead()
{
    if (inTransaction())
        exec(QStringLiteral("COMMIT"));
}

qint64 StoreConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int StoreConnection::changes() const
{
    return sqlite3_changes(m_db);
}
