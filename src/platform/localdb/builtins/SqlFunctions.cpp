#include "platform/localdb/builtins/SqlFunctions.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/builtins/DateBuiltins.h"
#include "platform/localdb/builtins/TimeZoneBuiltins.h"
#include "platform/localdb/builtins/WindowBuiltins.h"
#include "platform/localdb/catalogue/ModuleProperties.h"
#include "platform/localdb/catalogue/ObjectTypeProperties.h"
#include "platform/localdb/catalogue/SystemObjects.h"
#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/constraints/ConstraintStates.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ApplicationLocks.h"
#include "platform/localdb/execution/Cursors.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/SessionContext.h"
#include "platform/localdb/query/QueryRowLimits.h"
#include "platform/localdb/security/RoleFunctions.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/types/ValueFormats.h"

#include <QSet>

#include <cstring>
#include <optional>
#include <sqlite3.h>

namespace localdb {

void registerVariantComparisons(sqlite3 *db); // VariantComparisons.cpp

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
// OBJECT_ID(name [, type]): the id, or NULL when there is no such object (of that type).
void objectId(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    ExecutionContext &context = contextOf(ctx);
    const QString name = textArg(argv[0]);
    const QStringList parts = Catalogue::splitName(name);
    // Temporary tables are reached through tempdb, as on the server.
    if (parts.size() == 3 && parts[0].compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0 &&
        TempTables::isTemporary(parts.last())) {
        try {
            if (const auto id = TempTables::objectId(context, parts.last(), 0))
                sqlite3_result_int64(ctx, *id);
            else
                sqlite3_result_null(ctx);
        } catch (const std::exception &e) {
            sqlite3_result_error(ctx, e.what(), -1);
        }
        return;
    }
    if (parts.size() == 3 && !parts[0].isEmpty() && parts[0].compare(context.database(), Qt::CaseInsensitive) != 0) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        const auto object = context.catalogue().resolve(name);
        const QString type = argc > 1 ? textArg(argv[1]).trimmed() : QString();
        // A system view (sys.objects ...) has the id sys.all_objects shows it with.
        const std::optional<qint64> system = !object && parts.size() >= 2 && (type.isEmpty() || type == QLatin1String("V"))
                                                 ? systemObjectId(parts[parts.size() - 2], parts.last())
                                                 : std::nullopt;
        if (object && (type.isEmpty() || object->xtype.compare(type, Qt::CaseInsensitive) == 0))
            sqlite3_result_int64(ctx, object->id);
        else if (system)
            sqlite3_result_int64(ctx, *system);
        else
            sqlite3_result_null(ctx);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// OBJECTPROPERTY's TableHasForeignRef (another table's foreign key, or its own, references the
// table) and TableHasIndex, TableHasClustIndex and TableHasNonclustIndex (its keys' indexes count)
// of table id; nullopt for another property.
std::optional<int> tableIndexProperty(ExecutionContext &context, qint64 id, const char *property)
{
    ConstraintCatalogue constraints(context.db());
    if (sqlite3_stricmp(property, "TableHasForeignRef") == 0)
        return constraints.referencing(id).isEmpty() ? 0 : 1;
    const bool any = sqlite3_stricmp(property, "TableHasIndex") == 0;
    const bool clustered = sqlite3_stricmp(property, "TableHasClustIndex") == 0;
    if (!any && !clustered && sqlite3_stricmp(property, "TableHasNonclustIndex") != 0)
        return std::nullopt;
    for (const StoredConstraint &k : constraints.ofTable(id)) {
        if (isIndexKind(k.kind) && (any || isClusteredIndex(k) == clustered))
            return 1;
    }
    return 0;
}

// OBJECTPROPERTY's TableHas... properties of the table id: whether it has an identity column or a
// constraint of a kind. nullopt for another property.
std::optional<int> tableHasProperty(ExecutionContext &context, qint64 id, const char *property)
{
    static constexpr std::pair<const char *, const char *> kinds[] = {
        {"TableHasPrimaryKey", "PK"}, {"TableHasUniqueCnst", "UQ"},  {"TableHasCheckCnst", "C"},
        {"TableHasForeignKey", "F"},  {"TableHasDefaultCnst", "D"},
    };
    if (const std::optional<int> indexed = tableIndexProperty(context, id, property))
        return indexed;
    QString sql;
    QString kind;
    if (sqlite3_stricmp(property, "TableHasIdentity") == 0) {
        sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM syscolumns c WHERE c.id = ?1 AND "
                             "kv_columnproperty(c.id, c.name, 'IsIdentity') = 1 AND ?2 = '')");
    }
    for (const auto &[name, xtype] : kinds) {
        if (sqlite3_stricmp(property, name) == 0) {
            kind = QString::fromLatin1(xtype);
            sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM sysobjects WHERE parent_obj = ?1 AND TRIM(xtype) = ?2)");
        }
    }
    if (sql.isEmpty())
        return std::nullopt;
    auto q = context.db().cached(sql);
    q.bind(1, id).bind(2, kind);
    const int result = q.step() ? int(q.integer(0)) : 0;
    q.reset();
    return result;
}

// OBJECTPROPERTY's CnstIsDeleteCascade and CnstIsUpdateCascade of a FOREIGN KEY: whether it was
// made with ON DELETE / ON UPDATE CASCADE. nullopt for another property or object, or a key made
// before its actions were recorded, which stays unanswered.
std::optional<int> cascadeProperty(ExecutionContext &context, qint64 id, const char *xtype, const char *property)
{
    const bool onDelete = sqlite3_stricmp(property, "CnstIsDeleteCascade") == 0;
    if ((!onDelete && sqlite3_stricmp(property, "CnstIsUpdateCascade") != 0) || std::strcmp(xtype, "F") != 0)
        return std::nullopt;
    const auto action = ConstraintStates(context.db())
                            .recordedAction(id, onDelete ? ReferentialEvent::Delete : ReferentialEvent::Update);
    if (!action)
        return std::nullopt;
    return *action == ReferentialAction::Cascade ? 1 : 0;
}

// OBJECTPROPERTY's CnstIsDisabled and CnstIsNotTrusted of a CHECK or FOREIGN KEY constraint (xtype C
// or F): what ALTER TABLE NOCHECK and WITH NOCHECK left it; the cascade properties of a foreign
// key. nullopt for another property or object, which stays unanswered.
std::optional<int> constraintStateProperty(ExecutionContext &context, qint64 id, const char *xtype,
                                           const char *property)
{
    if (const auto cascade = cascadeProperty(context, id, xtype, property))
        return cascade;
    const bool disabled = sqlite3_stricmp(property, "CnstIsDisabled") == 0;
    if (!disabled && sqlite3_stricmp(property, "CnstIsNotTrusted") != 0)
        return std::nullopt;
    if (std::strcmp(xtype, "C") != 0 && std::strcmp(xtype, "F") != 0)
        return std::nullopt;
    const ConstraintStates::State state = ConstraintStates(context.db()).state(id);
    return (disabled ? state.disabled : state.notTrusted) ? 1 : 0;
}

// OBJECTPROPERTY's HasInsertTrigger, HasUpdateTrigger and HasDeleteTrigger (of a table or view) and
// TableHas...Trigger (of a table): whether a trigger on the object fires on that event, NULL for
// another kind of object. False when the property is none of these, the result left unset.
bool triggerEventProperty(sqlite3_context *ctx, ExecutionContext &context, qint64 id, const char *xtype,
                          const char *property)
{
    static constexpr const char *events[] = {"Insert", "Update", "Delete"};
    static constexpr const char *columns[] = {"on_insert", "on_update", "on_delete"};
    for (int e = 0; e < 3; ++e) {
        const QByteArray has = QByteArray("Has") + events[e] + "Trigger";
        const bool tableOnly = sqlite3_stricmp(property, (QByteArray("Table") + has).constData()) == 0;
        if (!tableOnly && sqlite3_stricmp(property, has.constData()) != 0)
            continue;
        const bool fits = std::strcmp(xtype, "U") == 0 || (!tableOnly && std::strcmp(xtype, "V") == 0);
        if (!fits) {
            sqlite3_result_null(ctx);
            return true;
        }
        auto q = context.db().cached(
            QStringLiteral("SELECT 1 FROM sysobjects o JOIN kovra_modules m ON m.id = o.id WHERE o.parent_obj = ? "
                           "AND TRIM(o.xtype) = 'TR' AND m.%1 <> 0 LIMIT 1")
                .arg(QLatin1String(columns[e])));
        q.bind(1, id);
        sqlite3_result_int(ctx, q.step() ? 1 : 0);
        return true;
    }
    return false;
}

// OBJECTPROPERTY's HasAfterTrigger and HasInsteadOfTrigger (of a table or view): whether a trigger
// of that kind is on the object, disabled ones too; NULL for another kind of object. False when the
// property is neither, the result left unset.
bool triggerKindProperty(sqlite3_context *ctx, ExecutionContext &context, qint64 id, const char *xtype,
                         const char *property)
{
    const bool insteadOf = sqlite3_stricmp(property, "HasInsteadOfTrigger") == 0;
    if (!insteadOf && sqlite3_stricmp(property, "HasAfterTrigger") != 0)
        return false;
    if (std::strcmp(xtype, "U") != 0 && std::strcmp(xtype, "V") != 0) {
        sqlite3_result_null(ctx);
        return true;
    }
    auto q = context.db().cached(QStringLiteral("SELECT 1 FROM sysobjects o WHERE o.parent_obj = ? AND TRIM(o.xtype) = "
                                                "'TR' AND kv_module_option(o.id, 'INSTEAD OF') = ? LIMIT 1"));
    q.bind(1, id);
    q.bind(2, insteadOf ? 1 : 0);
    sqlite3_result_int(ctx, q.step() ? 1 : 0);
    return true;
}

// OBJECTPROPERTY(id, property): 1 or 0 for the properties the system asks, NULL for an unknown id
// or property. It runs once per row of the catalogue queries, so it stays on SQLite's own API.
void objectProperty(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *property = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || !property) {
        sqlite3_result_null(ctx);
        return;
    }
    ExecutionContext &context = contextOf(ctx);
    const qint64 id = sqlite3_value_int64(argv[0]);
    sqlite3_stmt *q = context.objectTypeQuery();
    sqlite3_bind_int64(q, 1, id);
    if (sqlite3_step(q) != SQLITE_ROW) {
        sqlite3_reset(q);
        sqlite3_result_null(ctx);
        return;
    }
    char xtype[3] = {0, 0, 0};
    if (const auto *x = reinterpret_cast<const char *>(sqlite3_column_text(q, 0))) {
        xtype[0] = x[0];
        xtype[1] = x[0] ? (x[1] == ' ' ? 0 : x[1]) : 0;
    }
    const int uid = sqlite3_column_int(q, 1);
    sqlite3_reset(q);
    std::optional<int> state;
    try {
        state = constraintStateProperty(context, id, xtype, property);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
        return;
    }
    if (state) {
        sqlite3_result_int(ctx, *state);
        return;
    }
    try {
        if (triggerEventProperty(ctx, context, id, xtype, property) ||
            triggerKindProperty(ctx, context, id, xtype, property))
            return;
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
        return;
    }
    if (isUnansweredObjectProperty(property)) {
        resultError(ctx, Messages::notSupported(
                             0, QStringLiteral("OBJECTPROPERTY property %1").arg(QString::fromUtf8(property))));
        return;
    }
    auto is = [&](std::initializer_list<const char *> types) {
        for (const char *t : types) {
            if (std::strcmp(xtype, t) == 0)
                return 1;
        }
        return 0;
    };
    auto named = [&](const char *name) { return sqlite3_stricmp(property, name) == 0; };
    int result = 0;
    if (const ObjectTypeProperty *typeProperty = objectTypeProperty(property)) {
        for (const char *t : typeProperty->xtypes)
            result = result || (t && std::strcmp(xtype, t) == 0);
    } else if (std::strncmp(property, "TableHas", 8) == 0 || std::strncmp(property, "tablehas", 8) == 0) {
        std::optional<int> has;
        try {
            has = is({"U"}) ? tableHasProperty(context, id, property) : std::nullopt;
        } catch (const std::exception &e) {
            sqlite3_result_error(ctx, e.what(), -1);
            return;
        }
        if (!has) {
            sqlite3_result_null(ctx);
            return;
        }
        result = *has;
    } else if (named("OwnerId")) {
        result = uid;
    } else if (named("ExecIsInsertTrigger") || named("ExecIsUpdateTrigger") || named("ExecIsDeleteTrigger") ||
               named("ExecIsTriggerDisabled")) {
        if (!is({"TR"})) {
            sqlite3_result_null(ctx);
            return;
        }
        try {
            const TriggerEvents events = context.catalogue().triggerEvents(id);
            result = named("ExecIsInsertTrigger")   ? events.onInsert
                     : named("ExecIsUpdateTrigger") ? events.onUpdate
                     : named("ExecIsDeleteTrigger") ? events.onDelete
                                                    : context.catalogue().triggerDisabled(id);
        } catch (const std::exception &e) {
            sqlite3_result_error(ctx, e.what(), -1);
            return;
        }
    } else {
        std::optional<int> value;
        try {
            value = moduleProperty(context, id, xtype, property);
        } catch (const std::exception &e) {
            sqlite3_result_error(ctx, e.what(), -1);
            return;
        }
        if (!value) {
            sqlite3_result_null(ctx);
            return;
        }
        result = *value;
    }
    sqlite3_result_int(ctx, result);
}

// OBJECTPROPERTYEX(id, property): OBJECTPROPERTY's answer for the properties OBJECTPROPERTY
// answers; any other name is refused, since OBJECTPROPERTYEX knows names OBJECTPROPERTY does not
// (BaseType, IsPrecise, Cardinality ...).
void objectPropertyEx(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    static const QSet<QString> answered = {
        QStringLiteral("tablehasidentity"),      QStringLiteral("tablehasprimarykey"),
        QStringLiteral("tablehasuniquecnst"),    QStringLiteral("tablehascheckcnst"),
        QStringLiteral("tablehasforeignkey"),    QStringLiteral("tablehasdefaultcnst"),
        QStringLiteral("tablehasforeignref"),    QStringLiteral("tablehasindex"),
        QStringLiteral("tablehasclustindex"),    QStringLiteral("tablehasnonclustindex"),
        QStringLiteral("ownerid"),               QStringLiteral("execisinserttrigger"),
        QStringLiteral("execisupdatetrigger"),   QStringLiteral("execisdeletetrigger"),
        QStringLiteral("execistriggerdisabled"), QStringLiteral("execisaftertrigger"),
        QStringLiteral("execisinsteadoftrigger"), QStringLiteral("execisquotedidenton"),
        QStringLiteral("execisansinullson"),     QStringLiteral("isschemabound"),
        QStringLiteral("isencrypted"),           QStringLiteral("cnstisdisabled"),
        QStringLiteral("cnstisnottrusted"),      QStringLiteral("cnstisdeletecascade"),
        QStringLiteral("cnstisupdatecascade")};
    const auto *property = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    if (property && !objectTypeProperty(property) && !answered.contains(QString::fromUtf8(property).toLower())) {
        resultError(ctx, Messages::notSupported(
                             0, QStringLiteral("OBJECTPROPERTYEX property %1").arg(QString::fromUtf8(property))));
        return;
    }
    objectProperty(ctx, argc, argv);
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
    resultText(ctx, ValueFormats::currentDateTimeText());
}

} // namespace

void registerSqlFunctions(ExecutionContext &context)
{
    sqlite3 *db = context.db().handle();
    const int flags = SQLITE_UTF8;
    sqlite3_create_function_v2(db, "kv_object_id", 1, flags, &context, objectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_object_id", 2, flags, &context, objectId, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_objectproperty", 2, flags, &context, objectProperty, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_objectpropertyex", 2, flags, &context, objectPropertyEx, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "kv_user_name", 0, flags, &context, userName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_user_name", 1, flags, &context, userName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_db_name", 0, flags, &context, dbName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_suser_sname", 0, flags, &context, loginName, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_getdate", 0, flags, &context, getDate, nullptr, nullptr, nullptr);
    registerMetadataFunctions(context);
    registerIdentityFunctions(context);
    registerCursorStatus(context);
    registerApplicationLockFunctions(context);
    registerSessionContextFunctions(context);
    registerRoleFunctions(context);
    registerBuiltins(db);
    registerLengthCheck(context);
    registerRowLimitFunctions(db);
    registerRecursionFunctions(db);
    registerVariantComparisons(db);
    registerSeriesFunctions(db);
    registerUntypedArithmetic(db);
    registerValueConversions(db);
    registerBinaryValues(db);
    registerDateBuiltins(context);
    registerTimeZoneBuiltins(db);
    registerWindowBuiltins(db);
}

} // namespace localdb
