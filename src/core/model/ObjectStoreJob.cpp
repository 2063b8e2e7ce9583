#include "core/model/ObjectStoreJob.h"

#include "core/connections/KOVRAHistoryData.h"
#include "core/connections/StoreErrorNotices.h"
#include "core/jobs/JobContext.h"
#include "core/model/KOVRADescription.h"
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

ObjectOperationSubject KOVRAObjectVSS::OperationSubject() const
{
    ObjectOperationSubject subject;
    subject.where = JobSubject();
    subject.name = m_name;
    subject.owner = m_owner;
    subject.inSQL = m_inSQL;
    subject.inVSS = m_inVSS;
    subject.checkedOutBy = m_checkedOutBy;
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

ObjectStateRead RunStateJob(JobContext &context, const StoreJobSubject &subject)
{
    KOVRAVSS store;
    KOVRASQL sql;
    openOwn(subject, store, sql);
    context.checkCancelled();
    std::optional<AttachedConnection> attached;
    if (sql.DBConn())
        attached.emplace(context, *sql.DBConn());
    ObjectStateRead read;
    read.state = KOVRAObjectVSS::ReadState(*subject.kind, subject.dbid, sql, store,
                                           KOVRAObjectVSS::StateRead::WithDescription, read.notices);
    return read;
}

QList<std::shared_ptr<KOVRAHistoryData>> RunHistoryJob(JobContext &context, const StoreJobSubject &subject)
{
    KOVRAVSS store;
    store.OpenOwnConnection(subject.store);
    context.checkCancelled();
    return store.GetItemHistory(subject.itemName, false);
}

QString RunDescriptionJob(JobContext &context, const StoreJobSubject &subject)
{
    auto store = std::make_shared<KOVRAVSS>();
    store->OpenOwnConnection(subject.store);
    context.checkCancelled();
    KOVRADescription description;
    description.SetActiveVSSConnection(store);
    description.SetVSSItemName(subject.itemName);
    return description.Description();
}

ObjectContents RunContentJob(JobContext &context, const StoreJobSubject &subject, ContentSides sides)
{
    KOVRAVSS store;
    KOVRASQL sql;
    openOwn(subject, store, sql);
    ObjectContents contents;
    if (sides.sqlServer) {
        context.checkCancelled();
        std::optional<AttachedConnection> attached;
        if (sql.DBConn())
            attached.emplace(context, *sql.DBConn());
        contents.sqlServer = sql.GetObjectText(subject.dbid);
    }
    if (sides.versionStore) {
        context.checkCancelled();
        contents.versionStore =
            NotedOr(contents.notices, QString(), [&] { return store.ItemContent(subject.itemName, {}, -1); });
    }
    return contents;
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
            if (!store.GetLatestVersion(subject.itemName))
                result.latestError = JobError::failed(QString());
        } catch (const KovraError &e) {
            result.latestError = JobError::fromKovraError(e);
        }
        if (step == StoreJobStep::GetLatest)
            result.done = !result.latestError;
    }
    // The step is taken: what follows only reads, and a failure leaves the reading to the window.
    // What the read meets waits for the window, which shows it after the step's own failure.
    try {
        result.state = KOVRAObjectVSS::ReadState(*subject.kind, subject.dbid, sql, store,
                                                 KOVRAObjectVSS::StateRead::WithDescription, result.notices);
    } catch (const KovraError &) {
        result.state.reset();
    }
    return result;
}

ObjectOperationResult RunObjectOperation(JobContext &context, const ObjectOperationSubject &subject,
                                         const ObjectOperationRequest &request)
{
    auto store = std::make_shared<KOVRAVSS>();
    auto sql = std::make_shared<KOVRASQL>();
    openOwn(subject.where, *store, *sql);
    KOVRAObjectVSS object;
    object.SetKind(subject.where.kind);
    object.SetDBID(subject.where.dbid);
    object.SetName(subject.name);
    object.SetOwner(subject.owner);
    object.SetInSQL(subject.inSQL);
    object.SetInVSS(subject.inVSS);
    object.SetCheckedOutBy(subject.checkedOutBy);
    object.SetActiveDBConnection(sql);
    object.SetActiveVSSConnection(store);
    object.SetJob(&context);
    // From here stopping leaves the object as it was up to the operation's first change, which a
    // cancel stops while it waits.
    context.checkCancelled();
    ObjectOperationResult result;
    auto take = [&result](OperationOutcome outcome) {
        result.done = outcome.done;
        result.notices += outcome.notices;
    };
    try {
        switch (request.operation) {
        case ObjectOperation::Delete:
            take(object.DeleteItem());
            break;
        case ObjectOperation::Rename:
            take(object.RenameItem(request.newName));
            break;
        case ObjectOperation::Undelete:
            take(object.UnDelete());
            break;
        case ObjectOperation::Rollback:
            take(object.Rollback(request.version));
            break;
        case ObjectOperation::SyncAdd:
            take(object.SyncAdd(request.location));
            break;
        case ObjectOperation::SyncChange:
            take(object.SyncChange(request.location));
            break;
        case ObjectOperation::SyncRemove:
            take(object.SyncRemove(request.location));
            break;
        case ObjectOperation::SaveDescription:
            object.SetDescription(request.description);
            result.done = true;
            break;
        }
    } catch (const OperationError &e) {
        result.done = false;
        result.notices += e.noticesBefore();
        result.error = JobError::fromKovraError(e);
    } catch (const KovraError &e) {
        result.done = false;
        result.error = JobError::fromKovraError(e);
    }
    // The operation is over: what follows only reads, and a failure leaves the reading to the
    // window. What the read meets (a store error) follows the operation's notices.
    try {
        result.state = KOVRAObjectVSS::ReadState(*subject.where.kind, object.DBID(), *sql, *store,
                                                 KOVRAObjectVSS::StateRead::WithDescription, result.notices);
    } catch (const KovraError &) {
        result.state.reset();
    }
    return result;
}
