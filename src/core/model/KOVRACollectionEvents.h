#pragma once

#include <QtGlobal>

class KOVRAObjectCollection;

// The progress of a collection's long operations (reloading, building tree nodes, listing deleted
// objects). Calls are synchronous: the operation waits for the listener, and a listener that sets
// Cancel stops it, since Cancel is the very flag the operation tests.
class KOVRACollectionEvents
{
public:
    virtual ~KOVRACollectionEvents() = default;
    virtual void RetrieveStatusChange(KOVRAObjectCollection &source, qint32 CurrentItemNumber, qint32 TotalItems,
                                      bool &Cancel) = 0;
    virtual void AddingStatusChange(KOVRAObjectCollection &source, qint32 CurrentItemNumber, qint32 TotalItems,
                                    bool &Cancel) = 0;
    virtual void CompletedCurrentStatus(KOVRAObjectCollection &source) = 0;
};
