#include "platform/postgres/Statement.h"

#include "platform/postgres/Error.h"

#include <libpq-fe.h>
#include <vector>

namespace pg {

namespace {
constexpr Oid kByteaOid = 17;
} // namespace

void raise(pg_conn *conn, pg_result *result)
{
    const bool lost = PQstatus(conn) != CONNECTION_OK;
    QString state;
    QString message;
    if (result) {
        state = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        PQclear(result);
    }
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    throw Error(state, message, lost);
}

Statement::Statement(pg_conn *conn, QByteArray name, int params)
    : m_conn(conn), m_name(std::move(name)), m_params(params)
{}

Statement::Statement(Statement &&other) noexcept
    : m_conn(other.m_conn), m_name(std::move(other.m_name)), m_params(std::move(other.m_params)),
      m_result(other.m_result), m_row(other.m_row)
{
    other.m_result = nullptr;
}

Statement::~Statement()
{
    PQclear(m_result);
}

Statement::Param &Statement::param(int index)
{
    if (index < 1 || index > m_params.size())
        throw Error(QString(), QStringLiteral("parameter %1 of %2 does not exist").arg(index).arg(m_params.size()),
                    false);
    return m_params[index - 1];
}

Statement &Statement::bind(int index, qint64 value)
{
    param(index) = {.value = QByteArray::number(value), .null = false};
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    // The server refuses NUL in text: say so here instead of sending a truncated value.
    if (value.contains(QChar(0)))
        throw Error(QStringLiteral("22021"), QStringLiteral("a text value holds a NUL character"), false);
    param(index) = {.value = value.toUtf8(), .null = false};
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &value)
{
    param(index) = {.value = value.isNull() ? QByteArray("") : value, .null = false, .binary = true};
    return *this;
}

Statement &Statement::bindNull(int index)
{
    param(index) = Param{};
    return *this;
}

bool Statement::step()
{
    if (!m_result) {
        const int n = int(m_params.size());
        std::vector<const char *> values(n);
        std::vector<int> lengths(n);
        std::vector<int> formats(n);
        for (int i = 0; i < n; ++i) {
            const Param &p = m_params[i];
            values[i] = p.null ? nullptr : p.value.constData();
            lengths[i] = int(p.value.size());
            formats[i] = p.binary ? 1 : 0;
        }
        m_result = PQexecPrepared(m_conn, m_name.constData(), n, values.data(), lengths.data(), formats.data(), 0);
        const ExecStatusType status = PQresultStatus(m_result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            pg_result *failed = m_result;
            m_result = nullptr;
            raise(m_conn, failed);
        }
        m_row = -1;
    }
    return ++m_row < PQntuples(m_result);
}

void Statement::run()
{
    while (step()) {
    }
}

qint64 Statement::changes() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result)).toLongLong() : 0;
}

bool Statement::isNull(int col) const
{
    return PQgetisnull(m_result, m_row, col) != 0;
}

qint64 Statement::integer(int col) const
{
    const char *v = PQgetvalue(m_result, m_row, col);
    // Booleans come as "t"/"f" in text form.
    if (v[0] == 't' && v[1] == 0)
        return 1;
    return QByteArray::fromRawData(v, PQgetlength(m_result, m_row, col)).toLongLong();
}

QString Statement::text(int col) const
{
    if (isNull(col))
        return QString();
    return QString::fromUtf8(PQgetvalue(m_result, m_row, col), PQgetlength(m_result, m_row, col));
}

QByteArray Statement::blob(int col) const
{
    if (isNull(col))
        return QByteArray();
    const char *v = PQgetvalue(m_result, m_row, col);
    const int n = PQgetlength(m_result, m_row, col);
    if (PQftype(m_result, col) != kByteaOid)
        return QByteArray(v, n);
    // Text form of bytea: "\x" and two hex digits a byte.
    if (n >= 2 && v[0] == '\\' && v[1] == 'x')
        return QByteArray::fromHex(QByteArray::fromRawData(v + 2, n - 2));
    size_t len = 0;
    unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &len);
    QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(len));
    PQfreemem(raw);
    return out;
}

} // namespace pg
