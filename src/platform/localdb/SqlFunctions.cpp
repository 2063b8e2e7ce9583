#include "platform/localdb/SqlFunctions.h"

#include "platform/base/Clock.h"
#include "platform/localdb/ExecutionContext.h"
#include "platform/localdb/SqliteConnection.h"

#include <sqlite3.h>

namespace localdb {

namespace {

ExecutionContext &contextOf(sqlite3_context *ctx)
{
    return *static_cast<ExecutionContext *>(sqlite3_user_data(ctx));
}

QString textArg(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// OBJECT_ID(name): the id of a one-, two- or three-part name in the current database, NULL when
// there is no such object (or the name is NULL or names another database).
void objectId(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    ExecutionContext &context = contextOf(ctx);
    const QString name = textArg(argv[0]);
    const QStringList parts = Catalogue::splitName(name);
    if (parts.size() == 3 && !parts[0].isEmpty() && parts[0].compare(context.database(), Qt::CaseInsensitive) != 0) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const auto object = context.catalogue().resolve(name);
        if (object)
            sqlite3_result_int64(ctx, object->id);
        else
            sqlite3_result_null(ctx);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// OBJECTPROPERTY(id, property): 1 or 0 for the properties the system asks, NULL for an unknown id
// or property.
void objectProperty(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    ExecutionContext &context = contextOf(ctx);
    const qint64 id = sqlite3_value_int64(argv[0]);
    const QString property = textArg(argv[1]).trimmed().toLower();
    try {
        QString xtype;
        int uid = 0;
        {
            auto q = context.db().cached(QStringLiteral("SELECT xtype, uid FROM sysobjects WHERE id = ?"));
            q.bind(1, id);
            if (!q.step()) {
                sqlite3_result_null(ctx);
                return;
            }
            xtype = q.text(0).trimmed();
            uid = int(q.integer(1));
        }
        auto is = [&](std::initializer_list<const char *> types) {
            for (const char *t : types) {
                if (xtype == QLatin1String(t))
                    return 1;
            }
            return 0;
        };
        int result = 0;
        if (property == QLatin1String("isprocedure"))
            result = is({"P"});
        else if (property == QLatin1String("isview"))
            result = is({"V"});
        else if (property == QLatin1String("istrigger"))
            result = is({"TR"});
        else if (property == QLatin1String("isusertable"))
            result = is({"U"});
        else if (property == QLatin1String("istable"))
            result = is({"U", "S"});
        else if (property == QLatin1String("issystemtable") || property == QLatin1String("ismsshipped"))
            result = is({"S"});
        else if (property == QLatin1String("isscalarfunction"))
            result = is({"FN"});
        else if (property == QLatin1String("istablefunction"))
            result = is({"IF", "TF"});
        else if (property == QLatin1String("isinlinefunction"))
            result = is({"IF"});
        else if (property == QLatin1String("isexecuted"))
            result = is({"P", "FN", "IF", "TF", "TR"});
        else if (property == QLatin1String("ownerid"))
            result = uid;
        else if (property.startsWith(QLatin1String("execis")) && property.endsWith(QLatin1String("trigger"))) {
            if (xtype != QLatin1String("TR")) {
                sqlite3_result_null(ctx);
                return;
            }
            const TriggerEvents events = context.catalogue().triggerEvents(id);
            if (property == QLatin1String("execisinserttrigger"))
                result = events.onInsert;
            else if (property == QLatin1String("execisupdatetrigger"))
                result = events.onUpdate;
            else if (property == QLatin1String("execisdeletetrigger"))
                result = events.onDelete;
            else if (property == QLatin1String("execisaftertrigger") || property == QLatin1String("execistriggerdisabled")
                     || property == QLatin1String("execisinsteadoftrigger"))
                result = property == QLatin1String("execisaftertrigger") ? 1 : 0;
            else {
                sqlite3_result_null(ctx);
                return;
            }
        } else {
            sqlite3_result_null(ctx);
            return;
        }
        sqlite3_result_int(ctx, result);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// USER_NAME([uid]) and USER: the database user of the session, or of the given uid.
void userName(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    ExecutionContext &context = contextOf(ctx);
    try {
        if (argc == 0) {
            resultText(ctx, context.userName());
            return;
        }
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString name = context.catalogue().userName(int(sqlite3_value_int64(argv[0])));
        if (name.isEmpty())
            sqlite3_result_null(ctx);
        else
            resultText(ctx, name);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void dbName(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, contextOf(ctx).database());
}

void loginName(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, contextOf(ctx).login().name);
}

void getDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

} // namespace

void registerSqlFunctions(ExecutionContext &context)
{
    sqlite3 *db = context.db().handle();
    const int flags = SQLITE_UTF8;
    sqlite3_create_function_v2(db, "kv_object_id", 1, flags, &context, objectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_objectproperty", 2, flags, &context, objectProperty, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_user_name", 0, flags, &context, userName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_user_name", 1, flags, &context, userName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_db_name", 0, flags, &context, dbName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_suser_sname", 0, flags, &context, loginName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_getdate", 0, flags, &context, getDate, nullptr, nullptr, nullptr);
}

} // namespace localdb
