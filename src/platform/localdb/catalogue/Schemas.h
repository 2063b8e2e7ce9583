#pragma once

#include <QString>
#include <optional>

namespace localdb {

class SqliteConnection;

// The schemas of a database. sysobjects.uid is the schema an object lives in, and a schema is one
// of two things:
// - a row of sysusers, by its uid: the fixed schemas (dbo, guest, INFORMATION_SCHEMA, the fixed
//   roles') and the users and roles that own objects under their own names, as every file made
//   before CREATE SCHEMA keeps them;
// - a row of kovra_schemas, which the first CREATE SCHEMA of a database adds (a file without it has
//   no schema of its own; nothing else needs to change in an older file).
// Ids between 5 and 16383 are handed out to users and to schemas from one count (nextPrincipalId),
// so no schema of kovra_schemas takes the uid of a user: one uid names one owner. A CREATE SCHEMA
// named after a user without objects takes the user's uid, the schema the user stood for.

// Whether the database file (its SQLite schema: "main" or an attached one) has kovra_schemas.
bool hasSchemaTable(SqliteConnection &db, const QString &sqliteSchema = QStringLiteral("main"));
void createSchemaTable(SqliteConnection &db);

// A relation of (uid, name), every schema an object may live in, to join on sysobjects.uid in
// place of sysusers: "main.sysusers" for a file without schemas of its own.
QString schemaOwnersRelation(SqliteConnection &db, const QString &sqliteSchema);

// sys.schemas (name, schema_id, principal_id): the fixed schemas, sys, the users and roles that own
// objects or are roles, and the schemas CREATE SCHEMA made.
QString catalogueSchemasQuery(SqliteConnection &db, const QString &sqliteSchema = QStringLiteral("main"));

// The id of the schema a name's owner part gives; nullopt for none.
std::optional<int> schemaIdIn(SqliteConnection &db, const QString &sqliteSchema, const QString &name);

// The principal that owns a schema, and with it the objects in it: kovra_schemas' owner, else the
// user or role the schema is.
int schemaPrincipal(SqliteConnection &db, int schemaId);

// The default schema kept for the user of sysusers row `user` (an alias of the query), as an SQL
// expression: NULL where none is kept (a file without kovra_default_schemas, a user of
// sp_adduser or sp_grantdbaccess). Security::setDefaultSchema keeps them.
QString defaultSchemaSql(SqliteConnection &db, const QString &user,
                         const QString &sqliteSchema = QStringLiteral("main"));

// The next id for a user or a schema of kovra_schemas, from 5: above every one given out.
int nextPrincipalId(SqliteConnection &db);

} // namespace localdb
