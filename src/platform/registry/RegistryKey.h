#pragma once

#include "platform/registry/RegistryKeys.h"
#include "platform/registry/RegistryValues.h"

#include <QString>
#include <memory>

// A snapshot of one key: where it is, and - when they were asked for - its values and sub-keys as
// they were at the moment of reading. It does not follow later changes of the registry.
class RegistryKey
{
public:
    // Root in signed decimal, "\" and Path; the key of the record in a RegistryKeys.
    const QString &Key() const { return m_key; }
    // The last component of Path ("" for an empty or blank path and for a path ending in "\").
    const QString &Name() const { return m_name; }
    const QString &Path() const { return m_path; }
    qint32 Root() const { return m_root; }
    const RegistryValues &Values() const { return *m_values; }
    const RegistryKeys &SubKeys() const { return *m_subKeys; }
    QString GetValueData(const QString &ValueName) const { return m_values->GetValueData(ValueName); }

private:
    friend class Registry;
    RegistryKey(qint32 root, const QString &path, std::shared_ptr<RegistryFile> file);

    qint32 m_root;
    QString m_path;
    QString m_name;
    QString m_key;
    std::shared_ptr<RegistryValues> m_values;
    std::shared_ptr<RegistryKeys> m_subKeys;
};
