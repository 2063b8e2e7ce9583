#include "core/sync/SyncApplyJob.h"

#include "core/jobs/HandedBackError.h"
#include "core/sync/SyncApply.h"

#include <cmath>

namespace SyncApplyJob {

SyncApplyOutcome Run(const JobContext &context, std::shared_ptr<KOVRAObjectSource> objects,
                     const OwnObjectModel::Logins &logins, SyncResultRows rows)
{
    SyncApplyOutcome outcome;
    if (!objects) {
        auto own = std::make_shared<OwnObjectModel>(logins);
        // What the store refused while a kind was read comes first, also when a later read fails.
        handingBackErrors(context, outcome.error, [&] {
            for (const auto &kind : own->GetItemsForSyncronisation()) {
                context.checkCancelled();
                own->GetObjectObjects(kind->Key(), outcome.notices);
            }
        });
        if (outcome.error) {
            outcome.stoppedByError = true;
            return outcome;
        }
        objects = own;
    }
    outcome.objects = objects;
    // The connections are not attached: a cancel must not stop an object's command halfway.
    SyncApplyRun run(*objects, rows, [&outcome](int row) { outcome.appliedRows << row; });
    bool more = run.total() > 0;
    while (more) {
        if (context.isCancelled()) {
            outcome.cancelled = true;
            break;
        }
        more = run.Step();
        const int percent = int(std::nearbyint(100.0 * run.processed() / std::max(1, run.total())));
        context.report(run.processed(), QString(), percent);
    }
    outcome.processed = run.processed();
    outcome.stoppedByError = run.stoppedByError();
    outcome.backups = run.backups();
    outcome.notices += run.notices();
    outcome.error = run.error();
    return outcome;
}

} // namespace SyncApplyJob
