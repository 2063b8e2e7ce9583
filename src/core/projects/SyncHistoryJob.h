#pragma once

#include "core/common/OperationNotice.h"
#include "core/connections/KOVRAVSS.h"
#include "core/projects/KOVRAProject.h"

#include <QString>
#include <optional>

// The project's synchronisation history read and written as jobs, on a store connection of the
// job's own: the window's store connection is never touched on the worker. store is the login of
// the project's open store connection, taken on the window's thread; nullopt when it is closed,
// and the job's store then stays closed too, so that the answers are those the project's own
// connection would give.
namespace SyncHistoryJob {

// The store login of the project's store connection, or nullopt while it is closed.
std::optional<KOVRAVSS::Login> StoreLoginOf(const KOVRAProject &project);

// What KOVRAProject::IsFirstUserToConnect answers. Throws KovraError when the store cannot be
// opened.
FirstConnection ReadFirstConnection(const std::optional<KOVRAVSS::Login> &store);

// Writes the history's line for comment as KOVRAProject::ProjectWasSyncronized does and hands back
// its notices. Throws as ProjectWasSyncronized does, and KovraError when the store cannot be
// opened.
OperationNotices Record(const std::optional<KOVRAVSS::Login> &store, const QString &comment);

} // namespace SyncHistoryJob
