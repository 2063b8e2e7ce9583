#pragma once

#include "core/objects/KOVRAUserDefinedFunction.h"
#include "core/objects/KOVRAVersionedCollection.h"

// The user-defined functions of the open database (system functions included: the list has no category test).
class KOVRAUserDefinedFunctions : public KOVRAVersionedCollection
{
public:
    KOVRAUserDefinedFunctions();

    std::shared_ptr<KOVRAUserDefinedFunction> Item(const QString &ObjectID, bool bDeleted = false,
                                                   bool bHideError = false) const
    {
        return std::static_pointer_cast<KOVRAUserDefinedFunction>(
            KOVRAVersionedCollection::Item(ObjectID, bDeleted, bHideError));
    }
    bool IsUserDefinedFunction(const QString &ObjectID) const { return ObjectIsOfThisType(ObjectID); }

protected:
    ItemPtr createItem() const override { return std::make_shared<KOVRAUserDefinedFunction>(); }
};
