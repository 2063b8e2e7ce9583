#pragma once

#include <QString>

// A store of secrets (saved passwords) addressed by a text key. Implementations answer
// synchronously and never block for long: a store that does not answer in time is Unavailable.
class SecretStore
{
public:
    enum class Status {
        Ok,
        NotFound,   // read or remove of a key the store does not hold
        Unavailable // no store running, access refused, or no answer in time
    };

    virtual ~SecretStore() = default;
    // On Ok, secret holds the stored text; otherwise it is left unchanged.
    virtual Status read(const QString &key, QString &secret) = 0;
    virtual Status write(const QString &key, const QString &secret) = 0;
    virtual Status remove(const QString &key) = 0;
};
