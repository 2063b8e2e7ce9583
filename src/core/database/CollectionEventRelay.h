#pragma once

#include "core/database/KOVRADatabaseEvents.h"
#include "core/model/KOVRACollectionEvents.h"

#include <QList>

// Passes a collection's progress on to the listeners of the object that holds the collection,
// named by the collection's kind. The database object and a job's own object model both hold one
// and hand it to their collections as their listener.
class CollectionEventRelay : public KOVRACollectionEvents
{
public:
    void Add(KOVRADatabaseEvents *listener);
    void Remove(KOVRADatabaseEvents *listener);

    void RetrieveStatusChange(KOVRAObjectCollection &source, qint32 CurrentItemNumber, qint32 TotalItems,
                              bool &Cancel) override;
    void AddingStatusChange(KOVRAObjectCollection &source, qint32 CurrentItemNumber, qint32 TotalItems,
                            bool &Cancel) override;
    void CompletedCurrentStatus(KOVRAObjectCollection &source) override;

private:
    QList<KOVRADatabaseEvents *> m_listeners;
};
