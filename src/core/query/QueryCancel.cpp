#include "core/query/QueryCancel.h"

#include "platform/dataaccess/Connection.h"

void QueryCancel::cancel()
{
    m_cancelled.store(true);
    QMutexLocker lock(&m_lock);
    if (m_connection)
        m_connection->Cancel();
}

void QueryCancel::attach(Connection *connection)
{
    QMutexLocker lock(&m_lock);
    m_connection = connection;
    // A cancel that came while the connection was being opened reaches its first command.
    if (m_cancelled.load())
        m_connection->Cancel();
}

void QueryCancel::detach()
{
    QMutexLocker lock(&m_lock);
    m_connection = nullptr;
}
