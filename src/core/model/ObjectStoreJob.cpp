#include "core/model/ObjectStoreJob.h"

#include "core/jobs/JobContext.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/Connection.h"

StoreJobSubject KOVRAObjectVSS::JobSubject() const
{
    StoreJobSubject subject;
    subject.kind = m_kind;
    subject.dbid = m_dbid;
    subject.itemName = ScriptItemName();
    subject.store = StoreLogin();
    if (m_sql && m_sql->ConnectionOpen())
        subject.database = m_sql->CurrentLogin();
    return subject;
}

namespace {
// The job's own connections, as the object's are (a closed database connection stays closed).
void openOwn(const StoreJobSubject &subject, KOVRAVSS &store, KOVRASQL &sql)
{
    store.OpenOwnConnection(subject.store);
    if (subject.database)
        sql.AdoptConnection(*subject.database, KOVRASQL::OpenLogin(*subject.database));
}
} // namespace

KOVRAObjectVSS::ObjectState RunStateJob(JobContext &context, const StoreJobSubject &subject)
{
    KOVRAVSS store;
    KOVRASQL sql;
    openOwn(subject, store, sql);
    context.checkCancelled();
    std::optional<AttachedConnection> attached;
    if (sql.DBConn())
        attached.emplace(context, *sql.DBConn());
    return KOVRAObjectVSS::ReadState(*subject.kind, subject.dbid, sql, store,
                                     KOVRAObjectVSS::StateRead::WithDescription);
}

StoreJobResult RunStoreJob(JobContext &context, const StoreJobSubject &subject, StoreJobStep step)
{
    KOVRAVSS store;
    KOVRASQL sql;
    openOwn(subject, store, sql);
    // The last point at which stopping leaves the item as it was.
    context.checkCancelled();
    StoreJobResult result;
    if (step == StoreJobStep::CheckOut) {
        result.done = store.CheckOut(subject.itemName);
    } else {
        result.done = step == StoreJobStep::UndoCheckout ? store.UndoCheckout(subject.itemName) : true;
        try {
            result.latestDone = store.GetLatestVersion(subject.itemName);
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
