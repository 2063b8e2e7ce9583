#pragma once

#include "core/objects/KOVRAItemKind.h"
#include "core/objects/KOVRAVersionedItem.h"

// One stored procedure of the open database: a versioned item with the stored-procedure kind's constants.
class KOVRAStoredProcedure : public KOVRAVersionedItem
{
public:
    KOVRAStoredProcedure() : KOVRAVersionedItem(KOVRAItemKind::StoredProcedure()) {}

    QString TreeParentObjectType() const { return Object().TreeParentObjectType(); }
    QString TreeParentObjectKey() const { return Object().TreeParentObjectKey(); }
};
