#include "platform/localdb/SqliteConnection.h"

#include "platform/localdb/SqliteError.h"
#include "platform/localdb/WriteTransaction.h"

#include <QFile>
#include <sqlite3.h>

namespace localdb {

namespace {

[[noreturn]] void fail(sqlite3 *db, int rc)
{
    throw SqliteError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
}

} // namespace

// --- SqliteStatement -------------------------------------------------------------------------

SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt, bool owned) : m_db(db), m_stmt(stmt), m_owned(owned)
{}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_owned(other.m_owned)
{
    other.m_stmt = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    if (!m_stmt)
        return;
    if (m_owned) {
        sqlite3_finalize(m_stmt);
    } else {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

SqliteStatement &SqliteStatement::bind(int index, const QVariant &value)
{
    if (value.isNull())
        return bindNull(index);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Short:
        return bind(index, value.toLongLong());
    case QMetaType::Double:
        if (sqlite3_bind_double(m_stmt, index, value.toDouble()) != SQLITE_OK)
            fail(m_db, sqlite3_errcode(m_db));
        return *this;
    case QMetaType::QByteArray:
        return bind(index, value.toByteArray());
    default:
        return bind(index, value.toString());
    }
}

SqliteStatement &SqliteStatement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, sqlite3_errcode(m_db));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail(m_db, sqlite3_errcode(m_db));
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QByteArray &value)
{
    if (sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(m_db, sqlite3_errcode(m_db));
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        fail(m_db, sqlite3_errcode(m_db));
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(m_db, rc);
}

void SqliteStatement::run()
{
    while (step()) {
    }
    sqlite3_reset(m_stmt);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QString SqliteStatement::columnDeclType(int i) const
{
    const char *t = sqlite3_column_decltype(m_stmt, i);
    return t ? QString::fromUtf8(t) : QString();
}

bool SqliteStatement::isNull(int i) const
{
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}

int SqliteStatement::columnStorage(int i) const
{
    return sqlite3_column_type(m_stmt, i);
}

qint64 SqliteStatement::integer(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}

double SqliteStatement::real(int i) const
{
    return sqlite3_column_double(m_stmt, i);
}

QString SqliteStatement::text(int i) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

QByteArray SqliteStatement::blob(int i) const
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
    return QByteArray(p, sqlite3_column_bytes(m_stmt, i));
}

// --- SqliteConnection ------------------------------------------------------------------------

SqliteConnection::SqliteConnection(const QString &path, bool create) : m_path(path)
{
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw SqliteError(rc, msg);
    }
    // The instance's files hold login hashes and the databases' rows: private to the user, like
    // the instance's folder. SQLite gives its -wal and -shm files the mode of the database file.
    constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if ((QFile::permissions(path) & ~(kPrivate | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        QFile::setPermissions(path, kPrivate);
    sqlite3_extended_result_codes(m_db, 1);
    // Double-quoted words are identifiers only: a misspelt column must fail, not become a string.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;"));
    exec(QStringLiteral("PRAGMA cache_size=-65536")); // 64 MiB: a large database's catalogue stays in memory
}

SqliteConnection::~SqliteConnection()
{
    clearCache();
    sqlite3_close_v2(m_db);
}

void SqliteConnection::exec(const QString &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw SqliteError(rc, msg);
    }
}

SqliteStatement SqliteConnection::cached(const QString &sql)
{
    auto it = m_cache.constFind(sql);
    if (it != m_cache.constEnd())
        return SqliteStatement(m_db, it.value(), false);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    m_cache.insert(sql, stmt);
    return SqliteStatement(m_db, stmt, false);
}

SqliteStatement SqliteConnection::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db, rc);
    return SqliteStatement(m_db, stmt, true);
}

void SqliteConnection::clearCache()
{
    for (sqlite3_stmt *stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
}

qint64 SqliteConnection::changes() const
{
    return sqlite3_changes64(m_db);
}

bool SqliteConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

// --- WriteTransaction ------------------------------------------------------------------------

WriteTransaction::WriteTransaction(SqliteConnection &db) : m_db(db)
{
    if (!m_db.inTransaction()) {
        m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        m_state = Transaction;
    } else {
        m_db.exec(QStringLiteral("SAVEPOINT kovra_statement"));
        m_state = Savepoint;
    }
}

WriteTransaction::~WriteTransaction()
{
    try {
        if (m_state == Transaction)
            m_db.exec(QStringLiteral("ROLLBACK"));
        else if (m_state == Savepoint)
            m_db.exec(QStringLiteral("ROLLBACK TO kovra_statement; RELEASE kovra_statement"));
    } catch (...) {
        // Nothing to undo any more (SQLite ended the transaction itself after a fatal error).
    }
}

void WriteTransaction::commit()
{
    if (m_state == Transaction)
        m_db.exec(QStringLiteral("COMMIT"));
    else if (m_state == Savepoint)
        m_db.exec(QStringLiteral("RELEASE kovra_statement"));
    m_state = Done;
}

} // namespace localdb
