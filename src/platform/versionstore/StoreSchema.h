#pragma once

#include <QByteArray>

class StoreConnection;

// The layout of the store's data file and the checks that a file is one we can use.
namespace StoreSchema {
constexpr int kApplicationId = 0x4B565331; // "KVS1"
constexpr int kVersion = 2;

// Lays out an empty data file (the root project "$" included), inside the caller's write
// transaction (so the store's first users and settings come in the same commit).
void create(StoreConnection &db);
// Throws kNotAStore for a file of another program (or no file at all) and kNewerStore for a store
// laid out by a newer release. A store of an older layout is upgraded in place (existing stores
// keep opening); one of this layout is left unchanged.
void check(StoreConnection &db);
// The check value kept beside a version's text.
QByteArray contentHash(const QByteArray &content);
} // namespace StoreSchema
