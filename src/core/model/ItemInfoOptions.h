#pragma once

// What an object's GetItemInfo lists below its tree node.
struct ItemInfoOptions
{
    bool bDisplayOwner = false;   // an owner line
    bool bOnlyFields = false;     // the field lines alone
    bool bIncludeNullable = true; // each field's nullability line
};
