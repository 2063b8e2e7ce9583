// The catalogue views that list the columns of keys one row each: sys.index_columns,
// sys.foreign_key_columns and INFORMATION_SCHEMA.KEY_COLUMN_USAGE and REFERENTIAL_CONSTRAINTS,
// answered from the constraint list (kovra_constraints), whose key columns are kept as one
// tab-separated text per constraint and are split here by a recursive query.

#include "platform/localdb/catalogue/KeyColumnViews.h"

#include "platform/localdb/catalogue/Schemas.h"
#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QHash>

namespace localdb {

namespace {

// Per constraint of %K: its key columns (col) and a foreign key's referenced ones (ref), numbered
// from 1 (ord).
const char *const kSplit = R"SQL(WITH RECURSIVE kc(id, ord, col, rest, ref, refrest) AS (
 SELECT k.id, 1, substr(k.columns || char(9), 1, instr(k.columns || char(9), char(9)) - 1),
  substr(k.columns || char(9), instr(k.columns || char(9), char(9)) + 1),
  substr(k.ref_columns || char(9), 1, instr(k.ref_columns || char(9), char(9)) - 1),
  substr(k.ref_columns || char(9), instr(k.ref_columns || char(9), char(9)) + 1)
 FROM %K k WHERE k.columns <> '' AND TRIM(k.kind) IN ('PK', 'UQ', 'UX', 'IX', 'F', 'C')
 UNION ALL SELECT id, ord + 1, substr(rest, 1, instr(rest, char(9)) - 1), substr(rest, instr(rest, char(9)) + 1),
  substr(refrest, 1, instr(refrest, char(9)) - 1), substr(refrest, instr(refrest, char(9)) + 1)
 FROM kc WHERE rest <> '')
)SQL";

// The column id of column `name` of table `table`.
const char *const kColumnId = "(SELECT c.colid FROM %1.syscolumns c WHERE c.id = %T AND c.name = %N COLLATE NOCASE)";

// A table's index numbers as sys.indexes gives them (%XI: indexIdSql of row k). An index keeps
// a role per column in ref (D descending, I included); included columns have no key_ordinal. A
// unique index keeps only its key in columns: its included ones follow the key's roles as "I" +
// name (ui splits them out).
const char *const kIndexColumns = R"SQL(%W, ui(id, ord, item, rest) AS (
 SELECT k.id, 1, substr(k.ref_columns || char(9), 1, instr(k.ref_columns || char(9), char(9)) - 1),
  substr(k.ref_columns || char(9), instr(k.ref_columns || char(9), char(9)) + 1)
 FROM %K k WHERE TRIM(k.kind) = 'UX' AND k.ref_columns <> ''
 UNION ALL SELECT id, ord + 1, substr(rest, 1, instr(rest, char(9)) - 1), substr(rest, instr(rest, char(9)) + 1)
 FROM ui WHERE rest <> '')
 SELECT k.table_id AS object_id, %XI AS index_id,
 kc.ord AS index_column_id, %CK AS column_id,
 CASE WHEN kc.ref = 'I' THEN 0 ELSE kc.ord END AS key_ordinal, 0 AS partition_ordinal,
 CASE WHEN kc.ref = 'D' THEN 1 ELSE 0 END AS is_descending_key,
 CASE WHEN kc.ref = 'I' THEN 1 ELSE 0 END AS is_included_column
 FROM kc JOIN %K k ON k.id = kc.id WHERE TRIM(k.kind) IN ('PK', 'UQ', 'UX', 'IX')
 UNION ALL SELECT k.table_id, %XI, ui.ord, %CI, 0, 0, 0, 1
 FROM ui JOIN %K k ON k.id = ui.id WHERE length(ui.item) > 1)SQL";

const char *const kForeignKeyColumns = R"SQL(%W SELECT k.id AS constraint_object_id,
 kc.ord AS constraint_column_id, k.table_id AS parent_object_id, %CK AS parent_column_id,
 k.ref_table AS referenced_object_id, %CR AS referenced_column_id
 FROM kc JOIN %K k ON k.id = kc.id WHERE TRIM(k.kind) = 'F')SQL";

const char *const kKeyColumnUsage = R"SQL(%W SELECT %2 AS CONSTRAINT_CATALOG, u.name AS CONSTRAINT_SCHEMA,
 k.name AS CONSTRAINT_NAME, %2 AS TABLE_CATALOG, u.name AS TABLE_SCHEMA, t.name AS TABLE_NAME,
 (SELECT c.name FROM %1.syscolumns c WHERE c.id = k.table_id AND c.name = kc.col COLLATE NOCASE) AS COLUMN_NAME,
 kc.ord AS ORDINAL_POSITION
 FROM kc JOIN %K k ON k.id = kc.id JOIN %1.sysobjects t ON t.id = k.table_id JOIN %U u ON u.uid = t.uid
 WHERE TRIM(k.kind) IN ('PK', 'UQ', 'F'))SQL";

// The columns of primary keys, unique constraints, foreign keys (their own table's) and CHECK
// constraints (those of one column: the others are refused before this is read).
const char *const kConstraintColumnUsage = R"SQL(%W SELECT %2 AS TABLE_CATALOG, u.name AS TABLE_SCHEMA,
 t.name AS TABLE_NAME,
 (SELECT c.name FROM %1.syscolumns c WHERE c.id = k.table_id AND c.name = kc.col COLLATE NOCASE) AS COLUMN_NAME,
 %2 AS CONSTRAINT_CATALOG, u.name AS CONSTRAINT_SCHEMA, k.name AS CONSTRAINT_NAME
 FROM kc JOIN %K k ON k.id = kc.id JOIN %1.sysobjects t ON t.id = k.table_id JOIN %U u ON u.uid = t.uid
 WHERE TRIM(k.kind) IN ('PK', 'UQ', 'F', 'C'))SQL";

// A foreign key's key on the referenced table: the primary key or unique constraint or index of
// the same columns.
const char *const kReferentialConstraints = R"SQL(SELECT %2 AS CONSTRAINT_CATALOG, u.name AS CONSTRAINT_SCHEMA,
 f.name AS CONSTRAINT_NAME, %2 AS UNIQUE_CONSTRAINT_CATALOG, u.name AS UNIQUE_CONSTRAINT_SCHEMA,
 (SELECT r.name FROM %K r WHERE r.table_id = k.ref_table AND TRIM(r.kind) IN ('PK', 'UQ', 'UX')
  AND r.columns = k.ref_columns COLLATE NOCASE LIMIT 1) AS UNIQUE_CONSTRAINT_NAME,
 'SIMPLE' AS MATCH_OPTION, REPLACE(f.update_referential_action_desc, '_', ' ') AS UPDATE_RULE,
 REPLACE(f.delete_referential_action_desc, '_', ' ') AS DELETE_RULE
 FROM (%F) f JOIN %K k ON k.id = f.object_id JOIN %U u ON u.uid = f.schema_id)SQL";

bool hasConstraints(ExecutionContext &context, const QString &schema)
{
    auto q = context.db().prepare(
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = 'kovra_constraints'")
            .arg(schema));
    return q.step();
}

// Whether a CHECK constraint reads columns the list does not name (several, or none kept).
bool hasChecksOfUnknownColumns(ExecutionContext &context, const QString &schema)
{
    auto q = context.db().prepare(
        QStringLiteral("SELECT 1 FROM %1.kovra_constraints WHERE TRIM(kind) = 'C' AND columns = ''").arg(schema));
    return q.step();
}

// %U: the schemas objects live in (owners, schemaOwnersRelation).
QString filled(const char *sql, const QString &schema, const QString &constraints, const QString &catalog,
               const QString &owners)
{
    const QString keyColumn = QString::fromLatin1(kColumnId)
                                  .replace(QLatin1String("%T"), QStringLiteral("k.table_id"))
                                  .replace(QLatin1String("%N"), QStringLiteral("kc.col"));
    const QString refColumn = QString::fromLatin1(kColumnId)
                                  .replace(QLatin1String("%T"), QStringLiteral("k.ref_table"))
                                  .replace(QLatin1String("%N"), QStringLiteral("kc.ref"));
    const QString includedColumn = QString::fromLatin1(kColumnId)
                                       .replace(QLatin1String("%T"), QStringLiteral("k.table_id"))
                                       .replace(QLatin1String("%N"), QStringLiteral("substr(ui.item, 2)"));
    return QString::fromLatin1(sql)
        .replace(QLatin1String("%XI"), indexIdSql(QStringLiteral("k"), QStringLiteral("%K"), QStringLiteral("r")))
        .replace(QLatin1String("%U"), owners)
        .replace(QLatin1String("%W"), QString::fromLatin1(kSplit))
        .replace(QLatin1String("%CK"), keyColumn)
        .replace(QLatin1String("%CR"), refColumn)
        .replace(QLatin1String("%CI"), includedColumn)
        .replace(QLatin1String("%K"), constraints)
        .replace(QLatin1String("%2"), catalog)
        .replace(QLatin1String("%1"), schema);
}

const QHash<QString, const char *> &keyColumnViews()
{
    static const QHash<QString, const char *> views = {
        {QStringLiteral("sys.index_columns"), kIndexColumns},
        {QStringLiteral("sys.foreign_key_columns"), kForeignKeyColumns},
        {QStringLiteral("information_schema.key_column_usage"), kKeyColumnUsage},
        {QStringLiteral("information_schema.constraint_column_usage"), kConstraintColumnUsage},
        {QStringLiteral("information_schema.referential_constraints"), kReferentialConstraints}};
    return views;
}

} // namespace

bool isKeyColumnView(const QString &view)
{
    return keyColumnViews().contains(view);
}

QString keyColumnViewQuery(ExecutionContext &context, const QString &view, const QString &schema,
                           const QString &catalog, const QString &foreignKeys)
{
    const auto it = keyColumnViews().constFind(view);
    if (it == keyColumnViews().constEnd())
        return {};
    // A database that never kept a constraint has none: the same columns, no rows.
    const bool kept = hasConstraints(context, schema);
    if (kept && view == QLatin1String("information_schema.constraint_column_usage") &&
        hasChecksOfUnknownColumns(context, schema))
        return {}; // refused by the caller
    const QString constraints = kept ? schema + QStringLiteral(".kovra_constraints")
                                    : QStringLiteral("(SELECT 0 AS id, 0 AS table_id, '' AS kind, '' AS name, '' AS "
                                                     "columns, 0 AS ref_table, '' AS ref_columns WHERE 0)");
    return filled(*it, schema, constraints, sqliteLiteral(catalog), schemaOwnersRelation(context.db(), schema))
        .replace(QLatin1String("%F"), foreignKeys);
}

} // namespace localdb
