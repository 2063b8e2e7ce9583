#include "platform/localdb/ddl/SchemaDdl.h"

#include "platform/localdb/catalogue/CatalogueViews.h"
#include "platform/localdb/catalogue/ExtendedProperties.h"
#include "platform/localdb/catalogue/SchemaBinding.h"
#include "platform/localdb/catalogue/Schemas.h"
#include "platform/localdb/catalogue/TableSchemaText.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

namespace localdb {

namespace {

ServerMessage cannotFind(int line, const char *kind, const QString &name)
{
    return Messages::error(15151, 16, line,
                           QStringLiteral("Cannot find the %1 '%2', because it does not exist or you do not have "
                                          "permission.")
                               .arg(QLatin1String(kind), name));
}

// A schema sys.schemas shows by that name.
bool schemaShown(SqliteConnection &db, const QString &name)
{
    auto q =
        db.prepare(QStringLiteral("SELECT 1 FROM (%1) WHERE name = ?1 COLLATE NOCASE").arg(catalogueSchemasQuery(db)));
    q.bind(1, name);
    return q.step();
}

// The schema of kovra_schemas of that name; nullopt for none.
std::optional<int> ownSchema(SqliteConnection &db, const QString &name)
{
    if (!hasSchemaTable(db))
        return std::nullopt;
    auto q = db.prepare(QStringLiteral("SELECT schema_id FROM kovra_schemas WHERE name = ?1"));
    q.bind(1, name);
    return q.step() ? std::optional<int>(int(q.integer(0))) : std::nullopt;
}

// The first object (by id) in a schema; "" for none.
QString firstObjectIn(SqliteConnection &db, int schema)
{
    auto q = db.prepare(QStringLiteral("SELECT name FROM sysobjects WHERE uid = ?1 ORDER BY id LIMIT 1"));
    q.bind(1, qint64(schema));
    return q.step() ? q.text(0) : QString();
}

// The id a new schema takes: the uid of a user of that name (the schema the user stood for, which
// holds nothing as sys.schemas does not show it), else the next free one.
int newSchemaId(SqliteConnection &db, const QString &name)
{
    auto q = db.prepare(QStringLiteral("SELECT uid FROM sysusers WHERE name = ?1 AND uid BETWEEN 5 AND 16383"));
    q.bind(1, name);
    return q.step() ? int(q.integer(0)) : nextPrincipalId(db);
}

bool isFixedSchema(int id)
{
    return (id >= 1 && id <= 4) || (id >= 16384 && id <= 16393);
}

} // namespace

void SchemaDdl::create(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    const int line = m_tokens[s.first].line;
    int i = s.first + 2;
    QString name;
    QString owner;
    if (!p.at(i).isWord("AUTHORIZATION"))
        name = p.at(i++).value();
    if (!p.atEnd(i) && p.at(i).isWord("AUTHORIZATION")) {
        owner = p.at(++i).value();
        ++i;
    }
    if (name.isEmpty())
        name = owner;
    if (!p.atEnd(i)) {
        const bool creates = p.at(i).isWord("CREATE") && !p.atEnd(i + 1);
        raise(Messages::notSupported(p.at(i).line, QStringLiteral("CREATE SCHEMA with ") + p.at(i).text.toUpper() +
                                                       (creates ? u' ' + p.at(i + 1).text.toUpper() : QString())));
    }
    SqliteConnection &db = m_context.db();
    WriteTransaction tx(db);
    int principal = 1;
    if (!owner.isEmpty()) {
        const auto uid = m_context.catalogue().userId(owner);
        if (!uid)
            raise(cannotFind(line, "user", owner));
        principal = *uid;
    }
    if (schemaShown(db, name))
        raise(Messages::objectExists(line, name, Messages::NewObject::Other));
    const int id = newSchemaId(db, name);
    createSchemaTable(db);
    auto q =
        db.prepare(QStringLiteral("INSERT INTO kovra_schemas (schema_id, name, principal_id) VALUES (?1, ?2, ?3)"));
    q.bind(1, qint64(id)).bind(2, name).bind(3, qint64(principal));
    q.run();
    tx.commit();
}

void SchemaDdl::drop(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    const int line = m_tokens[s.first].line;
    int i = s.first + 2;
    const bool ifExists = p.at(i).isWord("IF");
    if (ifExists)
        p.expectWords(i, {"IF", "EXISTS"});
    const QStringList parts = p.name(i);
    if (parts.size() != 1 || !p.atEnd(i))
        p.failAt(qMin(i, s.end - 1));
    const QString name = parts.first();
    SqliteConnection &db = m_context.db();
    WriteTransaction tx(db);
    const auto own = ownSchema(db, name);
    const auto shown = own ? own : schemaShown(db, name) ? m_context.catalogue().schemaId(name) : std::nullopt;
    if (!shown) {
        if (ifExists)
            return;
        raise(Messages::cannotDrop(line, QStringLiteral("schema"), name));
    }
    if (isFixedSchema(*shown))
        raise(Messages::notSupported(line, QStringLiteral("DROP SCHEMA of a fixed schema")));
    if (const QString object = firstObjectIn(db, *shown); !object.isEmpty())
        raise(Messages::error(3729, 16, line,
                              QStringLiteral("Cannot drop schema '%1' because it is being referenced by object '%2'.")
                                  .arg(name, object)));
    if (!own)
        raise(Messages::notSupported(line, QStringLiteral("DROP SCHEMA of a user's or role's own schema")));
    auto q = db.prepare(QStringLiteral("DELETE FROM kovra_schemas WHERE schema_id = ?1"));
    q.bind(1, qint64(*own));
    q.run();
    // The rights granted on the schema go with it.
    auto rights = db.prepare(
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kovra_schema_permissions'"));
    if (rights.step())
        db.exec(QStringLiteral("DELETE FROM kovra_schema_permissions WHERE id = %1").arg(*own));
    removeSchemaExtendedProperties(db, *own);
    tx.commit();
}

void SchemaDdl::transfer(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    const int line = m_tokens[s.first].line;
    int i = s.first + 2;
    const QString target = p.at(i++).value();
    p.expectWords(i, {"TRANSFER"});
    if (!p.atEnd(i + 1) && p.at(i + 1).isOperator("::")) {
        if (!p.at(i).isWord("OBJECT"))
            raise(Messages::notSupported(p.at(i).line, QStringLiteral("ALTER SCHEMA TRANSFER ") +
                                                           p.at(i).text.toUpper() + QStringLiteral("::")));
        i += 2;
    }
    const QStringList parts = p.name(i);
    if (!p.atEnd(i))
        p.failAt(i);
    if (isCatalogueViewOwner(target)) // sys and INFORMATION_SCHEMA take no objects
        raise(Messages::notSupported(line,
                                     QStringLiteral("ALTER SCHEMA ") + target.toUpper() + QStringLiteral(" TRANSFER")));
    WriteTransaction tx(m_context.db());
    const auto targetId = m_context.catalogue().schemaId(target);
    if (!targetId)
        raise(cannotFind(line, "schema", target));
    const ObjectInfo object = transferred(parts, *targetId, line);
    if (object.uid != *targetId)
        moveObject(object, *targetId);
    tx.commit();
}

ObjectInfo SchemaDdl::transferred(const QStringList &parts, int target, int line)
{
    Catalogue cat = m_context.catalogue();
    const auto object = cat.resolve(parts);
    if (!object || object->xtype == QLatin1String("S"))
        raise(cannotFind(line, "object", parts.join(u'.')));
    if (object->parentObj != 0)
        raise(Messages::error(15347, 16, line,
                              QStringLiteral("Cannot transfer an object that is owned by a parent "
                                             "object.")));
    if (object->uid == target)
        return *object;
    if (cat.findObject(object->name, target))
        raise(Messages::error(15530, 16, line,
                              QStringLiteral("The object with name \"%1\" already exists.").arg(object->name)));
    auto children = m_context.db().prepare(QStringLiteral(
        "SELECT 1 FROM sysobjects c JOIN sysobjects t ON t.name = c.name AND t.uid = ?2 WHERE c.parent_obj = ?1"));
    children.bind(1, object->id).bind(2, qint64(target));
    if (children.step())
        raise(Messages::notSupported(line, QStringLiteral("ALTER SCHEMA TRANSFER of a table whose constraint or "
                                                          "trigger name the target schema holds")));
    if (!SchemaBinding::boundModules(m_context, *object).isEmpty())
        raise(Messages::notSupported(line, QStringLiteral("ALTER SCHEMA TRANSFER of an object a schema-bound module "
                                                          "names")));
    return *object;
}

void SchemaDdl::moveObject(const ObjectInfo &object, int target)
{
    SqliteConnection &db = m_context.db();
    Catalogue cat = m_context.catalogue();
    const QString database = m_context.database();
    const QString from = QStringLiteral("%1.%2.%3").arg(database, cat.schemaName(object.uid), object.name);
    // Its constraints and triggers live in its schema; the permissions on it go, as on the server.
    auto q = db.prepare(QStringLiteral("UPDATE sysobjects SET uid = ?1 WHERE id = ?2 OR parent_obj = ?2"));
    q.bind(1, qint64(target)).bind(2, object.id);
    q.run();
    auto rights = db.prepare(QStringLiteral("DELETE FROM sysprotects WHERE id = ?1"));
    rights.bind(1, object.id);
    rights.run();
    if (object.xtype == QLatin1String("U")) {
        // The column checks name the table in their 2628 message.
        TableSchemaText text(db, object.id);
        text.replaceLiteral(
            sqliteLiteral(from),
            sqliteLiteral(QStringLiteral("%1.%2.%3").arg(database, cat.schemaName(target), object.name)));
        text.save();
    }
    m_context.functionIds.clear();
}

} // namespace localdb
