#include "core/objects/KOVRAVersionedItem.h"

#include "core/objects/KOVRAItemKind.h"
#include "core/objects/KOVRAVersionedCollection.h"

KOVRAVersionedItem::KOVRAVersionedItem(const KOVRAItemKind &kind) : m_object(std::make_unique<KOVRAObjectVSS>())
{
    m_object->SetOuterItem(this);
    m_object->SetKind(kind.ObjectConstants);
}

KOVRAVersionedItem::~KOVRAVersionedItem() = default;

void KOVRAVersionedItem::NewItemCreated_Event()
{
    if (m_parent)
        m_parent->ItemAdded_Event(shared_from_this());
}
