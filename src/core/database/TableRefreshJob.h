#pragma once

#include "core/connections/KOVRASQL.h"
#include "core/model/KOVRAObjectNonVSS.h"

#include <QString>
#include <optional>

class JobContext;

// The read of a table node's refresh, prepared by KOVRADatabase::PrepareTableRefreshJob on the
// window's thread and run on a worker: it opens a database connection of its own (an unopened one
// where the window's is not open), reads where the table stands on a copy of it and closes the
// connection again. KOVRADatabase::RefreshTable applies the read to the window's table. A cancel
// stops the command running on the connection and ends the run with JobCancelled.
class TableRefreshJob
{
public:
    KOVRAObjectNonVSS::RefreshRead run(JobContext &context) const;

private:
    friend class KOVRADatabase;
    TableRefreshJob() = default;

    QString m_dbid;
    QString m_name;
    QString m_owner;
    std::optional<KOVRASQL::Login> m_sql; // none: the window's connection is closed
};
