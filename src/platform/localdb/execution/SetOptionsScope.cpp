#include "platform/localdb/execution/SetOptionsScope.h"

#include "platform/localdb/builtins/DateBuiltins.h"
#include "platform/localdb/execution/ExecutionContext.h"

namespace localdb {

SetOptionsScope::SetOptionsScope(ExecutionContext &context)
    : m_context(context), m_noCount(context.noCount), m_dayFirst(context.dayFirst),
      m_dateFirst(context.dateFirst), m_british(context.british), m_rowCountLimit(context.rowCountLimit),
      m_identityInsert(context.identityInsert), m_quotedIdentifier(context.quotedIdentifier),
      m_xactAbort(context.xactAbort), m_implicitTransactions(context.implicitTransactions), m_ansiWarnings(context.ansiWarnings), m_ansiNulls(context.ansiNulls),
      m_concatNullYieldsNull(context.concatNullYieldsNull), m_arithAbort(context.arithAbort),
      m_arithIgnore(context.arithIgnore),
      m_lockTimeout(context.lockTimeout)
{
}

SetOptionsScope::~SetOptionsScope()
{
    m_context.noCount = m_noCount;
    m_context.implicitTransactions = m_implicitTransactions;
    m_context.dayFirst = m_dayFirst;
    setDayFirst(m_dayFirst); // the date reader keeps its own copy for the functions SQLite calls
    m_context.dateFirst = m_dateFirst;
    m_context.british = m_british;
    m_context.rowCountLimit = m_rowCountLimit;
    m_context.identityInsert = m_identityInsert;
    m_context.quotedIdentifier = m_quotedIdentifier;
    m_context.xactAbort = m_xactAbort;
    m_context.ansiWarnings = m_ansiWarnings;
    m_context.ansiNulls = m_ansiNulls;
    m_context.concatNullYieldsNull = m_concatNullYieldsNull;
    m_context.arithAbort = m_arithAbort;
    m_context.arithIgnore = m_arithIgnore;
    // Whether the server gives the caller its LOCK_TIMEOUT back is not known: @@LOCK_TIMEOUT is
    // refused until the session sets it again.
    if (m_context.lockTimeout != m_lockTimeout)
        m_context.lockTimeout = std::nullopt;
}

} // namespace localdb
