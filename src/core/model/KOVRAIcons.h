#pragma once

#include "core/common/KeyedList.h"

#include <QString>
#include <memory>

class KOVRAIcon
{
public:
    const QString &Name() const { return m_name; }

private:
    friend class KOVRAIcons;
    explicit KOVRAIcon(QString name) : m_name(std::move(name)) {}
    QString m_name;
};

// The registry of icon keys, one per process. Names are kept in capitals; a name that was never
// registered is answered with a fresh icon named "-" (never added), which is no failure.
class KOVRAIcons
{
public:
    using IconPtr = std::shared_ptr<KOVRAIcon>;

    IconPtr Item(const QString &name) const;
    // Registering a name twice throws.
    const IconPtr &Add(const QString &name);
    int Count() const { return m_icons.Count(); }
    auto begin() const { return m_icons.begin(); }
    auto end() const { return m_icons.end(); }

private:
    KeyedList<KOVRAIcon> m_icons;
};
