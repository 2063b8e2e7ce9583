#include "platform/localdb/catalogue/Schemas.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

namespace {

// The fixed schemas, sys, and the users and roles that are schemas (%1: the SQLite schema, %2: the
// clause that leaves out a user whose uid a schema of kovra_schemas took).
const char *const kFixedSchemas = R"SQL(SELECT u.name AS name, u.uid AS schema_id, u.uid AS principal_id
 FROM %1.sysusers u WHERE (u.uid IN (1, 2, 3) OR (u.issqlrole = 1 AND u.uid >= 16384)
  OR EXISTS (SELECT 1 FROM %1.sysobjects o WHERE o.uid = u.uid))%2
 UNION ALL SELECT 'sys', 4, 4)SQL";

} // namespace

bool hasSchemaTable(SqliteConnection &db, const QString &sqliteSchema)
{
    auto q = db.cached(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = 'kovra_schemas'")
                           .arg(sqliteSchema));
    return q.step();
}

void createSchemaTable(SqliteConnection &db)
{
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS kovra_schemas (
    schema_id INTEGER PRIMARY KEY,      -- sysobjects.uid of the objects in it
    name nvarchar(128) COLLATE NOCASE NOT NULL UNIQUE,
    principal_id INTEGER NOT NULL       -- the owner (sysusers.uid)
))SQL"));
}

QString defaultSchemaSql(SqliteConnection &db, const QString &user, const QString &sqliteSchema)
{
    auto q = db.cached(
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = 'kovra_default_schemas'")
            .arg(sqliteSchema));
    if (!q.step())
        return QStringLiteral("NULL");
    return QStringLiteral("(SELECT d.name FROM %1.kovra_default_schemas d WHERE d.uid = %2.uid)").arg(sqliteSchema, user);
}

QString schemaOwnersRelation(SqliteConnection &db, const QString &sqliteSchema)
{
    if (!hasSchemaTable(db, sqliteSchema))
        return sqliteSchema + QStringLiteral(".sysusers");
    return QStringLiteral("(SELECT schema_id AS uid, name FROM %1.kovra_schemas UNION ALL SELECT uid, name FROM "
                          "%1.sysusers WHERE uid NOT IN (SELECT schema_id FROM %1.kovra_schemas))")
        .arg(sqliteSchema);
}

QString catalogueSchemasQuery(SqliteConnection &db, const QString &sqliteSchema)
{
    QString sql = QString::fromLatin1(kFixedSchemas);
    if (!hasSchemaTable(db, sqliteSchema))
        return sql.replace(QLatin1String("%2"), QString()).replace(QLatin1String("%1"), sqliteSchema);
    sql.replace(QLatin1String("%2"), QLatin1String(" AND u.uid NOT IN (SELECT schema_id FROM %1.kovra_schemas)"));
    sql += QLatin1String(" UNION ALL SELECT name, schema_id, principal_id FROM %1.kovra_schemas");
    return sql.replace(QLatin1String("%1"), sqliteSchema);
}

std::optional<int> schemaIdIn(SqliteConnection &db, const QString &sqliteSchema, const QString &name)
{
    // dbo is a fixed schema that cannot be dropped: no lookup for the owner most names give.
    if (name.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
        return 1;
    if (hasSchemaTable(db, sqliteSchema)) {
        auto q = db.cached(QStringLiteral("SELECT schema_id FROM %1.kovra_schemas WHERE name = ?").arg(sqliteSchema));
        q.bind(1, name);
        if (q.step())
            return int(q.integer(0));
    }
    auto q = db.cached(QStringLiteral("SELECT uid FROM %1.sysusers WHERE name = ?").arg(sqliteSchema));
    q.bind(1, name);
    if (!q.step())
        return std::nullopt;
    return int(q.integer(0));
}

int schemaPrincipal(SqliteConnection &db, int schemaId)
{
    if (!hasSchemaTable(db))
        return schemaId;
    auto q = db.cached(QStringLiteral("SELECT principal_id FROM kovra_schemas WHERE schema_id = ?"));
    q.bind(1, qint64(schemaId));
    return q.step() ? int(q.integer(0)) : schemaId;
}

int nextPrincipalId(SqliteConnection &db)
{
    const QString schemas = hasSchemaTable(db)
                                ? QStringLiteral(" UNION ALL SELECT schema_id FROM kovra_schemas WHERE schema_id "
                                                 "BETWEEN 5 AND 16383")
                                : QString();
    auto q = db.prepare(QStringLiteral("SELECT MAX(id) FROM (SELECT uid AS id FROM sysusers WHERE uid BETWEEN 5 AND "
                                       "16383%1)")
                            .arg(schemas));
    q.step();
    return q.isNull(0) ? 5 : int(q.integer(0)) + 1;
}

std::optional<int> Catalogue::schemaId(const QString &name)
{
    return schemaIdIn(m_db, QStringLiteral("main"), name);
}

QString Catalogue::schemaName(int id)
{
    if (id == 1)
        return QStringLiteral("dbo");
    auto q = m_db.cached(
        QStringLiteral("SELECT name FROM %1 WHERE uid = ?").arg(schemaOwnersRelation(m_db, QStringLiteral("main"))));
    q.bind(1, qint64(id));
    return q.step() ? q.text(0) : QString();
}

} // namespace localdb
