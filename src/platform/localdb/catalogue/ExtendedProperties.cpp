// Extended properties: the three procedures that keep them, the rows of sys.extended_properties
// and fn_listextendedproperty, and their removal with the object they describe.

#include "platform/localdb/catalogue/ExtendedProperties.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/Schemas.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

namespace {

enum PropertyClass { DatabaseClass = 0, ObjectOrColumnClass = 1, ParameterClass = 2, SchemaClass = 3, IndexClass = 7 };

// What a property is kept on, as its key in kovra_extended_properties.
struct PropertyTarget
{
    int propertyClass = DatabaseClass;
    qint64 majorId = 0;
    qint64 minorId = 0;
    QString shown; // the levels' names as messages show them: schema.table.column
};

bool propertiesPresent(SqliteConnection &db, const QString &schema = QStringLiteral("main"))
{
    auto q = db.cached(
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = 'kovra_extended_properties'")
            .arg(schema));
    return q.step();
}

void createPropertyTable(SqliteConnection &db)
{
    db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS kovra_extended_properties (
    class INTEGER NOT NULL,    -- 0 database, 1 object or column, 2 parameter, 3 schema, 7 index
    major_id INTEGER NOT NULL, -- the object's (or schema's) id, 0 for the database
    minor_id INTEGER NOT NULL, -- a column's or parameter's colid, an index's kovra_constraints id, else 0
    name nvarchar(128) COLLATE NOCASE NOT NULL,
    value sql_variant blob,    -- the value as given: text, integer, real or binary, none converted
    PRIMARY KEY (class, major_id, minor_id, name)
))SQL"));
}

[[noreturn]] void refuse(const QString &procedure, int number, int line, const QString &text)
{
    ServerMessage m = Messages::error(number, 16, line, text);
    m.procedure = procedure;
    raise(m);
}

[[noreturn]] void invalidParameter(const QString &procedure, int line)
{
    refuse(procedure, 15600, line,
           QStringLiteral("An invalid parameter or option was specified for procedure '%1'.").arg(procedure));
}

// The level types and names of an EXEC, upper-cased types, null for one not given.
struct Levels
{
    QString types[3];
    QString names[3];
};

class TargetResolver
{
public:
    TargetResolver(ExecutionContext &context, const QString &procedure, int line)
        : m_context(context), m_procedure(procedure), m_line(line)
    {}

    PropertyTarget resolve(const Levels &levels);

private:
    [[noreturn]] void missing(const QString &shown) const;
    int schemaId(const QString &name, const QString &shown);
    ObjectInfo levelOne(int uid, const Levels &levels, const QString &shown);
    PropertyTarget levelTwo(const ObjectInfo &object, const Levels &levels, const QString &shown);
    std::optional<qint64> columnId(qint64 objectId, const QString &name, bool parameter);
    std::optional<qint64> childObject(qint64 parentId, const QString &name, bool trigger);
    std::optional<qint64> indexId(qint64 tableId, const QString &name);

    ExecutionContext &m_context;
    QString m_procedure;
    int m_line;
};

void TargetResolver::missing(const QString &shown) const
{
    refuse(m_procedure, 15135, m_line,
           QStringLiteral("Object is invalid. Extended properties are not permitted on '%1', or the object does not "
                          "exist.")
               .arg(shown));
}

PropertyTarget TargetResolver::resolve(const Levels &levels)
{
    for (int k = 0; k < 3; ++k) {
        // A level's type and name go together, and a level needs the one above it.
        if (levels.types[k].isNull() != levels.names[k].isNull() ||
            (k > 0 && levels.types[k - 1].isNull() && !levels.types[k].isNull()))
            invalidParameter(m_procedure, m_line);
    }
    if (levels.types[0].isNull())
        return {DatabaseClass, 0, 0, m_context.database()};
    QStringList names;
    for (const QString &n : levels.names)
        if (!n.isNull())
            names << n;
    const QString shown = names.join(u'.');
    // USER, the older form, names the schema of the user's name.
    if (levels.types[0] != QLatin1String("SCHEMA") && levels.types[0] != QLatin1String("USER"))
        invalidParameter(m_procedure, m_line);
    const int uid = schemaId(levels.names[0], shown);
    if (levels.types[1].isNull())
        return {SchemaClass, uid, 0, shown};
    const ObjectInfo object = levelOne(uid, levels, shown);
    if (levels.types[2].isNull())
        return {ObjectOrColumnClass, object.id, 0, shown};
    return levelTwo(object, levels, shown);
}

int TargetResolver::schemaId(const QString &name, const QString &shown)
{
    // The database's own schemas; sys and INFORMATION_SCHEMA take none.
    auto q = m_context.db().prepare(QStringLiteral("SELECT s.schema_id FROM (%1) s WHERE s.name = ?1 COLLATE NOCASE "
                                                   "AND s.schema_id NOT IN (3, 4)")
                                        .arg(catalogueSchemasQuery(m_context.db())));
    q.bind(1, name);
    if (!q.step())
        missing(shown);
    return int(q.integer(0));
}

ObjectInfo TargetResolver::levelOne(int uid, const Levels &levels, const QString &shown)
{
    static const QHash<QString, QStringList> kinds = {
        {QStringLiteral("TABLE"), {QStringLiteral("U")}},
        {QStringLiteral("VIEW"), {QStringLiteral("V")}},
        {QStringLiteral("PROCEDURE"), {QStringLiteral("P")}},
        {QStringLiteral("FUNCTION"), {QStringLiteral("FN"), QStringLiteral("IF"), QStringLiteral("TF")}}};
    const auto kind = kinds.constFind(levels.types[1]);
    if (kind == kinds.constEnd())
        invalidParameter(m_procedure, m_line);
    const auto object = m_context.catalogue().findObject(levels.names[1], uid);
    if (!object || !kind->contains(object->xtype.trimmed()))
        missing(shown);
    return *object;
}

PropertyTarget TargetResolver::levelTwo(const ObjectInfo &object, const Levels &levels, const QString &shown)
{
    const QString &type = levels.types[2];
    const QString &name = levels.names[2];
    const QString xtype = object.xtype.trimmed();
    std::optional<qint64> id;
    if (type == QLatin1String("COLUMN")) {
        if (xtype != QLatin1String("P") && xtype != QLatin1String("FN"))
            id = columnId(object.id, name, false);
        if (id)
            return {ObjectOrColumnClass, object.id, *id, shown};
    } else if (type == QLatin1String("PARAMETER")) {
        if (xtype != QLatin1String("U") && xtype != QLatin1String("V"))
            id = columnId(object.id, name, true);
        if (id)
            return {ParameterClass, object.id, *id, shown};
    } else if (type == QLatin1String("TRIGGER") || type == QLatin1String("CONSTRAINT")) {
        id = childObject(object.id, name, type == QLatin1String("TRIGGER"));
        if (id)
            return {ObjectOrColumnClass, *id, 0, shown};
    } else if (type == QLatin1String("INDEX")) {
        if (xtype == QLatin1String("U"))
            id = indexId(object.id, name);
        if (id)
            return {IndexClass, object.id, *id, shown};
    } else {
        invalidParameter(m_procedure, m_line);
    }
    missing(shown);
}

std::optional<qint64> TargetResolver::columnId(qint64 objectId, const QString &name, bool parameter)
{
    auto q = m_context.db().prepare(QStringLiteral("SELECT colid FROM syscolumns WHERE id = ?1 AND name = ?2 AND "
                                                   "name <> '' AND (name LIKE '@%') = ?3"));
    q.bind(1, objectId).bind(2, name).bind(3, qint64(parameter ? 1 : 0));
    return q.step() ? std::optional<qint64>(q.integer(0)) : std::nullopt;
}

std::optional<qint64> TargetResolver::childObject(qint64 parentId, const QString &name, bool trigger)
{
    auto q = m_context.db().prepare(
        QStringLiteral("SELECT id FROM sysobjects WHERE parent_obj = ?1 AND name = ?2 AND TRIM(xtype) %1")
            .arg(QLatin1String(trigger ? "= 'TR'" : "IN ('PK', 'UQ', 'C', 'F', 'D')")));
    q.bind(1, parentId).bind(2, name);
    return q.step() ? std::optional<qint64>(q.integer(0)) : std::nullopt;
}

std::optional<qint64> TargetResolver::indexId(qint64 tableId, const QString &name)
{
    if (!m_context.db()
             .cached(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                    "'kovra_constraints'"))
             .step())
        return std::nullopt;
    auto q = m_context.db().prepare(QStringLiteral("SELECT id FROM kovra_constraints WHERE table_id = ?1 AND name = ?2 "
                                                   "AND TRIM(kind) IN ('PK', 'UQ', 'UX', 'IX')"));
    q.bind(1, tableId).bind(2, name);
    return q.step() ? std::optional<qint64>(q.integer(0)) : std::nullopt;
}

QString argument(const QVariantList &arguments, int k)
{
    return k < arguments.size() && !arguments[k].isNull() ? arguments[k].toString() : QString();
}

// The key's WHERE clause and its binding from ?2 on (?1 is the property's name).
const char *const kKey = "class = ?2 AND major_id = ?3 AND minor_id = ?4 AND name = ?1";

void bindKey(SqliteStatement &q, const QString &name, const PropertyTarget &t)
{
    q.bind(1, name).bind(2, qint64(t.propertyClass)).bind(3, t.majorId).bind(4, t.minorId);
}

void changeProperty(ExecutionContext &context, const QString &procedure, const QString &name, const QVariant &value,
                    const PropertyTarget &target, int line)
{
    SqliteConnection &db = context.db();
    const bool adding = procedure == QLatin1String("sp_addextendedproperty");
    if (adding) {
        createPropertyTable(db);
        auto q = db.prepare(QStringLiteral("SELECT 1 FROM kovra_extended_properties WHERE ") + QLatin1String(kKey));
        bindKey(q, name, target);
        if (q.step())
            refuse(procedure, 15233, line,
                   QStringLiteral("Property cannot be added. Property '%1' already exists for '%2'.")
                       .arg(name, target.shown));
        auto ins = db.prepare(QStringLiteral("INSERT INTO kovra_extended_properties (name, class, major_id, minor_id, "
                                             "value) VALUES (?1, ?2, ?3, ?4, ?5)"));
        bindKey(ins, name, target);
        ins.bind(5, value).run();
        return;
    }
    bool changed = false;
    if (propertiesPresent(db)) {
        const bool updating = procedure == QLatin1String("sp_updateextendedproperty");
        auto q = db.prepare((updating ? QStringLiteral("UPDATE kovra_extended_properties SET value = ?5 WHERE ")
                                      : QStringLiteral("DELETE FROM kovra_extended_properties WHERE ")) +
                            QLatin1String(kKey));
        bindKey(q, name, target);
        if (updating)
            q.bind(5, value);
        q.run();
        changed = db.changes() > 0;
    }
    if (!changed)
        refuse(procedure, 15217, line,
               QStringLiteral("Property cannot be updated or deleted. Property '%1' does not exist for '%2'.")
                   .arg(name, target.shown));
}

} // namespace

bool isExtendedPropertyProcedure(const QString &name)
{
    const QString n = name.toLower();
    return n == QLatin1String("sp_addextendedproperty") || n == QLatin1String("sp_updateextendedproperty") ||
           n == QLatin1String("sp_dropextendedproperty");
}

QStringList extendedPropertyParameters(const QString &procedure)
{
    QStringList parameters = {QStringLiteral("@name"),       QStringLiteral("@value"),
                              QStringLiteral("@level0type"), QStringLiteral("@level0name"),
                              QStringLiteral("@level1type"), QStringLiteral("@level1name"),
                              QStringLiteral("@level2type"), QStringLiteral("@level2name")};
    if (procedure.compare(QLatin1String("sp_dropextendedproperty"), Qt::CaseInsensitive) == 0)
        parameters.removeAt(1);
    return parameters;
}

void runExtendedPropertyProcedure(ExecutionContext &context, const QString &procedure, const QVariantList &arguments,
                                  int line)
{
    const QString proc = procedure.toLower();
    const bool dropping = proc == QLatin1String("sp_dropextendedproperty");
    const QString name = argument(arguments, 0);
    if (name.isNull())
        invalidParameter(proc, line);
    const QVariant value = !dropping && arguments.size() > 1 ? arguments[1] : QVariant();
    const int first = dropping ? 1 : 2;
    Levels levels;
    for (int k = 0; k < 3; ++k) {
        levels.types[k] = argument(arguments, first + 2 * k).trimmed().toUpper();
        levels.names[k] = argument(arguments, first + 2 * k + 1);
    }
    WriteTransaction tx(context.db());
    const PropertyTarget target = TargetResolver(context, proc, line).resolve(levels);
    changeProperty(context, proc, name, value, target, line);
    tx.commit();
}

void removeExtendedProperties(SqliteConnection &db, qint64 objectId)
{
    if (!propertiesPresent(db))
        return;
    auto q =
        db.cached(QStringLiteral("DELETE FROM kovra_extended_properties WHERE major_id = ?1 AND class IN (1, 2, 7)"));
    q.bind(1, objectId);
    q.run();
}

void removeSchemaExtendedProperties(SqliteConnection &db, int schemaId)
{
    if (!propertiesPresent(db))
        return;
    auto q = db.cached(QStringLiteral("DELETE FROM kovra_extended_properties WHERE class = 3 AND major_id = ?1"));
    q.bind(1, qint64(schemaId));
    q.run();
}

void removeColumnExtendedProperties(SqliteConnection &db, qint64 tableId, qint64 columnId)
{
    if (!propertiesPresent(db))
        return;
    auto q = db.cached(
        QStringLiteral("DELETE FROM kovra_extended_properties WHERE class = 1 AND major_id = ?1 AND minor_id = ?2"));
    q.bind(1, tableId).bind(2, columnId);
    q.run();
}

} // namespace localdb
