#include "platform/versionstore/StoreStatement.h"

#include "platform/versionstore/StoreConnection.h"

#include <sqlite3.h>

StoreStatement::~StoreStatement()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

// A value SQLite refuses (too large, no memory) would otherwise stay NULL and the step would run
// with it, storing nothing in its place: every refusal is thrown.
void StoreStatement::checkBind(int rc)
{
    if (rc != SQLITE_OK)
        m_db.fail(QStringLiteral("The version store could not take the value"));
}

StoreStatement &StoreStatement::bind(int pos, qint64 value)
{
    checkBind(sqlite3_bind_int64(m_stmt, pos, value));
    return *this;
}

StoreStatement &StoreStatement::bind(int pos, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    checkBind(
        sqlite3_bind_text64(m_stmt, pos, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

StoreStatement &StoreStatement::bindBlob(int pos, const QByteArray &value)
{
    checkBind(sqlite3_bind_blob64(m_stmt, pos, value.constData(), sqlite3_uint64(value.size()), SQLITE_TRANSIENT));
    return *this;
}

StoreStatement &StoreStatement::bindNull(int pos)
{
    checkBind(sqlite3_bind_null(m_stmt, pos));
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
