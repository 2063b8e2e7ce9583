#pragma once

#include "core/common/OperationNotice.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/model/ItemInfoOptions.h"
#include "core/model/KOVRADBTItem.h"

#include <QString>
#include <memory>
#include <optional>

class JobContext;
class KOVRADatabaseEvents;
class KOVRAIcons;
class KOVRAObjectCollection;
class KOVRAObjectVSS;
class KOVRATable;

// What the load of a kind's tree level hands back to the window: the level's records and the
// kind's list as the load read it, which KOVRADatabase::AdoptLevel makes the database object's own
// (no list for an object's own lines).
struct TreeLevelResult
{
    QString collectionType;
    KOVRADBTItems records;
    std::shared_ptr<KOVRAObjectCollection> loaded;
    // What the store refused item by item during the reload, for the window to tell.
    OperationNotices notices;
};

// The load of a kind's level of the database tree (a kind's root, a table's Triggers folder),
// prepared by KOVRADatabase::PrepareLevelJob on the window's thread and run on a worker. The run
// opens connections of its own to the database and the store (an unopened one where the window's
// is not open, so the load reads what it would have read there), reloads a collection of the kind
// that belongs to nobody else, builds the level's records and closes its connections again: it
// shares no object with the window's thread.
//
// progress (may be nullptr) hears the collection's events as the database object's listeners do.
// A cancel stops the reload at its next event (and the command running on the database
// connection) and ends the run with JobCancelled; the window's list stays as it was.
class TreeLevelJob
{
public:
    TreeLevelResult run(JobContext &context, KOVRADatabaseEvents *progress) const;

private:
    friend class KOVRADatabase;
    TreeLevelJob() = default;
    template <typename Object>
    TreeLevelResult readObjectLines(JobContext &context, Object &object, const std::shared_ptr<KOVRASQL> &sql,
                                    const std::shared_ptr<KOVRAVSS> &store) const;

    std::shared_ptr<KOVRAObjectCollection> m_collection; // fresh, for this run only
    std::shared_ptr<KOVRAIcons> m_icons;                 // a copy of the database object's
    std::optional<KOVRASQL::Login> m_sql;                // none: the window's connection is closed
    std::optional<KOVRAVSS::Login> m_store;
    bool m_showOwnerInName = false;
    QString m_parentTableID; // a triggers folder's table, "" for a kind's root
    // A versioned object's or a table's own lines: a copy of the object, read with these options,
    // instead of a kind's list.
    std::shared_ptr<KOVRAObjectVSS> m_object;
    std::shared_ptr<KOVRATable> m_table;
    ItemInfoOptions m_lineOptions;
};
