#pragma once

class StoreConnection;
struct ServerStore;

// The layout of a store on a PostgreSQL server: the store's tables (StoreTables) in one schema of
// the database, in the server's dialect, with the layout's identity kept in the settings table.
namespace ServerSchema {
// Makes the schema when it does not exist and lays out the tables in it (the root project "$"
// included), inside the caller's write transaction. Refused (kStoreExists) when the schema holds a store already.
void create(StoreConnection &db, const ServerStore &server);
// Throws kNotAStore when the schema holds no store and kNewerStore for a newer layout.
void check(StoreConnection &db);
} // namespace ServerSchema
