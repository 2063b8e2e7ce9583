#include "core/projects/SyncHistoryJob.h"

#include <memory>

namespace {
// A project record that reaches the store through a connection of its own.
KOVRAProject projectOn(const std::optional<KOVRAVSS::Login> &store)
{
    KOVRAProject project;
    auto own = std::make_shared<KOVRAVSS>();
    if (store)
        own->OpenOwnConnection(*store);
    project.SetVSS(std::move(own));
    return project;
}
} // namespace

namespace SyncHistoryJob {

std::optional<KOVRAVSS::Login> StoreLoginOf(const KOVRAProject &project)
{
    if (!project.VSS() || !project.VSS()->ConnectionOpen())
        return std::nullopt;
    return project.VSS()->CurrentLogin();
}

FirstConnection ReadFirstConnection(const std::optional<KOVRAVSS::Login> &store)
{
    return projectOn(store).IsFirstUserToConnect();
}

OperationNotices Record(const std::optional<KOVRAVSS::Login> &store, const QString &comment)
{
    return projectOn(store).ProjectWasSyncronized(comment);
}

} // namespace SyncHistoryJob
