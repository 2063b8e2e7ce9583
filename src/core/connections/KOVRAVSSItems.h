#pragma once

#include "core/common/KeyedList.h"
#include "core/connections/KOVRAVSSItem.h"

// A version-store listing keyed by item name (case-insensitive, in the order of adding).
class KOVRAVSSItems
{
public:
    using ItemPtr = std::shared_ptr<KOVRAVSSItem>;

    // Throws when the name is not in the list.
    const ItemPtr &Item(const QString &name) const { return m_items.Item(name); }
    // Throws when the name is already in the list; the list is then unchanged.
    const ItemPtr &Add(const QString &name, const QString &checkedOutBy = QString());
    int Count() const { return m_items.Count(); }
    bool Contains(const QString &name) const { return m_items.Contains(name); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    const std::shared_ptr<KOVRAVSS> &ActiveVSSConnection() const { return m_connection; }

private:
    friend class KOVRAVSS;
    void SetActiveVSSConnection(std::shared_ptr<KOVRAVSS> connection) { m_connection = std::move(connection); }

    KeyedList<KOVRAVSSItem> m_items;
    std::shared_ptr<KOVRAVSS> m_connection;
};
