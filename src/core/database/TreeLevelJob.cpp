#include "core/database/TreeLevelJob.h"

#include "core/database/KOVRADatabaseEvents.h"
#include "core/jobs/JobContext.h"
#include "core/model/KOVRACollectionEvents.h"
#include "core/model/KOVRAIcons.h"
#include "core/model/KOVRAObjectCollection.h"
#include "core/model/KOVRAObjectVSS.h"
#include "core/objects/KOVRATable.h"

#include <QScopeGuard>

namespace {
// Passes the collection's events on with its type and name in front, as the database object
// does, and answers a cancel of the job through the events' flag.
class LevelEvents : public KOVRACollectionEvents
{
public:
    LevelEvents(JobContext &context, KOVRADatabaseEvents *progress) : m_context(context), m_progress(progress) {}

    void RetrieveStatusChange(KOVRAObjectCollection &source, qint32 current, qint32 total, bool &cancel) override
    {
        if (m_progress)
            m_progress->RetrieveStatusChange(source.ObjectType(), source.ObjectDisplayName(), current, total, cancel);
        cancel = cancel || m_context.isCancelled();
    }
    void AddingStatusChange(KOVRAObjectCollection &source, qint32 current, qint32 total, bool &cancel) override
    {
        if (m_progress)
            m_progress->AddingStatusChange(source.ObjectType(), source.ObjectDisplayName(), current, total, cancel);
        cancel = cancel || m_context.isCancelled();
    }
    void CompletedCurrentStatus(KOVRAObjectCollection &source) override
    {
        if (m_progress)
            m_progress->CompletedCurrentStatus(source.ObjectType(), source.ObjectDisplayName());
    }

private:
    JobContext &m_context;
    KOVRADatabaseEvents *m_progress;
};
} // namespace

template <typename Object>
TreeLevelResult TreeLevelJob::readObjectLines(JobContext &context, Object &object, const std::shared_ptr<KOVRASQL> &sql,
                                              const std::shared_ptr<KOVRAVSS> &store) const
{
    object.SetActiveDBConnection(sql);
    object.SetActiveVSSConnection(store);
    object.SetIcons(m_icons.get());
    TreeLevelResult lines;
    {
        std::optional<AttachedConnection> attached;
        if (sql->DBConn())
            attached.emplace(context, *sql->DBConn());
        lines.records = object.GetItemInfo(m_lineOptions);
    }
    // The copy lets go of the connections before they close, on this thread.
    object.SetActiveDBConnection(nullptr);
    object.SetActiveVSSConnection(nullptr);
    context.checkCancelled();
    return lines;
}

TreeLevelResult TreeLevelJob::run(JobContext &context, KOVRADatabaseEvents *progress) const
{
    auto sql = std::make_shared<KOVRASQL>();
    auto store = std::make_shared<KOVRAVSS>();
    // The collection's objects keep the connections' objects; the connections themselves end here,
    // on the thread that opened them.
    const auto close = qScopeGuard([&] {
        sql->CloseConnection();
        store->CloseConnection();
    });
    if (m_sql)
        sql->OpenOwnConnection(*m_sql);
    context.checkCancelled();
    if (m_store)
        store->OpenOwnConnection(*m_store);
    context.checkCancelled();

    if (m_object)
        return readObjectLines(context, *m_object, sql, store);
    if (m_table)
        return readObjectLines(context, *m_table, sql, store);
    KOVRAObjectCollection &collection = *m_collection;
    collection.SetActiveDBConnection(sql);
    collection.SetActiveVSSConnection(store);
    collection.SetIcons(m_icons.get());
    LevelEvents events(context, progress);
    collection.SetEventListener(&events);
    const auto silence = qScopeGuard([&] { collection.SetEventListener(nullptr); });

    TreeLevelResult result;
    result.collectionType = collection.ObjectType();
    {
        std::optional<AttachedConnection> attached;
        if (sql->DBConn())
            attached.emplace(context, *sql->DBConn());
        if (m_parentTableID.isEmpty()) {
            result.records = collection.GetItemInfo(m_showOwnerInName);
        } else {
            auto table = std::make_shared<KOVRATable>();
            table->SetDBID(m_parentTableID);
            result.records = collection.GetItemInfo(m_showOwnerInName, table);
        }
    }
    context.checkCancelled();
    result.notices = collection.ReloadFailures();
    result.loaded = m_collection;
    return result;
}
