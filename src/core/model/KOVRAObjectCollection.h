#pragma once

#include "core/common/OperationNotice.h"
#include "core/model/KOVRAContextMenu.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRAObjectItem.h"

#include <QString>
#include <memory>

class KOVRACollectionEvents;
class KOVRADatabase;
class KOVRAIcons;
class KOVRASQL;
class KOVRAVSS;

// One collection per kind of database object: what the database object calls on a collection
// without knowing its kind. Keys are object ids (DBID) or tree keys made of one letter and the
// id; a key that is a valid DBID is never shortened.
//
// Operations a kind does not offer (tables: no new, rename, delete or undelete) throw KovraError.
class KOVRAObjectCollection
{
public:
    virtual ~KOVRAObjectCollection() = default;

    virtual bool IsRootNode() const = 0;
    bool CheckSQLOnly() const { return m_checkSQLOnly; }
    void SetCheckSQLOnly(bool value) { m_checkSQLOnly = value; }
    // The collection type: key and tag of the kind's root node ("StoredProcedures", ...).
    virtual QString ObjectType() const = 0;
    virtual QString ObjectDisplayName() const = 0;
    virtual bool IsEditable() const = 0;
    // The item type: the tag of every object node of the kind ("StoredProcedure", ...).
    virtual QString SubObjectType() const = 0;
    virtual QString SubObjectDisplayName() const = 0;
    virtual QString IconToUse() const = 0;

    // The object under a key; nullptr with bHideError, else the keyed list's lookup error.
    virtual std::shared_ptr<KOVRAObjectItem> ItemObject(const QString &ObjectID, bool bDeleted = false,
                                                        bool bHideError = false) const = 0;
    virtual qint32 Count(bool bDeleted = false) const = 0;
    virtual bool ObjectIsOfThisType(const QString &ObjectID) const = 0;

    // Makes the list agree with SQL Server (and the version store unless CheckSQLOnly). Cancel is
    // set False on entry and carries the listener's answer out.
    virtual void RefreshList(bool &bCancel) = 0;
    virtual void RemoveItem(const QString &ObjectID, bool bDeleted = false) = 0;
    virtual void ChangeKey(const QString &OldObjectID, qint32 lOldIndex = 0) = 0;
    // Reloads and answers one node per object; an empty list when a listener cancelled.
    virtual KOVRADBTItems GetItemInfo(bool bShowOwnerInName = false) = 0;
    // The nodes of the objects that belong to parent (a table); kinds without parents answer as
    // GetItemInfo.
    virtual KOVRADBTItems GetItemInfo(bool bShowOwnerInName, const std::shared_ptr<KOVRAObjectItem> &parent)
    {
        (void)parent;
        return GetItemInfo(bShowOwnerInName);
    }
    // The menu of the kind's root node: nothing offered.
    virtual KOVRAContextMenu GetContextMenu() const { return KOVRAContextMenu(); }
    virtual std::shared_ptr<KOVRAObjectItem> newItemObject() = 0;
    // What the object's own operation hands back (see KOVRAObjectVSS); a refusal throws.
    virtual OperationOutcome RenameItem(const QString &ObjectID, const QString &NewName) = 0;
    virtual OperationOutcome DeleteItem(const QString &ObjectID) = 0;
    // nullptr when a listener cancelled.
    virtual std::shared_ptr<KOVRADBTItems> GetDeletedItems(bool bShowOwnerInName = false) = 0;
    virtual OperationOutcome UnDeleteObject(const QString &ObjectID) = 0;
    virtual void LoadIcons() = 0;

    // Takes the list that a collection of the same kind, reloaded on connections of its own (a job's,
    // on a worker), holds: objects this one already holds keep their item objects (open editors
    // hold them) and take the loaded state, new ones join wired to this collection's connections,
    // and those the load dropped leave as RefreshList drops them. The loaded collection is emptied.
    // A kind that cannot be reloaded apart says so by returning false and changes nothing.
    virtual bool AdoptList(KOVRAObjectCollection &loaded)
    {
        (void)loaded;
        return false;
    }

    const std::shared_ptr<KOVRASQL> &ActiveDBConnection() const { return m_sql; }
    void SetActiveDBConnection(std::shared_ptr<KOVRASQL> conn) { m_sql = std::move(conn); }
    const std::shared_ptr<KOVRAVSS> &ActiveVSSConnection() const { return m_vss; }
    void SetActiveVSSConnection(std::shared_ptr<KOVRAVSS> conn) { m_vss = std::move(conn); }
    KOVRAIcons *Icons() const { return m_icons; }
    void SetIcons(KOVRAIcons *icons) { m_icons = icons; }
    KOVRADatabase *Database() const { return m_database; }
    void SetDatabase(KOVRADatabase *db) { m_database = db; }

    // What the store refused item by item during the last reload (RefreshList, GetDeletedItems), in
    // the order met, as the user is told it: the reload shows nothing and goes on without that
    // item's store side; whoever ran it hands these on to the window once it has ended.
    const OperationNotices &ReloadFailures() const { return m_reloadFailures; }

    // The one listener (the reference that holds the collection); nullptr silences it.
    void SetEventListener(KOVRACollectionEvents *listener) { m_listener = listener; }

protected:
    void raiseRetrieveStatusChange(qint32 current, qint32 total, bool &cancel);
    void raiseAddingStatusChange(qint32 current, qint32 total, bool &cancel);
    void raiseCompletedCurrentStatus();
    // Reloads, then calls addNode(nodes, object) for each object of items with one
    // AddingStatusChange per object (from 0 to Count()) and a final CompletedCurrentStatus. A cancel
    // anywhere gives an empty list, never a partial one.
    template <typename Range, typename AddNode> KOVRADBTItems reloadAndBuildNodes(const Range &items, AddNode addNode)
    {
        bool cancel = false;
        RefreshList(cancel);
        if (cancel)
            return KOVRADBTItems();
        const qint32 total = Count();
        qint32 current = 0;
        raiseAddingStatusChange(current, total, cancel);
        if (cancel)
            return KOVRADBTItems();
        KOVRADBTItems nodes;
        for (const auto &object : items) {
            addNode(nodes, object);
            raiseAddingStatusChange(++current, total, cancel);
            if (cancel)
                return KOVRADBTItems();
        }
        raiseCompletedCurrentStatus();
        return nodes;
    }

    std::shared_ptr<KOVRASQL> m_sql;
    std::shared_ptr<KOVRAVSS> m_vss;
    KOVRAIcons *m_icons = nullptr;
    KOVRADatabase *m_database = nullptr;
    bool m_checkSQLOnly = false;
    OperationNotices m_reloadFailures;

private:
    KOVRACollectionEvents *m_listener = nullptr;
};

// "Object doesn't support this property or method" for a member the kind does not offer.
[[noreturn]] void ThrowNotOffered(const QString &source, const QString &member);
// A member of the versioned object that this version of the program does not provide yet.
[[noreturn]] void ThrowNotAvailable(const QString &source, const QString &member);
