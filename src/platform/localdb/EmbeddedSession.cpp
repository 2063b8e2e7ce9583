#include "platform/localdb/EmbeddedSession.h"

#include "platform/localdb/builtins/DateBuiltins.h"
#include "platform/localdb/catalogue/UserTypes.h"

#include "platform/localdb/execution/BatchExecutor.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/sqlite/SqliteError.h"

namespace localdb {

BatchResult EmbeddedSession::execute(const QString &batch)
{
    m_context.interruptRequested.store(false);
    if (waitCommandDelay(&m_context.interruptRequested))
        raise(Messages::queryCancelled(0));
    setDayFirst(m_context.dayFirst);
    const UserTypes::Scope types(m_context);
    try {
        m_context.openCommitGroup();
        return BatchExecutor(m_context, batch).run();
    } catch (const SqliteError &e) {
        if (m_context.interruptRequested.load())
            raise(Messages::queryCancelled(0));
        // Failures of the storage itself (disk full, a file locked beyond the busy timeout).
        raiseStorageFailure(e.code(), e.message(), m_context.database(), 0);
    }
}

BatchResult EmbeddedSession::execute(const QString &batch, const RowSink &rows)
{
    m_context.rowSink = rows;
    try {
        BatchResult result = execute(batch);
        flushResultSets(result, rows);
        m_context.rowSink = nullptr;
        return result;
    } catch (...) {
        m_context.rowSink = nullptr;
        throw;
    }
}

void EmbeddedSession::syncCommitted()
{
    try {
        m_context.syncCommitted();
    } catch (const SqliteError &e) {
        raiseStorageFailure(e.code(), e.message(), m_context.database(), 0);
    }
}

bool EmbeddedSession::parseOnly(const QString &batch, ServerMessage *error)
{
    waitCommandDelay();
    const bool previous = m_context.parseOnly;
    const UserTypes::Scope types(m_context);
    try {
        m_context.parseOnly = true;
        BatchExecutor(m_context, batch).check();
        m_context.parseOnly = previous;
        return true;
    } catch (const ServerError &e) {
        m_context.parseOnly = previous;
        if (error)
            *error = e.message();
        return false;
    } catch (const SqliteError &e) {
        m_context.parseOnly = previous;
        if (error)
            try {
                raiseStorageFailure(e.code(), e.message(), m_context.database(), 0);
            } catch (const ServerError &mapped) {
                *error = mapped.message();
            }
        return false;
    }
}

} // namespace localdb
