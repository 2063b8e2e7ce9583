#pragma once

#include "platform/postgres/Statement.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

struct pg_conn;

namespace pg {

// Connection keywords of libpq (host, port, dbname, user, password, service, options, ...), handed
// to the library as separate values: nothing is pasted into a connection string.
using Parameters = QList<QPair<QByteArray, QString>>;

// One session with a PostgreSQL server through libpq. Statements are prepared on the server once
// per session and reused; every failure throws pg::Error.
class Connection
{
public:
    // Connects; throws pg::Error (needsPassword() of the error's connection is not kept: see
    // connect()).
    explicit Connection(const Parameters &parameters);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Whether a connection with these parameters failed only for want of a password, which the
    // caller may then ask for and pass as "password". Connects once to find out.
    static bool needsPassword(const Parameters &parameters);

    // Runs statements without parameters or results (transaction control, schema).
    void exec(const QString &sql);
    // A statement prepared once per session, keyed by the text's address: sql must be a string
    // literal; it uses $1, $2, ... for parameters.
    Statement query(const char *sql);
    bool inTransaction() const;
    bool isLost() const;

private:
    pg_conn *m_conn = nullptr;
    QHash<const char *, QPair<QByteArray, int>> m_prepared; // name, parameter count
};

} // namespace pg
