#include "platform/registry/RegistryBatch.h"

void RegistryBatch::WriteValue(const QString &KeyName, const QString &ValueName, const QString &ValueData)
{
    m_changes.append({Kind::WriteValue, KeyName, ValueName, ValueData});
}

void RegistryBatch::DeleteValue(const QString &KeyName, const QString &ValueName)
{
    m_changes.append({.kind = Kind::DeleteValue, .keyName = KeyName, .valueName = ValueName});
}

void RegistryBatch::DeleteKeyTree(const QString &KeyName)
{
    m_changes.append({.kind = Kind::DeleteKeyTree, .keyName = KeyName});
}
