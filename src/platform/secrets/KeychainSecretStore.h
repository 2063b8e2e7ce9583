#pragma once

#include "platform/secrets/SecretStore.h"

// The desktop's secret service (GNOME Keyring, KWallet, ...) through QtKeychain, entries under one
// service name. QtKeychain answers asynchronously; each call here waits for its job in a local
// event loop that takes no user input, for at most timeoutMs. Secrets are never written anywhere
// else: QtKeychain's unencrypted fallback stays off.
class KeychainSecretStore : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service, int timeoutMs = 20000);

    Status read(const QString &key, QString &secret) override;
    Status write(const QString &key, const QString &secret) override;
    Status remove(const QString &key) override;

private:
    QString m_service;
    int m_timeoutMs;
};
