#include "platform/versionstore/ServerSchema.h"

#include "platform/versionstore/ServerRules.h"
#include "platform/versionstore/ServerStore.h"
#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/StoreSchema.h"
#include "platform/versionstore/StoreTables.h"
#include "platform/versionstore/VssError.h"

void ServerSchema::create(StoreConnection &db, const ServerStore &server)
{
    {
        auto q = db.query("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = ?1 AND tablename = 'settings'");
        q.bind(1, server.schemaName());
        if (q.step())
            VssError::raise(VssError::kStoreExists,
                            QStringLiteral("%1 holds a version store already").arg(server.shown()));
    }
    // The server quotes the schema's name (format's %I): the name never enters SQL text unquoted.
    QString createSchema;
    {
        auto q = db.query("SELECT format('CREATE SCHEMA IF NOT EXISTS %I', ?1::text)");
        q.bind(1, server.schemaName());
        q.step();
        createSchema = q.text(0);
    }
    db.exec(createSchema);
    db.exec(StoreTables::layout(StoreTables::Dialect::Server));
    db.query("INSERT INTO settings(key, value) VALUES ('application_id', ?1), ('layout', ?2)")
        .bind(1, QString::number(StoreSchema::kApplicationId))
        .bind(2, QString::number(StoreSchema::kVersion))
        .run();
    ServerRules::install(db);
}

// A login that may not read the store's schema is no member of it: refused as a login, before the
// server would answer that the tables do not exist.
static void requireMember(StoreConnection &db)
{
    auto q = db.query("SELECT has_schema_privilege(oid, 'USAGE') FROM pg_catalog.pg_namespace WHERE nspname = ?1");
    q.bind(1, db.serverSchema());
    if (!q.step())
        VssError::raise(VssError::kNotAStore, QStringLiteral("%1 holds no version store").arg(db.path()));
    if (q.text(0) != QLatin1String("t"))
        VssError::raise(VssError::kBadLogin,
                        QStringLiteral("The server login %1 is no member of the version store %2: an administrator "
                                       "of the store adds the user with 'kovra-store add-user' (a store made by an "
                                       "earlier release is first upgraded by its owner with 'kovra-store upgrade')")
                            .arg(db.serverUser(), db.path()));
}

void ServerSchema::check(StoreConnection &db)
{
    requireMember(db);
    int appId = 0;
    int layout = 0;
    int rules = 0;
    {
        auto q = db.query("SELECT key, value FROM settings WHERE key IN ('application_id', 'layout', 'server_rules')");
        while (q.step()) {
            if (q.text(0) == QLatin1String("layout"))
                layout = q.text(1).toInt();
            else if (q.text(0) == QLatin1String("server_rules"))
                rules = q.text(1).toInt();
            else
                appId = q.text(1).toInt();
        }
    }
    if (appId != StoreSchema::kApplicationId || layout < 1)
        VssError::raise(VssError::kNotAStore, QStringLiteral("%1 holds no version store").arg(db.path()));
    if (layout > StoreSchema::kVersion)
        VssError::raise(VssError::kNewerStore,
                        QStringLiteral("The version store %1 was made by a newer release of the program "
                                       "(layout %2; this release reads up to %3)")
                            .arg(db.path())
                            .arg(layout)
                            .arg(StoreSchema::kVersion));
    if (rules < ServerRules::kVersion)
        VssError::raise(VssError::kStoreFailure,
                        QStringLiteral("The version store %1 was made by an earlier release that left its rules to "
                                       "the program; its owner puts them on the server with 'kovra-store upgrade "
                                       "<srcsafe.ini>' before the store is used again")
                            .arg(db.path()));
}
