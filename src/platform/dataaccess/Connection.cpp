#include "platform/dataaccess/Connection.h"

#include "platform/dataaccess/ConnectionText.h"
#include "platform/dataaccess/DataAccessErrors.h"
#include "platform/dataaccess/EmbeddedProvider.h"
#include "platform/dataaccess/OdbcProvider.h"
#include "platform/localdb/LocalDb.h"

Connection::Connection() = default;

Connection::~Connection()
{
    Close();
}

void Connection::Open(const QString &connectionString)
{
    Close();
    m_errors.clear();
    const ConnectionText text = ConnectionText::parse(connectionString);
    const bool embedded = localdb::isEmbeddedServerName(text.value(QStringLiteral("Server")).trimmed());
    if (embedded)
        m_session = EmbeddedProvider::open(text, m_errors);
    else
        m_session = OdbcProvider::open(text, m_errors);
    m_embedded = embedded;
    m_connectionString = connectionString;
}

void Connection::Close()
{
    if (m_session) {
        m_session->close();
        m_session.reset();
    }
    m_embedded = false;
}

ProviderSession &Connection::session()
{
    if (!m_session)
        throw DataAccess::objectClosedError(DataAccess::connectionSource());
    return *m_session;
}

Recordset Connection::Execute(const QString &commandText)
{
    ProviderSession &s = session();
    m_errors.clear();
    return Recordset(s.execute(commandText, m_errors));
}

Recordset Connection::Execute(const QString &commandText, const RowSink &rows)
{
    ProviderSession &s = session();
    m_errors.clear();
    return Recordset(s.executeStreaming(commandText, m_errors, rows));
}

Recordset Connection::FailedPart() const
{
    return m_session ? Recordset(m_session->failedPart()) : Recordset();
}

void Connection::Cancel()
{
    if (m_session)
        m_session->cancel();
}

void Connection::ParseOnly(const QString &batch)
{
    ProviderSession &s = session();
    m_errors.clear();
    s.parseOnly(batch, m_errors);
}

QStringList Connection::DatabaseNames()
{
    ProviderSession &s = session();
    m_errors.clear();
    return s.databaseNames(m_errors);
}
