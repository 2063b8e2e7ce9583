#pragma once

#include "core/objects/KOVRAItemKind.h"
#include "core/objects/KOVRAVersionedItem.h"

// One view of the open database: a versioned item with the view kind's constants.
class KOVRAView : public KOVRAVersionedItem
{
public:
    KOVRAView() : KOVRAVersionedItem(KOVRAItemKind::View()) {}

    QString TreeParentObjectType() const { return Object().TreeParentObjectType(); }
    QString TreeParentObjectKey() const { return Object().TreeParentObjectKey(); }
};
