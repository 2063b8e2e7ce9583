#pragma once

#include "platform/secrets/SecretStore.h"

#include <QHash>

// Secrets kept in this process only; they are gone when it ends.
class MemorySecretStore : public SecretStore
{
public:
    Status read(const QString &key, QString &secret) override;
    Status write(const QString &key, const QString &secret) override;
    Status remove(const QString &key) override;

    int count() const { return int(m_secrets.size()); }

private:
    QHash<QString, QString> m_secrets;
};
