// sys.extended_properties and fn_listextendedproperty: the kept properties with what they are on,
// read through the catalogue so a property shows its object's, column's or index's current name
// (and one whose object is gone shows nowhere).

#include "platform/localdb/catalogue/CatalogueViews.h"
#include "platform/localdb/catalogue/ExtendedProperties.h"
#include "platform/localdb/catalogue/Schemas.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

namespace {

// Each branch: class, class_desc, major_id, minor_id, name, value and the levels' types and names
// (l0type ... l2name) that fn_listextendedproperty matches. %1: the SQLite schema, %2: the
// schemas' query, %U: the schemas objects live in.
const char *const kLevelOneType = "CASE TRIM(o.xtype) WHEN 'U' THEN 'TABLE' WHEN 'V' THEN 'VIEW' WHEN 'P' THEN "
                                  "'PROCEDURE' ELSE 'FUNCTION' END";

const char *const kTargets = R"SQL(SELECT 0 AS class, 'DATABASE' AS class_desc, 0 AS major_id, 0 AS minor_id,
 p.name AS name, p.value AS value, NULL AS l0type, NULL AS l0name, NULL AS l1type, NULL AS l1name,
 NULL AS l2type, NULL AS l2name FROM %1.kovra_extended_properties p WHERE p.class = 0
UNION ALL SELECT 3, 'SCHEMA', p.major_id, 0, p.name, p.value, 'SCHEMA', s.name, NULL, NULL, NULL, NULL
 FROM %1.kovra_extended_properties p JOIN (%2) s ON s.schema_id = p.major_id WHERE p.class = 3
UNION ALL SELECT 1, 'OBJECT_OR_COLUMN', p.major_id, 0, p.name, p.value, 'SCHEMA', u.name, %3, o.name, NULL, NULL
 FROM %1.kovra_extended_properties p JOIN %1.sysobjects o ON o.id = p.major_id JOIN %U u ON u.uid = o.uid
 WHERE p.class = 1 AND p.minor_id = 0 AND TRIM(o.xtype) IN ('U', 'V', 'P', 'FN', 'IF', 'TF')
UNION ALL SELECT 1, 'OBJECT_OR_COLUMN', p.major_id, 0, p.name, p.value, 'SCHEMA', u.name, %3, o.name,
 CASE TRIM(c.xtype) WHEN 'TR' THEN 'TRIGGER' ELSE 'CONSTRAINT' END, c.name
 FROM %1.kovra_extended_properties p JOIN %1.sysobjects c ON c.id = p.major_id
 JOIN %1.sysobjects o ON o.id = c.parent_obj JOIN %U u ON u.uid = o.uid
 WHERE p.class = 1 AND p.minor_id = 0 AND TRIM(c.xtype) IN ('TR', 'PK', 'UQ', 'C', 'F', 'D')
UNION ALL SELECT p.class, CASE p.class WHEN 1 THEN 'OBJECT_OR_COLUMN' ELSE 'PARAMETER' END, p.major_id,
 p.minor_id, p.name, p.value, 'SCHEMA', u.name, %3, o.name,
 CASE p.class WHEN 1 THEN 'COLUMN' ELSE 'PARAMETER' END, c.name
 FROM %1.kovra_extended_properties p JOIN %1.sysobjects o ON o.id = p.major_id JOIN %U u ON u.uid = o.uid
 JOIN %1.syscolumns c ON c.id = o.id AND c.colid = p.minor_id AND c.name <> ''
  AND (c.name LIKE '@%') = (p.class = 2)
 WHERE p.class IN (1, 2) AND p.minor_id > 0)SQL";

// An index's row: its kovra_constraints id becomes the index_id sys.indexes (%4) gives it.
const char *const kIndexTargets = R"SQL( UNION ALL SELECT 7, 'INDEX', p.major_id, x.index_id, p.name,
 p.value, 'SCHEMA', u.name, 'TABLE', o.name, 'INDEX', k.name
 FROM %1.kovra_extended_properties p JOIN %1.kovra_constraints k ON k.id = p.minor_id
 JOIN %1.sysobjects o ON o.id = p.major_id JOIN %U u ON u.uid = o.uid
 JOIN (%4) x ON x.object_id = p.major_id AND x.name = k.name COLLATE NOCASE WHERE p.class = 7)SQL";

// No properties yet: the same columns, no rows.
const char *const kNoTargets = "SELECT 0 AS class, '' AS class_desc, 0 AS major_id, 0 AS minor_id, '' AS name, "
                               "NULL AS value, NULL AS l0type, NULL AS l0name, NULL AS l1type, NULL AS l1name, "
                               "NULL AS l2type, NULL AS l2name WHERE 0";

bool hasTable(SqliteConnection &db, const QString &schema, const QString &table)
{
    auto q =
        db.prepare(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?1").arg(schema));
    q.bind(1, table);
    return q.step();
}

QString targetsQuery(ExecutionContext &context, const QString &schema)
{
    if (!hasTable(context.db(), schema, QStringLiteral("kovra_extended_properties")))
        return QString::fromLatin1(kNoTargets);
    const QString schemas = catalogueSchemasQuery(context.db(), schema);
    QString sql = QString::fromLatin1(kTargets);
    if (hasTable(context.db(), schema, QStringLiteral("kovra_constraints")))
        sql += QString::fromLatin1(kIndexTargets)
                   .replace(QLatin1String("%4"),
                            catalogueViewQuery(context, QStringLiteral("sys"), QStringLiteral("indexes"), schema,
                                               context.database()));
    return sql.replace(QLatin1String("%U"), schemaOwnersRelation(context.db(), schema))
        .replace(QLatin1String("%1"), schema)
        .replace(QLatin1String("%2"), schemas)
        .replace(QLatin1String("%3"), QLatin1String(kLevelOneType));
}

} // namespace

QString extendedPropertiesViewQuery(ExecutionContext &context, const QString &schema)
{
    return QStringLiteral("SELECT t.class AS class, t.class_desc AS class_desc, t.major_id AS major_id, t.minor_id AS "
                          "minor_id, t.name AS name, t.value AS value FROM (%1) t")
        .arg(targetsQuery(context, schema));
}

QString extendedPropertyListQuery(ExecutionContext &context, const QStringList &arguments)
{
    // A level matches by type (NULL only where no type was given) and, where one is given, by name:
    // the properties of the objects at the lowest level named, not those of what they hold.
    QString where = QStringLiteral("(a.p IS NULL OR t.name = a.p COLLATE NOCASE)");
    // USER at level 0 is the older name of SCHEMA.
    for (int k = 0; k < 3; ++k)
        where += QStringLiteral(" AND ((a.t%1 IS NULL AND t.l%1type IS NULL) OR t.l%1type = %2) AND "
                                "(a.n%1 IS NULL OR t.l%1name = a.n%1 COLLATE NOCASE)")
                     .arg(k)
                     .arg(k == 0 ? QStringLiteral("REPLACE(UPPER(TRIM(a.t0)), 'USER', 'SCHEMA')")
                                 : QStringLiteral("UPPER(TRIM(a.t%1))").arg(k));
    return QStringLiteral("SELECT COALESCE(t.l2type, t.l1type, t.l0type) AS objtype, COALESCE(t.l2name, t.l1name, "
                          "t.l0name) AS objname, t.name AS name, t.value AS value FROM (%1) t, (SELECT %2 AS p, %3 AS "
                          "t0, %4 AS n0, %5 AS t1, %6 AS n1, %7 AS t2, %8 AS n2) a WHERE %9")
        .arg(targetsQuery(context, QStringLiteral("main")), arguments[0], arguments[1], arguments[2], arguments[3],
             arguments[4], arguments[5], arguments[6], where);
}

} // namespace localdb
