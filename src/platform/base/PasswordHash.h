#pragma once

#include <QString>

#include <optional>

// Salted, slow password hashes for the version store's users and the embedded server's logins
// (libsodium's Argon2id string form: salt and cost travel with the hash, so one file can hold
// hashes of different cost).
namespace PasswordHash {
enum class Cost {
    Default,     // the process's setting: Interactive unless a test program chose otherwise
    Interactive, // what stores and logins use
    Minimal      // only for throw-away stores and databases in tests, where thousands of logins run
};

// Sets what Cost::Default means in this process. Only test programs call it, once, before any
// hash is made; the program and its tools never do, so real hashes always get the full cost.
void SetDefaultCost(Cost cost);

// The hash, or nothing when libsodium cannot start or the memory for the hash is not available.
std::optional<QString> make(const QString &password, Cost cost = Cost::Default);
bool matches(const QString &hash, const QString &password);
} // namespace PasswordHash
