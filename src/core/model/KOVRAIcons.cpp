#include "core/model/KOVRAIcons.h"

KOVRAIcons::IconPtr KOVRAIcons::Item(const QString &name) const
{
    if (auto icon = m_icons.Find(name.toUpper()))
        return icon;
    return IconPtr(new KOVRAIcon(QStringLiteral("-")));
}

const KOVRAIcons::IconPtr &KOVRAIcons::Add(const QString &name)
{
    return m_icons.Add(name, IconPtr(new KOVRAIcon(name.toUpper())));
}
