#include "core/database/TableRefreshJob.h"

#include "core/jobs/JobContext.h"
#include "core/objects/KOVRATable.h"

#include <QScopeGuard>

KOVRAObjectNonVSS::RefreshRead TableRefreshJob::run(JobContext &context) const
{
    auto sql = std::make_shared<KOVRASQL>();
    // The connection ends here, on the thread that opened it.
    const auto close = qScopeGuard([&] { sql->CloseConnection(); });
    if (m_sql)
        sql->OpenOwnConnection(*m_sql);
    context.checkCancelled();

    KOVRATable table;
    table.SetDBID(m_dbid);
    table.SetName(m_name);
    table.SetOwner(m_owner);
    table.SetActiveDBConnection(sql);
    KOVRAObjectNonVSS::RefreshRead read;
    {
        std::optional<AttachedConnection> attached;
        if (sql->DBConn())
            attached.emplace(context, *sql->DBConn());
        read = table.ReadRefresh();
    }
    table.SetActiveDBConnection(nullptr);
    context.checkCancelled();
    return read;
}
