#pragma once

class StoreConnection;

// The layout of the store's data file and the checks that a file is one we can use.
namespace StoreSchema {
constexpr int kApplicationId = 0x4B565331; // "KVS1"
constexpr int kVersion = 1;

// Lays out an empty data file (the root project "$" included) inside one transaction.
void create(StoreConnection &db);
// Throws kNotAStore for a file of another program (or no file at all) and kNewerStore for a store
// laid out by a newer release; a store it accepts is left unchanged.
void check(StoreConnection &db);
} // namespace StoreSchema
