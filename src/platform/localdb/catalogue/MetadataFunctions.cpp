// The server's metadata, identity and session built-ins: OBJECT_NAME, COL_NAME, COL_LENGTH,
// TYPE_NAME, TYPE_ID, DB_ID, USER_ID, SUSER_SID, SUSER_NAME, SUSER_ID, HOST_NAME, APP_NAME,
// IDENT_CURRENT, IDENT_SEED, IDENT_INCR, COLUMNPROPERTY, DATABASEPROPERTYEX, SERVERPROPERTY and
// RAND with a seed, OBJECT_DEFINITION, OBJECT_SCHEMA_NAME, SCHEMA_NAME and SCHEMA_ID, answered from
// the catalogue and the session.

#include "platform/localdb/builtins/SqlFunctions.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/catalogue/CatalogueViews.h"
#include "platform/localdb/catalogue/Schemas.h"
#include "platform/localdb/catalogue/SystemObjects.h"
#include "platform/localdb/constraints/ConstraintStates.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/CollationOrder.h"
#include "platform/localdb/execution/Tokens.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QCoreApplication>
#include <QSet>
#include <QSysInfo>
#include <cmath>
#include <sqlite3.h>

namespace localdb {

namespace {

ExecutionContext &contextOf(sqlite3_context *ctx)
{
    return *static_cast<ExecutionContext *>(sqlite3_user_data(ctx));
}

bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

// A NULL argument makes the function's answer NULL: answers it and says so.
bool answeredNull(sqlite3_context *ctx, sqlite3_value *v)
{
    if (!isNull(v))
        return false;
    sqlite3_result_null(ctx);
    return true;
}

QString text(sqlite3_value *v)
{
    return argumentValue(v).toString();
}

// Runs a function's body: a ServerError or an SQLite failure becomes the statement's error.
template <typename Body> void guarded(sqlite3_context *ctx, Body body)
{
    try {
        body();
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// Runs body on the instance's master: the session's own connection when master is current, else
// a connection of its own (attaching master in the middle of a statement could commit its work).
template <typename Body> void onMaster(ExecutionContext &context, Body body)
{
    if (context.isMaster()) {
        body(context.db());
        return;
    }
    const std::unique_ptr<SqliteConnection> master = context.instance().openMaster();
    body(*master);
}

// The first column of the first row a query of the instance's tables answers for one key (?1),
// as an integer or a text; an invalid QVariant when there is no row or the value is NULL.
QVariant masterValue(ExecutionContext &context, const QString &sql, const QVariant &key)
{
    QVariant value;
    onMaster(context, [&](sqlite::Connection &master) {
        auto q = master.prepare(sql);
        q.bind(1, key);
        if (!q.step() || q.isNull(0))
            return;
        value = q.columnStorage(0) == SQLITE_INTEGER ? QVariant(q.integer(0)) : QVariant(q.text(0));
    });
    return value;
}

// A table of the current database or a temporary table, as SQLite names it: its schema and table.
struct TableName
{
    QString schema;
    QString table;
    qint64 id = 0; // sysobjects id; 0 for a temporary table
};

std::optional<TableName> tableNamed(ExecutionContext &context, const QString &name)
{
    const QStringList parts = Catalogue::splitName(name);
    if (parts.isEmpty())
        return std::nullopt;
    if (TempTables::isTemporary(parts.last())) {
        if (parts.size() > 1 && parts.size() != 3)
            return std::nullopt;
        if (parts.size() == 3 && parts[0].compare(QLatin1String("tempdb"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        if (!TempTables::exists(context, parts.last(), 0))
            return std::nullopt;
        const QString full = TempTables::sqliteName(context, parts.last(), 0);
        const qsizetype dot = full.indexOf(u'.');
        QString table = full.mid(dot + 1);
        if (table.startsWith(u'"'))
            table = table.mid(1, table.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return TableName{full.left(dot), table, 0};
    }
    if (parts.size() == 3 && !parts[0].isEmpty() && parts[0].compare(context.database(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const auto object = context.catalogue().resolve(name);
    if (!object || object->xtype.trimmed() != QLatin1String("U"))
        return std::nullopt;
    return TableName{QStringLiteral("main"), QStringLiteral("t_%1").arg(object->id), object->id};
}

// The identity column of a table, "" when it has none.
QString identityColumn(ExecutionContext &context, const TableName &t)
{
    const auto identity = identityColumnOf(context.db(), t.schema, t.table);
    return identity ? identity->column : QString();
}

void objectName(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
            sqlite3_result_null(ctx);
            return;
        }
        // Another database's catalogue is read on a connection of its own.
        std::unique_ptr<SqliteConnection> other;
        if (argc > 1) {
            const QString database =
                masterValue(context, QStringLiteral("SELECT name FROM sysdatabases WHERE dbid = ?1"),
                            sqlite3_value_int64(argv[1]))
                    .toString();
            const auto found = database.isEmpty() ? std::nullopt : context.instance().findDatabase(database);
            if (!found) {
                sqlite3_result_null(ctx);
                return;
            }
            if (found->first.compare(context.database(), Qt::CaseInsensitive) != 0)
                other = std::make_unique<SqliteConnection>(found->second, false);
        }
        if (const auto system = systemObjectName(integerArgument(argv[0]))) {
            resultValue(ctx, system->second);
            return;
        }
        sqlite::Connection &db = other ? *other : context.db();
        auto q = db.prepare(QStringLiteral("SELECT name FROM sysobjects WHERE id = ?1"));
        q.bind(1, integerArgument(argv[0]));
        resultValue(ctx, q.step() ? QVariant(q.text(0)) : QVariant());
    });
}

void colName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        auto q = contextOf(ctx).db().cached(
            QStringLiteral("SELECT c.name FROM syscolumns c JOIN sysobjects o ON o.id = c.id WHERE c.id = ?1 AND "
                           "c.colid = ?2 AND c.number = 0 AND c.name NOT LIKE '@%' AND TRIM(o.xtype) IN ('U', 'V', 'S', 'IF', 'TF')"));
        q.bind(1, integerArgument(argv[0])).bind(2, integerArgument(argv[1]));
        resultValue(ctx, q.step() ? QVariant(q.text(0)) : QVariant());
    });
}

// The syscolumns row of a table's (or view's) column: length, xprec, xscale, colid, isnullable,
// xusertype (the system type's of a column of a user-defined type); nullopt when there is none.
struct ColumnFacts
{
    qint64 length = 0;
    int prec = 0;
    int scale = 0;
    int colid = 0;
    bool nullable = true;
    int xusertype = 0;
    bool output = false;
    bool computed = false;
};

std::optional<ColumnFacts> columnFacts(ExecutionContext &context, qint64 id, const QString &column)
{
    auto q = context.db().cached(QStringLiteral("SELECT length, xprec, xscale, colid, isnullable, "
                                                "CASE WHEN xusertype >= 257 THEN xtype ELSE xusertype END, "
                                                "isoutparam, iscomputed FROM syscolumns WHERE id = ?1 AND name = ?2 "
                                                "COLLATE NOCASE AND number IN (0, 1)"));
    q.bind(1, id).bind(2, column);
    if (!q.step())
        return std::nullopt;
    return ColumnFacts{q.integer(0),      int(q.integer(1)), int(q.integer(2)), int(q.integer(3)),
                       q.integer(4) != 0, int(q.integer(5)), q.integer(6) != 0, q.integer(7) != 0};
}

// COL_LENGTH('tempdb..#name', 'column') of a temporary table: from the type its SQLite table
// declares; NULL for a column or table it does not have.
QVariant temporaryColumnLength(ExecutionContext &context, const QString &table, const QString &column)
{
    if (!TempTables::exists(context, table, 0))
        return {};
    const QString stored = TempTables::sqliteName(context, table, 0);
    const qsizetype dot = stored.indexOf(u'.');
    QString name = stored.mid(dot + 1);
    if (name.startsWith(u'"'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    auto q = context.db().cached(QStringLiteral("SELECT type FROM pragma_table_info(?1, ?2) WHERE name = ?3 COLLATE NOCASE"));
    q.bind(1, name).bind(2, stored.left(dot)).bind(3, column);
    if (!q.step())
        return {};
    // A text or binary type declared without a length is a max one (DdlExecutor's declaredType).
    const QString declared = q.text(0);
    const std::optional<ResolvedType> type = SqlTypes::fromDeclared(declared);
    if (!type)
        return {};
    return qint64(type->type->variable && !declared.contains(u'(') ? -1 : type->length);
}

// COL_LENGTH('table', 'column'): the column's length in bytes (-1 for max); NULL when either is
// unknown.
void colLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        // Temporary tables are reached through tempdb, as on the server.
        const QStringList parts = Catalogue::splitName(text(argv[0]));
        if (parts.size() == 3 && parts[0].compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0 &&
            TempTables::isTemporary(parts.last())) {
            resultValue(ctx, temporaryColumnLength(context, parts.last(), text(argv[1])));
            return;
        }
        const auto object = context.catalogue().resolve(text(argv[0]));
        const auto facts = object ? columnFacts(context, object->id, text(argv[1])) : std::nullopt;
        resultValue(ctx, facts ? QVariant(facts->length) : QVariant());
    });
}

void typeName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (answeredNull(ctx, argv[0]))
            return;
        // The catalogue views number timestamp 189, as TYPE_NAME reads it; systypes keeps 80.
        auto q = contextOf(ctx).db().cached(
            QStringLiteral("SELECT name FROM systypes WHERE CASE xusertype WHEN 80 THEN 189 ELSE xusertype END = ?1"));
        q.bind(1, integerArgument(argv[0]));
        resultValue(ctx, q.step() ? QVariant(q.text(0)) : QVariant());
    });
}

void typeId(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (answeredNull(ctx, argv[0]))
            return;
        // A name without a schema is a system type's, else one of dbo; sys names only system types.
        QStringList parts = Catalogue::splitName(text(argv[0]));
        const bool sys = parts.size() == 2 && parts[0].compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0;
        QVariant id;
        if (parts.size() == 1 || sys) {
            auto q = contextOf(ctx).db().cached(QStringLiteral("SELECT CASE xusertype WHEN 80 THEN 189 ELSE xusertype "
                                                               "END FROM systypes WHERE name = ?1 AND xusertype < 257"));
            q.bind(1, parts.last());
            if (q.step())
                id = q.integer(0);
        }
        if (id.isNull() && !sys && !parts.isEmpty() && parts.size() <= 2) {
            if (const auto type = UserTypes(contextOf(ctx).db()).find(parts))
                id = qint64(type->id);
        }
        resultValue(ctx, id);
    });
}

// DB_ID([name]): the database's id; the current database's without a name.
void dbId(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (argc > 0 && answeredNull(ctx, argv[0]))
            return;
        resultValue(ctx, masterValue(context, QStringLiteral("SELECT dbid FROM sysdatabases WHERE name = ?1"),
                                     argc > 0 ? text(argv[0]) : context.database()));
    });
}

// DB_NAME(id): the name of the database of that id (DB_NAME() is SqlFunctions.cpp's).
void dbName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (answeredNull(ctx, argv[0]))
            return;
        resultValue(ctx, masterValue(context, QStringLiteral("SELECT name FROM sysdatabases WHERE dbid = ?1"),
                                     integerArgument(argv[0])));
    });
}

// USER_ID([name]): the database user's id; the session's user without a name.
void userId(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (argc > 0 && answeredNull(ctx, argv[0]))
            return;
        const auto uid = context.catalogue().userId(argc > 0 ? text(argv[0]) : context.userName());
        resultValue(ctx, uid ? QVariant(qint64(*uid)) : QVariant());
    });
}

// SUSER_SID([login]): the login's security id; the session's login without a name.
void suserSid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        QByteArray sid;
        if (argc == 0) {
            sid = context.login().sid;
        } else if (!isNull(argv[0])) {
            onMaster(context, [&](sqlite::Connection &master) {
                auto q = master.prepare(QStringLiteral("SELECT sid FROM syslogins WHERE name = ?1"));
                q.bind(1, text(argv[0]));
                if (q.step())
                    sid = q.blob(0);
            });
        }
        if (sid.isEmpty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_blob(ctx, sid.constData(), int(sid.size()), SQLITE_TRANSIENT);
    });
}

// SUSER_ID([login]) and SUSER_NAME([id]): logins are numbered by their row in the instance's
// syslogins (the embedded server keeps no other login number).
void suserId(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (argc > 0 && answeredNull(ctx, argv[0]))
            return;
        resultValue(ctx, masterValue(context, QStringLiteral("SELECT rowid FROM syslogins WHERE name = ?1"),
                                     argc > 0 ? text(argv[0]) : context.login().name));
    });
}

void suserName(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (argc == 0) {
            resultValue(ctx, context.login().name);
            return;
        }
        if (answeredNull(ctx, argv[0]))
            return;
        resultValue(ctx, masterValue(context, QStringLiteral("SELECT name FROM syslogins WHERE rowid = ?1"),
                                     sqlite3_value_int64(argv[0])));
    });
}

// HOST_NAME(): the workstation of the client, which is this machine for the embedded server.
void hostName(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultValue(ctx, QSysInfo::machineHostName());
}

// kv_computed_collation(known): sys.computed_columns' uses_database_collation where this engine
// knows it, else the column is refused rather than shown with a guess.
void computedCollation(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            raise(Messages::notSupported(0, QStringLiteral("uses_database_collation of a computed column of "
                                                           "character data")));
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    });
}

// kv_default_schema(kept): sys.database_principals' default_schema_name of a user, where this
// engine kept it; a user of sp_adduser or sp_grantdbaccess, or of a file made before default
// schemas were kept, is refused rather than shown with a guess.
void defaultSchema(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            raise(Messages::notSupported(0, QStringLiteral("default_schema_name of a user made by sp_adduser, "
                                                           "sp_grantdbaccess or an earlier release")));
        sqlite3_result_value(ctx, argv[0]);
    });
}

// APP_NAME(): the program the embedded server runs in.
void appName(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultValue(ctx, QCoreApplication::applicationName());
}

// IDENT_CURRENT('table'): the last identity value handed out, the seed while none was;
// IDENT_SEED and IDENT_INCR: the declared seed and increment; kv_ident_last: the last value handed
// out, NULL while none was (sys.identity_columns). NULL for a table without an identity column.
template <int what> void identity(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        const auto table = isNull(argv[0]) ? std::nullopt : tableNamed(context, text(argv[0]));
        const auto column = table ? identityColumnOf(context.db(), table->schema, table->table) : std::nullopt;
        const std::optional<qint64> last =
            column && what == 3 ? identityLastValue(context, *column) : std::optional<qint64>();
        if (!column || (what == 3 && !last))
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int64(ctx, what == 0   ? identityCurrent(context, *column)
                                      : what == 1 ? column->seed
                                      : what == 2 ? column->increment
                                                  : *last);
    });
}

// Whether property (in lower case) is one the server documents for COLUMNPROPERTY that this server
// does not answer: NULL, as for a name that is no property, would be a wrong value.
bool isUnansweredColumnProperty(const QString &property)
{
    static const QSet<QString> names = wordSet(QStringLiteral("fulltexttypecolumn generatedalwaystype iscolumnset iscursortype isdeterministic "
                           "isfulltextindexed ishidden isidnotforrepl isindexable isprecise isrowguidcol issparse "
                           "issystemverified isxmlindexable isfilestream statisticalsemantics systemdataaccess "
                           "userdataaccess usesansitrim"));
    return names.contains(property);
}

// COLUMNPROPERTY(id, column, property) for the properties the catalogue answers: AllowsNull,
// ColumnId, IsIdentity, IsComputed, IsOutParam, Precision, Scale, CharMaxLen. NULL for an unknown
// id, column or property; 40517 for a property of the server's that this one does not answer.
void columnProperty(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
            sqlite3_result_null(ctx);
            return;
        }
        const qint64 id = sqlite3_value_int64(argv[0]);
        const auto facts = columnFacts(context, id, text(argv[1]));
        if (!facts) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString property = text(argv[2]).toLower();
        const SqlType *type = SqlTypes::findByUserType(facts->xusertype);
        const bool isText = type && SqlTypes::isText(type->column);
        const int chars = facts->length < 0 ? -1 : int(facts->length / (type && type->wide ? 2 : 1));
        QVariant value;
        if (property == QLatin1String("allowsnull")) {
            value = qint64(facts->nullable ? 1 : 0);
        } else if (property == QLatin1String("columnid")) {
            value = qint64(facts->colid);
        } else if (property == QLatin1String("iscomputed")) {
            value = qint64(facts->computed ? 1 : 0);
        } else if (property == QLatin1String("isoutparam")) {
            value = qint64(facts->output ? 1 : 0);
        } else if (property == QLatin1String("isidentity")) {
            const auto object = context.catalogue().findObject(id);
            bool identity = false;
            if (object && object->xtype.trimmed() == QLatin1String("U"))
                identity =
                    identityColumn(context, TableName{QStringLiteral("main"), QStringLiteral("t_%1").arg(id), id})
                        .compare(text(argv[1]), Qt::CaseInsensitive) == 0;
            value = qint64(identity ? 1 : 0);
        } else if (property == QLatin1String("precision")) {
            value = qint64(isText || (type && type->variable) ? chars : facts->prec);
        } else if (property == QLatin1String("scale")) {
            value = isText || (type && type->variable) ? QVariant() : QVariant(qint64(facts->scale));
        } else if (property == QLatin1String("charmaxlen")) {
            value = isText || (type && type->variable) ? QVariant(qint64(chars)) : QVariant();
        } else if (isUnansweredColumnProperty(property)) {
            raise(Messages::notSupported(0, QStringLiteral("COLUMNPROPERTY property ") + text(argv[2])));
        }
        resultValue(ctx, value);
    });
}

// DATABASEPROPERTYEX(database, property) for what the embedded server can say of a database:
// Status (ONLINE), Updateability (READ_WRITE), UserAccess (MULTI_USER), Version, Collation (every
// database's is SQL_Latin1_General_CP1_CI_AS). NULL for an unknown database or property.
void databaseProperty(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        const QVariant version =
            masterValue(context, QStringLiteral("SELECT version FROM sysdatabases WHERE name = ?1"), text(argv[0]));
        if (!version.isValid()) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString property = text(argv[1]).toLower();
        QVariant value;
        if (property == QLatin1String("status"))
            value = QStringLiteral("ONLINE");
        else if (property == QLatin1String("updateability"))
            value = QStringLiteral("READ_WRITE");
        else if (property == QLatin1String("useraccess"))
            value = QStringLiteral("MULTI_USER");
        else if (property == QLatin1String("version"))
            value = version;
        else if (property == QLatin1String("collation"))
            value = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
        resultValue(ctx, value);
    });
}

// SERVERPROPERTY(property) for what the embedded server can say of itself: ProductVersion (the
// language level @@VERSION names), ServerName, MachineName, InstanceName, ProcessID,
// IsIntegratedSecurityOnly (0: SQL logins are accepted), IsSingleUser, IsClustered,
// IsFullTextInstalled and IsHadrEnabled (0), IsLocalDB (1), Collation (the databases' one). NULL
// for any other property.
void serverProperty(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        if (answeredNull(ctx, argv[0]))
            return;
        const QString property = text(argv[0]).toLower();
        const QString instance = context.instance().name();
        const bool defaultInstance = instance == QLatin1String("default");
        QVariant value;
        if (property == QLatin1String("productversion"))
            value = QStringLiteral("8.00.2039");
        else if (property == QLatin1String("servername"))
            value = context.instance().serverName();
        else if (property == QLatin1String("machinename"))
            value = QSysInfo::machineHostName();
        else if (property == QLatin1String("instancename"))
            value = defaultInstance ? QVariant() : QVariant(instance);
        else if (property == QLatin1String("processid"))
            value = qint64(QCoreApplication::applicationPid());
        else if (property == QLatin1String("isintegratedsecurityonly") || property == QLatin1String("issingleuser") ||
                 property == QLatin1String("isclustered") || property == QLatin1String("isfulltextinstalled") ||
                 property == QLatin1String("ishadrenabled"))
            value = qint64(0);
        else if (property == QLatin1String("islocaldb"))
            value = qint64(1);
        else if (property == QLatin1String("collation"))
            value = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
        resultValue(ctx, value);
    });
}

// COLLATIONPROPERTY(collation, property) of the collations this engine compares by (the Latin1_General
// ones): CodePage 1252, LCID 1033, ComparisonStyle 196609 (case, kana type and width ignored),
// 196611 (accents too), 196608 (case-sensitive) or 0 (binary), Version 2 for a _100_ collation, else 0. NULL for another
// property; another collation is refused.
void collationProperty(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString name = text(argv[0]).toUpper();
        if (name == QLatin1String("DATABASE_DEFAULT"))
            raise(Messages::notSupported(0, QStringLiteral("the collation ") + text(argv[0])));
        const QString collation = sqliteCollation(text(argv[0]), 0);
        const LetterCase letters = letterCaseOf(collation);
        const QString property = text(argv[1]).toLower();
        QVariant value;
        if (property == QLatin1String("codepage"))
            value = qint64(1252);
        else if (property == QLatin1String("lcid"))
            value = qint64(1033);
        else if (property == QLatin1String("comparisonstyle"))
            value = qint64(letters == LetterCase::Insensitive ? (accentInsensitive(collation) ? 196611 : 196609)
                           : letters == LetterCase::Dictionary ? 196608
                                                               : 0);
        else if (property == QLatin1String("version"))
            value = qint64(name.contains(QLatin1String("_100_")) ? 2 : 0);
        resultValue(ctx, value);
    });
}

// RAND(seed): the session's generator starts again from the seed; the same seed gives the same
// sequence (but not the server's numbers).
void randSeeded(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    ExecutionContext &context = contextOf(ctx);
    if (answeredNull(ctx, argv[0]))
        return;
    context.seedRandom(sqlite3_value_int64(argv[0]));
    sqlite3_result_double(ctx, context.nextRandom());
}

// One text the current database's catalogue answers for an integer key; NULL without a row.
void catalogueText(sqlite3_context *ctx, const QString &sql, sqlite3_value *key)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(key) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        auto q = contextOf(ctx).db().cached(sql);
        q.bind(1, integerArgument(key));
        resultValue(ctx, q.step() ? QVariant(q.text(0)) : QVariant());
    });
}

// A module's text, or a CHECK constraint's condition as sys.check_constraints shows it.
void objectDefinition(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const bool checks = ConstraintStates::present(contextOf(ctx).db(), QStringLiteral("main"));
    catalogueText(ctx,
                  checks ? QStringLiteral("SELECT definition FROM kovra_modules WHERE id = ?1 UNION ALL SELECT "
                                          "definition FROM kovra_constraint_states WHERE id = ?1 AND definition "
                                          "IS NOT NULL")
                         : QStringLiteral("SELECT definition FROM kovra_modules WHERE id = ?1"),
                  argv[0]);
}

void objectSchemaName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
        if (const auto system = systemObjectName(sqlite3_value_int64(argv[0]))) {
            resultValue(ctx, system->first);
            return;
        }
    catalogueText(ctx,
                  QStringLiteral("SELECT u.name FROM sysobjects o JOIN %1 u ON u.uid = o.uid WHERE o.id = ?1 "
                                 "AND TRIM(o.xtype) <> 'S'")
                      .arg(schemaOwnersRelation(contextOf(ctx).db(), QStringLiteral("main"))),
                  argv[0]);
}

// SCHEMA_NAME([id]): the schema of that id; the caller's default schema (dbo) without one.
void schemaName(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc == 0) {
        resultValue(ctx, QStringLiteral("dbo"));
        return;
    }
    catalogueText(
        ctx,
        QStringLiteral("SELECT name FROM (%1) WHERE schema_id = ?1").arg(catalogueSchemasQuery(contextOf(ctx).db())),
        argv[0]);
}

void schemaId(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (argc == 0) {
            resultValue(ctx, qint64(1));
            return;
        }
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        auto q = contextOf(ctx).db().cached(QStringLiteral("SELECT schema_id FROM (%1) WHERE name = ?1 COLLATE NOCASE")
                                                .arg(catalogueSchemasQuery(contextOf(ctx).db())));
        q.bind(1, argumentValue(argv[0]).toString());
        resultValue(ctx, q.step() ? QVariant(q.integer(0)) : QVariant());
    });
}

// kv_module_option(id, option): 1 when the module's header says INSTEAD OF, SCHEMABINDING or WITH
// CHECK OPTION (read from its text as parsed, so comments and strings do not count).
void moduleOption(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        const qint64 id = sqlite3_value_int64(argv[0]);
        const QString option = argumentValue(argv[1]).toString();
        const auto text = context.catalogue().text(id);
        if (!text) {
            resultValue(ctx, qint64(0));
            return;
        }
        const QList<Token> tokens = tokenize(*text, context.catalogue().quotedIdentifier(id));
        const int count = int(tokens.size());
        bool found = false;
        if (option == QLatin1String("INSTEAD OF")) {
            found = DefinitionParser(tokens, count).moduleHeader(0).insteadOf;
        } else {
            const QStringList words = option.split(u' ');
            for (int i = 0; i + words.size() <= count && !found; ++i) {
                found = true;
                for (int w = 0; w < words.size() && found; ++w)
                    found = tokens[i + w].isWord(words[w].toLatin1().constData());
            }
        }
        resultValue(ctx, qint64(found ? 1 : 0));
    });
}

// INDEXPROPERTY(object_id, index, property): what sys.indexes tells of the index, NULL for an
// unknown object, index or property; IndexDepth, which tells of storage, is refused by name.
void indexProperty(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
            sqlite3_result_null(ctx);
            return;
        }
        ExecutionContext &context = contextOf(ctx);
        const QString property = text(argv[2]).toLower();
        if (property == QLatin1String("indexdepth"))
            raise(Messages::notSupported(0, QStringLiteral("INDEXPROPERTY property IndexDepth")));
        static const QHash<QString, QString> answers = {
            {QStringLiteral("isclustered"), QStringLiteral("i.type = 1")},
            {QStringLiteral("isunique"), QStringLiteral("i.is_unique")},
            {QStringLiteral("indexid"), QStringLiteral("i.index_id")},
            {QStringLiteral("isdisabled"), QStringLiteral("i.is_disabled")},
            {QStringLiteral("ishypothetical"), QStringLiteral("i.is_hypothetical")},
            {QStringLiteral("indexfillfactor"), QStringLiteral("i.fill_factor")},
            {QStringLiteral("ispadindex"), QStringLiteral("i.is_padded")},
            {QStringLiteral("isrowlockdisallowed"), QStringLiteral("1 - i.allow_row_locks")},
            {QStringLiteral("ispagelockdisallowed"), QStringLiteral("1 - i.allow_page_locks")},
            {QStringLiteral("isstatistics"), QStringLiteral("0")},
            {QStringLiteral("isautostatistics"), QStringLiteral("0")},
            {QStringLiteral("isfulltextkey"), QStringLiteral("0")},
            {QStringLiteral("iscolumnstore"), QStringLiteral("0")},
            {QStringLiteral("isoptimizedforsequentialkey"), QStringLiteral("0")}};
        const auto answer = answers.constFind(property);
        if (answer == answers.constEnd()) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString indexes = catalogueViewQuery(context, QStringLiteral("sys"), QStringLiteral("indexes"),
                                                   QStringLiteral("main"), context.database());
        auto q = context.db().cached(QStringLiteral("SELECT %1 FROM (%2) i WHERE i.object_id = ?1 AND i.name = ?2 "
                                                     "COLLATE NOCASE")
                                          .arg(*answer, indexes));
        q.bind(1, sqlite3_value_int64(argv[0])).bind(2, text(argv[1]));
        resultValue(ctx, q.step() ? QVariant(q.integer(0)) : QVariant());
    });
}

// INDEX_COL('table', index_id, key_id): the name of the index's key column at that position; NULL
// for an included column or one that is not there.
void indexCol(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        ExecutionContext &context = contextOf(ctx);
        const auto table = isNull(argv[0]) ? std::nullopt : context.catalogue().resolve(text(argv[0]));
        if (!table || isNull(argv[1]) || isNull(argv[2])) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString columns = catalogueViewQuery(context, QStringLiteral("sys"), QStringLiteral("index_columns"),
                                                   QStringLiteral("main"), context.database());
        auto q = context.db().cached(QStringLiteral("SELECT c.name FROM (%1) k JOIN syscolumns c ON c.id = "
                                                     "k.object_id AND c.colid = k.column_id WHERE k.object_id = ?1 "
                                                     "AND k.index_id = ?2 AND k.key_ordinal = ?3 AND k.key_ordinal > 0")
                                          .arg(columns));
        q.bind(1, table->id).bind(2, sqlite3_value_int64(argv[1])).bind(3, sqlite3_value_int64(argv[2]));
        resultValue(ctx, q.step() ? QVariant(q.text(0)) : QVariant());
    });
}

// kv_table_rows(object_id, filtered): the rows of a user table of the current database, for
// sys.partitions; the rows of a filtered index are refused by name.
void tableRows(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (sqlite3_value_int64(argv[1]) != 0)
            raise(Messages::notSupported(0, QStringLiteral("the rows of a filtered index in sys.partitions")));
        auto q = contextOf(ctx).db().prepare(
            QStringLiteral("SELECT COUNT(*) FROM main.t_%1").arg(sqlite3_value_int64(argv[0])));
        resultValue(ctx, q.step() ? QVariant(q.integer(0)) : QVariant());
    });
}

} // namespace

void registerMetadataFunctions(ExecutionContext &context)
{
    sqlite3 *db = context.db().handle();
    static const ScalarFunction functions[] = {
        {"kv_table_rows", 2, tableRows, Determinism::Volatile},
        {"kv_indexproperty", 3, indexProperty, Determinism::Volatile},
        {"kv_index_col", 3, indexCol, Determinism::Volatile},
        {"kv_object_name", 1, objectName, Determinism::Volatile},
        {"kv_object_name", 2, objectName, Determinism::Volatile},
        {"kv_col_name", 2, colName, Determinism::Volatile},
        {"kv_col_length", 2, colLength, Determinism::Volatile},
        {"kv_type_name", 1, typeName, Determinism::Volatile},
        {"kv_type_id", 1, typeId, Determinism::Volatile},
        {"kv_db_id", 0, dbId, Determinism::Volatile},
        {"kv_db_id", 1, dbId, Determinism::Volatile},
        {"kv_db_name", 1, dbName, Determinism::Volatile},
        {"kv_user_id", 0, userId, Determinism::Volatile},
        {"kv_user_id", 1, userId, Determinism::Volatile},
        {"kv_suser_sid", 0, suserSid, Determinism::Volatile},
        {"kv_suser_sid", 1, suserSid, Determinism::Volatile},
        {"kv_suser_id", 0, suserId, Determinism::Volatile},
        {"kv_suser_id", 1, suserId, Determinism::Volatile},
        {"kv_suser_name", 0, suserName, Determinism::Volatile},
        {"kv_suser_name", 1, suserName, Determinism::Volatile},
        {"kv_host_name", 0, hostName, Determinism::Volatile},
        {"kv_app_name", 0, appName, Determinism::Volatile},
        {"kv_ident_current", 1, identity<0>, Determinism::Volatile},
        {"kv_ident_seed", 1, identity<1>, Determinism::Volatile},
        {"kv_ident_incr", 1, identity<2>, Determinism::Volatile},
        {"kv_ident_last", 1, identity<3>, Determinism::Volatile},
        {"kv_columnproperty", 3, columnProperty, Determinism::Volatile},
        {"kv_databasepropertyex", 2, databaseProperty, Determinism::Volatile},
        {"kv_serverproperty", 1, serverProperty, Determinism::Volatile},
        {"kv_collationproperty", 2, collationProperty, Determinism::Volatile},
        {"kv_rand", 1, randSeeded, Determinism::Volatile},
        {"kv_object_definition", 1, objectDefinition, Determinism::Volatile},
        {"kv_object_schema_name", 1, objectSchemaName, Determinism::Volatile},
        {"kv_schema_name", 0, schemaName, Determinism::Volatile},
        {"kv_schema_name", 1, schemaName, Determinism::Volatile},
        {"kv_schema_id", 0, schemaId, Determinism::Volatile},
        {"kv_schema_id", 1, schemaId, Determinism::Volatile},
        {"kv_module_option", 2, moduleOption, Determinism::Volatile},
        {"kv_computed_collation", 1, computedCollation, Determinism::Volatile},
        {"kv_default_schema", 1, defaultSchema, Determinism::Volatile},
        {"kv_system_fact", 2, systemFactRefusal, Determinism::Volatile},
    };
    registerScalarFunctions(db, functions, &context);
}

} // namespace localdb
