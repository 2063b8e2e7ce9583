#include "platform/serverservices/SqlServerSession.h"

#include "platform/dataaccess/ConnectionText.h"

namespace {
QString dmoSource()
{
    return QStringLiteral("Microsoft SQL-DMO");
}
} // namespace

void SqlServerSession::Connect(const QString &server, const QString &login, const QString &password, bool loginSecure)
{
    Close();
    const ConnectionText text = ConnectionText::forSqlServer(server, QString(), login, password, loginSecure);
    try {
        m_conn.Open(text.toString());
    } catch (const KovraError &e) {
        const QString state = e.sqlState();
        if (state == QLatin1String("28000") || e.nativeError() == 18456)
            throw KovraError(kLoginFailed, dmoSource(), e.description(), e.nativeError(), state);
        if (state.startsWith(QLatin1String("08")) || state == QLatin1String("HYT00"))
            throw KovraError(kServerNotFound, dmoSource(), e.description(), e.nativeError(), state);
        throw;
    }
}

void SqlServerSession::Close()
{
    m_conn.Close();
}

QStringList SqlServerSession::Databases()
{
    return m_conn.DatabaseNames();
}

void SqlServerSession::FindDatabase(const QString &name)
{
    if (!Databases().contains(name, Qt::CaseInsensitive))
        throw KovraError(kDatabaseNotFound, dmoSource(),
                         QStringLiteral("[SQL-DMO]The name '%1' was not found in the Databases collection. If the "
                                        "name is a qualified name, use [] to separate various parts of the name, "
                                        "and try again.")
                             .arg(name));
}

void SqlServerSession::ExecuteParseOnly(const QString &batch)
{
    m_conn.ParseOnly(batch);
}
