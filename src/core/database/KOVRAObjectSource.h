#pragma once

#include "core/common/OperationNotice.h"
#include "core/model/KOVRADBTItem.h"

#include <QList>
#include <QString>
#include <memory>

class KOVRADatabaseEvents;
class KOVRAObjectCollection;
class KOVRAObjectItem;
class KOVRASQL;

// Where the long runs (synchronisation compare, script searches, documentation) find the current
// project's objects: the database object on the window's thread, or a job's own model on
// connections of its own (OwnObjectModel). The members behave as the database object's do.
class KOVRAObjectSource
{
public:
    virtual ~KOVRAObjectSource() = default;

    // The editable kinds (key: collection type, text: display name), in the database object's order.
    virtual KOVRADBTItems GetItemsForSyncronisation() const = 0;
    KOVRADBTItems GetItemsForDocGen() const { return GetItemsForSyncronisation(); }
    KOVRADBTItems GetItemsForScriptGen() const { return GetItemsForSyncronisation(); }
    // The kind's collection, reloaded from SQL Server and the version store (raising the progress
    // events); nullptr for an unknown kind. What the store refused item by item during the reload
    // (see KOVRAObjectCollection::ReloadFailures) is added to notices in the order met, for the
    // window that asked to tell; the reload shows nothing itself.
    virtual std::shared_ptr<KOVRAObjectCollection> GetObjectObjects(const QString &ObjectKey,
                                                                    OperationNotices &notices) = 0;
    virtual std::shared_ptr<KOVRAObjectItem> GetObject(const QString &ObjectTag, const QString &ObjectKey,
                                                       bool bDeletedObject = false) = 0;
    // Element 0 is nullptr; one list of deleted objects per editable kind (every kind for an empty
    // key, or the kind named). A deleted object whose stored text the store refuses is still listed,
    // under its id; the refusal is added to notices in the order met, for the window that asked to
    // tell, so that a shorter or plainer list never passes for a complete one.
    virtual QList<std::shared_ptr<KOVRADBTItems>> GetObjectsForUndeleteing(const QString &ObjectKey,
                                                                           OperationNotices &notices) = 0;
    // Editable collections on another database's connection, reading SQL Server only, from 0.
    // Their events reach this source's listeners.
    virtual QList<std::shared_ptr<KOVRAObjectCollection>>
    EditableCollectionsForAnotherDB(const std::shared_ptr<KOVRASQL> &SQLConn) = 0;

    virtual void AddEventListener(KOVRADatabaseEvents *listener) = 0;
    virtual void RemoveEventListener(KOVRADatabaseEvents *listener) = 0;
};
