#include "platform/localdb/constraints/ConstraintDdl.h"

#include "platform/localdb/constraints/CheckDefinition.h"
#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/constraints/ConstraintStates.h"
#include "platform/localdb/constraints/DatedChecks.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/FunctionCall.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QSet>
#include <algorithm>

namespace localdb {

namespace {

QString identifiers(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << sqliteIdentifier(n);
    return quoted.join(QStringLiteral(", "));
}

QString actionSql(ReferentialAction a)
{
    switch (a) {
    case ReferentialAction::Cascade:
        return QStringLiteral("CASCADE");
    case ReferentialAction::SetNull:
        return QStringLiteral("SET NULL");
    case ReferentialAction::SetDefault:
        return QStringLiteral("SET DEFAULT");
    case ReferentialAction::NoAction:
        break;
    }
    return QStringLiteral("NO ACTION");
}


QString hexId(qint64 id, int digits)
{
    return QString::number(id, 16).toUpper().rightJustified(digits, u'0').right(digits);
}

bool sameColumns(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (const QString &c : a) {
        if (!b.contains(c, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace

ConstraintDdl::ConstraintDdl(ExecutionContext &context, const QList<Token> &tokens, const ObjectInfo &table,
                             const QList<ColumnDef> &columns)
    : m_context(context), m_tokens(tokens), m_table(table), m_columns(columns)
{}

ConstraintDdl::Sql ConstraintDdl::build(const QList<TableConstraint> &constraints)
{
    for (const TableConstraint &c : constraints) {
        if (c.kind == ConstraintKind::PrimaryKey || c.kind == ConstraintKind::Unique)
            m_keys << c;
    }
    const auto clusteredKeys = std::count_if(m_keys.begin(), m_keys.end(),
                                             [](const TableConstraint &k) { return k.layout == KeyLayout::Clustered; });
    Sql sql;
    Catalogue cat = m_context.catalogue();
    bool hasPrimaryKey = false;
    for (const TableConstraint &c : constraints) {
        const qint64 id = cat.allocateId();
        const QString name = c.name.isEmpty() ? defaultName(c, id) : c.name;
        if (cat.findObject(name, m_table.uid))
            raiseConstraintNotCreated(Messages::objectExists(c.line, name, Messages::NewObject::Constraint));
        StoredConstraint stored{id, m_table.id, QString(), name, {}, 0, {}};
        if (c.kind == ConstraintKind::PrimaryKey && std::exchange(hasPrimaryKey, true))
            raise(Messages::error(8110, 16, c.line,
                                  QStringLiteral("Cannot add multiple PRIMARY KEY constraints to table '%1'.")
                                      .arg(m_table.name)));
        switch (c.kind) {
        case ConstraintKind::PrimaryKey:
        case ConstraintKind::Unique:
            stored.kind = c.kind == ConstraintKind::PrimaryKey ? QStringLiteral("PK") : QStringLiteral("UQ");
            stored.columns = key(c, id, sql);
            stored.referencedTable = newIndexLayout(c.layout, c.kind == ConstraintKind::PrimaryKey,
                                                    clusteredKeys - (c.layout == KeyLayout::Clustered ? 1 : 0) > 0,
                                                    c.line);
            stored.referencedColumns = c.keyOrder;
            break;
        case ConstraintKind::Check:
            stored.kind = QStringLiteral("C");
            sql.clauses << check(c, id);
            if (const QString column = checkColumn(c); !column.isEmpty())
                stored.columns = {column};
            ConstraintStates(m_context.db()).record(id, definition(c));
            break;
        case ConstraintKind::ForeignKey:
            stored.kind = QStringLiteral("F");
            sql.clauses << foreignKey(c, stored);
            ConstraintStates(m_context.db()).record(id, QString(), c.onDelete, c.onUpdate);
            break;
        }
        cat.insertObject(ObjectInfo{id, name, stored.kind, m_table.uid, m_table.id});
        ConstraintCatalogue(m_context.db()).add(stored);
    }
    return sql;
}

// The key's columns as declared; its unique indexes go to sql.statements.
QStringList ConstraintDdl::key(const TableConstraint &c, qint64 id, Sql &sql)
{
    QStringList columns;
    for (const QString &name : c.columns)
        columns << column(name, c.line);
    sql.statements << uniqueIndexSql(id, columns);
    return columns;
}

// A filtered index's unique indexes are SQLite partial indexes over the rows its filter takes. Its
// first one ends with a constant, which changes nothing it holds but has SQLite name it ("index
// 'k_9'") when a key repeats, as another index may have the same columns.
QStringList ConstraintDdl::uniqueIndexSql(qint64 id, const QStringList &columns, const QString &filter) const
{
    const QString table = QStringLiteral("t_%1").arg(m_table.id);
    const QString where = filter.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(filter);
    QStringList out{QStringLiteral("CREATE UNIQUE INDEX main.k_%1 ON %2 (%3%4)%5")
                        .arg(id)
                        .arg(table, identifiers(columns), filter.isEmpty() ? QString() : QStringLiteral(", 0"), where)};
    // SQLite lets a unique index hold any number of NULLs, the server one: rows with a NULL in the
    // key get an index of their own over (is null, value) pairs.
    QStringList parts;
    QStringList nulls;
    for (const QString &name : columns) {
        const ColumnDef &d = definition(name);
        const QString q = sqliteIdentifier(name);
        if (d.nullable)
            nulls << q + QStringLiteral(" IS NULL");
        // Texts compare as the column does (without regard to case).
        const bool text = SqlTypes::isText(d.type.type->column);
        parts << u'(' + q + QStringLiteral(" IS NULL)")
              << QStringLiteral("ifnull(%1, 0)").arg(q) + (text ? QStringLiteral(" COLLATE NOCASE") : QString());
    }
    if (!nulls.isEmpty())
        out << QStringLiteral("CREATE UNIQUE INDEX main.k_%1_n ON %2 (%3) WHERE (%4)%5")
                   .arg(id)
                   .arg(table, parts.join(QStringLiteral(", ")), nulls.join(QStringLiteral(" OR ")),
                        filter.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(filter));
    // The server compares binaries as if the shorter were padded with zeros: 0x01 and 0x0100 are
    // one key, which an index over the binaries without their trailing zeros holds once.
    QStringList trimmed;
    bool binary = false;
    for (const QString &name : columns) {
        const ColumnType type = definition(name).type.type->column;
        const bool bytes = type == ColumnType::Binary || type == ColumnType::VarBinary;
        binary = binary || bytes;
        trimmed << (bytes ? QStringLiteral("kv_binary_trim(%1)").arg(sqliteIdentifier(name)) : sqliteIdentifier(name));
    }
    if (binary)
        out << QStringLiteral("CREATE UNIQUE INDEX main.k_%1_b ON %2 (%3)").arg(id).arg(table, trimmed.join(QStringLiteral(", "))) +
                   where;
    return out;
}

// A CHECK's condition as written, in parentheses (the catalogue's definition of it).
QString ConstraintDdl::definition(const TableConstraint &c) const
{
    return checkDefinition(m_tokens, c.checkFirst, c.checkEnd);
}

namespace {

// Whether the function body reads the table: names it after FROM, JOIN, APPLY, UPDATE or INTO,
// with or without its schema (a column of that name is no reading of it).
bool bodyNamesTable(const QList<Token> &body, const QString &table)
{
    for (int k = 1; k < body.size(); ++k) {
        const Token &t = body[k];
        if (!t.isNamePart() || t.value().compare(table, Qt::CaseInsensitive) != 0 ||
            (k + 1 < body.size() && body[k + 1].isOperator(".")))
            continue;
        const int before = k >= 3 && body[k - 1].isOperator(".") ? k - 3 : k - 1;
        const Token &word = body[before];
        if (word.isWord("FROM") || word.isWord("JOIN") || word.isWord("APPLY") || word.isWord("UPDATE") ||
            word.isWord("INTO"))
            return true;
    }
    return false;
}

} // namespace

void ConstraintDdl::refuseSelfReadingCheck(const TableConstraint &c)
{
    // The server checks a row once it is written, so a function of the condition that reads the
    // table sees the row; SQLite checks it before, when such a function would answer otherwise.
    for (int i = c.checkFirst; i + 3 < c.checkEnd; ++i) {
        if (!m_tokens[i].isNamePart() || !m_tokens[i + 1].isOperator(".") || !m_tokens[i + 2].isNamePart() ||
            !m_tokens[i + 3].isOperator("("))
            continue;
        const auto function = m_context.catalogue().resolve(QStringList{m_tokens[i].value(), m_tokens[i + 2].value()});
        if (!function || function->xtype != QLatin1String("FN") ||
            !bodyNamesTable(FunctionCall::declaration(m_context, function->id).tokens, m_table.name))
            continue;
        raise(Messages::notSupported(m_tokens[i].line, QStringLiteral("a CHECK constraint whose function reads the "
                                                                      "constraint's own table")));
    }
}

QString ConstraintDdl::check(const TableConstraint &c, qint64 id)
{
    refuseSelfReadingCheck(c);
    const QString condition = checkConditionSql(m_context, m_tokens, c.checkFirst, c.checkEnd, m_columns);
    return QStringLiteral("CONSTRAINT k_%1 CHECK (%2)").arg(id).arg(condition);
}

// The column a CHECK's error names: the column it is declared on, or the one column its condition
// reads; "" when it reads several.
QString ConstraintDdl::checkColumn(const TableConstraint &c) const
{
    if (!c.columns.isEmpty())
        return definition(c.columns.first()).name;
    QString found;
    for (int i = c.checkFirst; i < c.checkEnd; ++i) {
        if (!m_tokens[i].isNamePart() || (i + 1 < c.checkEnd && m_tokens[i + 1].isOperator("(")))
            continue;
        for (const ColumnDef &d : m_columns) {
            if (d.name.compare(m_tokens[i].value(), Qt::CaseInsensitive) != 0)
                continue;
            if (!found.isEmpty() && found != d.name)
                return {};
            found = d.name;
        }
    }
    return found;
}

QString ConstraintDdl::foreignKey(const TableConstraint &c, StoredConstraint &stored)
{
    for (const QString &name : c.columns) {
        if (!hasColumn(name))
            raiseConstraintNotCreated(Messages::error(1769, 16, c.line,
                                  QStringLiteral("Foreign key '%1' references invalid column '%2' in referencing "
                                                 "table '%3'.")
                                      .arg(stored.name, name, m_table.name)));
        stored.columns << definition(name).name;
        // SET NULL cannot leave a NULL in a column that takes none.
        if ((c.onDelete == ReferentialAction::SetNull || c.onUpdate == ReferentialAction::SetNull) &&
            !definition(name).nullable)
            raiseConstraintNotCreated(Messages::error(1761, 16, c.line,
                                                      QStringLiteral("Cannot create the foreign key \"%1\" with the "
                                                                     "SET NULL referential action, because one or more "
                                                                     "referencing columns are not nullable.")
                                                          .arg(stored.name)));
    }
    const bool self = c.referencedTable.last().compare(m_table.name, Qt::CaseInsensitive) == 0 &&
                      !m_context.catalogue().resolve(c.referencedTable);
    const auto parent = self ? std::optional<ObjectInfo>(m_table) : m_context.catalogue().resolve(c.referencedTable);
    if (!parent || parent->xtype != QLatin1String("U"))
        raiseConstraintNotCreated(Messages::error(1767, 16, c.line,
                              QStringLiteral("Foreign key '%1' references invalid table '%2'.")
                                  .arg(stored.name, c.referencedTable.join(u'.'))));
    stored.referencedTable = parent->id;
    stored.referencedColumns = referencedKey(c, stored.name, *parent);
    refuseCascadeCycles(c, stored.name, parent->id);
    if (stored.referencedColumns.size() != stored.columns.size())
        raise(Messages::error(8139, 16, c.line,
                              QStringLiteral("Number of referencing columns in foreign key differs from number of "
                                             "referenced columns, table '%1'.")
                                  .arg(m_table.name)));
    refuseOtherTypes(c, stored, *parent);
    return QStringLiteral("CONSTRAINT k_%1 FOREIGN KEY (%2) REFERENCES t_%3 (%4) ON DELETE %5 ON UPDATE %6")
        .arg(stored.id)
        .arg(identifiers(stored.columns))
        .arg(parent->id)
        .arg(identifiers(stored.referencedColumns), actionSql(c.onDelete), actionSql(c.onUpdate));
}

namespace {

// Whether a foreign key column may reference a key column of type key: one system type, and for
// decimal and numeric one precision and scale too (a text's or binary's length may differ).
bool sameKeyType(const ResolvedType &key, const ResolvedType &referencing)
{
    if (key.type->xtype != referencing.type->xtype)
        return false;
    return key.type->column != ColumnType::Decimal ||
           (key.xprec == referencing.xprec && key.xscale == referencing.xscale);
}

} // namespace

void ConstraintDdl::refuseOtherTypes(const TableConstraint &c, const StoredConstraint &stored, const ObjectInfo &parent)
{
    const QList<ColumnDef> parentColumns =
        parent.id == m_table.id ? m_columns : m_context.catalogue().columns(parent.id);
    for (qsizetype k = 0; k < stored.columns.size(); ++k) {
        const auto referenced = std::find_if(parentColumns.begin(), parentColumns.end(), [&](const ColumnDef &d) {
            return d.name.compare(stored.referencedColumns[k], Qt::CaseInsensitive) == 0;
        });
        const ColumnDef &referencing = definition(stored.columns[k]);
        if (referenced == parentColumns.end() || sameKeyType(referenced->type, referencing.type))
            continue;
        raiseConstraintNotCreated(Messages::error(
            1778, 16, c.line,
            QStringLiteral("Column '%1.%2' is not the same data type as "
                           "referencing column '%3.%4' in foreign key '%5'.")
                .arg(qualifiedName(parent), referenced->name, m_table.name, referencing.name, stored.name)));
    }
}

namespace {

// The action a foreign key was created with (a key of the CREATE TABLE that is running has no
// SQLite table to ask yet), else the one SQLite keeps.
ReferentialAction createdAction(ConstraintCatalogue &catalogue, const StoredConstraint &key, ReferentialEvent event)
{
    if (const auto recorded = ConstraintStates(catalogue.db()).recordedAction(key.id, event))
        return *recorded;
    return catalogue.action(key, event);
}

// The tables the foreign keys with an action for event lead to from the tables in from (upward:
// the referenced tables; downward: the referencing ones), from's own included.
QSet<qint64> closure(ConstraintCatalogue &catalogue, QList<qint64> from, ReferentialEvent event, bool upward)
{
    QSet<qint64> reached(from.cbegin(), from.cend());
    while (!from.isEmpty()) {
        const qint64 table = from.takeFirst();
        const QList<StoredConstraint> keys = upward ? catalogue.ofTable(table) : catalogue.referencing(table);
        for (const StoredConstraint &key : keys) {
            const qint64 next = upward ? key.referencedTable : key.tableId;
            if (key.kind != QLatin1String("F") || reached.contains(next) ||
                createdAction(catalogue, key, event) == ReferentialAction::NoAction)
                continue;
            reached.insert(next);
            from.append(next);
        }
    }
    return reached;
}

} // namespace

void ConstraintDdl::refuseCascadeCycles(const TableConstraint &c, const QString &name, qint64 parent)
{
    ConstraintCatalogue catalogue(m_context.db());
    for (const ReferentialEvent event : {ReferentialEvent::Delete, ReferentialEvent::Update}) {
        if ((event == ReferentialEvent::Delete ? c.onDelete : c.onUpdate) == ReferentialAction::NoAction)
            continue;
        // Whatever the parent's ancestors reach, and the parent itself, must not be reached again
        // through the new key.
        const QSet<qint64> ancestors = closure(catalogue, {parent}, event, true);
        const QSet<qint64> reached = closure(catalogue, ancestors.values(), event, false);
        if (parent == m_table.id || closure(catalogue, {m_table.id}, event, false).intersects(reached))
            raiseConstraintNotCreated(Messages::error(1785, 16, c.line,
                                  QStringLiteral("Introducing FOREIGN KEY constraint '%1' on table '%2' may cause cycles "
                                                 "or multiple cascade paths. Specify ON DELETE NO ACTION or ON UPDATE "
                                                 "NO ACTION, or modify other FOREIGN KEY constraints.")
                                      .arg(name, m_table.name)));
    }
}

// The referenced table's key a foreign key names (its primary key when it names no columns), in the
// foreign key's order.
QStringList ConstraintDdl::referencedKey(const TableConstraint &c, const QString &name, const ObjectInfo &parent)
{
    // A table referencing itself finds the keys this statement declares and, under ALTER TABLE,
    // those it has already.
    QList<QPair<QString, QStringList>> keys; // kind, columns
    if (parent.id == m_table.id) {
        for (const TableConstraint &k : m_keys)
            keys.append({k.kind == ConstraintKind::PrimaryKey ? QStringLiteral("PK") : QStringLiteral("UQ"), k.columns});
    }
    for (const StoredConstraint &k : ConstraintCatalogue(m_context.db()).ofTable(parent.id)) {
        if (isIndexKind(k.kind) && k.kind != QLatin1String("IX"))
            keys.append({k.kind, k.columns});
    }
    const QString parentName = qualifiedName(parent);
    for (const auto &k : keys) {
        if (c.referencedColumns.isEmpty() && k.first == QLatin1String("PK"))
            return k.second;
        if (!c.referencedColumns.isEmpty() && sameColumns(c.referencedColumns, k.second))
            return c.referencedColumns;
    }
    if (c.referencedColumns.isEmpty())
        raiseConstraintNotCreated(Messages::error(1773, 16, c.line,
                              QStringLiteral("Foreign key '%1' has implicit reference to object '%2' which does not "
                                             "have a primary key defined on it.")
                                  .arg(name, parent.name)));
    raiseConstraintNotCreated(Messages::error(1776, 16, c.line,
                          QStringLiteral("There are no primary or candidate keys in the referenced table '%1' that "
                                         "match the referencing column list in the foreign key '%2'.")
                              .arg(parentName, name)));
}

QString ConstraintDdl::defaultName(const TableConstraint &c, qint64 id) const
{
    const QString table = m_table.name.left(8);
    QString column = (c.columns.isEmpty() ? checkColumn(c) : c.columns.first()).left(8);
    if (!column.isEmpty())
        column += QStringLiteral("__");
    switch (c.kind) {
    case ConstraintKind::PrimaryKey:
        return QStringLiteral("PK__%1__%2").arg(table, hexId(id, 16));
    case ConstraintKind::Unique:
        return QStringLiteral("UQ__%1__%2").arg(table, hexId(id, 16));
    case ConstraintKind::Check:
        return QStringLiteral("CK__%1__%2%3").arg(table, column, hexId(id, 8));
    case ConstraintKind::ForeignKey:
        break;
    }
    return QStringLiteral("FK__%1__%2%3").arg(table, column, hexId(id, 8));
}

bool ConstraintDdl::hasColumn(const QString &name) const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [&](const ColumnDef &d) { return d.name.compare(name, Qt::CaseInsensitive) == 0; });
}

const ColumnDef &ConstraintDdl::definition(const QString &name) const
{
    for (const ColumnDef &d : m_columns) {
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    }
    raise(Messages::error(1911, 16, m_line,
                          QStringLiteral("Column name '%1' does not exist in the target table or view.").arg(name)));
}

QString ConstraintDdl::column(const QString &name, int line)
{
    m_line = line;
    return definition(name).name;
}

QString ConstraintDdl::qualifiedName(const ObjectInfo &table)
{
    return m_context.catalogue().schemaName(table.uid) + u'.' + table.name;
}

void ConstraintDdl::addKey(const TableConstraint &c)
{
    m_line = c.line;
    ConstraintCatalogue constraints(m_context.db());
    const bool primary = c.kind == ConstraintKind::PrimaryKey;
    for (const StoredConstraint &k : constraints.ofTable(m_table.id)) {
        if (primary && k.kind == QLatin1String("PK"))
            raiseConstraintNotCreated(Messages::error(1779, 16, c.line,
                                  QStringLiteral("Table '%1' already has a primary key defined on it.").arg(m_table.name)));
    }
    QStringList declared;
    for (const QString &name : c.columns) {
        declared << definition(name).name;
        if (primary && definition(name).nullable)
            raiseConstraintNotCreated(Messages::error(8111, 16, c.line,
                                  QStringLiteral("Cannot define PRIMARY KEY constraint on nullable column in table "
                                                 "'%1'.")
                                      .arg(m_table.name)));
    }
    Catalogue cat = m_context.catalogue();
    const qint64 id = cat.allocateId();
    const QString name = c.name.isEmpty() ? defaultName(c, id) : c.name;
    if (cat.findObject(name, m_table.uid))
        raiseConstraintNotCreated(Messages::objectExists(c.line, name, Messages::NewObject::Constraint));
    try {
        for (const QString &sql : uniqueIndexSql(id, declared))
            m_context.db().exec(sql);
    } catch (const SqliteError &) {
        raiseConstraintNotCreated(Messages::error(1505, 16, c.line,
                              QStringLiteral("The CREATE UNIQUE INDEX statement terminated because a duplicate key "
                                             "was found for the object name '%1' and the index name '%2'. The "
                                             "duplicate key value is %3.")
                                  .arg(qualifiedName(m_table), name, duplicateKey(declared))));
    }
    const QString kind = primary ? QStringLiteral("PK") : QStringLiteral("UQ");
    const qint64 layout = newIndexLayout(c.layout, primary, false, c.line);
    cat.insertObject(ObjectInfo{id, name, kind, m_table.uid, m_table.id});
    constraints.add(StoredConstraint{id, m_table.id, kind, name, declared, layout, c.keyOrder});
}

qint64 ConstraintDdl::newIndexLayout(KeyLayout written, bool primary, bool clusteredBeside, int line)
{
    bool taken = clusteredBeside;
    for (const StoredConstraint &k : ConstraintCatalogue(m_context.db()).ofTable(m_table.id))
        taken = taken || isClusteredIndex(k);
    const bool clustered = written == KeyLayout::Clustered || (written == KeyLayout::Default && primary && !taken);
    if (clustered && taken)
        raise(Messages::notSupported(line, QStringLiteral("a second clustered index of a table")));
    return clustered ? ClusteredIndex : NonclusteredIndex;
}

void ConstraintDdl::createUniqueIndex(const QString &name, const QStringList &columns, const QStringList &order,
                                      int line, KeyLayout layout, const IndexFilter &filter,
                                      const QStringList &included)
{
    m_line = line;
    ConstraintCatalogue constraints(m_context.db());
    refuseTakenIndexName(name, line);
    QStringList declared;
    for (const QString &c : columns)
        declared << definition(c).name;
    QStringList roles = order;
    QStringList indexed = declared;
    for (const QString &c : included) {
        const QString column = definition(c).name;
        refuseRepeatedIndexColumn(indexed, column, line);
        indexed << column;
        roles << u'I' + column;
    }
    const qint64 id = m_context.catalogue().allocateId();
    try {
        for (const QString &sql : uniqueIndexSql(id, declared, filter.condition))
            m_context.db().exec(sql);
    } catch (const SqliteError &e) {
        // A condition SQLite cannot keep in an index (one its translation makes of a function
        // that is not deterministic) is refused by name.
        if (filter.present() && !e.message().contains(QLatin1String("UNIQUE constraint failed")))
            raise(Messages::notSupported(line, QStringLiteral("the filter %1 of index '%2'").arg(filter.shown, name)));
        raise(Messages::error(1505, 16, line,
                              QStringLiteral("The CREATE UNIQUE INDEX statement terminated because a duplicate key "
                                             "was found for the object name '%1' and the index name '%2'. The "
                                             "duplicate key value is %3.")
                                  .arg(qualifiedName(m_table), name, duplicateKey(declared, filter.condition))));
    }
    constraints.add(StoredConstraint{id, m_table.id, QStringLiteral("UX"), name, declared,
                                     newIndexLayout(layout, false, false, line), roles});
    if (filter.present())
        ConstraintStates(m_context.db()).recordFilter(id, filter.shown, filter.condition);
}

// 1909 when an index names a column twice (as a key or an included column).
void ConstraintDdl::refuseRepeatedIndexColumn(const QStringList &named, const QString &column, int line)
{
    if (named.contains(column, Qt::CaseInsensitive))
        raise(Messages::error(1909, 16, line,
                              QStringLiteral("Cannot use duplicate column names in index. Column name '%1' listed "
                                             "more than once.")
                                  .arg(column)));
}

// 1913 when one of the table's indexes (a key's among them) has the name.
void ConstraintDdl::refuseTakenIndexName(const QString &name, int line)
{
    for (const StoredConstraint &k : ConstraintCatalogue(m_context.db()).ofTable(m_table.id)) {
        if (isIndexKind(k.kind) && k.name.compare(name, Qt::CaseInsensitive) == 0)
            raise(Messages::error(1913, 16, line,
                                  QStringLiteral("The operation failed because an index or statistics with name '%1' "
                                                 "already exists on table '%2'.")
                                      .arg(name, qualifiedName(m_table))));
    }
}

void ConstraintDdl::createIndex(const QString &name, const QList<IndexColumn> &columns, int line, KeyLayout layout,
                                const IndexFilter &filter)
{
    m_line = line;
    refuseTakenIndexName(name, line);
    StoredConstraint index{m_context.catalogue().allocateId(), m_table.id, QStringLiteral("IX"), name, {},
                           newIndexLayout(layout, false, false, line), {}};
    for (const IndexColumn &c : columns) {
        const QString declared = definition(c.name).name;
        refuseRepeatedIndexColumn(index.columns, declared, line);
        index.columns << declared;
        index.referencedColumns << QString(QChar::fromLatin1(char(c.role)));
    }
    ConstraintCatalogue(m_context.db()).add(index);
    if (filter.present())
        ConstraintStates(m_context.db()).recordFilter(index.id, filter.shown, QString());
}

// The first key the table's rows (those filter takes) hold twice, as "(value, value)".
QString ConstraintDdl::duplicateKey(const QStringList &columns, const QString &filter)
{
    auto q = m_context.db().prepare(QStringLiteral("SELECT %1 FROM main.t_%2%3 GROUP BY %1 HAVING count(*) > 1 LIMIT 1")
                                        .arg(identifiers(columns))
                                        .arg(m_table.id)
                                        .arg(filter.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(filter)));
    QStringList values;
    if (q.step()) {
        for (int i = 0; i < columns.size(); ++i)
            values << (q.isNull(i) ? QStringLiteral("<NULL>") : q.text(i));
    }
    return u'(' + values.join(QStringLiteral(", ")) + u')';
}

namespace {

// The first column other than own that a CHECK's condition [first, end) reads, "" when none.
QString otherColumnRead(const QList<Token> &tokens, int first, int end, const QString &own,
                        const QList<ColumnDef> &columns)
{
    for (int i = first; i < end; ++i) {
        if (!tokens[i].isNamePart() || (i + 1 < end && tokens[i + 1].isOperator("(")) ||
            tokens[i].value().compare(own, Qt::CaseInsensitive) == 0)
            continue;
        for (const ColumnDef &d : columns) {
            if (d.name.compare(tokens[i].value(), Qt::CaseInsensitive) == 0)
                return d.name;
        }
    }
    return {};
}

} // namespace

void ConstraintDdl::raiseDefaultOnIdentity(const QString &table, const QString &column, int line)
{
    raiseConstraintNotCreated(Messages::error(
        1754, 16, line,
        QStringLiteral("Defaults cannot be created on columns with an identity property. Table '%1', column '%2'.")
            .arg(table, column)));
}

void ConstraintDdl::checkDeclarations(const QList<Token> &tokens, const QString &table, const QList<ColumnDef> &columns,
                                      const QList<TableConstraint> &constraints, int line)
{
    for (const ColumnDef &d : columns) {
        if (d.identity && !d.defaultShown.isEmpty())
            raiseDefaultOnIdentity(table, d.name, line);
    }
    for (const TableConstraint &c : constraints) {
        if (c.kind == ConstraintKind::Check && c.columns.size() == 1 &&
            !otherColumnRead(tokens, c.checkFirst, c.checkEnd, c.columns.first(), columns).isEmpty())
            raise(Messages::error(8141, 16, c.line,
                                  QStringLiteral("Column CHECK constraint for column '%1' references another column, "
                                                 "table '%2'.")
                                      .arg(c.columns.first(), table)));
        if (c.kind != ConstraintKind::PrimaryKey)
            continue;
        for (const ColumnDef &d : columns) {
            if (d.saysNull && c.columns.contains(d.name, Qt::CaseInsensitive))
                raiseConstraintNotCreated(Messages::error(
                    8111, 16, c.line,
                    QStringLiteral("Cannot define PRIMARY KEY constraint on nullable column in table '%1'.")
                        .arg(table)));
        }
    }
}

QStringList ConstraintDdl::inlineClauses(ExecutionContext &context, const QList<Token> &tokens, const QString &table,
                                         const QList<ColumnDef> &columns, const QList<TableConstraint> &constraints)
{
    ConstraintDdl ddl(context, tokens, ObjectInfo{0, table, QStringLiteral("U"), 1, 0}, columns);
    const bool identity = std::any_of(columns.begin(), columns.end(), [](const ColumnDef &c) {
        return c.identity && c.type.type->column == ColumnType::Int;
    });
    QStringList clauses;
    qint64 serial = 0;
    for (const TableConstraint &c : constraints) {
        QStringList declared;
        for (const QString &name : c.columns)
            declared << ddl.column(name, c.line);
        const QString name = c.name.isEmpty() ? ddl.defaultName(c, qHash(table) + ++serial) : c.name;
        switch (c.kind) {
        case ConstraintKind::PrimaryKey:
        case ConstraintKind::Unique: {
            const bool primary = c.kind == ConstraintKind::PrimaryKey && !identity;
            clauses << QStringLiteral("CONSTRAINT %1 %2 (%3)")
                           .arg(sqliteIdentifier(name), primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE"),
                                identifiers(declared));
            break;
        }
        case ConstraintKind::Check: {
            const QString condition = checkConditionSql(context, tokens, c.checkFirst, c.checkEnd, columns);
            clauses << QStringLiteral("CONSTRAINT %1 CHECK (%2)")
                           .arg(sqliteIdentifier(QStringLiteral("C|%1|%2|%3").arg(name, ddl.checkColumn(c), table)), condition);
            break;
        }
        case ConstraintKind::ForeignKey:
            break;
        }
    }
    return clauses;
}

void ConstraintDdl::addBinaryKeys(ExecutionContext &context, const QList<Token> &tokens, const QString &table,
                                  const QString &sqliteTable, const QList<ColumnDef> &columns,
                                  const QList<TableConstraint> &constraints)
{
    ConstraintDdl ddl(context, tokens, ObjectInfo{0, table, QStringLiteral("U"), 1, 0}, columns);
    const QString schema = sqliteTable.section(u'.', 0, 0);
    const QString bare = sqliteTable.section(u'.', 1);
    // The table's name as SQLite keeps it ("#t", "@t 3"), which the key's refusal reads.
    QString stored = bare;
    if (stored.startsWith(u'"'))
        stored = stored.mid(1, stored.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    qint64 serial = 0; // the names inlineClauses gives
    for (const TableConstraint &c : constraints) {
        const QString name = c.name.isEmpty() ? ddl.defaultName(c, qHash(table) + ++serial) : c.name;
        if (c.kind != ConstraintKind::PrimaryKey && c.kind != ConstraintKind::Unique)
            continue;
        QStringList declared;
        QStringList keys;
        bool binary = false;
        for (const QString &column : c.columns) {
            declared << ddl.column(column, c.line);
            const ColumnType type = ddl.definition(declared.last()).type.type->column;
            const bool bytes = type == ColumnType::Binary || type == ColumnType::VarBinary;
            binary = binary || bytes;
            const QString q = sqliteIdentifier(declared.last());
            keys << (bytes ? QStringLiteral("kv_binary_trim(%1)").arg(q) : q);
        }
        if (!binary)
            continue;
        const QString index = QStringLiteral("B|%1|%2|%3|%4")
                                  .arg(name,
                                       c.kind == ConstraintKind::PrimaryKey ? QStringLiteral("PRIMARY KEY")
                                                                            : QStringLiteral("UNIQUE"),
                                       stored, declared.join(u'\t'));
        context.db().exec(QStringLiteral("CREATE UNIQUE INDEX %1.%2 ON %3 (%4)")
                              .arg(schema, sqliteIdentifier(index), bare, keys.join(QStringLiteral(", "))));
    }
}

void ConstraintDdl::checkNotReferenced(ExecutionContext &context, const ObjectInfo &table, Verb verb, int line)
{
    if (ConstraintCatalogue(context.db()).referencing(table.id).isEmpty())
        return;
    const QString name = context.catalogue().schemaName(table.uid) + u'.' + table.name;
    if (verb == Verb::Truncate)
        raise(Messages::error(4712, 16, line,
                              QStringLiteral("Cannot truncate table '%1' because it is being referenced by a FOREIGN "
                                             "KEY constraint.")
                                  .arg(table.name)));
    raise(Messages::error(3726, 16, line,
                          QStringLiteral("Could not drop object '%1' because it is referenced by a FOREIGN KEY "
                                         "constraint.")
                              .arg(name)));
}

} // namespace localdb
