#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/DecimalStorage.h"
#include "platform/localdb/types/RowVersion.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/catalogue/SchemaBinding.h"
#include "platform/localdb/catalogue/TableSchemaText.h"
#include "platform/localdb/constraints/ConstraintAlteration.h"
#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/constraints/ConstraintDdl.h"
#include "platform/localdb/constraints/ConstraintStates.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/ddl/FunctionBodies.h"
#include "platform/localdb/ddl/SchemaDdl.h"
#include "platform/localdb/ddl/Sequences.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/dml/TempTables.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/StatementTree.h"
#include "platform/localdb/execution/SyntheticTokens.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/security/Security.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/ExactNumerics.h"

#include <QHash>
#include <optional>

#include <sqlite3.h>

namespace localdb {

namespace {

// The column's SQL Server type as SQLite's declared type: SQLite derives a fitting affinity from it
// (int -> INTEGER, nvarchar -> TEXT, float -> REAL, others NUMERIC), and reading it back gives the
// result column its type and length.
QString declaredType(const ResolvedType &type)
{
    QString decl = QString::fromLatin1(type.type->name);
    if (type.type->variable && type.length > 0)
        decl += QStringLiteral("(%1)").arg(type.length / (type.type->wide ? 2 : 1));
    else if (type.type->column == ColumnType::Decimal) // its values show its scale
        decl += QStringLiteral("%1(%2,%3)")
                    .arg(keepsExactDigits(type) ? QStringLiteral(" blob") : QString())
                    .arg(type.xprec)
                    .arg(type.xscale);
    else if (keepsExactDigits(type))
        decl += QStringLiteral(" blob");
    return decl + dateDeclarationSuffix(type);
}

// SQLite keeps any value in any column: an integer column's CHECK refuses a value outside the
// type's range (220 for tinyint and smallint, 8115) and a text that is no whole number (245), a
// float or real column's a text that is no number (8114), as the server's conversion does. Whole
// numbers in range pass without a call.
QString numberCheck(const ColumnDef &c)
{
    const QString name = sqliteIdentifier(c.name);
    const ColumnType kind = c.type.type->column;
    if (kind == ColumnType::Float || kind == ColumnType::Real)
        return QStringLiteral(" CHECK (typeof(%1) <> 'text' OR kv_cast_float(%1, '%2') IS NOT NULL)")
            .arg(name, QString::fromLatin1(c.type.type->name));
    const auto integer = integerTypeOf(kind);
    if (!integer)
        return {};
    // In IntegerType's order; every integer SQLite keeps is a bigint.
    static const char *const ranges[] = {" BETWEEN -2147483648 AND 2147483647", "", " BETWEEN -32768 AND 32767",
                                         " BETWEEN 0 AND 255"};
    return QStringLiteral(" CHECK (%1 IS NULL OR typeof(%1) = 'integer' AND %1%2 OR kv_cast_int(%1, %3, iif(typeof(%1) "
                          "= 'text', 'varchar', iif(typeof(%1) = 'integer', 'int', 'numeric'))) IS NOT NULL)")
        .arg(name, QLatin1String(ranges[int(*integer)]))
        .arg(int(*integer));
}

// A computed column's value: SQLite computes it when a row is read (PERSISTED changes nothing
// a query sees).
QString computedColumnSql(const ColumnDef &c)
{
    QString def;
    if (SqlTypes::isText(c.type.type->column))
        def += QStringLiteral(" COLLATE ") + (c.collation.isEmpty() ? QStringLiteral("KV_CI") : c.collation);
    def += QStringLiteral(" GENERATED ALWAYS AS (") + c.computedSql + QStringLiteral(") VIRTUAL");
    return c.nullable ? def : def + QStringLiteral(" NOT NULL");
}

// A column of a user table as SQLite declares it; table is the name its errors give.
QString columnSql(const ColumnDef &c, bool identity, const QString &table,
                  IdentityStorage storage = IdentityStorage::Memory)
{
    QString def = sqliteIdentifier(c.name) + u' ' + declaredType(c.type);
    if (c.computed())
        return def + computedColumnSql(c);
    // A timestamp column is written NULL and given its version by the trigger that follows the
    // insert (RowVersion.cpp): it is never NULL, but SQLite must let the first write through.
    if (identity)
        def = identityColumnSql(c, declaredType(c.type), storage);
    else if (!c.nullable && c.type.type->xtype != 189)
        def += QStringLiteral(" NOT NULL");
    if (!c.defaultValue.isEmpty())
        def += QStringLiteral(" DEFAULT ") + c.defaultValue;
    // Texts compare under the server's default collation (without regard to case or trailing
    // blanks; KV_CI, Collation.cpp), Unicode ones by Windows' rules under it (KV_CI_W).
    if (SqlTypes::isText(c.type.type->column))
        def += QStringLiteral(" COLLATE ") +
               (c.type.type->wide ? unicodeCollation(c.collation)
                                  : c.collation.isEmpty() ? QStringLiteral("KV_CI") : c.collation);
    // A datetimeoffset compares and sorts by its instant, not its text (KV_DTO, DateBuiltins.cpp).
    if (c.type.type->xtype == 43)
        def += QStringLiteral(" COLLATE KV_DTO");
    // A text longer than the column is refused (2628), not cut (kv_fits_length, TextBuiltins.cpp).
    const ColumnType kind = c.type.type->column;
    if (c.type.length > 0 && (kind == ColumnType::Char || kind == ColumnType::VarChar || kind == ColumnType::NChar ||
                              kind == ColumnType::NVarChar))
        def += QStringLiteral(" CHECK (kv_fits_length(%1, %2, %3, %4))")
                   .arg(sqliteIdentifier(c.name))
                   .arg(c.type.length / (c.type.type->wide ? 2 : 1))
                   .arg(sqliteLiteral(table), sqliteLiteral(c.name));
    // A char, varchar or text column holds only the characters of its code page (kv_in_code_page,
    // StringBuiltins.cpp).
    if (kind == ColumnType::Char || kind == ColumnType::VarChar || kind == ColumnType::Text)
        def += QStringLiteral(" CHECK (kv_in_code_page(%1))").arg(sqliteIdentifier(c.name));
    // A binary longer than the column is refused, not kept whole (kv_binary_fits, BinaryValues.cpp).
    if (c.type.length > 0 && (kind == ColumnType::Binary || kind == ColumnType::VarBinary))
        def += QStringLiteral(" CHECK (kv_binary_fits(%1, %2))").arg(sqliteIdentifier(c.name)).arg(c.type.length);
    // A number too large for a decimal or money column is error 8115 (kv_cast_dec, ExactNumerics.cpp).
    if (kind == ColumnType::Decimal || kind == ColumnType::Money) {
        const bool money = kind == ColumnType::Money;
        def += QStringLiteral(" CHECK (kv_cast_dec(%1, %2, %3, '%4', iif(typeof(%1) = 'integer', 'int', 'numeric')) IS "
                              "NOT NULL OR %1 IS NULL)")
                   .arg(sqliteIdentifier(c.name))
                   .arg(money ? (c.type.type->xtype == 122 ? 10 : 19) : c.type.xprec)
                   .arg(money ? 4 : c.type.xscale)
                   .arg(money ? QString::fromLatin1(c.type.type->name) : QStringLiteral("numeric"));
    }
    return def + numberCheck(c);
}

bool sameKind(const QString &a, const QString &b)
{
    auto isFunction = [](const QString &x) {
        return x == QLatin1String("FN") || x == QLatin1String("IF") || x == QLatin1String("TF");
    };
    return a == b || (isFunction(a) && isFunction(b));
}

// A table's identity columns: one at most (2744), of an integer type (2749). A decimal(p, 0)
// identity, which the server allows, is not kept here and is refused.
// A table holds one timestamp (rowversion) column at most (2738): of columns, the first is
// taken when the table has none yet (hasOne false).
void checkRowVersionColumns(const QList<ColumnDef> &columns, const QString &table, int line, bool hasOne = false)
{
    for (const ColumnDef &c : columns) {
        if (c.type.type->xtype != 189)
            continue;
        if (hasOne)
            raise(Messages::error(2738, 16, line,
                                  QStringLiteral("A table can only have one timestamp column. Because table '%1' "
                                                 "already has one, the column '%2' cannot be added.")
                                      .arg(table, c.name)));
        hasOne = true;
    }
}

void checkIdentityColumns(const QList<ColumnDef> &columns, const QString &table, int line)
{
    const ColumnDef *found = nullptr;
    for (const ColumnDef &c : columns) {
        if (!c.identity)
            continue;
        if (found)
            raiseMultipleIdentities(table, line);
        found = &c;
        checkIdentityType(c, line);
    }
}

} // namespace

int DdlExecutor::resolveOwner(const QStringList &parts, int line, const std::function<QString()> &words)
{
    if (parts.size() == 3 && !parts[0].isEmpty() && parts[0].compare(m_context.database(), Qt::CaseInsensitive) != 0)
        raise(Messages::error(166, 15, line,
                              QStringLiteral("'%1' does not allow specifying the database name as a prefix to the "
                                             "object name.")
                                  .arg(words())));
    if (parts.size() < 2 || parts[parts.size() - 2].isEmpty())
        return 1;
    const QString owner = parts[parts.size() - 2];
    const auto uid = m_context.catalogue().schemaId(owner);
    if (!uid)
        raise(Messages::error(2760, 16, line,
                              QStringLiteral("The specified schema name \"%1\" either does not exist or you do not "
                                             "have permission to use it.")
                                  .arg(owner)));
    return *uid;
}

void DdlExecutor::check(Statement &s)
{
    // Only what create(), alter() and drop() read is checked here; other kinds are refused, by
    // name, when they run.
    DefinitionParser p(m_tokens, s.end);
    const Token &what = p.at(s.first + 1);
    if (s.kind == Statement::Drop) {
        if (what.isWord("PROC") || what.isWord("PROCEDURE") || what.isWord("VIEW") || what.isWord("FUNCTION") ||
            what.isWord("TRIGGER") || what.isWord("TABLE")) {
            int i = s.first + 2;
            if (p.at(i).isWord("IF"))
                p.expectWords(i, {"IF", "EXISTS"});
            p.nameList(i);
        }
        return;
    }
    if (isModuleDefinition(s.syntax)) {
        // The grammar was checked with the batch (checkBatchSyntax); this reads the header.
        s.header = std::make_shared<const ModuleHeader>(p.moduleHeader(m_tree, s.node));
        if (s.header->xtype == QLatin1String("FN") || s.header->xtype == QLatin1String("TF")) {
            checkFunctionBody(m_tokens, s.header->bodyFirst, s.end);
            checkFunctionStatements(m_tree, m_tokens, s.node, s.header->bodyFirst, s.end,
                                    s.header->xtype == QLatin1String("TF"));
        }
        else if (s.header->xtype == QLatin1String("TR"))
            checkTriggerBody(m_tokens, s.header->bodyFirst, s.end);
    } else if (s.kind == Statement::Alter) {
        return; // ALTER TABLE is read when it runs
    } else if (what.isWord("TABLE")) {
        createTable(s, true);
    } else if (what.isWord("INDEX") || what.isWord("UNIQUE") || what.isWord("CLUSTERED") ||
               what.isWord("NONCLUSTERED")) {
        createIndex(s, true);
    } else if (what.isWord("DATABASE") || what.isWord("USER") || what.isWord("ROLE")) {
        int i = s.first + 2;
        p.name(i);
    }
}

void DdlExecutor::create(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    const Token &what = p.at(s.first + 1);
    if (what.isWord("TABLE")) {
        createTable(s, false);
    } else if (what.isWord("INDEX") || what.isWord("UNIQUE") || what.isWord("CLUSTERED") ||
               what.isWord("NONCLUSTERED")) {
        createIndex(s, false);
    } else if (what.isWord("DATABASE")) {
        int i = s.first + 2;
        const QStringList parts = p.name(i);
        if (parts.size() != 1)
            p.failAt(qMin(i, s.end - 1));
        if (i < s.end) // files, collation, options: the embedded server keeps a database in one file
            raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("CREATE DATABASE ") + m_tokens[i].text));
        try {
            m_context.instance().createDatabase(parts[0]);
        } catch (ServerError &e) {
            ServerMessage m = e.message();
            m.line = what.line;
            raise(m);
        }
    } else if (isModuleDefinition(s.syntax)) {
        defineModule(s);
    } else if (what.isWord("SEQUENCE")) {
        createSequence(s);
    } else if (what.isWord("TYPE")) {
        createType(s);
    } else if (what.isWord("USER") || what.isWord("ROLE")) {
        Security(m_context).createPrincipal(m_tokens, s);
    } else if (what.isWord("SCHEMA")) {
        SchemaDdl(m_context, m_tokens).create(s);
    } else {
        raise(Messages::notSupported(what.line, QStringLiteral("CREATE ") + what.text.toUpper()));
    }
}

void DdlExecutor::alter(const Statement &s)
{
    const Token &what = DefinitionParser(m_tokens, s.end).at(s.first + 1);
    if (m_tokens[s.first].isWord("ENABLE") || m_tokens[s.first].isWord("DISABLE"))
        switchTriggers(s);
    else if (what.isWord("PROC") || what.isWord("PROCEDURE") || what.isWord("VIEW") || what.isWord("FUNCTION") ||
             what.isWord("TRIGGER"))
        defineModule(s);
    else if (what.isWord("TABLE"))
        alterTable(s);
    else if (what.isWord("SCHEMA"))
        SchemaDdl(m_context, m_tokens).transfer(s);
    else if (what.isWord("SEQUENCE"))
        alterSequence(s);
    else if (what.isWord("ROLE"))
        Security(m_context).alterRole(m_tokens, s);
    else if (what.isWord("USER"))
        Security(m_context).alterUser(m_tokens, s);
    else if (what.isWord("INDEX"))
        alterIndex(s);
    else
        raise(Messages::notSupported(what.line, QStringLiteral("ALTER ") + what.text.toUpper()));
}

namespace {

// The names of ENABLE | DISABLE TRIGGER name [, ...] from i; none for ALL, which i passes.
QList<QStringList> triggerNames(DefinitionParser &p, int &i)
{
    QList<QStringList> names;
    if (p.at(i).isWord("ALL")) {
        ++i;
        return names;
    }
    for (;; ++i) {
        names << p.name(i);
        if (p.atEnd(i) || !p.at(i).isOperator(","))
            return names;
    }
}

} // namespace

// {ENABLE | DISABLE} TRIGGER {name [, ...] | ALL} ON table: DML triggers only.
void DdlExecutor::switchTriggers(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    const bool disable = m_tokens[s.first].isWord("DISABLE");
    int i = s.first + 2;
    const bool all = p.at(i).isWord("ALL");
    const QList<QStringList> names = triggerNames(p, i);
    p.expectWords(i, {"ON"});
    if (p.at(i).isWord("DATABASE") || p.at(i).isWord("ALL"))
        raise(Messages::notSupported(p.at(i).line, QStringLiteral("DDL triggers")));
    const int tableLine = p.at(i).line;
    const QStringList tableParts = p.name(i);
    if (i < s.end)
        p.failAt(i);
    Catalogue cat = m_context.catalogue();
    const auto table = cat.resolve(tableParts);
    const auto notFound = [&](const QString &name) {
        return Messages::error(1088, 16, tableLine,
                               QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do "
                                              "not have permissions.")
                                   .arg(name));
    };
    if (!table || (table->xtype != QLatin1String("U") && table->xtype != QLatin1String("V")))
        raise(notFound(tableParts.join(u'.')));
    setTriggersDisabled(*table, disable, all, names, notFound);
}

// Turns the table's triggers named (all: every one) off or on; a name it has no trigger of is
// missing(name).
void DdlExecutor::setTriggersDisabled(const ObjectInfo &table, bool disable, bool all, const QList<QStringList> &names,
                                      const std::function<ServerMessage(const QString &)> &missing)
{
    Catalogue cat = m_context.catalogue();
    auto q = m_context.db().prepare(
        QStringLiteral("SELECT id, name FROM sysobjects WHERE parent_obj = ? AND xtype = 'TR' ORDER BY id"));
    q.bind(1, table.id);
    QHash<QString, qint64> triggers;
    while (q.step())
        triggers.insert(q.text(1).toLower(), q.integer(0));
    WriteTransaction tx(m_context.db());
    if (all) {
        for (const qint64 id : std::as_const(triggers))
            cat.setTriggerDisabled(id, disable);
    }
    for (const QStringList &name : names) {
        const auto it = triggers.constFind(name.last().toLower());
        if (it == triggers.cend())
            raise(missing(name.join(u'.')));
        cat.setTriggerDisabled(*it, disable);
    }
    tx.commit();
}

// ALTER TABLE name ENABLE | DISABLE TRIGGER ALL | name [, ...].
void DdlExecutor::alterTableTriggers(DefinitionParser &p, int &i, const ObjectInfo &table)
{
    const Token &action = p.at(i++);
    p.expectWords(i, {"TRIGGER"});
    const bool all = p.at(i).isWord("ALL");
    const QList<QStringList> names = triggerNames(p, i);
    setTriggersDisabled(table, action.isWord("DISABLE"), all, names, [&](const QString &name) {
        return Messages::error(4920, 16, action.line,
                               QStringLiteral("ALTER TABLE failed because trigger '%1' does not belong to table '%2'.")
                                   .arg(name, table.name));
    });
}

namespace {

// The table a trigger is for (8197 for none, or a view where the trigger is not INSTEAD OF).
ObjectInfo triggerTable(Catalogue &cat, const ModuleHeader &h, int line)
{
    const QString tableName = h.tableParts.join(u'.');
    const auto table = cat.resolve(h.tableParts);
    const bool fits =
        table && (table->xtype == QLatin1String("U") || (h.insteadOf && table->xtype == QLatin1String("V")));
    if (!fits)
        raise(Messages::error(
            8197, 16, line,
            QStringLiteral("The object '%1' does not exist or is invalid for this operation.").arg(tableName)));
    return *table;
}

// An INSTEAD OF trigger (named name) on table: one per event (2111), none for the DELETE or UPDATE
// of a table whose foreign key cascades (2113).
void checkInsteadOf(SqliteConnection &db, const ModuleHeader &h, const ObjectInfo &table, const QString &name, int line)
{
    const char *const events[] = {"INSERT", "UPDATE", "DELETE"};
    const bool fires[] = {h.events.onInsert, h.events.onUpdate, h.events.onDelete};
    for (int e = 0; e < 3; ++e) {
        auto q = db.cached(QStringLiteral(
            "SELECT 1 FROM sysobjects o JOIN kovra_modules m ON m.id = o.id WHERE o.parent_obj = ?1 AND o.xtype = 'TR' "
            "AND o.name <> ?2 COLLATE NOCASE AND kv_module_option(o.id, 'INSTEAD OF') = 1 AND "
            "CASE ?3 WHEN 0 THEN m.on_insert WHEN 1 THEN m.on_update ELSE m.on_delete END <> 0 LIMIT 1"));
        q.bind(1, table.id).bind(2, name).bind(3, e);
        if (fires[e] && q.step())
            raise(Messages::error(2111, 16, line,
                                  QStringLiteral("Cannot %1 trigger '%2' on table '%3' because an INSTEAD OF %4 trigger "
                                                 "already exists on this object.")
                                      .arg(h.alter ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), name,
                                           h.tableParts.join(u'.'), QLatin1String(events[e]))));
    }
    if (!h.events.onDelete && !h.events.onUpdate)
        return;
    auto q = db.prepare(QStringLiteral("SELECT 1 FROM pragma_foreign_key_list(?1, 'main') WHERE (?2 AND on_delete = "
                                       "'CASCADE') OR (?3 AND on_update = 'CASCADE') LIMIT 1"));
    q.bind(1, QStringLiteral("t_%1").arg(table.id)).bind(2, h.events.onDelete ? 1 : 0).bind(3, h.events.onUpdate ? 1 : 0);
    if (q.step())
        raise(Messages::error(2113, 16, line,
                              QStringLiteral("Cannot %1 INSTEAD OF DELETE or INSTEAD OF UPDATE TRIGGER '%2' on table "
                                             "'%3'. This is because the table has a FOREIGN KEY with cascading DELETE "
                                             "or UPDATE.")
                                  .arg(h.alter ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), name,
                                       h.tableParts.join(u'.'))));
}

// The id of the module an ALTER (or CREATE OR ALTER) changes, existing: 208 for none or one of
// another kind, 2010 for one of another type of the same kind. Its parent and schema versions
// change with it.
qint64 alteredModule(SqliteConnection &db, const std::optional<ObjectInfo> &existing, const ModuleHeader &h,
                     qint64 parent, int line)
{
    const QString name = h.nameParts.last();
    if (!existing || !sameKind(existing->xtype, h.xtype))
        raise(Messages::invalidObjectName(h.nameLine, h.nameParts.join(u'.')));
    if (existing->xtype != h.xtype)
        raise(Messages::error(2010, 16, line,
                              QStringLiteral("Cannot perform alter on '%1' because it is an incompatible object "
                                             "type.")
                                  .arg(name)));
    const qint64 id = existing->id;
    if (parent != existing->parentObj) {
        auto q = db.cached(QStringLiteral("UPDATE sysobjects SET parent_obj = ? WHERE id = ?"));
        q.bind(1, parent).bind(2, id);
        q.run();
    }
    auto q = db.cached(
        QStringLiteral("UPDATE sysobjects SET schema_ver = schema_ver + 16, base_schema_ver = base_schema_ver + 16 "
                       "WHERE id = ?"));
    q.bind(1, id);
    q.run();
    return id;
}

} // namespace

void DdlExecutor::defineModule(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    std::optional<ModuleHeader> read;
    const ModuleHeader &h = s.header ? *s.header : read.emplace(p.moduleHeader(m_tree, s.node));
    const int line = m_tokens[s.first].line;
    QStringList readOnly;
    for (const ColumnDef &parameter : h.parameters) {
        if (parameter.readOnly)
            readOnly << parameter.name;
    }
    checkReadOnlyParameters(m_tokens, h.bodyFirst, s.end, readOnly);
    SchemaBinding::checkBindable(m_tokens, s.end, h);
    SchemaBinding::checkReferencesBound(m_context, m_tokens, s.end, h);
    const int uid = resolveOwner(h.nameParts, line,
                                 [&h] { return QStringLiteral("CREATE/ALTER ") + h.statementWords.section(u' ', 1); });
    const QString name = h.nameParts.last();
    const QString text = moduleText(s, h);
    const QList<ColumnDef> columns = moduleColumns(s, h);

    // A plain CREATE inside the commit group alone writes without a savepoint of its own. The
    // savepoint copied every catalogue page the statement touched (a tenth of the time of a script
    // of CREATEs), yet such a CREATE has nothing to undo when it fails: its only refusal (a taken
    // name) comes from its first row, which OR FAIL checks before writing anything, and the id
    // sequence's values go back by hand. A storage failure makes SQLite roll back the whole group,
    // as it did with the savepoint; anything else that fails after the first row rolls the group
    // back too (abandonCommitGroup), so that no object is ever kept half written.
    const bool plainCreate = !h.alter && !h.createOrAlter;
    const bool unguarded = plainCreate && m_context.inCommitGroupOnly();
    std::optional<WriteTransaction> tx;
    if (!unguarded)
        tx.emplace(m_context.db());
    Catalogue cat = m_context.catalogue();
    qint64 parent = 0;
    int objectUid = uid;
    if (h.xtype == QLatin1String("TR")) {
        const ObjectInfo table = triggerTable(cat, h, line);
        parent = table.id;
        if (h.insteadOf)
            checkInsteadOf(m_context.db(), h, table, name, line);
        // A trigger lives in its table's schema: naming another one is refused.
        if (h.nameParts.size() >= 2 && uid != table.uid)
            raise(Messages::error(2108, 15, line,
                                  QStringLiteral("Cannot create trigger on '%1' as the target is not in the same "
                                                 "schema.")
                                      .arg(h.tableParts.join(u'.'))));
        objectUid = table.uid;
    }
    // A plain CREATE does not look for the name first: the catalogue's unique index on (name, uid)
    // refuses a name that is taken (the new id is free: allocateId saw to it), and the refusal is
    // the server's error. What the statement wrote so far goes back with the transaction, or,
    // without a savepoint, the sequence's values go back by hand.
    const auto existing = plainCreate ? std::nullopt : cat.findObject(name, objectUid);
    qint64 id = 0;
    const bool created = plainCreate || (h.createOrAlter && !existing);
    if (created)
        id = insertNew(cat, ObjectInfo{0, name, h.xtype, objectUid, parent}, unguarded, line);
    else
        id = alteredModule(m_context.db(), existing, h, parent, line);
    const ObjectState state = created ? ObjectState::New : ObjectState::Existing;
    try {
        cat.setText(id, text, h.events, state);
        if (!created)
            cat.setQuotedIdentifier(id, m_context.batchQuotedIdentifier);
        if (!created || !m_context.ansiNulls)
            cat.setAnsiNulls(id, m_context.ansiNulls);
        cat.setColumns(id, columns, state);
    } catch (...) {
        if (unguarded)
            m_context.abandonCommitGroup();
        throw;
    }
    if (tx)
        tx->commit();
}

qint64 DdlExecutor::insertNew(Catalogue &cat, ObjectInfo object, bool unguarded, int line)
{
    // The insert itself tells a taken id (an older file's) from a taken name: no lookup of the id
    // first. A taken id is passed over for the next, as allocateId passes over it.
    std::optional<qint64> sequenceBefore;
    for (;;) {
        object.id = cat.nextId(unguarded ? &sequenceBefore : nullptr);
        try {
            cat.insertObject(object, m_context.batchQuotedIdentifier);
            return object.id;
        } catch (const SqliteError &e) {
            if (Catalogue::isIdTaken(e.code()))
                continue;
            if (sequenceBefore)
                giveBackSequence(cat, *sequenceBefore);
            if ((e.code() & 0xff) != SQLITE_CONSTRAINT)
                throw;
            raise(Messages::objectExists(line, object.name,
                                         object.xtype == QLatin1String("TR") ? Messages::NewObject::Trigger
                                                                             : Messages::NewObject::Module));
        } catch (...) {
            if (sequenceBefore)
                giveBackSequence(cat, *sequenceBefore);
            throw;
        }
    }
}

void DdlExecutor::giveBackSequence(Catalogue &cat, qint64 before)
{
    // Where the transaction is gone (a storage failure), SQLite took the sequence's write back
    // with it; where giving back fails, the group goes as a whole.
    if (!m_context.db().inTransaction())
        return;
    try {
        cat.restoreSequence(before);
    } catch (const SqliteError &) {
        m_context.abandonCommitGroup();
    }
}

QString DdlExecutor::moduleText(const Statement &s, const ModuleHeader &h) const
{
    // The text is kept as submitted; an ALTER or CREATE OR ALTER is kept as the CREATE it now
    // stands for.
    if (!h.alter && !h.createOrAlter)
        return m_batch;
    const Token &verb = m_tokens[s.first];
    const Token &lastVerb = m_tokens[h.createOrAlter ? s.first + 2 : s.first];
    return m_batch.left(verb.offset) + QStringLiteral("CREATE") + m_batch.mid(lastVerb.end());
}

QList<ColumnDef> DdlExecutor::moduleColumns(const Statement &s, const ModuleHeader &h)
{
    // A view's columns, a function's result columns (number 0) and the parameters (number 1 for a
    // procedure's and a table-valued function's).
    QList<ColumnDef> columns = h.xtype == QLatin1String("V")    ? viewColumns(h, s)
                               : h.xtype == QLatin1String("IF") ? inlineFunctionColumns(h, s)
                                                                : QList<ColumnDef>();
    for (ColumnDef c : h.returnColumns) {
        c.number = 0;
        columns << c;
    }
    for (ColumnDef c : h.parameters) {
        c.number = h.xtype == QLatin1String("P") || h.xtype == QLatin1String("TF") || h.xtype == QLatin1String("IF")
                       ? 1
                       : 0;
        columns << c;
    }
    return columns;
}

void DdlExecutor::recordDefaults(const ObjectInfo &table, const QList<ColumnDef> &columns, int line)
{
    // A default in CREATE TABLE is a constraint of its own, as one added by ALTER TABLE is:
    // ALTER TABLE ... DROP CONSTRAINT finds it by its name, which the server makes up for one
    // declared without a name (DF__table__column__hex).
    Catalogue cat = m_context.catalogue();
    for (const ColumnDef &c : columns) {
        if (c.defaultValue.isEmpty())
            continue;
        const qint64 id = cat.allocateId();
        const QString name = c.defaultName.isEmpty()
                                 ? QStringLiteral("DF__%1__%2__%3")
                                       .arg(table.name.left(8), c.name.left(8),
                                            QString::number(id, 16).toUpper().rightJustified(8, u'0').right(8))
                                 : c.defaultName;
        if (cat.findObject(name, table.uid))
            raise(Messages::objectExists(line, name, Messages::NewObject::Constraint));
        cat.insertObject(ObjectInfo{id, name, QStringLiteral("D"), table.uid, table.id});
        ConstraintCatalogue(m_context.db())
            .add(StoredConstraint{id, table.id, QStringLiteral("D"), name, {c.name}, 0, {}});
        ConstraintStates(m_context.db()).record(id, c.defaultShown);
        auto q = m_context.db().prepare(QStringLiteral("UPDATE syscolumns SET cdefault = ? WHERE id = ? AND name = ?"));
        q.bind(1, id).bind(2, table.id).bind(3, c.name);
        q.run();
    }
}

namespace {

// The indexes a CREATE TABLE declares among its columns, INDEX name [UNIQUE] [CLUSTERED |
// NONCLUSTERED] (keys) ..., each as CREATE [UNIQUE] ... INDEX name ON table (keys) ... of the
// table named by [nameFirst, nameEnd), its column list at [open, close).
QList<QList<Token>> inlineIndexStatements(const QList<Token> &tokens, int nameFirst, int nameEnd, int open, int close)
{
    QList<QList<Token>> statements;
    int depth = 0;
    for (int k = open; k < close; ++k) {
        if (tokens[k].isOperator("("))
            ++depth;
        else if (tokens[k].isOperator(")"))
            --depth;
        if (depth != 1 || !(tokens[k].isOperator("(") || tokens[k].isOperator(",")) || k + 2 >= close ||
            !tokens[k + 1].isWord("INDEX"))
            continue;
        QList<Token> create{madeKeyword(tokens[k + 1], QStringLiteral("CREATE"))};
        int at = k + 3;
        for (; at < close && (tokens[at].isWord("UNIQUE") || tokens[at].isWord("CLUSTERED") ||
                              tokens[at].isWord("NONCLUSTERED"));
             ++at)
            create << tokens[at];
        create << tokens[k + 1] << tokens[k + 2] << madeKeyword(tokens[k + 1], QStringLiteral("ON"))
               << tokens.mid(nameFirst, nameEnd - nameFirst);
        int end = at;
        for (int d = 0; end < close && !(d == 0 && (tokens[end].isOperator(",") || tokens[end].isOperator(")")));
             ++end)
            d += tokens[end].isOperator("(") ? 1 : tokens[end].isOperator(")") ? -1 : 0;
        statements << (create << tokens.mid(at, end - at));
    }
    return statements;
}

} // namespace

void DdlExecutor::refuseUniqueInlineIndexes(const QList<Token> &tokens, int open, int close)
{
    for (const QList<Token> &index : inlineIndexStatements(tokens, open, open, open, close)) {
        for (int k = 1; k < index.size() && !index[k].isWord("INDEX"); ++k) {
            if (index[k].isWord("UNIQUE"))
                raise(Messages::notSupported(
                    index[k].line, QStringLiteral("a UNIQUE index declared in a table variable or temporary table")));
        }
    }
}

void DdlExecutor::createTable(const Statement &s, bool checkOnly)
{
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 2;
    const int line = m_tokens[s.first].line;
    const QStringList parts = p.name(i);
    const int open = i;
    p.acceptExpressions();
    QList<ColumnDef> columns = p.tableColumns(i);
    const int close = i;
    // Storage options (ON [PRIMARY], TEXTIMAGE_ON ...) do not matter here.
    while (i < s.end) {
        if (m_tokens[i].isWord("ON") || m_tokens[i].isWord("TEXTIMAGE_ON")) {
            ++i;
            if (!p.at(i).isNamePart())
                p.failAt(i);
            ++i;
        } else {
            p.failAt(i);
        }
    }
    if (TempTables::isTemporary(parts.last()))
        refuseUniqueInlineIndexes(m_tokens, open, close);
    if (checkOnly)
        return;
    translateDefaults(m_context, m_tokens, columns);
    // A temporary table's name in the server's messages is its padded name in tempdb: not given.
    typeComputedColumns(m_context, m_tokens, columns,
                        {QString(), QString(), TempTables::isTemporary(parts.last()) ? QString() : parts.last()});
    createTable(parts, columns, line, p.constraints());
    if (TempTables::isTemporary(parts.last()))
        return;
    for (const QList<Token> &index : inlineIndexStatements(m_tokens, s.first + 2, open, open, close)) {
        Statement create = s;
        create.first = 0;
        create.end = int(index.size());
        DdlExecutor(m_context, m_batch, index, m_tree).createIndex(create, false);
    }
}

QString DdlExecutor::columnsSql(const QList<ColumnDef> &columns, const QString &table, const QStringList &clauses)
{
    QStringList defs;
    bool hasIdentity = false;
    for (const ColumnDef &c : columns) {
        // An identity column numbers new rows from a counter of its own (IdentityColumns.h): one
        // beside the database for a user table ("database.schema.table"), in memory for the
        // session's temporary tables and table variables.
        const ColumnType kind = c.type.type->column;
        const bool integer = kind == ColumnType::Int || kind == ColumnType::BigInt || kind == ColumnType::SmallInt ||
                             kind == ColumnType::TinyInt;
        const bool identity = c.identity && integer && !hasIdentity;
        hasIdentity = hasIdentity || identity;
        const bool durable = table.count(u'.') == 2 && !table.startsWith(QLatin1String("tempdb."), Qt::CaseInsensitive);
        defs << columnSql(c, identity, table, durable ? IdentityStorage::Durable : IdentityStorage::Memory);
    }
    return u'(' + (defs + clauses).join(QStringLiteral(", ")) + u')';
}

void DdlExecutor::createTable(const QStringList &parts, const QList<ColumnDef> &columns, int line,
                              const QList<TableConstraint> &constraints)
{
    const QString name = parts.last();
    QStringList names;
    for (const ColumnDef &c : columns)
        names << c.name;
    if (const std::optional<QString> repeated = repeatedName(names))
        raise(Messages::error(2705, 16, line,
                              QStringLiteral("Column names in each table must be unique. Column name '%1' in table "
                                             "'%2' is specified more than once.")
                                  .arg(*repeated, name)));
    checkIdentityColumns(columns, name, line);
    checkRowVersionColumns(columns, name, line);
    ConstraintDdl::checkDeclarations(m_tokens, name, columns, constraints, line);
    if (TempTables::isTemporary(name)) {
        if (TempTables::existsInScope(m_context, name, line))
            raise(Messages::objectExists(line, name, Messages::NewObject::Table));
        const QString temporary = TempTables::newSqliteName(m_context, name, line);
        m_context.db().exec(QStringLiteral("CREATE TABLE ") + temporary +
                            columnsSql(columns, QStringLiteral("tempdb.dbo.") + name,
                                       ConstraintDdl::inlineClauses(m_context, m_tokens, name, columns, constraints)));
        addDecimalRounding(m_context.db(), temporary, columns);
        addDateStorage(m_context.db(), temporary, columns);
        addRowVersion(m_context.db(), temporary, columns);
        ConstraintDdl::addBinaryKeys(m_context, m_tokens, name, temporary, columns, constraints);
        TempTables::created(m_context, name);
        return;
    }
    const int uid = resolveOwner(parts, line, [] { return QStringLiteral("CREATE TABLE"); });
    WriteTransaction tx(m_context.db());
    Catalogue cat = m_context.catalogue();
    if (cat.findObject(name, uid))
        raise(Messages::objectExists(line, name, Messages::NewObject::Table));
    const qint64 id = cat.allocateId();
    const ObjectInfo table{id, name, QStringLiteral("U"), uid, 0};
    cat.insertObject(table);
    cat.setColumns(id, columns);
    recordDefaults(table, columns, line);
    const ConstraintDdl::Sql keys = ConstraintDdl(m_context, m_tokens, table, columns).build(constraints);
    m_context.db().exec(QStringLiteral("CREATE TABLE main.t_%1 ").arg(id) +
                        columnsSql(columns,
                                   QStringLiteral("%1.%2.%3").arg(m_context.database(), cat.schemaName(uid), name),
                                   keys.clauses));
    for (const QString &sql : keys.statements)
        m_context.db().exec(sql);
    addDecimalRounding(m_context.db(), QStringLiteral("main.t_%1").arg(id), columns);
    addDateStorage(m_context.db(), QStringLiteral("main.t_%1").arg(id), columns);
    addRowVersion(m_context.db(), QStringLiteral("main.t_%1").arg(id), columns);
    tx.commit();
}

ColumnDef DdlExecutor::addedColumn(DefinitionParser &p, int &i, const ComputedSource &table,
                                   QList<TableConstraint> *constraints)
{
    const Token &first = p.at(i);
    const qsizetype before = p.constraints().size();
    p.acceptExpressions();
    QList<ColumnDef> added{p.column(i, 0)};
    translateDefaults(m_context, m_tokens, added);
    typeComputedColumns(m_context, m_tokens, added, table);
    const ColumnDef &c = added.first();
    if (c.identity)
        raise(Messages::notSupported(first.line, QStringLiteral("ALTER TABLE ADD of an IDENTITY column")));
    if (p.constraints().size() > before && !constraints)
        raise(Messages::notSupported(first.line, QStringLiteral("ALTER TABLE ADD of a column with a constraint")));
    if (constraints)
        *constraints = p.constraints().mid(before);
    return c;
}

void DdlExecutor::fillAddedColumn(const QString &table, const ColumnDef &c)
{
    // SQLite gives the rows it has the default; the server does so only for a NOT NULL column or
    // when told WITH VALUES, and leaves a nullable one NULL.
    if (c.nullable && !c.defaultValue.isEmpty() && !c.withValues && c.defaultFirst < 0)
        m_context.db().exec(QStringLiteral("UPDATE %1 SET %2 = NULL").arg(table, sqliteIdentifier(c.name)));
    addDecimalRounding(m_context.db(), table, {c});
    addDateStorage(m_context.db(), table, {c});
    addRowVersion(m_context.db(), table, {c}, true);
}

namespace {

// A NOT NULL column without a DEFAULT has no value for the rows a table has; a timestamp
// column's rows are given their versions.
bool needsValue(const ColumnDef &c)
{
    return !c.nullable && c.defaultValue.isEmpty() && !c.computed() && c.type.type->xtype != 189;
}

} // namespace

QList<TableConstraint> DdlExecutor::addColumn(DefinitionParser &p, int &i, const ObjectInfo &table)
{
    const int line = p.at(i).line;
    Catalogue cat = m_context.catalogue();
    const QString stored = QStringLiteral("main.t_%1").arg(table.id);
    QList<TableConstraint> constraints;
    const ColumnDef c = addedColumn(
        p, i, {QStringLiteral("[%1].[%2]").arg(cat.schemaName(table.uid), table.name), stored, table.name},
        &constraints);
    for (const ColumnDef &e : cat.columns(table.id)) {
        if (e.name.compare(c.name, Qt::CaseInsensitive) == 0) {
            ServerMessage repeated = Messages::error(
                2705, 16, line,
                QStringLiteral("Column names in each table must be unique. Column name '%1' in table '%2' is "
                               "specified more than once.")
                    .arg(c.name, table.name));
            repeated.state = 4;
            raise(repeated);
        }
    }
    // The column's own constraints as CREATE TABLE checks them (8141, 8111), among the table's columns.
    ConstraintDdl::checkDeclarations(m_tokens, table.name, cat.columns(table.id) << c, constraints, line);
    const QString errorName =
        QStringLiteral("%1.%2.%3").arg(m_context.database(), cat.schemaName(table.uid), table.name);
    if (c.type.type->xtype == 189) {
        const QList<ColumnDef> existing = cat.columns(table.id);
        checkRowVersionColumns({c}, table.name, line, std::any_of(existing.begin(), existing.end(), [](const ColumnDef &e) {
                                   return e.type.type->xtype == 189;
                               }));
    }
    if (needsValue(c)) {
        addRequiredColumn(c, table, errorName, line);
        return constraints;
    }
    cat.addColumn(table.id, c);
    recordDefaults(table, {c}, line);
    if (c.defaultFirst >= 0)
        addColumnWithExpressionDefault(c, stored, errorName, line);
    else
        m_context.db().exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(stored, columnSql(c, false, errorName)));
    fillAddedColumn(stored, c);
    return constraints;
}

// A NOT NULL column without a DEFAULT goes into an empty table only (4901): SQLite adds it
// nullable, and the table's text then makes it NOT NULL.
void DdlExecutor::addRequiredColumn(const ColumnDef &c, const ObjectInfo &table, const QString &errorName, int line)
{
    const QString stored = QStringLiteral("main.t_%1").arg(table.id);
    auto rows = m_context.db().prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(stored));
    if (rows.step() && rows.integer(0) != 0)
        raise(Messages::error(
            4901, 16, line,
            QStringLiteral("ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT "
                           "definition specified, or the column being added is an identity or timestamp column, or "
                           "alternatively if none of the previous conditions are satisfied the table must be empty to "
                           "allow addition of this column. Column '%1' cannot be added to non-empty table '%2' "
                           "because it does not satisfy these conditions.")
                .arg(c.name, table.name)));
    m_context.catalogue().addColumn(table.id, c);
    ColumnDef nullable = c;
    nullable.nullable = true;
    m_context.db().exec(
        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(stored, columnSql(nullable, false, errorName)));
    TableSchemaText text(m_context.db(), table.id);
    text.replaceColumn(c.name, columnSql(c, false, errorName));
    text.save();
    addDecimalRounding(m_context.db(), stored, {c});
    addDateStorage(m_context.db(), stored, {c});
}

void DdlExecutor::alterTempTable(DefinitionParser &p, int i, const Statement &s, const QString &name, int line)
{
    if (!TempTables::exists(m_context, name, line))
        raise(Messages::error(4902, 16, line,
                              QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not "
                                             "have permissions.")
                                  .arg(name)));
    if (!p.at(i).isWord("ADD") || startsConstraint(p, i + 1) || p.at(i + 1).isWord("CONSTRAINT"))
        raise(Messages::notSupported(p.at(i).line, QStringLiteral("ALTER TABLE of a temporary table other than ADD "
                                                                  "of columns")));
    const QString table = TempTables::sqliteName(m_context, name, line);
    WriteTransaction tx(m_context.db());
    for (++i;; ++i) {
        const int at = i;
        const ColumnDef c = addedColumn(p, i, {u'[' + QString(name).replace(u']', QStringLiteral("]]")) + u']', table});
        if (needsValue(c))
            raise(Messages::notSupported(p.at(at).line, QStringLiteral("ALTER TABLE ADD to a temporary table of a NOT "
                                                                       "NULL column without DEFAULT")));
        if (c.defaultFirst >= 0)
            raise(Messages::notSupported(p.at(at).line, QStringLiteral("ALTER TABLE ADD to a temporary table of a "
                                                                       "column whose DEFAULT is an expression")));
        m_context.db().exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                                .arg(table, columnSql(c, false, QStringLiteral("tempdb.dbo.") + name)));
        fillAddedColumn(table, c);
        if (!(i < s.end && m_tokens[i].isOperator(",")) || startsConstraint(p, i + 1))
            break;
    }
    if (i < s.end)
        p.failAt(i);
    tx.commit();
}

// SQLite adds no column whose default is an expression: the column comes without it, the rows
// get its values when told WITH VALUES (one call per row, as NEWID() gives each its own), and the
// table's text then takes the default.
void DdlExecutor::addColumnWithExpressionDefault(const ColumnDef &c, const QString &stored, const QString &errorName,
                                                 int line)
{
    if (!c.nullable)
        raise(Messages::notSupported(line, QStringLiteral("ALTER TABLE ADD of a NOT NULL column whose DEFAULT is an "
                                                          "expression")));
    ColumnDef bare = c;
    bare.defaultValue.clear();
    m_context.db().exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(stored, columnSql(bare, false, errorName)));
    if (c.withValues)
        m_context.db().exec(QStringLiteral("UPDATE %1 SET %2 = %3").arg(stored, sqliteIdentifier(c.name), c.defaultValue));
    TableSchemaText text(m_context.db(), stored.mid(QStringLiteral("main.t_").size()).toLongLong());
    text.setColumnDefault(c.name, c.defaultValue);
    text.save();
}

namespace {

// SET (LOCK_ESCALATION = TABLE) at i, as the database designer's change scripts write it.
bool setsTableLockEscalation(const DefinitionParser &p, int i)
{
    static const char *const words[] = {"SET", "(", "LOCK_ESCALATION", "=", "TABLE", ")"};
    for (const char *word : words) {
        if (p.atEnd(i))
            return false;
        const Token &t = p.at(i++);
        if (!(t.isWord(word) || t.isOperator(word)))
            return false;
    }
    return p.atEnd(i);
}

} // namespace

// ALTER TABLE name [WITH CHECK | WITH NOCHECK] ADD column | constraint [, ...], ALTER COLUMN,
// CHECK | NOCHECK CONSTRAINT ALL | name [, ...], DROP [COLUMN | CONSTRAINT] [IF EXISTS] name [, ...]
// and ENABLE | DISABLE TRIGGER.
void DdlExecutor::alterTable(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 2;
    const Token &nameToken = p.at(i);
    const QStringList parts = p.name(i);
    if (TempTables::isTemporary(parts.last())) {
        alterTempTable(p, i, s, parts.last(), nameToken.line);
        return;
    }
    const auto table = m_context.catalogue().resolve(parts);
    if (!table || table->xtype != QLatin1String("U"))
        raise(Messages::error(4902, 16, nameToken.line,
                              QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not "
                                             "have permissions.")
                                  .arg(parts.last())));
    // WITH CHECK | WITH NOCHECK: new constraints check the rows unless told not to, constraints
    // turned on again do not unless told to.
    std::optional<ExistingRows> rows;
    if (p.at(i).isWord("WITH") && (p.at(i + 1).isWord("CHECK") || p.at(i + 1).isWord("NOCHECK"))) {
        rows = p.at(i + 1).isWord("CHECK") ? ExistingRows::Checked : ExistingRows::NotChecked;
        i += 2;
    }
    const Token &action = p.at(i);
    WriteTransaction tx(m_context.db());
    Catalogue cat = m_context.catalogue();
    ConstraintAlteration alteration(m_context, m_tokens, *table);
    if (action.isWord("ADD")) {
        ++i;
        alterTableAdd(p, i, s, *table, cat, alteration, rows.value_or(ExistingRows::Checked));
    } else if (action.isWord("ALTER") && i + 1 < s.end && m_tokens[i + 1].isWord("COLUMN")) {
        i += 2;
        alterColumn(p, i, *table);
    } else if (action.isWord("CHECK") || action.isWord("NOCHECK")) {
        p.expectWords(++i, {"CONSTRAINT"});
        QStringList names;
        if (p.at(i).isWord("ALL")) {
            ++i;
        } else {
            do {
                if (!p.at(i).isNamePart())
                    p.failAt(i);
                names << p.at(i++).value();
            } while (!p.atEnd(i) && p.at(i).isOperator(",") && ++i);
        }
        alteration.turn(action.isWord("CHECK") ? ConstraintAlteration::Switch::On : ConstraintAlteration::Switch::Off,
                        names, rows.value_or(ExistingRows::NotChecked), action.line);
    } else if (action.isWord("DROP")) {
        dropItems(p, i, *table, cat, alteration);
    } else if (action.isWord("ENABLE") || action.isWord("DISABLE")) {
        alterTableTriggers(p, i, *table);
    } else if (setsTableLockEscalation(p, i)) {
        i += 6; // SET (LOCK_ESCALATION = TABLE): the escalation sys.tables shows for every table
    } else {
        raise(Messages::notSupported(action.line, QStringLiteral("ALTER TABLE ") + action.text.toUpper()));
    }
    if (i < s.end)
        p.failAt(i);
    tx.commit();
}

void DdlExecutor::alterTableAdd(DefinitionParser &p, int &i, const Statement &s, const ObjectInfo &table,
                                Catalogue &cat, ConstraintAlteration &alteration, ExistingRows rows)
{
    // A key is an index SQLite adds to the table as it is; a CHECK or FOREIGN KEY a clause of the
    // table's definition.
    const auto add = [&](const TableConstraint &c) {
        if (c.kind != ConstraintKind::PrimaryKey && c.kind != ConstraintKind::Unique)
            alteration.add(c, rows);
        else
            ConstraintDdl(m_context, m_tokens, table, cat.columns(table.id)).addKey(c);
    };
    for (;;) {
        if (startsConstraint(p, i)) {
            add(readConstraint(p, i, QString()));
        } else if (p.at(i).isWord("CONSTRAINT") || p.at(i).isWord("DEFAULT")) {
            alteration.addDefault(p, i);
        } else {
            for (const TableConstraint &c : addColumn(p, i, table))
                add(c);
        }
        if (!(i < s.end && m_tokens[i].isOperator(",")))
            return;
        ++i;
    }
}

// ALTER TABLE ... ALTER COLUMN name type [COLLATE name] [NULL | NOT NULL]: the column's definition
// in the table's text changes in place and every row is written again under it, so the rows are
// converted and checked as the server converts them (245, 2628, 8115; 515 for a NULL where NOT
// NULL is asked). A column that a key, foreign key, CHECK or computed column reads stays as it is
// (5074, 4922).
void DdlExecutor::alterColumn(DefinitionParser &p, int &i, const ObjectInfo &table)
{
    const Token &name = p.at(i);
    Catalogue cat = m_context.catalogue();
    std::optional<ColumnDef> old;
    for (const ColumnDef &c : cat.columns(table.id)) {
        if (c.name.compare(name.value(), Qt::CaseInsensitive) == 0)
            old = c;
    }
    ColumnDef c = p.column(i, 0);
    if (!p.constraints().isEmpty() || c.computed() || c.identity || !c.defaultValue.isEmpty())
        p.failAt(i - 1);
    if (!old)
        raise(Messages::error(4924, 16, name.line,
                              QStringLiteral("ALTER TABLE ALTER COLUMN failed because column '%1' does not exist in "
                                             "table '%2'.")
                                  .arg(name.value(), table.name)));
    c.name = old->name;
    c.colid = old->colid;
    const QString sqliteTable = QStringLiteral("main.t_%1").arg(table.id);
    // A default stays with a column whose length, precision, scale or nullability alone change.
    refuseReadColumn(table, c.name, name.line, QStringLiteral("ALTER TABLE ALTER COLUMN"),
                     c.type.type->xtype == old->type.type->xtype);
    const auto identity = identityColumnOf(m_context.db(), QStringLiteral("main"), QStringLiteral("t_%1").arg(table.id));
    if (old->computed() || (identity && identity->column.compare(c.name, Qt::CaseInsensitive) == 0))
        raise(Messages::notSupported(name.line, QStringLiteral("ALTER COLUMN of an identity or computed column")));
    TableSchemaText text(m_context.db(), table.id);
    c.defaultValue = text.columnDefault(c.name);
    const QString errorName =
        QStringLiteral("%1.%2.%3").arg(m_context.database(), cat.schemaName(table.uid), table.name);
    text.replaceColumn(c.name, columnSql(c, false, errorName));
    text.save();
    auto q = m_context.db().prepare(QStringLiteral(
        "UPDATE syscolumns SET xtype = ?1, type = ?1, xusertype = ?2, usertype = ?2, length = ?3, xprec = ?4, prec = ?4, "
        "xscale = ?5, scale = ?5, isnullable = ?6, collation = ?7 WHERE id = ?8 AND name = ?9"));
    q.bind(1, qint64(c.type.type->xtype)).bind(2, qint64(c.type.userType ? c.type.userType : c.type.type->xusertype));
    q.bind(3, qint64(c.type.length));
    q.bind(4, qint64(c.type.xprec)).bind(5, qint64(c.type.xscale)).bind(6, qint64(c.nullable ? 1 : 0));
    q.bind(7, SqlTypes::isText(c.type.type->column)
                  ? QVariant(c.collationName.isEmpty() ? QStringLiteral("SQL_Latin1_General_CP1_CI_AS") : c.collationName)
                  : QVariant());
    q.bind(8, table.id).bind(9, c.name);
    q.run();
    dropDecimalRounding(m_context.db(), sqliteTable, c.name);
    dropDateStorage(m_context.db(), sqliteTable, c.name);
    dropRowVersion(m_context.db(), sqliteTable, c.name);
    addDecimalRounding(m_context.db(), sqliteTable, {c});
    addDateStorage(m_context.db(), sqliteTable, {c});
    addRowVersion(m_context.db(), sqliteTable, {c});
    // Each value goes in again: SQLite gives it the column's new affinity and checks it.
    m_context.db().exec(QStringLiteral("UPDATE %1 SET %2 = %2").arg(sqliteTable, sqliteIdentifier(c.name)));
}

namespace {

// Whether a CHECK over several columns reads column: its SQLite condition, in the table's text or
// kept aside while it is disabled, names it. One whose condition is not found reads every column.
bool checkReads(SqliteConnection &db, const StoredConstraint &c, const QString &column)
{
    QString clause = TableSchemaText(db, c.tableId).clause(c.id);
    if (clause.isEmpty())
        clause = ConstraintStates(db).state(c.id).clause;
    const qsizetype open = clause.indexOf(QLatin1String(" CHECK ("));
    return open < 0 || clause.mid(open).contains(sqliteIdentifier(column), Qt::CaseInsensitive);
}

} // namespace

// 5074 for each constraint, computed column and schema-bound module that reads column (a default
// only unless defaultsStay), then 4922.
void DdlExecutor::refuseReadColumn(const ObjectInfo &table, const QString &column, int line, const QString &statement,
                                   bool defaultsStay)
{
    QList<ServerMessage> dependents;
    ConstraintCatalogue constraints(m_context.db());
    for (const StoredConstraint &c : constraints.ofTable(table.id)) {
        if (defaultsStay && c.kind == QLatin1String("D"))
            continue;
        const bool index = c.kind == QLatin1String("UX") || c.kind == QLatin1String("IX");
        // A unique index keeps its included columns among its columns' roles ("I" + name).
        const bool included =
            c.kind == QLatin1String("UX") && c.referencedColumns.contains(u'I' + column, Qt::CaseInsensitive);
        if (c.columns.contains(column, Qt::CaseInsensitive) || included ||
            (c.kind == QLatin1String("C") && c.columns.isEmpty() && checkReads(m_context.db(), c, column)))
            dependents << Messages::error(5074, 16, line,
                                          QStringLiteral("The %1 '%2' is dependent on column '%3'.")
                                              .arg(QLatin1String(index ? "index" : "object"), c.name, column));
    }
    // The foreign keys of other tables that reference the column hold on to it too.
    for (const StoredConstraint &f : constraints.referencing(table.id)) {
        if (f.referencedColumns.contains(column, Qt::CaseInsensitive))
            dependents << Messages::error(
                5074, 16, line, QStringLiteral("The object '%1' is dependent on column '%2'.").arg(f.name, column));
    }
    for (const QString &computed : computedReaders(table.id, column))
        dependents << Messages::error(
            5074, 16, line, QStringLiteral("The column '%1' is dependent on column '%2'.").arg(computed, column));
    for (const QString &module : SchemaBinding::boundModules(m_context, table, column))
        dependents << Messages::error(
            5074, 16, line, QStringLiteral("The object '%1' is dependent on column '%2'.").arg(module, column));
    if (dependents.isEmpty())
        return;
    ServerMessage failed = Messages::error(
        4922, 16, line,
        QStringLiteral("%1 %2 failed because one or more objects access this column.").arg(statement, column));
    failed.state = 9;
    raiseFollowedBy(dependents.takeFirst(), dependents << failed);
}

// The computed columns of a table whose expression reads column: their expressions are SQLite's
// generated columns in the table's text, where the translator names a column "so".
QStringList DdlExecutor::computedReaders(qint64 tableId, const QString &column)
{
    QStringList readers;
    auto computed = m_context.db().prepare(QStringLiteral("SELECT name FROM syscolumns WHERE id = ?1 AND iscomputed = 1"));
    computed.bind(1, tableId);
    QStringList names;
    while (computed.step())
        names << computed.text(0);
    if (names.isEmpty())
        return readers;
    auto text = m_context.db().prepare(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE name = ?1"));
    text.bind(1, QStringLiteral("t_%1").arg(tableId));
    const QString sql = text.step() ? text.text(0) : QString();
    static const QLatin1String generated(" GENERATED ALWAYS AS (");
    for (const QString &name : std::as_const(names)) {
        const qsizetype at = sql.indexOf(sqliteIdentifier(name) + u' ');
        const qsizetype open = at < 0 ? -1 : sql.indexOf(generated, at);
        if (open < 0 || name.compare(column, Qt::CaseInsensitive) == 0)
            continue;
        int depth = 0;
        qsizetype k = open + generated.size() - 1;
        for (; k < sql.size(); ++k) {
            depth += sql[k] == u'(' ? 1 : sql[k] == u')' ? -1 : 0;
            if (depth == 0)
                break;
        }
        if (sql.mid(open, k - open).contains(sqliteIdentifier(column), Qt::CaseInsensitive))
            readers << name;
    }
    return readers;
}

// ALTER TABLE ... DROP: a list of [CONSTRAINT] [IF EXISTS] name and COLUMN [IF EXISTS] name items;
// a bare name goes on with the kind and IF EXISTS before it.
void DdlExecutor::dropItems(DefinitionParser &p, int &i, const ObjectInfo &table, Catalogue &cat,
                            ConstraintAlteration &alteration)
{
    bool column = false;
    bool ifExists = false;
    do {
        ++i;
        if (p.at(i).isWord("COLUMN") || p.at(i).isWord("CONSTRAINT")) {
            column = p.at(i++).isWord("COLUMN");
            ifExists = false;
        }
        if (p.at(i).isWord("IF") && p.at(i + 1).isWord("EXISTS")) {
            ifExists = true;
            i += 2;
        }
        if (!p.at(i).isNamePart())
            p.failAt(i);
        if (column)
            dropColumn(p.at(i), ifExists, table, cat);
        else
            alteration.drop(p.at(i).value(), ifExists, p.at(i).line);
        ++i;
    } while (!p.atEnd(i) && p.at(i).isOperator(","));
}

void DdlExecutor::dropColumn(const Token &column, bool ifExists, const ObjectInfo &table, Catalogue &cat)
{
    const QString sqliteTable = QStringLiteral("main.t_%1").arg(table.id);
    const QList<ColumnDef> columns = cat.columns(table.id);
    const bool exists = std::any_of(columns.begin(), columns.end(), [&](const ColumnDef &c) {
        return c.name.compare(column.value(), Qt::CaseInsensitive) == 0;
    });
    if (!exists && ifExists)
        return;
    if (exists && columns.size() == 1)
        raise(Messages::error(4923, 16, column.line,
                              QStringLiteral("ALTER TABLE DROP COLUMN failed because '%1' is the only data column in "
                                             "table '%2'. A table must have at least one data column.")
                                  .arg(columns.first().name, table.name)));
    // Each constraint that reads the column is named (5074), then 4922 ends the statement.
    refuseReadColumn(table, column.value(), column.line, QStringLiteral("ALTER TABLE DROP COLUMN"));
    if (!exists || !cat.dropColumn(table.id, column.value()))
        raise(Messages::error(4924, 16, column.line,
                              QStringLiteral("ALTER TABLE DROP COLUMN failed because column '%1' does not exist in "
                                             "table '%2'.")
                                  .arg(column.value(), table.name)));
    dropDecimalRounding(m_context.db(), sqliteTable, column.value());
    dropRowVersion(m_context.db(), sqliteTable, column.value());
    dropDateStorage(m_context.db(), sqliteTable, column.value());
    m_context.db().exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(sqliteTable, sqliteIdentifier(column.value())));
}

// A unique index is kept and enforced (ConstraintDdl); another index is kept for the catalogue
// views, DROP INDEX and sp_rename only, as it changes no result the server gives.
void DdlExecutor::createIndex(const Statement &s, bool checkOnly)
{
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 1;
    bool unique = false;
    KeyLayout layout = KeyLayout::Default;
    for (; p.at(i).isWord("UNIQUE") || p.at(i).isWord("CLUSTERED") || p.at(i).isWord("NONCLUSTERED"); ++i) {
        unique = unique || p.at(i).isWord("UNIQUE");
        if (!p.at(i).isWord("UNIQUE"))
            layout = p.at(i).isWord("CLUSTERED") ? KeyLayout::Clustered : KeyLayout::Nonclustered;
    }
    if (!p.at(i).isWord("INDEX"))
        p.failAt(i);
    ++i;
    const Token &indexName = p.at(i);
    p.name(i);
    if (!p.at(i).isWord("ON"))
        p.failAt(i);
    ++i;
    const int tableToken = i;
    const QStringList table = p.name(i);
    const int open = i;
    p.expectSymbol(i, "(");
    if (checkOnly)
        return;
    // An indexed view would need its rows kept and its many conditions checked: refused rather than
    // answered as a table that does not exist.
    if (const auto view = m_context.catalogue().resolve(table); view && view->xtype == QLatin1String("V"))
        raise(Messages::notSupported(m_tokens[tableToken].line, QStringLiteral("CREATE INDEX on a view")));
    const std::optional<ObjectInfo> object = indexedTable(table, m_tokens[tableToken].line);
    i = open;
    WriteTransaction tx(m_context.db());
    for (int k = open; k + 2 < s.end; ++k) {
        if (m_tokens[k].isWord("DROP_EXISTING") && m_tokens[k + 1].isOperator("=") && m_tokens[k + 2].isWord("ON"))
            dropExistingIndex(table, *object, indexName);
    }
    const QList<ColumnDef> columns = m_context.catalogue().columns(object->id);
    ConstraintDdl keys(m_context, m_tokens, *object, columns);
    const IndexFilterTarget target{indexName.value(), *object, table.join(u'.'), columns};
    if (unique) {
        QStringList order;
        const QStringList key = keyColumns(p, i, &order);
        QStringList included;
        if (!p.atEnd(i) && p.at(i).isWord("INCLUDE"))
            included = keyColumns(p, ++i);
        keys.createUniqueIndex(indexName.value(), key, order, indexName.line, layout,
                               readIndexFilter(m_context, m_tokens, i, s.end, target), included);
    } else {
        const QList<IndexColumn> indexed = indexColumns(p, i);
        keys.createIndex(indexName.value(), indexed, indexName.line, layout,
                         readIndexFilter(m_context, m_tokens, i, s.end, target));
    }
    tx.commit();
}

ObjectInfo DdlExecutor::indexedTable(const QStringList &table, int line)
{
    const auto object = m_context.catalogue().resolve(table);
    if (!object || object->xtype != QLatin1String("U"))
        raise(Messages::error(1088, 16, line,
                              QStringLiteral("Cannot find the object \"%1\" because it does not exist or you do not "
                                             "have permissions.")
                                  .arg(table.last())));
    return *object;
}

// An index's key columns with their order, then those INCLUDE names.
QList<IndexColumn> DdlExecutor::indexColumns(const DefinitionParser &p, int &i)
{
    QList<IndexColumn> columns;
    p.expectSymbol(i, "(");
    p.eachListItem(i, [&] {
        if (!p.at(i).isNamePart())
            p.failAt(i);
        IndexColumn c{p.at(i++).value()};
        if (p.at(i).isWord("ASC") || p.at(i).isWord("DESC"))
            c.role = p.at(i++).isWord("DESC") ? IndexColumn::Descending : IndexColumn::Ascending;
        columns << c;
    });
    p.expectSymbol(i, ")");
    if (!p.atEnd(i) && p.at(i).isWord("INCLUDE")) {
        ++i;
        for (const QString &name : keyColumns(p, i))
            columns << IndexColumn{name, IndexColumn::Included};
    }
    return columns;
}

void DdlExecutor::drop(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    const Token &what = p.at(s.first + 1);
    QString kind;
    QStringList types;
    if (what.isWord("PROC") || what.isWord("PROCEDURE")) {
        kind = QStringLiteral("procedure");
        types = {QStringLiteral("P")};
    } else if (what.isWord("VIEW")) {
        kind = QStringLiteral("view");
        types = {QStringLiteral("V")};
    } else if (what.isWord("FUNCTION")) {
        kind = QStringLiteral("function");
        types = {QStringLiteral("FN"), QStringLiteral("IF"), QStringLiteral("TF")};
    } else if (what.isWord("TRIGGER")) {
        kind = QStringLiteral("trigger");
        types = {QStringLiteral("TR")};
    } else if (what.isWord("TABLE")) {
        kind = QStringLiteral("table");
        types = {QStringLiteral("U")};
    } else if (what.isWord("SEQUENCE")) {
        kind = QStringLiteral("sequence");
        types = {QStringLiteral("SO")};
    } else if (what.isWord("INDEX")) {
        dropIndexes(s);
        return;
    } else if (what.isWord("SCHEMA")) {
        SchemaDdl(m_context, m_tokens).drop(s);
        return;
    } else if (what.isWord("TYPE")) {
        dropType(s);
        return;
    } else if (what.isWord("USER") || what.isWord("ROLE")) {
        Security(m_context).dropPrincipal(m_tokens, s);
        return;
    } else {
        raise(Messages::notSupported(what.line, QStringLiteral("DROP ") + what.text.toUpper()));
    }
    int i = s.first + 2;
    const bool ifExists = p.at(i).isWord("IF");
    if (ifExists)
        p.expectWords(i, {"IF", "EXISTS"});
    const QList<QStringList> names = p.nameList(i);
    // Each name is dropped on its own: a missing one fails after the ones before it are gone (with
    // IF EXISTS it is passed over).
    Catalogue cat = m_context.catalogue();
    for (const QStringList &parts : names) {
        const QString written = parts.join(u'.');
        if (kind == QLatin1String("table") && TempTables::isTemporary(parts.last())) {
            if (TempTables::exists(m_context, parts.last(), what.line))
                m_context.db().exec(QStringLiteral("DROP TABLE ") +
                                    TempTables::sqliteName(m_context, parts.last(), what.line));
            else if (!ifExists)
                raise(Messages::cannotDrop(what.line, kind, written));
            continue;
        }
        WriteTransaction tx(m_context.db());
        const bool otherDb = parts.size() == 3 && !parts[0].isEmpty() &&
                             parts[0].compare(m_context.database(), Qt::CaseInsensitive) != 0;
        const auto object = otherDb ? std::nullopt : cat.resolve(parts);
        if (!object || !types.contains(object->xtype)) {
            if (ifExists)
                continue;
            raise(Messages::cannotDrop(what.line, kind, written));
        }
        if (object->xtype == QLatin1String("U"))
            ConstraintDdl::checkNotReferenced(m_context, *object, ConstraintDdl::Verb::Drop, what.line);
        if (const auto sequence =
                object->xtype == QLatin1String("SO") ? sequenceDefinition(m_context.db(), object->id) : std::nullopt)
            checkNoDefaultReads(m_context.db(), *sequence, cat.schemaName(object->uid) + u'.' + object->name,
                                what.line);
        if (kind == QLatin1String("table") || kind == QLatin1String("view") || kind == QLatin1String("function"))
            SchemaBinding::checkNotBound(m_context, *object, kind.toUpper(), what.line);
        cat.removeObject(object->id);
        if (object->xtype == QLatin1String("U"))
            ConstraintCatalogue(m_context.db()).removeTable(object->id);
        if (object->xtype == QLatin1String("U"))
            m_context.db().exec(QStringLiteral("DROP TABLE IF EXISTS main.t_%1").arg(object->id));
        if (object->xtype == QLatin1String("SO"))
            removeSequenceDefinition(m_context.db(), object->id);
        tx.commit();
    }
}

} // namespace localdb
