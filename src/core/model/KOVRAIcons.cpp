#include "core/model/KOVRAIcons.h"

#include <algorithm>

KOVRAIcons::IconPtr KOVRAIcons::Item(const QString &name) const
{
    // The list compares ASCII names without regard to case itself: only another name needs the
    // upper-case copy it was always looked up by (asked for once per tree node).
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (auto icon = m_icons.Find(ascii ? name : name.toUpper()))
        return icon;
    return IconPtr(new KOVRAIcon(QStringLiteral("-")));
}

const KOVRAIcons::IconPtr &KOVRAIcons::Add(const QString &name)
{
    return m_icons.Add(name, IconPtr(new KOVRAIcon(name.toUpper())));
}
