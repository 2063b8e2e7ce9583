#pragma once

#include "core/objects/KOVRAItemKind.h"
#include "core/objects/KOVRAVersionedItem.h"

// One user-defined function of the open database: a versioned item with the function kind's constants.
class KOVRAUserDefinedFunction : public KOVRAVersionedItem
{
public:
    KOVRAUserDefinedFunction() : KOVRAVersionedItem(KOVRAItemKind::UserDefinedFunction()) {}

    QString TreeParentObjectType() const { return Object().TreeParentObjectType(); }
    QString TreeParentObjectKey() const { return Object().TreeParentObjectKey(); }
};
