#include "core/objects/KOVRAVersionedItem.h"

#include "core/objects/KOVRAItemKind.h"
#include "core/objects/KOVRAVersionedCollection.h"

KOVRAVersionedItem::KOVRAVersionedItem(const KOVRAItemKind &kind) : m_object(std::make_unique<KOVRAObjectVSS>())
{
    KOVRAObjectVSS &o = *m_object;
    o.SetOuterItem(this);
    o.SetObjectType(kind.ObjectType);
    o.SetObjectDisplayName(kind.ObjectDisplayName);
    o.SetParentObjectType(kind.ParentObjectType);
    o.SetDocumentMiddleName(kind.DocumentMiddleName);
    o.SetParameterQuery1(kColumnQuery1);
    o.SetParameterQuery2(kColumnQuery2);
    o.SetExistsSQL1(QStringLiteral("IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'"));
    o.SetExistsSQL2(kind.ExistsSQL2);
    o.SetDropSQL1(o.ExistsSQL1());
    o.SetDropSQL2(o.ExistsSQL2() + QStringLiteral("\r\n\t") + kind.DropWords);
    o.SetDBQueryStart(kind.DBQueryStart);
    o.SetDBQueryByName(QStringLiteral(" AND so.name = "));
    o.SetDBQueryByOwner(QStringLiteral(" AND su.name = "));
    o.SetDBQueryByID(QStringLiteral(" AND so.id = "));
    if (!kind.BlankFieldDisplayName.isEmpty())
        o.SetBlankFieldDisplayName(kind.BlankFieldDisplayName);
    o.SetVSSExt(kind.VSSExt);
    o.SetIconPrefix(kind.IconPrefix);
    if (kind.PermissionMode == 1)
        o.SetObjectPermissionExecuteOnly(true);
    else if (kind.PermissionMode == 2)
        o.SetObjectPermissionExecAndRefOnly(true);
    o.SetHasPermissions(kind.HasPermissions);
    o.SetParse(kind.CreatePhrases);
}

KOVRAVersionedItem::~KOVRAVersionedItem() = default;

void KOVRAVersionedItem::NewItemCreated_Event()
{
    if (m_parent)
        m_parent->ItemAdded_Event(shared_from_this());
}
