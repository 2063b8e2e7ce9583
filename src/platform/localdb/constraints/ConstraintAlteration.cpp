#include "platform/localdb/constraints/ConstraintAlteration.h"

#include "platform/localdb/catalogue/TableSchemaText.h"
#include "platform/localdb/constraints/CheckDefinition.h"
#include "platform/localdb/constraints/ConstraintDdl.h"
#include "platform/localdb/constraints/ConstraintStates.h"
#include "platform/localdb/ddl/DdlExpressions.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

namespace localdb {

namespace {

bool isCheckOrForeignKey(const StoredConstraint &c)
{
    return c.kind == QLatin1String("C") || c.kind == QLatin1String("F");
}

bool sameColumns(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    return std::all_of(a.begin(), a.end(), [&](const QString &c) { return b.contains(c, Qt::CaseInsensitive); });
}

// The constraint id of a SQLite clause "CONSTRAINT k_<id> ...".
qint64 clauseId(const QString &clause)
{
    return clause.section(u' ', 1, 1).mid(2).toLongLong();
}

// A CHECK clause's condition: "CONSTRAINT k_1 CHECK (condition)".
QString checkCondition(const QString &clause)
{
    const int open = clause.indexOf(QLatin1String(" CHECK ("));
    return clause.mid(open + 8, clause.lastIndexOf(u')') - open - 8);
}

QString hexId(qint64 id)
{
    return QString::number(id, 16).toUpper().rightJustified(8, u'0').right(8);
}

} // namespace

ConstraintAlteration::ConstraintAlteration(ExecutionContext &context, const QList<Token> &tokens,
                                           const ObjectInfo &table)
    : m_context(context), m_tokens(tokens), m_table(table)
{}

void ConstraintAlteration::add(const TableConstraint &c, ExistingRows rows)
{
    ConstraintDdl ddl(m_context, m_tokens, m_table, m_context.catalogue().columns(m_table.id));
    const QString clause = ddl.build({c}).clauses.value(0);
    const auto stored = ConstraintCatalogue(m_context.db()).find(clauseId(clause));
    if (!stored)
        return;
    if (rows == ExistingRows::Checked)
        checkRows(*stored, clause, c.line);
    TableSchemaText text(m_context.db(), m_table.id);
    text.addClause(clause);
    text.save();
    if (rows == ExistingRows::NotChecked)
        ConstraintStates(m_context.db()).setState(stored->id, ConstraintStates::State{false, true, {}});
}

void ConstraintAlteration::addDefault(DefinitionParser &p, int &i)
{
    const int line = p.at(i).line;
    QString name;
    if (p.at(i).isWord("CONSTRAINT")) {
        ++i;
        if (!p.at(i).isNamePart())
            p.failAt(i);
        name = p.at(i).value();
        ++i;
    }
    p.expectWords(i, {"DEFAULT"});
    const int valueStart = i;
    int depth = 0;
    while (!p.atEnd(i) && !(depth == 0 && p.at(i).isWord("FOR") && !p.at(i - 1).isWord("VALUE"))) {
        depth += p.at(i).isOperator("(") ? 1 : p.at(i).isOperator(")") ? -1 : 0;
        ++i;
    }
    const int valueEnd = i;
    p.expectWords(i, {"FOR"});
    if (!p.at(i).isNamePart())
        p.failAt(i);
    const QString columnName = p.at(i).value();
    ++i;
    if (valueEnd == valueStart)
        p.failAt(valueStart);
    Catalogue cat = m_context.catalogue();
    QString column;
    for (const ColumnDef &d : cat.columns(m_table.id)) {
        if (d.name.compare(columnName, Qt::CaseInsensitive) == 0)
            column = d.name;
    }
    if (column.isEmpty())
        raiseConstraintNotCreated(Messages::error(1752, 16, line,
                              QStringLiteral("Column '%1' in table '%2' is invalid for creating a default constraint.")
                                  .arg(columnName, m_table.name)));
    const auto identity =
        identityColumnOf(m_context.db(), QStringLiteral("main"), QStringLiteral("t_%1").arg(m_table.id));
    if (identity && identity->column.compare(column, Qt::CaseInsensitive) == 0)
        ConstraintDdl::raiseDefaultOnIdentity(m_table.name, column, line);
    TableSchemaText text(m_context.db(), m_table.id);
    if (!text.columnDefault(column).isEmpty())
        raiseConstraintNotCreated(Messages::error(1781, 16, line, QStringLiteral("Column already has a DEFAULT bound to it.")));
    const qint64 id = cat.allocateId();
    if (name.isEmpty())
        name = QStringLiteral("DF__%1__%2__%3").arg(m_table.name.left(8), column.left(8), hexId(id));
    if (cat.findObject(name, m_table.uid))
        raiseConstraintNotCreated(Messages::objectExists(line, name, Messages::NewObject::Constraint));
    text.setColumnDefault(column, defaultValueSql(m_context, m_tokens, valueStart, valueEnd));
    text.save();
    cat.insertObject(ObjectInfo{id, name, QStringLiteral("D"), m_table.uid, m_table.id});
    ConstraintCatalogue(m_context.db()).add(StoredConstraint{id, m_table.id, QStringLiteral("D"), name, {column}, 0, {}});
    ConstraintStates(m_context.db()).record(id, defaultDefinition(m_tokens, valueStart, valueEnd));
    auto q = m_context.db().prepare(QStringLiteral("UPDATE syscolumns SET cdefault = ? WHERE id = ? AND name = ?"));
    q.bind(1, id).bind(2, m_table.id).bind(3, column);
    q.run();
}

void ConstraintAlteration::turn(Switch to, const QStringList &names, ExistingRows rows, int line)
{
    QList<StoredConstraint> targets;
    if (names.isEmpty()) {
        for (const StoredConstraint &c : ConstraintCatalogue(m_context.db()).ofTable(m_table.id)) {
            if (isCheckOrForeignKey(c))
                targets << c;
        }
    }
    for (const QString &name : names) {
        const StoredConstraint c = named(name, line);
        if (!isCheckOrForeignKey(c))
            raise(Messages::error(11415, 16, line,
                                  QStringLiteral("Object '%1' cannot be disabled or enabled. This action applies only "
                                                 "to foreign key and check constraints.")
                                      .arg(c.name)));
        targets << c;
    }
    ConstraintStates states(m_context.db());
    TableSchemaText text(m_context.db(), m_table.id);
    for (const StoredConstraint &c : targets) {
        ConstraintStates::State s = states.state(c.id);
        if (to == Switch::Off) {
            if (!s.disabled)
                s.clause = text.removeClause(c.id);
            s.disabled = !s.clause.isEmpty();
            s.notTrusted = true;
        } else {
            const QString clause = s.disabled ? s.clause : text.clause(c.id);
            if (rows == ExistingRows::Checked && !clause.isEmpty()) {
                checkRows(c, clause, line);
                s.notTrusted = false;
            }
            if (s.disabled)
                text.addClause(clause);
            s.disabled = false;
            s.clause.clear();
        }
        states.setState(c.id, s);
    }
    text.save();
}

void ConstraintAlteration::drop(const QString &name, bool ifExists, int line)
{
    std::optional<StoredConstraint> found;
    ConstraintCatalogue constraints(m_context.db());
    for (const StoredConstraint &c : constraints.ofTable(m_table.id)) {
        if (c.kind != QLatin1String("UX") && c.kind != QLatin1String("IX") && c.name.compare(name, Qt::CaseInsensitive) == 0)
            found = c;
    }
    if (!found && ifExists)
        return;
    if (!found)
        raiseConstraintNotDropped(
            Messages::error(3728, 16, line, QStringLiteral("'%1' is not a constraint.").arg(name)));
    const StoredConstraint &c = *found;
    TableSchemaText text(m_context.db(), m_table.id);
    if (c.kind == QLatin1String("PK") || c.kind == QLatin1String("UQ")) {
        QList<StoredConstraint> references = constraints.referencing(m_table.id);
        for (const StoredConstraint &f : constraints.ofTable(m_table.id)) {
            if (f.kind == QLatin1String("F") && f.referencedTable == m_table.id)
                references << f;
        }
        for (const StoredConstraint &f : references) {
            if (!sameColumns(f.referencedColumns, c.columns))
                continue;
            const auto child = m_context.catalogue().findObject(f.tableId);
            raiseConstraintNotDropped(
                Messages::error(3725, 16, line,
                                QStringLiteral("The constraint '%1' is being referenced by table '%2', foreign key "
                                               "constraint '%3'.")
                                    .arg(c.name, child ? child->name : QString(), f.name)));
        }
        m_context.db().exec(QStringLiteral("DROP INDEX IF EXISTS main.k_%1; DROP INDEX IF EXISTS main.k_%1_n; "
                                           "DROP INDEX IF EXISTS main.k_%1_b").arg(c.id));
    } else if (c.kind == QLatin1String("D")) {
        text.removeColumnDefault(c.columns.value(0));
        auto q = m_context.db().prepare(QStringLiteral("UPDATE syscolumns SET cdefault = 0 WHERE id = ? AND cdefault = ?"));
        q.bind(1, m_table.id).bind(2, c.id);
        q.run();
    } else {
        text.removeClause(c.id);
    }
    text.save();
    m_context.catalogue().removeObject(c.id);
    constraints.remove(c.id);
    ConstraintStates(m_context.db()).remove(c.id);
}

StoredConstraint ConstraintAlteration::named(const QString &name, int line)
{
    for (const StoredConstraint &c : ConstraintCatalogue(m_context.db()).ofTable(m_table.id)) {
        if (c.kind != QLatin1String("UX") && c.kind != QLatin1String("IX") && c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    // The server follows the missing name with 4916, both of state 0.
    ServerMessage missing = Messages::error(4917, 16, line, QStringLiteral("Constraint '%1' does not exist.").arg(name));
    missing.state = 0;
    ServerMessage after =
        Messages::error(4916, 16, line, QStringLiteral("Could not enable or disable the constraint. See previous errors."));
    after.state = 0;
    raiseFollowedBy(missing, {after});
}

void ConstraintAlteration::checkRows(const StoredConstraint &c, const QString &clause, int line)
{
    const QString table = QStringLiteral("main.t_%1").arg(m_table.id);
    QString sql;
    if (c.kind == QLatin1String("C")) {
        // A condition that is unknown (NULL) lets the row pass, as in the table's own CHECK.
        sql = QStringLiteral("SELECT 1 FROM %1 WHERE NOT (%2) LIMIT 1").arg(table, checkCondition(clause));
    } else {
        QStringList present;
        QStringList match;
        for (int k = 0; k < c.columns.size(); ++k) {
            const QString column = QStringLiteral("c.") + sqliteIdentifier(c.columns[k]);
            present << column + QStringLiteral(" IS NOT NULL");
            // The referenced column on the left: its collation decides, as in SQLite's own check.
            match << QStringLiteral("p.%1 = %2").arg(sqliteIdentifier(c.referencedColumns.value(k)), column);
        }
        sql = QStringLiteral("SELECT 1 FROM %1 c WHERE %2 AND NOT EXISTS (SELECT 1 FROM main.t_%3 p WHERE %4) LIMIT 1")
                  .arg(table, present.join(QStringLiteral(" AND ")))
                  .arg(c.referencedTable)
                  .arg(match.join(QStringLiteral(" AND ")));
    }
    auto q = m_context.db().prepare(sql);
    if (!q.step())
        return;
    const bool check = c.kind == QLatin1String("C");
    const QString kind = check ? QStringLiteral("CHECK")
                         : c.referencedTable == m_table.id ? QStringLiteral("FOREIGN KEY SAME TABLE")
                                                           : QStringLiteral("FOREIGN KEY");
    const auto named = m_context.catalogue().findObject(check ? m_table.id : c.referencedTable);
    const QString column = check ? c.columns.value(0)
                                 : c.referencedColumns.size() == 1 ? c.referencedColumns.first() : QString();
    QString text = QStringLiteral("The ALTER TABLE statement conflicted with the %1 constraint \"%2\". The conflict "
                                  "occurred in database \"%3\", table \"%4\"")
                       .arg(kind, c.name, m_context.database(), named ? qualifiedName(*named) : QString());
    text += column.isEmpty() ? QStringLiteral(".") : QStringLiteral(", column '%1'.").arg(column);
    ServerMessage m = Messages::error(547, 16, line, text);
    m.state = 0;
    raise(m);
}

QString ConstraintAlteration::qualifiedName(const ObjectInfo &table)
{
    return m_context.catalogue().schemaName(table.uid) + u'.' + table.name;
}

} // namespace localdb
