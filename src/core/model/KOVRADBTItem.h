#pragma once

#include "core/common/KeyedList.h"

#include <QString>
#include <memory>

class KOVRADBTItem;

// An ordered list of tree nodes keyed by Key (case-insensitive; missing and duplicate keys throw).
class KOVRADBTItems
{
public:
    using ItemPtr = std::shared_ptr<KOVRADBTItem>;

    const ItemPtr &Item(const QString &key) const { return m_items.Item(key); }
    // Creates an item with this key, appends it and returns it for the caller to fill.
    const ItemPtr &Add(const QString &key);
    int Count() const { return m_items.Count(); }
    bool Contains(const QString &key) const { return m_items.Contains(key); }
    // The item added first, or nullptr.
    ItemPtr FirstChild() const { return m_items.First(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    KeyedList<KOVRADBTItem> m_items;
};

// One node of the database tree, one line of the extra panel, or one line of a list a window
// shows. A refresh produces a new record rather than changing this one.
class KOVRADBTItem
{
public:
    const QString &Text() const { return m_text; }
    void SetText(const QString &v) { m_text = v; }
    const QString &Key() const { return m_key; }
    void SetKey(const QString &v) { m_key = v; }
    const QString &Tag() const { return m_tag; }
    void SetTag(const QString &v) { m_tag = v; }
    // The stored tool tip, or Text while none is set.
    const QString &ToolTipText() const { return m_toolTip.isEmpty() ? m_text : m_toolTip; }
    void SetToolTipText(const QString &v) { m_toolTip = v; }
    const QString &ImageName() const { return m_imageName; }
    void SetImageName(const QString &v) { m_imageName = v; }
    KOVRADBTItems &Children() { return m_children; }
    const KOVRADBTItems &Children() const { return m_children; }
    // The node must leave the tree (its object is gone).
    bool RemoveItem() const { return m_removeItem; }
    void SetRemoveItem(bool v) { m_removeItem = v; }
    bool AutoExpand() const { return m_autoExpand; }
    void SetAutoExpand(bool v) { m_autoExpand = v; }
    // The object's previous DBID when a refresh found it under a new id, else "".
    const QString &KeyChanged() const { return m_keyChanged; }
    void SetKeyChanged(const QString &v) { m_keyChanged = v; }

private:
    QString m_text;
    QString m_key;
    QString m_tag;
    QString m_toolTip;
    QString m_imageName;
    KOVRADBTItems m_children;
    bool m_removeItem = false;
    bool m_autoExpand = false;
    QString m_keyChanged;
};
