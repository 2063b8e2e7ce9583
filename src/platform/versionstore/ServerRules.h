#pragma once

#include <QString>
#include <QStringList>

class StoreConnection;

// The store's rules kept by the server itself. Each store user logs in to the server as the role
// named by the user's name key (the name in lower case); that role may read the store's tables but
// write none of them. Every change goes through the store's functions, owned by the store's owner
// and run with the owner's rights (SECURITY DEFINER, search_path pinned): each one finds the acting
// store user from the session's login, checks the administrator flag and the check-out rules,
// takes the store's writer lock and writes the history in the same transaction. So a member with
// psql can do what the program lets them do, and nothing else.
namespace ServerRules {
// The layout of the rules this release lays down (the settings key "server_rules").
// 2: the functions check an ASCII name's key.
constexpr int kVersion = 2;

// Lays down the functions in the store's schema and takes EXECUTE on them away from everyone but
// the owner, inside the caller's transaction; the session must be the schema's owner.
void install(StoreConnection &db);
// Gives every live store user's role the rights of a member; refused (kNotFound, naming them) when
// a live user has no role on the server yet. Inside the caller's transaction, as the owner.
void grantLiveUsers(StoreConnection &db);
// Brings a server store made by an earlier release under this release's rules (the functions
// replaced, every live user's role made a member): run by the store's owner (the "srcsafe.ini"'s
// server login). Answers false when the store keeps them already.
bool upgrade(StoreConnection &db);
// The role a store user logs in to the server as.
QString roleOf(const QString &storeUser);
} // namespace ServerRules
