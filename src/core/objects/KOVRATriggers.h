#pragma once

#include "core/objects/KOVRATrigger.h"
#include "core/objects/KOVRAVersionedCollection.h"

class KOVRATables;

// The triggers of the open database. Not a root of the tree: each table's Triggers folder lists
// the triggers whose ParentTableDBID is the table's id (taken from sysobjects.parent_obj at every
// reload). A listing for one table still reloads, and reports progress over, all triggers.
class KOVRATriggers : public KOVRAVersionedCollection
{
public:
    KOVRATriggers();

    std::shared_ptr<KOVRATrigger> Item(const QString &ObjectID, bool bDeleted = false, bool bHideError = false) const
    {
        return std::static_pointer_cast<KOVRATrigger>(KOVRAVersionedCollection::Item(ObjectID, bDeleted, bHideError));
    }
    bool IsTrigger(const QString &ObjectID) const { return ObjectIsOfThisType(ObjectID); }

    using KOVRAVersionedCollection::GetItemInfo;
    // The nodes of ParentTable's triggers; every trigger when ParentTable is nullptr.
    KOVRADBTItems GetItemInfo(bool bShowOwnerInName, const std::shared_ptr<KOVRAObjectItem> &ParentTable) override
    {
        return buildItemInfo(bShowOwnerInName, ParentTable.get());
    }
    void SetTables(const std::shared_ptr<KOVRATables> &tables) { m_tables = tables; }
    void LoadIcons() override;

protected:
    ItemPtr createItem() const override { return std::make_shared<KOVRATrigger>(); }
    void applyListRow(KOVRAVersionedItem &item, const Recordset &row) const override;
    bool belongsTo(const KOVRAVersionedItem &item, const KOVRAObjectItem *parent) const override;
    QString deletedTextSuffix(const QString &deletedText) const override;
    void adoptState(KOVRAVersionedItem &held, const KOVRAVersionedItem &loaded) const override;

private:
    // Kept for the wiring; no operation reads it.
    std::weak_ptr<KOVRATables> m_tables;
};
