#include "platform/secrets/MemorySecretStore.h"

SecretStore::Status MemorySecretStore::read(const QString &key, QString &secret)
{
    auto it = m_secrets.constFind(key);
    if (it == m_secrets.constEnd())
        return Status::NotFound;
    secret = *it;
    return Status::Ok;
}

SecretStore::Status MemorySecretStore::write(const QString &key, const QString &secret)
{
    m_secrets.insert(key, secret);
    return Status::Ok;
}

SecretStore::Status MemorySecretStore::remove(const QString &key)
{
    return m_secrets.remove(key) ? Status::Ok : Status::NotFound;
}
