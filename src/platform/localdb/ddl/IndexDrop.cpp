// DROP INDEX: an index made by CREATE INDEX goes (a unique one with the SQLite indexes that enforce
// it); the index of a PRIMARY KEY or UNIQUE constraint goes only with its constraint.

#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/constraints/ConstraintStates.h"
#include "platform/localdb/ddl/DdlExecutor.h"
#include "platform/localdb/ddl/DefinitionParser.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/WriteTransaction.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <algorithm>

namespace localdb {

namespace {

bool sameKey(const QStringList &a, const QStringList &b)
{
    return a.size() == b.size() &&
           std::all_of(a.begin(), a.end(), [&](const QString &c) { return b.contains(c, Qt::CaseInsensitive); });
}

// 3723 for the index of a key, or of a unique index a foreign key references.
void refuseEnforcingIndex(ConstraintCatalogue &constraints, const StoredConstraint &index, const QString &written,
                          int line)
{
    QString use;
    if (index.kind == QLatin1String("PK"))
        use = QStringLiteral("PRIMARY KEY");
    else if (index.kind == QLatin1String("UQ"))
        use = QStringLiteral("UNIQUE KEY");
    for (const StoredConstraint &f : constraints.referencing(index.tableId)) {
        if (use.isEmpty() && index.kind == QLatin1String("UX") && sameKey(f.referencedColumns, index.columns))
            use = QStringLiteral("FOREIGN KEY");
    }
    if (!use.isEmpty())
        raise(Messages::error(3723, 16, line,
                              QStringLiteral("An explicit DROP INDEX is not allowed on index '%1'. It is being used "
                                             "for %2 constraint enforcement.")
                                  .arg(written, use)));
}

} // namespace

// CREATE INDEX ... WITH (DROP_EXISTING = ON): the index of that name made by CREATE INDEX goes
// first, in the statement's transaction, so that a new definition that fails leaves it as it was.
void DdlExecutor::dropExistingIndex(const QStringList &table, const ObjectInfo &object, const Token &indexName)
{
    ConstraintCatalogue constraints(m_context.db());
    std::optional<StoredConstraint> found;
    for (const StoredConstraint &k : constraints.ofTable(object.id)) {
        if (isIndexKind(k.kind) && k.name.compare(indexName.value(), Qt::CaseInsensitive) == 0)
            found = k;
    }
    if (!found)
        raise(Messages::error(7999, 16, indexName.line,
                              QStringLiteral("Could not find any index named '%1' for table '%2'.")
                                  .arg(indexName.value(), table.join(u'.'))));
    const QList<StoredConstraint> references = constraints.referencing(object.id);
    const bool referenced = std::any_of(references.begin(), references.end(), [&](const StoredConstraint &f) {
        return sameKey(f.referencedColumns, found->columns);
    });
    if (referenced || (found->kind != QLatin1String("UX") && found->kind != QLatin1String("IX")))
        raise(Messages::notSupported(indexName.line, QStringLiteral("DROP_EXISTING of the index of a key or of one "
                                                                    "a foreign key references")));
    dropIndex(table, indexName.value(), false, indexName.line);
}

void DdlExecutor::alterIndex(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 2;
    const Token &indexName = p.at(i);
    const bool all = indexName.isWord("ALL");
    if (all)
        ++i;
    else
        p.name(i);
    p.expectWords(i, {"ON"});
    const int tableToken = i;
    const QStringList table = p.name(i);
    const Token &action = p.at(i);
    if (!action.isWord("REBUILD") && !action.isWord("REORGANIZE"))
        raise(Messages::notSupported(action.line, QStringLiteral("ALTER INDEX ... ") + action.text.toUpper()));
    const ObjectInfo object = indexedTable(table, m_tokens[tableToken].line);
    if (all)
        return;
    const QList<StoredConstraint> indexes = ConstraintCatalogue(m_context.db()).ofTable(object.id);
    const bool found = std::any_of(indexes.begin(), indexes.end(), [&](const StoredConstraint &k) {
        return isIndexKind(k.kind) && k.name.compare(indexName.value(), Qt::CaseInsensitive) == 0;
    });
    if (!found)
        raise(Messages::notSupported(indexName.line, QStringLiteral("ALTER INDEX of an index the table does not have")));
}

void DdlExecutor::updateStatistics(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 2;
    const Token &tableToken = p.at(i);
    const auto table = m_context.catalogue().resolve(p.name(i));
    if (!table || table->xtype != QLatin1String("U"))
        raise(Messages::notSupported(tableToken.line, QStringLiteral("UPDATE STATISTICS of an object that is not a "
                                                                     "user table")));
    QList<const Token *> names;
    const bool listed = !p.atEnd(i) && p.at(i).isOperator("(");
    if (listed || (!p.atEnd(i) && !p.at(i).isWord("WITH"))) {
        i += listed ? 1 : 0;
        do {
            names << &p.at(i);
            ++i;
        } while (listed && p.at(i).isOperator(",") && ++i);
    }
    // The statistics of a table are those of its keys and indexes.
    const QList<StoredConstraint> indexes = ConstraintCatalogue(m_context.db()).ofTable(table->id);
    for (const Token *name : names) {
        const bool found = std::any_of(indexes.begin(), indexes.end(), [&](const StoredConstraint &k) {
            return isIndexKind(k.kind) && k.name.compare(name->value(), Qt::CaseInsensitive) == 0;
        });
        if (!found)
            raise(Messages::notSupported(name->line, QStringLiteral("UPDATE STATISTICS of statistics other than "
                                                                    "an index's")));
    }
}

void DdlExecutor::dropIndexes(const Statement &s)
{
    DefinitionParser p(m_tokens, s.end);
    int i = s.first + 2;
    const bool ifExists = p.at(i).isWord("IF");
    if (ifExists)
        p.expectWords(i, {"IF", "EXISTS"});
    // Each index is dropped on its own: a missing one fails after the ones before it are gone.
    for (bool more = true; more;) {
        const int line = p.at(i).line;
        QStringList parts = p.name(i);
        QString index;
        if (!p.atEnd(i) && p.at(i).isWord("ON")) {
            ++i;
            index = parts.last();
            parts = p.name(i);
        } else if (parts.size() < 2) {
            p.failAt(i - 1);
        } else {
            index = parts.takeLast();
        }
        dropIndex(parts, index, ifExists, line);
        more = !p.atEnd(i) && p.at(i).isOperator(",");
        i += more ? 1 : 0;
    }
    if (!p.atEnd(i))
        p.failAt(i);
}

void DdlExecutor::dropIndex(const QStringList &table, const QString &index, bool ifExists, int line)
{
    const QString written = table.join(u'.') + u'.' + index;
    const auto object = m_context.catalogue().resolve(table);
    WriteTransaction tx(m_context.db());
    ConstraintCatalogue constraints(m_context.db());
    std::optional<StoredConstraint> found;
    if (object && object->xtype == QLatin1String("U")) {
        for (const StoredConstraint &k : constraints.ofTable(object->id)) {
            if (isIndexKind(k.kind) && k.name.compare(index, Qt::CaseInsensitive) == 0)
                found = k;
        }
    }
    if (!found) {
        if (ifExists)
            return;
        raise(Messages::cannotDrop(line, QStringLiteral("index"), written));
    }
    refuseEnforcingIndex(constraints, *found, written, line);
    if (found->kind == QLatin1String("UX"))
        m_context.db().exec(QStringLiteral("DROP INDEX IF EXISTS main.k_%1; DROP INDEX IF EXISTS main.k_%1_n; "
                                           "DROP INDEX IF EXISTS main.k_%1_b")
                                .arg(found->id));
    constraints.remove(found->id);
    ConstraintStates(m_context.db()).remove(found->id);
    tx.commit();
}

} // namespace localdb
