// sp_rename: the catalogue's name of an object, a column or a unique index changes; the SQLite
// table of a user table is named by its id and stays.

#include "platform/localdb/ddl/Rename.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/SchemaBinding.h"
#include "platform/localdb/catalogue/TableSchemaText.h"
#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <algorithm>

namespace localdb {

namespace {

[[noreturn]] void refuse(int number, int line, const QString &text)
{
    ServerMessage m = Messages::error(number, 11, line, text);
    m.procedure = QStringLiteral("sp_rename");
    raise(m);
}

[[noreturn]] void notFound(int line, const QString &objtype)
{
    refuse(15248, line,
           QStringLiteral("Either the parameter @objname is ambiguous or the claimed @objtype (%1) is wrong.")
               .arg(objtype));
}

[[noreturn]] void nameTaken(int line, const QString &name, const QString &objtype)
{
    refuse(15335, line,
           QStringLiteral("Error: The new name '%1' is already in use as a %2 name and would cause a duplicate that "
                          "is not permitted.")
               .arg(name, objtype));
}

// A schema-bound view or function that names the object (or the column) holds on to its name.
void refuseBound(ExecutionContext &context, const ObjectInfo &object, const QString &column, const QString &shown,
                 int line)
{
    if (SchemaBinding::boundModules(context, object, column).isEmpty())
        return;
    ServerMessage m = Messages::error(
        15336, 16, line,
        QStringLiteral("Object '%1' cannot be renamed because the object participates in enforced dependencies.")
            .arg(shown));
    m.procedure = QStringLiteral("sp_rename");
    raise(m);
}

class Renamer
{
public:
    Renamer(ExecutionContext &context, int line) : m_context(context), m_db(context.db()), m_line(line) {}

    void object(const QStringList &parts, const QString &newName, const QString &objtype);
    void column(const QStringList &parts, const QString &newName, const QString &objtype);
    void index(const QStringList &parts, const QString &newName, const QString &objtype);

private:
    ObjectInfo table(const QStringList &parts, const QString &objtype);
    QString qualified(const ObjectInfo &table);

    ExecutionContext &m_context;
    SqliteConnection &m_db;
    int m_line;
};

// The user table the leading parts of a 'table.column' or 'table.index' name.
ObjectInfo Renamer::table(const QStringList &parts, const QString &objtype)
{
    if (parts.size() < 2)
        notFound(m_line, objtype);
    const auto object = m_context.catalogue().resolve(parts.mid(0, parts.size() - 1));
    if (!object || object->xtype != QLatin1String("U"))
        notFound(m_line, objtype);
    return *object;
}

QString Renamer::qualified(const ObjectInfo &table)
{
    return QStringLiteral("%1.%2.%3")
        .arg(m_context.database(), m_context.catalogue().schemaName(table.uid), table.name);
}

void Renamer::object(const QStringList &parts, const QString &newName, const QString &objtype)
{
    Catalogue cat = m_context.catalogue();
    const auto object = cat.resolve(parts);
    if (!object || object->xtype == QLatin1String("S"))
        notFound(m_line, objtype);
    refuseBound(m_context, *object, QString(), parts.join(u'.'), m_line);
    if (const auto taken = cat.findObject(newName, object->uid); taken && taken->id != object->id)
        nameTaken(m_line, newName, QStringLiteral("OBJECT"));
    auto q = m_db.prepare(QStringLiteral("UPDATE sysobjects SET name = ?1 WHERE id = ?2"));
    q.bind(1, newName).bind(2, object->id);
    q.run();
    ConstraintCatalogue(m_db).rename(object->id, newName);
    if (object->xtype == QLatin1String("U")) {
        // The column checks name the table in their 2628 message.
        const QString from = qualified(*object);
        TableSchemaText text(m_db, object->id);
        text.replaceLiteral(sqliteLiteral(from), sqliteLiteral(qualified({object->id, newName, {}, object->uid})));
        text.save();
    }
    m_context.functionIds.clear();
}

void Renamer::column(const QStringList &parts, const QString &newName, const QString &objtype)
{
    const ObjectInfo t = table(parts, objtype);
    const QList<ColumnDef> columns = m_context.catalogue().columns(t.id);
    // The column renamed is found first; only then is the new name looked for among the others.
    const auto named = [&](const QString &name) {
        return std::find_if(columns.begin(), columns.end(), [&](const ColumnDef &c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    const auto renamed = named(parts.last());
    if (renamed == columns.end())
        notFound(m_line, objtype);
    const QString from = renamed->name;
    if (const auto taken = named(newName); taken != columns.end() && taken != renamed)
        nameTaken(m_line, newName, QStringLiteral("COLUMN"));
    refuseBound(m_context, t, from, parts.join(u'.'), m_line);
    m_db.exec(QStringLiteral("ALTER TABLE main.t_%1 RENAME COLUMN %2 TO %3")
                  .arg(t.id)
                  .arg(sqliteIdentifier(from), sqliteIdentifier(newName)));
    auto q = m_db.prepare(QStringLiteral("UPDATE syscolumns SET name = ?1 WHERE id = ?2 AND number = 0 AND name = ?3"));
    q.bind(1, newName).bind(2, t.id).bind(3, from);
    q.run();
    ConstraintCatalogue(m_db).renameColumn(t.id, from, newName);
    // A text column's length check names the column in its 2628 message.
    const QString table = sqliteLiteral(qualified(t));
    TableSchemaText text(m_db, t.id);
    text.replaceLiteral(table + QStringLiteral(", ") + sqliteLiteral(from),
                        table + QStringLiteral(", ") + sqliteLiteral(newName));
    text.save();
}

void Renamer::index(const QStringList &parts, const QString &newName, const QString &objtype)
{
    const ObjectInfo t = table(parts, objtype);
    const QList<StoredConstraint> keys = ConstraintCatalogue(m_db).ofTable(t.id);
    std::optional<StoredConstraint> found;
    for (const StoredConstraint &k : keys) {
        if (k.kind == QLatin1String("C") || k.kind == QLatin1String("F") || k.kind == QLatin1String("D"))
            continue;
        if (k.name.compare(parts.last(), Qt::CaseInsensitive) == 0)
            found = k;
        else if (k.name.compare(newName, Qt::CaseInsensitive) == 0)
            nameTaken(m_line, newName, QStringLiteral("INDEX"));
    }
    if (!found)
        notFound(m_line, objtype);
    ConstraintCatalogue(m_db).rename(found->id, newName);
    // A primary key's or unique constraint's index and the constraint share the name.
    if (found->kind != QLatin1String("UX") && found->kind != QLatin1String("IX")) {
        if (const auto taken = m_context.catalogue().findObject(newName, t.uid); taken && taken->id != found->id)
            nameTaken(m_line, newName, QStringLiteral("OBJECT"));
        auto q = m_db.prepare(QStringLiteral("UPDATE sysobjects SET name = ?1 WHERE id = ?2"));
        q.bind(1, newName).bind(2, found->id);
        q.run();
    }
}

QString argument(const QVariantList &arguments, int k)
{
    return k < arguments.size() && !arguments[k].isNull() ? arguments[k].toString() : QString();
}

} // namespace

void renameObject(ExecutionContext &context, const QVariantList &arguments, int line, BatchResult &result)
{
    for (int k = 0; k < 2; ++k) {
        if (k >= arguments.size()) {
            ServerMessage m = Messages::error(
                201, 16, line,
                QStringLiteral("Procedure or function 'sp_rename' expects parameter '%1', which was not supplied.")
                    .arg(QLatin1String(k == 0 ? "@objname" : "@newname")));
            m.procedure = QStringLiteral("sp_rename");
            raise(m);
        }
    }
    const QString objtype = argument(arguments, 2).trimmed().toUpper();
    const QString shown = objtype.isEmpty() ? QStringLiteral("(null)") : objtype;
    const QStringList parts = Catalogue::splitName(argument(arguments, 0));
    const QString newName = argument(arguments, 1);
    if (!objtype.isEmpty() && objtype != QLatin1String("OBJECT") && objtype != QLatin1String("COLUMN") &&
        objtype != QLatin1String("INDEX"))
        refuse(15249, line, QStringLiteral("Error: Explicit @objtype '%1' is unrecognized.").arg(objtype));
    if (parts.isEmpty() || parts.last().isEmpty() || newName.isEmpty())
        notFound(line, shown);
    // A name may start with the current database: db.schema.object, db.schema.table.column.
    const bool part = objtype == QLatin1String("COLUMN") || objtype == QLatin1String("INDEX");
    if (parts.size() > (part ? 4 : 3))
        notFound(line, shown);
    if (parts.size() == (part ? 4 : 3) && !parts[0].isEmpty() &&
        parts[0].compare(context.database(), Qt::CaseInsensitive) != 0)
        refuse(15250, line,
               QStringLiteral("The database name component of the object qualifier must be the name of the current "
                              "database."));
    const QStringList named = parts.size() == (part ? 4 : 3) ? parts.mid(1) : parts;
    WriteTransaction tx(context.db());
    Renamer renamer(context, line);
    if (objtype == QLatin1String("COLUMN"))
        renamer.column(named, newName, shown);
    else if (objtype == QLatin1String("INDEX"))
        renamer.index(named, newName, shown);
    else
        renamer.object(named, newName, shown);
    tx.commit();
    ResultItem item;
    item.kind = ResultItem::Message;
    item.message = Messages::info(
        15477, line,
        QStringLiteral("Caution: Changing any part of an object name could break scripts and stored procedures."), 10);
    result.items << item;
}

} // namespace localdb
