#include "platform/postgres/Connection.h"

#include "platform/postgres/Error.h"

#include <libpq-fe.h>
#include <vector>

namespace pg {

namespace {

pg_conn *connect(const Parameters &parameters)
{
    std::vector<QByteArray> values;
    std::vector<const char *> keys;
    std::vector<const char *> vals;
    values.reserve(parameters.size() + 1);
    for (const auto &[key, value] : parameters) {
        if (value.isEmpty())
            continue;
        values.push_back(value.toUtf8());
        keys.push_back(key.constData());
        vals.push_back(values.back().constData());
    }
    // A server that accepts and never answers must not hang the caller.
    keys.push_back("connect_timeout");
    vals.push_back("10");
    keys.push_back("client_encoding");
    vals.push_back("UTF8");
    keys.push_back(nullptr);
    vals.push_back(nullptr);
    return PQconnectdbParams(keys.data(), vals.data(), 0);
}

// SQLite-style numbered parameters (?1) become the server's ($1), outside quoted text, so one
// statement text serves both kinds of store. Answers the highest parameter number.
int toServerParameters(const char *sql, QByteArray &out)
{
    int highest = 0;
    char quote = 0;
    for (const char *p = sql; *p; ++p) {
        const char c = *p;
        if (quote) {
            quote = c == quote ? 0 : quote;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if ((c == '?' || c == '$') && p[1] >= '0' && p[1] <= '9') {
            int n = 0;
            out += '$';
            while (p[1] >= '0' && p[1] <= '9') {
                n = n * 10 + (p[1] - '0');
                out += *++p;
            }
            highest = std::max(highest, n);
            continue;
        }
        out += c;
    }
    return highest;
}

} // namespace

Connection::Connection(const Parameters &parameters) : m_conn(connect(parameters))
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQfinish(m_conn);
        m_conn = nullptr;
        throw Error(QStringLiteral("08001"), why, true);
    }
    // Notices (a table exists already, ...) are the server's business, not the user's terminal's.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
}

Connection::~Connection()
{
    PQfinish(m_conn);
}

bool Connection::needsPassword(const Parameters &parameters)
{
    pg_conn *conn = connect(parameters);
    const bool needs = PQstatus(conn) != CONNECTION_OK && PQconnectionNeedsPassword(conn);
    PQfinish(conn);
    return needs;
}

void Connection::exec(const QString &sql)
{
    pg_result *r = PQexec(m_conn, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        raise(m_conn, r);
    PQclear(r);
}

Statement Connection::query(const char *sql)
{
    auto it = m_prepared.constFind(sql);
    if (it == m_prepared.constEnd()) {
        QByteArray text;
        const int params = toServerParameters(sql, text);
        const QByteArray name = "kovra_" + QByteArray::number(m_prepared.size() + 1);
        pg_result *r = PQprepare(m_conn, name.constData(), text.constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            raise(m_conn, r);
        PQclear(r);
        it = m_prepared.insert(sql, {name, params});
    }
    return Statement(m_conn, it->first, it->second);
}

bool Connection::inTransaction() const
{
    return PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

bool Connection::isLost() const
{
    return PQstatus(m_conn) != CONNECTION_OK;
}

} // namespace pg
