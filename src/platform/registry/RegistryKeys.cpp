#include "platform/registry/RegistryKeys.h"

#include "platform/base/KovraError.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"

RegistryKeys::RegistryKeys(std::shared_ptr<RegistryFile> file) : m_file(std::move(file))
{}

const RegistryKeys::KeyPtr &RegistryKeys::Item(const QString &Key) const
{
    for (const KeyPtr &k : m_keys)
        if (k->Key() == Key)
            return k;
    throw KovraError(KovraError::kGeneric, QStringLiteral("RegistryKeys"),
                     QStringLiteral("Invalid procedure call or argument: no registry key '%1' in the list").arg(Key));
}

const RegistryKeys::KeyPtr &RegistryKeys::Add(qint32 Root, const QString &Path, const QString &, bool GetValues,
                                              bool GetSubKeys)
{
    Registry registry = m_file ? Registry(m_file) : Registry();
    return append(registry.GetKeyData(Root, Path, GetValues, GetSubKeys));
}

const RegistryKeys::KeyPtr &RegistryKeys::append(KeyPtr key)
{
    m_keys.append(std::move(key));
    return m_keys.back();
}
