#pragma once

#include "core/objects/KOVRAVersionedCollection.h"
#include "core/objects/KOVRAView.h"

// The views of the open database.
class KOVRAViews : public KOVRAVersionedCollection
{
public:
    KOVRAViews();

    std::shared_ptr<KOVRAView> Item(const QString &ObjectID, bool bDeleted = false, bool bHideError = false) const
    {
        return std::static_pointer_cast<KOVRAView>(KOVRAVersionedCollection::Item(ObjectID, bDeleted, bHideError));
    }
    bool IsView(const QString &ObjectID) const { return ObjectIsOfThisType(ObjectID); }

protected:
    ItemPtr createItem() const override { return std::make_shared<KOVRAView>(); }
};
