// SET ROWCOUNT n: a SELECT gives at most n rows until SET ROWCOUNT 0 (or the end of the procedure
// that set it). INSERT, UPDATE, DELETE and MERGE under it are refused (BatchExecutor::dispatch).

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"

namespace localdb {

void BatchExecutor::setRowCount(const Statement &s)
{
    const qint64 rows = setOptionNumber(s);
    if (rows < 0)
        raise(Messages::syntaxNear(m_tokens[s.end - 1]));
    m_context.rowCountLimit = rows;
    m_context.rowCount = 0;
}

QString BatchExecutor::rowCountLimited(const QString &select) const
{
    if (m_context.rowCountLimit <= 0)
        return select;
    return QStringLiteral("SELECT * FROM (") + select + QStringLiteral(") LIMIT ") +
           QString::number(m_context.rowCountLimit);
}

} // namespace localdb
