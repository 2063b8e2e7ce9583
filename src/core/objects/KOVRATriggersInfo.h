#pragma once

#include <QString>

// The descriptor of the Triggers folder that every table node shows: its tag, text and image,
// taken from the trigger collection when the collections are built. One per set of collections,
// shared by all its tables.
class KOVRATriggersInfo
{
public:
    const QString &ObjectType() const { return m_objectType; }
    const QString &ObjectDisplayName() const { return m_objectDisplayName; }
    const QString &Icon() const { return m_icon; }
    void SetObjectType(const QString &v) { m_objectType = v; }
    void SetObjectDisplayName(const QString &v) { m_objectDisplayName = v; }
    void SetIcon(const QString &v) { m_icon = v; }

private:
    QString m_objectType;
    QString m_objectDisplayName;
    QString m_icon;
};
