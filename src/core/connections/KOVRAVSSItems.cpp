#include "core/connections/KOVRAVSSItems.h"

const KOVRAVSSItems::ItemPtr &KOVRAVSSItems::Add(const QString &name, const QString &checkedOutBy)
{
    auto item = std::make_shared<KOVRAVSSItem>();
    item->SetName(name);
    item->SetCheckedOutBy(checkedOutBy);
    item->SetActiveVSSConnection(m_connection);
    return m_items.Add(name, std::move(item));
}
