#pragma once

// The item that wraps a versioned object. The object tells it when its first check-in has created
// the object in SQL Server, so that the item's collection can move it into its main list.
class KOVRAOuterItem
{
public:
    virtual ~KOVRAOuterItem() = default;
    virtual void NewItemCreated_Event() = 0;
};
