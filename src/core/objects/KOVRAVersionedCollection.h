#pragma once

#include "core/common/KeyedList.h"
#include "core/common/modParser.h"
#include "core/connections/KOVRAVSS.h"
#include "core/connections/StoreErrorNotices.h"
#include "core/model/KOVRAObjectCollection.h"
#include "core/objects/KOVRAVersionedItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

class Recordset;

// What distinguishes one versioned collection from another.
struct KOVRACollectionKind
{
    QString ObjectType; // collection type, key and tag of the root node
    QString ObjectDisplayName;
    QString IconToUse;
    QString IconWord;       // the item icons are IconWord, IconWord + ":NEW", ...
    QString Extension;      // the version-store extension of the kind's script items
    QString ListQuery;      // id, name (and for triggers parent_obj), ordered by name
    QString IdByNameQuery;  // with N'#NAME#' where the name literal goes
    QString OwnerCondition; // a condition on "so" that covers the kind (by xtype, cheap to test), for
                            // the one query of all owners; an object it misses is asked for alone
    PhraseTable CreatePhrases;
    bool IsRootNode = true;
};

// The collection of one versioned kind (stored procedures, views, user-defined functions,
// triggers): every object known in SQL Server or in the version-store project, keyed by DBID in
// the order of insertion, reconciled on every reload; the objects built from deleted store items;
// and the new objects not yet checked in.
//
// Progress: RefreshList raises RetrieveStatusChange (two steps per SQL Server row, one per store
// item) and CompletedCurrentStatus at a complete end; GetItemInfo adds AddingStatusChange, one per
// object. A listener's Cancel stops the run at once, without CompletedCurrentStatus.
class KOVRAVersionedCollection : public KOVRAObjectCollection
{
public:
    using ItemPtr = std::shared_ptr<KOVRAVersionedItem>;

    bool IsRootNode() const override { return m_kind.IsRootNode; }
    QString ObjectType() const override { return m_kind.ObjectType; }
    QString ObjectDisplayName() const override { return m_kind.ObjectDisplayName; }
    QString IconToUse() const override { return m_kind.IconToUse; }
    bool IsEditable() const override { return createItem()->IsEditable(); }
    QString SubObjectType() const override { return createItem()->ObjectType(); }
    QString SubObjectDisplayName() const override { return createItem()->ObjectDisplayName(); }
    const QString &Extension() const { return m_kind.Extension; }
    // A condition on "so" (a sysobjects row) that covers the kind's objects.
    const QString &OwnerCondition() const { return m_kind.OwnerCondition; }

    // The object under a DBID or a one-letter tree key; nullptr with bHideError, else the keyed
    // list's lookup error.
    ItemPtr Item(const QString &ObjectID, bool bDeleted = false, bool bHideError = false) const;
    std::shared_ptr<KOVRAObjectItem> ItemObject(const QString &ObjectID, bool bDeleted = false,
                                                bool bHideError = false) const override
    {
        return Item(ObjectID, bDeleted, bHideError);
    }
    qint32 Count(bool bDeleted = false) const override { return bDeleted ? m_deletedItems.Count() : m_items.Count(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    // True when the main list holds the key (or, for a tree key, the key without its letter).
    bool ObjectIsOfThisType(const QString &ObjectID) const override;

    void RefreshList(bool &bCancel) override;
    void RemoveItem(const QString &ObjectID, bool bDeleted = false) override;
    void ChangeKey(const QString &OldObjectID, qint32 lOldIndex = 0) override;
    KOVRADBTItems GetItemInfo(bool bShowOwnerInName = false) override;
    std::shared_ptr<KOVRAObjectItem> newItemObject() override { return newItem(); }
    // A new unsaved object, outside the main list until its first check-in.
    ItemPtr newItem();
    // Moves a checked-in new object into the main list at its place in name order.
    void ItemAdded_Event(const ItemPtr &objAdded);
    OperationOutcome RenameItem(const QString &ObjectID, const QString &NewName) override;
    OperationOutcome DeleteItem(const QString &ObjectID) override;
    std::shared_ptr<KOVRADBTItems> GetDeletedItems(bool bShowOwnerInName = false) override;
    OperationOutcome UnDeleteObject(const QString &ObjectID) override;
    void LoadIcons() override;
    bool AdoptList(KOVRAObjectCollection &loaded) override;

protected:
    explicit KOVRAVersionedCollection(const KOVRACollectionKind &kind) : m_kind(kind) {}

    virtual ItemPtr createItem() const = 0;
    // Reads what a kind takes from its list query beyond id and name.
    virtual void applyListRow(KOVRAVersionedItem &item, const Recordset &row) const;
    // Whether the object belongs under parent (nullptr: every object does).
    virtual bool belongsTo(const KOVRAVersionedItem &item, const KOVRAObjectItem *parent) const;
    // What a deleted object's node shows after its name (for triggers, " on " and the table).
    virtual QString deletedTextSuffix(const QString &deletedText) const;
    KOVRADBTItems buildItemInfo(bool bShowOwnerInName, const KOVRAObjectItem *parent);
    // Copies what a reload sets on an object (identity, sides, check-out and the kind's own list
    // columns) from loaded to held.
    virtual void adoptState(KOVRAVersionedItem &held, const KOVRAVersionedItem &loaded) const;

private:
    // step's answer; a store item error it raises is kept in ReloadFailures and answered with
    // failed, so that one item the store refuses does not end the reload.
    template <typename R, typename Step> R collected(R failed, Step step)
    {
        try {
            return step();
        } catch (const StoreItemError &e) {
            m_reloadFailures.append(StoreErrorNotice(e));
            return failed;
        }
    }
    ItemPtr find(const KeyedList<KOVRAVersionedItem> &list, const QString &ObjectID, bool bHideError) const;
    ItemPtr wired(ItemPtr item);
    QString GetIDByName(const QString &name);
    // A store-only item's object: the name read from the item's text and that name's id as
    // GetIDByName finds it ("" for none).
    struct StoreOnlyObject
    {
        QString objectName;
        QString id;
    };
    // Whether a listed store item is named by an object id (its name without the kind's
    // extension), and the object the list held under that id after the server pass (none when
    // there is none or the name is no id).
    struct StoreRecord
    {
        bool idName = false;
        ItemPtr held;
    };
    // The store-only items among the listed ones (records: theirs, in the same order), read and
    // looked up before the store pass.
    QHash<QString, StoreOnlyObject> storeOnlyObjects(const QList<KOVRAVSS::ListedItem> &storeItems,
                                                     const QList<StoreRecord> &records);
    // GetIDByName for many names at once: a name without an object of the kind has no entry.
    QHash<QString, QString> idsByName(const QStringList &names);
    void AddItemSorted(const ItemPtr &obj);
    // From 1, as ChangeKey takes it; 0 when the collection does not hold obj.
    int GetItemIndex(const ItemPtr &obj) const { return m_items.IndexOfValue(obj) + 1; }
    QSet<QString> describedItems();

    const KOVRACollectionKind &m_kind;
    KeyedList<KOVRAVersionedItem> m_items;
    KeyedList<KOVRAVersionedItem> m_deletedItems;
    QList<ItemPtr> m_newItems;
};
