#include "platform/localdb/security/RoleFunctions.h"

#include "platform/localdb/catalogue/Schemas.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <sqlite3.h>

namespace localdb {

namespace {

constexpr int kPublicUid = 0;

struct Principal
{
    int uid = 0;
    bool role = false;
};

[[noreturn]] void refuse(const QString &what)
{
    raise(Messages::notSupported(0, what));
}

ExecutionContext &contextOf(sqlite3_context *ctx)
{
    return *static_cast<ExecutionContext *>(sqlite3_user_data(ctx));
}

std::optional<Principal> principal(ExecutionContext &context, const QString &name)
{
    auto q = context.db().cached(QStringLiteral("SELECT uid, issqlrole FROM sysusers WHERE name = ?"));
    q.bind(1, name);
    if (!q.step())
        return std::nullopt;
    return Principal{int(q.integer(0)), q.integer(1) == 1};
}

// Whether member belongs to role, directly or through roles it is a member of.
bool belongs(ExecutionContext &context, int member, int role)
{
    auto q = context.db().cached(
        QStringLiteral("WITH RECURSIVE r(uid) AS (SELECT ?1 UNION SELECT m.groupuid FROM sysmembers m JOIN r ON "
                       "m.memberuid = r.uid) SELECT 1 FROM r WHERE uid = ?2"));
    q.bind(1, qint64(member)).bind(2, qint64(role));
    return q.step();
}

bool directMember(ExecutionContext &context, int member, int role)
{
    auto q = context.db().cached(QStringLiteral("SELECT 1 FROM sysmembers WHERE memberuid = ? AND groupuid = ?"));
    q.bind(1, qint64(member)).bind(2, qint64(role));
    return q.step();
}

// The role a call names: nullopt when no principal has the name (the server's NULL); a user's name
// and public are refused.
std::optional<Principal> namedRole(ExecutionContext &context, const QString &name, const char *function)
{
    const auto role = principal(context, name);
    if (role && (!role->role || role->uid == kPublicUid))
        refuse(QStringLiteral("%1 of a user or of public").arg(QLatin1String(function)));
    return role;
}

// The session's user. Its memberships as IS_MEMBER sees them are not known for dbo, which the
// server documents as a member of no role yet lists in db_owner.
Principal sessionUser(ExecutionContext &context, const char *function)
{
    const QString name = context.userName();
    const auto user = principal(context, name);
    if (!user || user->uid == 1)
        refuse(QStringLiteral("%1 for the user %2").arg(QLatin1String(function), name));
    return *user;
}

// IS_MEMBER(role): 1 or 0 for a database role, NULL for a name no principal has.
void isMember(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (argc != 1 || anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        const QString name = argumentValue(argv[0]).toString();
        if (name.contains(u'\\'))
            refuse(QStringLiteral("IS_MEMBER of a Windows group"));
        const auto role = namedRole(context, name, "IS_MEMBER");
        if (!role)
            return sqlite3_result_null(ctx);
        sqlite3_result_int(ctx, belongs(context, sessionUser(context, "IS_MEMBER").uid, role->uid) ? 1 : 0);
    });
}

// IS_ROLEMEMBER(role [, principal]): NULL for a role or principal the database has not (or a NULL
// principal). What a user other than dbo may see of other memberships is not known here: such a
// session is answered only for its own memberships.
void isRoleMember(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (argc < 1 || argc > 2 || anyNull(argc, argv))
            return sqlite3_result_null(ctx);
        const auto role = namedRole(context, argumentValue(argv[0]).toString(), "IS_ROLEMEMBER");
        const QString self = context.userName();
        const QString name = argc == 2 ? argumentValue(argv[1]).toString() : self;
        const auto member = principal(context, name);
        if (!role || !member)
            return sqlite3_result_null(ctx);
        if (argc == 1 && member->uid == 1)
            refuse(QStringLiteral("IS_ROLEMEMBER for the user dbo without a principal"));
        if (member->uid == role->uid)
            refuse(QStringLiteral("IS_ROLEMEMBER of a role in itself"));
        // Through roles in between, as IS_MEMBER counts it? The server's answer is not known here.
        const bool yes = belongs(context, member->uid, role->uid);
        if (yes && !directMember(context, member->uid, role->uid))
            refuse(QStringLiteral("IS_ROLEMEMBER of a role held through another role"));
        if (self != QLatin1String("dbo") && (!yes || name.compare(self, Qt::CaseInsensitive) != 0))
            refuse(QStringLiteral("IS_ROLEMEMBER of what the user %1 may not see").arg(self));
        sqlite3_result_int(ctx, yes ? 1 : 0);
    });
}

// Whether the permission applies to an object of the kind (xtype): the rights dbo holds on it.
bool appliesTo(const QString &permission, const QString &xtype)
{
    static const QStringList everywhere = {QStringLiteral("ALTER"), QStringLiteral("CONTROL"),
                                           QStringLiteral("TAKE OWNERSHIP"), QStringLiteral("VIEW DEFINITION"),
                                           QStringLiteral("ANY")};
    static const QStringList rows = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                     QStringLiteral("DELETE"), QStringLiteral("REFERENCES")};
    if (everywhere.contains(permission))
        return true;
    if (xtype == QLatin1String("U") || xtype == QLatin1String("V") || xtype == QLatin1String("IF"))
        return rows.contains(permission);
    if (xtype == QLatin1String("TF"))
        return permission == QLatin1String("SELECT") || permission == QLatin1String("REFERENCES");
    if (xtype == QLatin1String("FN"))
        return permission == QLatin1String("EXECUTE") || permission == QLatin1String("REFERENCES");
    return xtype == QLatin1String("P") && permission == QLatin1String("EXECUTE");
}

bool databasePermission(const QString &permission)
{
    static const QSet<QString> names = {
        QStringLiteral("ANY"),           QStringLiteral("CONNECT"),          QStringLiteral("CONTROL"),
        QStringLiteral("ALTER"),         QStringLiteral("CREATE TABLE"),     QStringLiteral("CREATE VIEW"),
        QStringLiteral("CREATE PROCEDURE"), QStringLiteral("CREATE FUNCTION"), QStringLiteral("CREATE SCHEMA"),
        QStringLiteral("CREATE TYPE"),   QStringLiteral("CREATE ROLE"),      QStringLiteral("CREATE SEQUENCE"),
        QStringLiteral("SELECT"),        QStringLiteral("INSERT"),           QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"),        QStringLiteral("EXECUTE"),          QStringLiteral("REFERENCES"),
        QStringLiteral("VIEW DEFINITION"), QStringLiteral("ALTER ANY SCHEMA"), QStringLiteral("ALTER ANY USER"),
        QStringLiteral("ALTER ANY ROLE")};
    return names.contains(permission);
}

// Whether a schema of the session's database has that name (as sys.schemas lists them).
bool schemaExists(ExecutionContext &context, const QString &name)
{
    auto q = context.db().cached(QStringLiteral("SELECT 1 FROM (%1) WHERE name = ?1 COLLATE NOCASE")
                                     .arg(catalogueSchemasQuery(context.db())));
    q.bind(1, name);
    return q.step();
}

bool schemaPermission(const QString &permission)
{
    static const QSet<QString> names = {
        QStringLiteral("SELECT"),  QStringLiteral("INSERT"),     QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"),  QStringLiteral("EXECUTE"),    QStringLiteral("REFERENCES"),
        QStringLiteral("ALTER"),   QStringLiteral("CONTROL"),    QStringLiteral("TAKE OWNERSHIP"),
        QStringLiteral("VIEW DEFINITION"), QStringLiteral("CREATE SEQUENCE")};
    return names.contains(permission);
}

// HAS_PERMS_BY_NAME(securable, class, permission): dbo holds every right in its database, so for
// dbo it is 1 for an object of the database and a right its kind takes, for a schema of the
// database and a right a schema takes, or for the database and one of its rights. Other users,
// other classes, columns and objects or schemas that do not exist are refused.
void hasPermsByName(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (argc != 3)
            refuse(QStringLiteral("HAS_PERMS_BY_NAME of a column"));
        if (context.userName() != QLatin1String("dbo"))
            refuse(QStringLiteral("HAS_PERMS_BY_NAME for a user other than dbo"));
        if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL)
            refuse(QStringLiteral("HAS_PERMS_BY_NAME of a server permission or a NULL one"));
        const QString securableClass = argumentValue(argv[1]).toString().toUpper();
        const QString permission = argumentValue(argv[2]).toString().toUpper();
        const QVariant securable = argumentValue(argv[0]);
        if (securableClass == QLatin1String("DATABASE") &&
            (securable.isNull() || securable.toString().compare(context.database(), Qt::CaseInsensitive) == 0) &&
            databasePermission(permission))
            return sqlite3_result_int(ctx, 1);
        if (securableClass == QLatin1String("SCHEMA") && !securable.isNull() && schemaPermission(permission) &&
            schemaExists(context, securable.toString()))
            return sqlite3_result_int(ctx, 1);
        if (securableClass == QLatin1String("OBJECT") && !securable.isNull()) {
            const QStringList parts = Catalogue::splitName(securable.toString());
            const auto object = parts.size() == 3 && parts[0].compare(context.database(), Qt::CaseInsensitive) != 0
                                    ? std::nullopt
                                    : context.catalogue().resolve(parts);
            if (object && appliesTo(permission, object->xtype.trimmed()))
                return sqlite3_result_int(ctx, 1);
        }
        refuse(QStringLiteral("HAS_PERMS_BY_NAME with these arguments"));
    });
}

} // namespace

void registerRoleFunctions(ExecutionContext &context)
{
    static const ScalarFunction functions[] = {
        {"kv_is_member", -1, isMember, Determinism::Volatile},
        {"kv_is_rolemember", -1, isRoleMember, Determinism::Volatile},
        {"kv_has_perms_by_name", -1, hasPermsByName, Determinism::Volatile}};
    registerScalarFunctions(context.db().handle(), functions, &context);
}

} // namespace localdb
