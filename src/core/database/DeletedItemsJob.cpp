#include "core/database/DeletedItemsJob.h"

#include "core/database/KOVRADatabaseEvents.h"
#include "core/jobs/JobContext.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "platform/dataaccess/Connection.h"

#include <QScopeGuard>

namespace {
// Answers the collections' progress events with the job's cancel.
class CancelOnly : public KOVRADatabaseEvents
{
public:
    explicit CancelOnly(const JobContext &context) : m_context(context) {}
    void RetrieveStatusChange(const QString &, const QString &, qint32, qint32, bool &Cancel) override
    {
        Cancel = Cancel || m_context.isCancelled();
    }
    void AddingStatusChange(const QString &, const QString &, qint32, qint32, bool &Cancel) override
    {
        Cancel = Cancel || m_context.isCancelled();
    }
    void CompletedCurrentStatus(const QString &, const QString &) override {}

private:
    const JobContext &m_context;
};
} // namespace

DeletedItemsList RunDeletedItemsJob(JobContext &context, const OwnObjectModel::Logins &logins)
{
    OwnObjectModel model(logins);
    context.checkCancelled();
    CancelOnly events(context);
    model.AddEventListener(&events);
    const auto silence = qScopeGuard([&] { model.RemoveEventListener(&events); });
    std::optional<AttachedConnection> attached;
    if (model.DBConn())
        attached.emplace(context, *model.DBConn());

    DeletedItemsList read;
    for (const auto &list : model.GetObjectsForUndeleteing(QString(), read.notices)) {
        // A kind's read stopped by the cancel answers no list.
        context.checkCancelled();
        if (!list)
            continue;
        for (const auto &record : *list) {
            DeletedItemRow row{record->Key(), record->Tag(), record->Text(), std::nullopt};
            if (const auto item =
                    std::dynamic_pointer_cast<KOVRAVersionedItem>(model.GetObject(row.tag, row.key, true)))
                row.subject = item->Object().OperationSubject();
            read.rows << row;
        }
    }
    return read;
}
