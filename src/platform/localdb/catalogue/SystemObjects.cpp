// sys.all_objects and sys.all_columns: the user objects of sys.objects and sys.columns, then the
// catalogue views this engine answers as the system objects they are on the server (schema sys or
// INFORMATION_SCHEMA, shipped with it). sys.system_objects and sys.system_columns: those alone.
// Of a system object only what holds on every server is shown; what this engine does not know
// (its dates, its columns' order and types) is refused where a query reads it.

#include "platform/localdb/catalogue/SystemObjects.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/catalogue/CatalogueViews.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <sqlite3.h>

namespace localdb {

namespace {

struct SystemView
{
    int schemaId; // 4: sys, 3: INFORMATION_SCHEMA
    const char *name;
};

// The views, as the server spells them. A view's object_id is this engine's own: kFirstSystemId
// for the first, one less for each next.
constexpr SystemView kSystemViews[] = {
    {4, "objects"}, {4, "columns"}, {4, "all_objects"}, {4, "all_columns"}, {4, "system_objects"},
    {4, "system_columns"}, {4, "tables"}, {4, "views"}, {4, "procedures"}, {4, "triggers"},
    {4, "trigger_events"}, {4, "parameters"}, {4, "sql_modules"}, {4, "types"}, {4, "table_types"},
    {4, "schemas"}, {4, "sequences"}, {4, "indexes"}, {4, "index_columns"}, {4, "partitions"},
    {4, "key_constraints"}, {4, "foreign_keys"}, {4, "foreign_key_columns"}, {4, "check_constraints"},
    {4, "default_constraints"}, {4, "computed_columns"}, {4, "identity_columns"}, {4, "extended_properties"},
    {4, "databases"}, {4, "database_principals"}, {4, "database_role_members"}, {4, "database_permissions"},
    {4, "time_zone_info"}, {3, "TABLES"}, {3, "COLUMNS"}, {3, "VIEWS"}, {3, "ROUTINES"}, {3, "PARAMETERS"},
    {3, "ROUTINE_COLUMNS"}, {3, "TABLE_CONSTRAINTS"}, {3, "CHECK_CONSTRAINTS"}, {3, "KEY_COLUMN_USAGE"},
    {3, "CONSTRAINT_COLUMN_USAGE"}, {3, "REFERENTIAL_CONSTRAINTS"}};

QString ownerOf(const SystemView &view)
{
    return view.schemaId == 4 ? QStringLiteral("sys") : QStringLiteral("INFORMATION_SCHEMA");
}

constexpr qint64 kFirstSystemId = -101;

} // namespace

std::optional<qint64> systemObjectId(const QString &schema, const QString &name)
{
    qint64 id = kFirstSystemId;
    for (const SystemView &view : kSystemViews) {
        if (ownerOf(view).compare(schema, Qt::CaseInsensitive) == 0 &&
            name.compare(QLatin1String(view.name), Qt::CaseInsensitive) == 0)
            return id;
        --id;
    }
    return std::nullopt;
}

std::optional<std::pair<QString, QString>> systemObjectName(qint64 id)
{
    const qint64 k = kFirstSystemId - id;
    if (k < 0 || k >= qint64(std::size(kSystemViews)))
        return std::nullopt;
    return std::pair{ownerOf(kSystemViews[k]), QString::fromLatin1(kSystemViews[k].name)};
}

namespace {

// The view sys.all_... and sys.system_... show the columns of.
QString shapeOf(const QString &name)
{
    if (name == QLatin1String("all_objects") || name == QLatin1String("system_objects"))
        return QStringLiteral("objects");
    if (name == QLatin1String("all_columns") || name == QLatin1String("system_columns"))
        return QStringLiteral("columns");
    return name;
}

// The columns of a view's query as this engine answers it; nullopt where it answers none there.
std::optional<QStringList> viewColumns(ExecutionContext &context, const SystemView &view, const QString &schema)
{
    const QString name = shapeOf(QString::fromLatin1(view.name));
    QString query;
    try {
        query = catalogueViewQuery(context, ownerOf(view), name, schema, context.database());
    } catch (const ServerError &) {
        return std::nullopt;
    }
    if (query.isEmpty())
        return std::nullopt;
    // The columns hang on the view alone: each is read once.
    static QMutex mutex;
    static QHash<QString, QStringList> known;
    const QString key = ownerOf(view) + u'.' + name;
    QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    auto statement = context.db().prepare(query);
    QStringList columns;
    for (int k = 0; k < statement.columnCount(); ++k)
        columns << statement.columnName(k);
    known.insert(key, columns);
    return columns;
}

// A row per system view (object_id, name, schema_id) and one per column of each (object_id, name).
std::pair<QString, QString> systemRows(ExecutionContext &context, const QString &schema)
{
    QStringList objects;
    QStringList columns;
    qint64 id = kFirstSystemId;
    for (const SystemView &view : kSystemViews) {
        const qint64 objectId = id--;
        const std::optional<QStringList> names = viewColumns(context, view, schema);
        if (!names)
            continue;
        objects << QStringLiteral("(%1, %2, %3)").arg(objectId).arg(sqliteLiteral(QString::fromLatin1(view.name))).arg(view.schemaId);
        for (const QString &column : *names)
            columns << QStringLiteral("(%1, %2)").arg(objectId).arg(sqliteLiteral(column));
    }
    return {objects.join(u','), columns.join(u',')};
}

const char *const kSystemObjects = R"SQL(SELECT v.column2 AS name, v.column1 AS object_id, NULL AS principal_id,
 v.column3 AS schema_id, 0 AS parent_object_id, 'V ' AS type, 'VIEW' AS type_desc, NULL AS create_date,
 NULL AS modify_date, 1 AS is_ms_shipped, 0 AS is_published, 0 AS is_schema_published FROM (VALUES %1) v)SQL";

// A system view's columns are none of them computed, identity, sparse, hidden or masked ...; their
// order and types are left to the refusals below.
const char *const kSystemColumns = R"SQL(SELECT v.column1 AS object_id, v.column2 AS name, NULL AS column_id,
 NULL AS system_type_id, NULL AS user_type_id, NULL AS max_length, NULL AS precision, NULL AS scale,
 NULL AS collation_name, NULL AS is_nullable, NULL AS is_ansi_padded, 0 AS is_rowguidcol, 0 AS is_identity,
 0 AS is_computed, 0 AS is_filestream, 0 AS is_replicated, 0 AS is_non_sql_subscribed, 0 AS is_merge_published,
 0 AS is_dts_replicated, 0 AS is_xml_document, 0 AS xml_collection_id, 0 AS default_object_id,
 0 AS rule_object_id, 0 AS is_sparse, 0 AS is_column_set, 0 AS generated_always_type,
 'NOT_APPLICABLE' AS generated_always_type_desc, 0 AS is_hidden, 0 AS is_masked FROM (VALUES %1) v)SQL";

struct UnknownFact
{
    const char *column;
    const char *what;
};

constexpr UnknownFact kUnknownOfObjects[] = {{"create_date", "the creation date of a system object"},
                                             {"modify_date", "the modification date of a system object"}};
constexpr UnknownFact kUnknownOfColumns[] = {
    {"column_id", "the column_id of a system view's column"},
    {"system_type_id", "the type of a system view's column"},
    {"user_type_id", "the type of a system view's column"},
    {"max_length", "the type of a system view's column"},
    {"precision", "the type of a system view's column"},
    {"scale", "the type of a system view's column"},
    {"collation_name", "the collation of a system view's column"},
    {"is_nullable", "the nullability of a system view's column"},
    {"is_ansi_padded", "the type of a system view's column"}};

// rows (the user objects' and the system ones', these with NULL for what is not known) read
// column by column, the facts not known refused where a system object's row is read for them.
// The outer query takes the columns it reads alone from this one, so that a query that reads
// none of them (a count, a tally) is answered.
template <size_t N>
QString refusingUnknown(const QString &rows, const QStringList &columns, const UnknownFact (&unknown)[N])
{
    QStringList read;
    for (const QString &column : columns) {
        QString expression = QStringLiteral("x.") + column;
        for (const UnknownFact &fact : unknown)
            if (column == QLatin1String(fact.column))
                expression = QStringLiteral("CASE WHEN x.object_id < 0 THEN kv_system_fact(x.object_id, %1) ELSE x.%2 END")
                                 .arg(sqliteLiteral(QString::fromLatin1(fact.what)), column);
        read << expression + QStringLiteral(" AS ") + column;
    }
    return QStringLiteral("SELECT ") + read.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + rows +
           QStringLiteral(") x");
}

} // namespace

QString systemObjectsViewQuery(ExecutionContext &context, const QString &name, const QString &schema,
                               const QString &userObjects, const QString &userColumns)
{
    const bool all = name == QLatin1String("all_objects") || name == QLatin1String("all_columns");
    if (!all && name != QLatin1String("system_objects") && name != QLatin1String("system_columns"))
        return {};
    const bool objects = name.endsWith(QLatin1String("_objects"));
    const auto [objectRows, columnRows] = systemRows(context, schema);
    const QString system = QString::fromLatin1(objects ? kSystemObjects : kSystemColumns)
                               .replace(QLatin1String("%1"), objects ? objectRows : columnRows);
    const QString rows =
        all ? (objects ? userObjects : userColumns) + QStringLiteral(" UNION ALL ") + system : system;
    const QStringList columns =
        *viewColumns(context, {4, objects ? "objects" : "columns"}, schema);
    return objects ? refusingUnknown(rows, columns, kUnknownOfObjects) : refusingUnknown(rows, columns, kUnknownOfColumns);
}

void systemFactRefusal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultError(ctx, Messages::notSupported(
                         0, QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])))));
}

} // namespace localdb
