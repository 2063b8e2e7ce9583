#include "core/model/ObjectStoreJob.h"

#include "core/jobs/JobContext.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/Connection.h"

StoreJobResult RunStoreJob(JobContext &context, const StoreJobSubject &subject, StoreJobStep step)
{
    KOVRAVSS store;
    store.OpenOwnConnection(subject.store);
    KOVRASQL sql;
    if (subject.database)
        sql.AdoptConnection(*subject.database, KOVRASQL::OpenLogin(*subject.database));
    // The last point at which stopping leaves the item as it was.
    context.checkCancelled();
    StoreJobResult result;
    if (step == StoreJobStep::CheckOut) {
        result.done = store.CheckOutOrThrow(subject.itemName);
    } else {
        result.done = step == StoreJobStep::UndoCheckout ? store.UndoCheckoutOrThrow(subject.itemName) : true;
        try {
            result.latestDone = store.GetLatestVersionOrThrow(subject.itemName);
        } catch (const KovraError &e) {
            result.latestDone = false;
            result.latestFailure = e.description();
        }
        if (step == StoreJobStep::GetLatest)
            result.done = result.latestDone;
    }
    // The step is taken: what follows only reads, and a failure leaves the reading to the window.
    try {
        result.state = KOVRAObjectVSS::ReadState(*subject.kind, subject.dbid, sql, store,
                                                 KOVRAObjectVSS::StateRead::WithDescription);
    } catch (const KovraError &) {
        result.state.reset();
    }
    return result;
}
