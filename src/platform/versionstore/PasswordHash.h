#pragma once

#include <QString>

// Salted, slow password hashes (libsodium's Argon2id string form: salt and cost travel with the
// hash, so a store can hold hashes of different cost).
namespace PasswordHash {
enum class Cost {
    Interactive, // what a store uses for its users
    Minimal      // only for throw-away stores (test fixtures), where thousands of logins run
};

// Throws when libsodium cannot run or the memory for the hash is not available.
QString make(const QString &password, Cost cost = Cost::Interactive);
bool matches(const QString &hash, const QString &password);
} // namespace PasswordHash
