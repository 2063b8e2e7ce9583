#pragma once
// The system objects this engine answers (its catalogue views) as sys.all_objects,
// sys.all_columns, sys.system_objects and sys.system_columns list them.

#include <QString>
#include <optional>
#include <utility>

struct sqlite3_context;
struct sqlite3_value;

namespace localdb {

class ExecutionContext;

// The rows of sys.all_objects, all_columns, system_objects or system_columns (name in lower case)
// over the database of SQLite schema `schema`; userObjects and userColumns are the queries of
// sys.objects and sys.columns there. Empty for any other name.
QString systemObjectsViewQuery(ExecutionContext &context, const QString &name, const QString &schema,
                               const QString &userObjects, const QString &userColumns);

// The object_id of the system view schema.name (schema sys or INFORMATION_SCHEMA, as OBJECT_ID reads
// them), and the schema and name of a system view's object_id: nullopt for none.
std::optional<qint64> systemObjectId(const QString &schema, const QString &name);
std::optional<std::pair<QString, QString>> systemObjectName(qint64 id);

// kv_system_fact(row, what): refuses (40517) a fact of a system object's row this engine does not
// know, when a query reads it: `what` names it. row: a column of the row, so that the call is
// made per row read.
void systemFactRefusal(sqlite3_context *ctx, int argc, sqlite3_value **argv);

} // namespace localdb
