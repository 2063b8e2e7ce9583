#include "platform/base/PasswordHash.h"

#include <sodium.h>

#include <atomic>

namespace {
std::atomic<PasswordHash::Cost> g_defaultCost{PasswordHash::Cost::Interactive};

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

void PasswordHash::SetDefaultCost(Cost cost)
{
    g_defaultCost = cost == Cost::Default ? Cost::Interactive : cost;
}

std::optional<QString> PasswordHash::make(const QString &password, Cost cost)
{
    if (!sodiumReady())
        return std::nullopt;
    if (cost == Cost::Default)
        cost = g_defaultCost;
    const bool interactive = cost == Cost::Interactive;
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, pw.constData(), pw.size(),
                                     interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN,
                                     interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN);
    if (rc != 0)
        return std::nullopt;
    return QString::fromLatin1(out);
}

bool PasswordHash::matches(const QString &hash, const QString &password)
{
    if (hash.isEmpty() || !sodiumReady())
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), pw.size()) == 0;
}
