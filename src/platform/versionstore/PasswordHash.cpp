#include "platform/versionstore/PasswordHash.h"

#include "platform/versionstore/VssError.h"

#include <sodium.h>

namespace {
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        VssError::raise(VssError::kStoreFailure, QStringLiteral("The password library could not be started"));
}
} // namespace

QString PasswordHash::make(const QString &password, Cost cost)
{
    ensureSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const bool interactive = cost == Cost::Interactive;
    const int rc = crypto_pwhash_str(out, pw.constData(), pw.size(),
                                     interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN,
                                     interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN);
    if (rc != 0)
        VssError::raise(VssError::kStoreFailure, QStringLiteral("Not enough memory to protect the password"));
    return QString::fromLatin1(out);
}

bool PasswordHash::matches(const QString &hash, const QString &password)
{
    ensureSodium();
    if (hash.isEmpty())
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), pw.size()) == 0;
}
