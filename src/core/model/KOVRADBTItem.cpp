#include "core/model/KOVRADBTItem.h"

const KOVRADBTItems::ItemPtr &KOVRADBTItems::Add(const QString &key)
{
    auto item = std::make_shared<KOVRADBTItem>();
    item->SetKey(key);
    return m_items.Add(key, std::move(item));
}
