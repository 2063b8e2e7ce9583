#include "platform/versionstore/StoreConnection.h"

#include "platform/versionstore/StoreTransaction.h"
#include "platform/versionstore/VssError.h"

#include <QDir>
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
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    exec(QStringLiteral("PRAGMA foreign_keys = ON"));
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
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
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

qint64 StoreConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int StoreConnection::changes() const
{
    return sqlite3_changes(m_db);
}

StoreStatement::~StoreStatement()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

StoreStatement &StoreStatement::bind(int pos, qint64 value)
{
    sqlite3_bind_int64(m_stmt, pos, value);
    return *this;
}

StoreStatement &StoreStatement::bind(int pos, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(m_stmt, pos, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

StoreStatement &StoreStatement::bindBlob(int pos, const QByteArray &value)
{
    sqlite3_bind_blob(m_stmt, pos, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
}

StoreStatement &StoreStatement::bindNull(int pos)
{
    sqlite3_bind_null(m_stmt, pos);
    return *this;
}

bool StoreStatement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db.fail(QStringLiteral("The version store could not complete the step"));
}

void StoreStatement::run()
{
    while (next()) {
    }
}

qint64 StoreStatement::integer(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

QString StoreStatement::text(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col));
}

QByteArray StoreStatement::blob(int col) const
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, col));
    const int n = sqlite3_column_bytes(m_stmt, col);
    return p ? QByteArray(p, n) : QByteArray("");
}

bool StoreStatement::isNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

StoreTransaction::StoreTransaction(StoreConnection &db) : m_db(db)
{
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

StoreTransaction::~StoreTransaction()
{
    if (!m_done) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (const KovraError &) {
            // SQLite has already rolled back when the failing step ended the transaction.
        }
    }
}

void StoreTransaction::commit()
{
    m_db.exec(QStringLiteral("COMMIT"));
    m_done = true;
}
