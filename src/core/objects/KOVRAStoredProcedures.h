#pragma once

#include "core/objects/KOVRAStoredProcedure.h"
#include "core/objects/KOVRAVersionedCollection.h"

// The stored procedures of the open database.
class KOVRAStoredProcedures : public KOVRAVersionedCollection
{
public:
    KOVRAStoredProcedures();

    std::shared_ptr<KOVRAStoredProcedure> Item(const QString &ObjectID, bool bDeleted = false,
                                               bool bHideError = false) const
    {
        return std::static_pointer_cast<KOVRAStoredProcedure>(
            KOVRAVersionedCollection::Item(ObjectID, bDeleted, bHideError));
    }
    bool IsStoredProcedure(const QString &ObjectID) const { return ObjectIsOfThisType(ObjectID); }

protected:
    ItemPtr createItem() const override { return std::make_shared<KOVRAStoredProcedure>(); }
};
