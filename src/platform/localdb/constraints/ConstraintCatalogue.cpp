#include "platform/localdb/constraints/ConstraintCatalogue.h"

#include "platform/localdb/sqlite/SqliteConnection.h"

namespace localdb {

namespace {

// Column lists are kept tab-separated: a column name cannot hold a tab that survives the lexer
// unquoted, and a quoted one is rare enough that the list stays readable.
const QChar kSeparator = u'\t';

} // namespace

QString clusteredIndexSql(const QString &row)
{
    return QStringLiteral("(CASE %1.ref_table WHEN %2 THEN 1 WHEN %3 THEN 0 ELSE TRIM(%1.kind) = 'PK' END)")
        .arg(row)
        .arg(qint64(ClusteredIndex))
        .arg(qint64(NonclusteredIndex));
}

bool isClusteredIndex(const StoredConstraint &k)
{
    return isIndexKind(k.kind) &&
           (k.referencedTable == ClusteredIndex || (k.referencedTable == 0 && k.kind == QLatin1String("PK")));
}

QString indexIdSql(const QString &row, const QString &list, const QString &other)
{
    return QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 1 + (SELECT COUNT(*) FROM %2 %3 WHERE %3.table_id = %4.table_id "
                          "AND TRIM(%3.kind) IN ('PK', 'UQ', 'UX', 'IX') AND NOT %5 AND %3.id <= %4.id) END)")
        .arg(clusteredIndexSql(row), list, other, row, clusteredIndexSql(other));
}

bool ConstraintCatalogue::present()
{
    auto q = m_db.cached(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                                        "'kovra_constraints'"));
    return q.step();
}

void ConstraintCatalogue::add(const StoredConstraint &c)
{
    m_db.exec(QStringLiteral(R"SQL(
CREATE TABLE IF NOT EXISTS kovra_constraints (
    id INTEGER PRIMARY KEY,             -- the constraint's sysobjects id
    table_id int NOT NULL,
    kind char(2) NOT NULL,              -- PK, UQ, C, F; UX for a unique index
    name nvarchar(128) COLLATE NOCASE NOT NULL,
    columns TEXT NOT NULL,              -- tab-separated column names
    ref_table int NOT NULL DEFAULT 0,   -- a foreign key's referenced table; an index's layout
    ref_columns TEXT NOT NULL DEFAULT ''  -- a foreign key's referenced columns; an index's column roles
);
CREATE INDEX IF NOT EXISTS kovra_constraints_table ON kovra_constraints(table_id);
CREATE INDEX IF NOT EXISTS kovra_constraints_ref ON kovra_constraints(ref_table);)SQL"));
    auto q = m_db.cached(QStringLiteral("INSERT INTO kovra_constraints (id, table_id, kind, name, columns, ref_table, "
                                        "ref_columns) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    q.bind(1, c.id).bind(2, c.tableId).bind(3, c.kind).bind(4, c.name).bind(5, c.columns.join(kSeparator));
    q.bind(6, c.referencedTable).bind(7, c.referencedColumns.join(kSeparator));
    q.run();
}

void ConstraintCatalogue::rename(qint64 id, const QString &name)
{
    if (!present())
        return;
    auto q = m_db.prepare(QStringLiteral("UPDATE kovra_constraints SET name = ?1 WHERE id = ?2"));
    q.bind(1, name).bind(2, id);
    q.run();
}

void ConstraintCatalogue::renameColumn(qint64 tableId, const QString &from, const QString &to)
{
    // prefix: "I" for a unique index's roles, which name its included columns so.
    auto renamed = [&](const QStringList &columns, const QString &prefix = QString()) {
        QStringList out;
        for (const QString &c : columns)
            out << (c.compare(prefix + from, Qt::CaseInsensitive) == 0 ? prefix + to : c);
        return out.join(kSeparator);
    };
    for (const StoredConstraint &c : ofTable(tableId)) {
        auto q =
            m_db.prepare(QStringLiteral("UPDATE kovra_constraints SET columns = ?1, ref_columns = ?2 WHERE id = ?3"));
        q.bind(1, renamed(c.columns))
            .bind(2, c.kind == QLatin1String("UX") ? renamed(c.referencedColumns, QStringLiteral("I"))
                                                   : c.referencedColumns.join(kSeparator))
            .bind(3, c.id);
        q.run();
    }
    for (const StoredConstraint &c : referencing(tableId)) {
        auto q = m_db.prepare(QStringLiteral("UPDATE kovra_constraints SET ref_columns = ?1 WHERE id = ?2"));
        q.bind(1, renamed(c.referencedColumns)).bind(2, c.id);
        q.run();
    }
}

QList<StoredConstraint> ConstraintCatalogue::select(const QString &where, qint64 value)
{
    QList<StoredConstraint> out;
    if (!present())
        return out;
    auto q = m_db.cached(QStringLiteral("SELECT id, table_id, kind, name, columns, ref_table, ref_columns FROM "
                                        "kovra_constraints WHERE ") +
                         where + QStringLiteral(" ORDER BY id"));
    q.bind(1, value);
    while (q.step()) {
        StoredConstraint c;
        c.id = q.integer(0);
        c.tableId = q.integer(1);
        c.kind = q.text(2);
        c.name = q.text(3);
        c.columns = q.text(4).split(kSeparator, Qt::SkipEmptyParts);
        c.referencedTable = q.integer(5);
        c.referencedColumns = q.text(6).split(kSeparator, Qt::SkipEmptyParts);
        out << c;
    }
    return out;
}

QList<StoredConstraint> ConstraintCatalogue::ofTable(qint64 tableId)
{
    return select(QStringLiteral("table_id = ?"), tableId);
}

std::optional<StoredConstraint> ConstraintCatalogue::find(qint64 id)
{
    const QList<StoredConstraint> found = select(QStringLiteral("id = ?"), id);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

ReferentialAction ConstraintCatalogue::action(const StoredConstraint &key, ReferentialEvent event)
{
    auto q = m_db.prepare(QStringLiteral("SELECT on_delete, on_update FROM pragma_foreign_key_list(?1) WHERE \"table\" = "
                                         "?2 AND \"from\" = ?3 COLLATE NOCASE LIMIT 1"));
    q.bind(1, QStringLiteral("t_%1").arg(key.tableId))
        .bind(2, QStringLiteral("t_%1").arg(key.referencedTable))
        .bind(3, key.columns.value(0));
    const QString action = q.step() ? q.text(event == ReferentialEvent::Delete ? 0 : 1).toUpper() : QString();
    return action == QLatin1String("CASCADE")       ? ReferentialAction::Cascade
           : action == QLatin1String("SET NULL")    ? ReferentialAction::SetNull
           : action == QLatin1String("SET DEFAULT") ? ReferentialAction::SetDefault
                                                    : ReferentialAction::NoAction;
}

QList<StoredConstraint> ConstraintCatalogue::referencing(qint64 tableId)
{
    QList<StoredConstraint> out;
    for (const StoredConstraint &c : select(QStringLiteral("ref_table = ? AND kind = 'F'"), tableId)) {
        if (c.tableId != tableId)
            out << c;
    }
    return out;
}

void ConstraintCatalogue::remove(qint64 id)
{
    erase(QStringLiteral("id = ?"), id);
}

void ConstraintCatalogue::removeTable(qint64 tableId)
{
    erase(QStringLiteral("table_id = ?"), tableId);
}

void ConstraintCatalogue::erase(const QString &where, qint64 value)
{
    if (!present())
        return;
    auto q = m_db.cached(QStringLiteral("DELETE FROM kovra_constraints WHERE ") + where);
    q.bind(1, value);
    q.run();
}

} // namespace localdb
