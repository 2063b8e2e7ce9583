#pragma once

#include "core/common/OperationNotice.h"
#include "core/model/ItemInfoOptions.h"
#include "core/model/KOVRAContextMenu.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRAField.h"

#include <QString>
#include <memory>

class KOVRAPermissions;

// What the database object and the windows ask of any database object without knowing its kind:
// the items of the four versioned kinds and the table items answer these members.
class KOVRAObjectItem
{
public:
    virtual ~KOVRAObjectItem() = default;

    virtual bool IsEditable() const = 0;
    virtual bool HasPermissions() const = 0;
    // The item type: the tag of the object's tree node ("StoredProcedure", "Table", ...).
    virtual QString ObjectType() const = 0;
    virtual QString ObjectDisplayName() const = 0;
    virtual QString Name() const = 0;
    virtual QString Owner() const = 0;
    virtual QString DBID() const = 0;

    // The columns or parameters, each with its type line (and nullability line) as children.
    virtual KOVRAFields GetFields(bool bIncludeNullable = true) = 0;
    // The lines below the object's tree node. Kinds that have no such choice ignore bOnlyFields
    // and bIncludeNullable.
    virtual KOVRADBTItems GetItemInfo(const ItemInfoOptions &options = {}) = 0;
    // Re-reads the object's state and answers its tree node (RemoveItem, KeyChanged set as the
    // state requires). A store error met reading it is added to notices, for the window to show.
    virtual std::shared_ptr<KOVRADBTItem> Refresh(OperationNotices &notices, bool bShowOwnerInName = false) = 0;
    virtual KOVRAContextMenu GetContextMenu(bool bShowOwnerInName = false) = 0;
    // The grantees of the object and their rights (quick list: only those holding rights),
    // filtered by ListFilter (0 all, 1 roles, 2 users); empty for an object without permissions.
    virtual std::shared_ptr<KOVRAPermissions> GetPermissions(bool bOnlyShowSetPermissions, qint32 ListFilter) = 0;
    // The same list before it is read, for a read on a connection of its own (a job): configured
    // for the object on the object's connection; empty and without a connection when the object
    // has no permissions to read.
    virtual std::shared_ptr<KOVRAPermissions> PermissionsToRead(bool bOnlyShowSetPermissions, qint32 ListFilter) = 0;
};
