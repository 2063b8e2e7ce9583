#pragma once

#include <QSet>

#include <optional>

namespace localdb {

class ExecutionContext;

// The SET options a procedure, a trigger or a dynamic batch (EXEC of a text, sp_executesql) changes
// only for itself: the server gives the caller back its own settings when that module returns, by
// any way out. Holding them here keeps a SET NOCOUNT, XACT_ABORT, DATEFORMAT ... inside a procedure
// from changing silently how the caller's statements after the call behave.
class SetOptionsScope
{
public:
    explicit SetOptionsScope(ExecutionContext &context);
    ~SetOptionsScope();
    SetOptionsScope(const SetOptionsScope &) = delete;
    SetOptionsScope &operator=(const SetOptionsScope &) = delete;

private:
    ExecutionContext &m_context;
    bool m_noCount;
    bool m_dayFirst;
    int m_dateFirst;
    bool m_british;
    qint64 m_rowCountLimit;
    QSet<qint64> m_identityInsert;
    bool m_quotedIdentifier;
    bool m_xactAbort;
    bool m_implicitTransactions;
    bool m_ansiWarnings;
    bool m_ansiNulls;
    bool m_concatNullYieldsNull;
    std::optional<bool> m_arithAbort;
    bool m_arithIgnore;
    std::optional<int> m_lockTimeout;
};

} // namespace localdb
