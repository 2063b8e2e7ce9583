#pragma once

#include "platform/localdb/constraints/TableConstraints.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace localdb {

class SqliteConnection;

// A column of an index that is not unique (kind IX), whose ref_columns hold one role letter per
// column: A an ascending key, D a descending key, I an included column.
struct IndexColumn
{
    enum Role : char { Ascending = 'A', Descending = 'D', Included = 'I' };
    QString name;
    Role role = Ascending;
};

// Whether a stored constraint of this kind is an index of its table: a key's, a unique index or
// one that is not unique (IX).
inline bool isIndexKind(const QString &kind)
{
    return kind == QLatin1String("PK") || kind == QLatin1String("UQ") || kind == QLatin1String("UX") ||
           kind == QLatin1String("IX");
}

// One key, check or foreign key of a user table, or a unique index, as the database keeps it.
struct StoredConstraint
{
    qint64 id = 0;      // the constraint's object id (a unique index's own number)
    qint64 tableId = 0; // the table it belongs to
    QString kind;       // PK, UQ, C, F, D as sysobjects' xtype; UX for a unique index, IX another index
    QString name;
    QStringList columns;      // key, referencing or (a one-column CHECK's) column names
    qint64 referencedTable = 0; // a foreign key's table; an index's layout (IndexLayout)
    QStringList referencedColumns; // a foreign key's; an index's column roles (IndexColumn)
};

// How an index (a key's too) keeps its rows, as kovra_constraints keeps it in ref_table: an index
// made before layouts were kept has 0 there, clustered if it is a primary key's.
enum IndexLayout : qint64 { ClusteredIndex = 1, NonclusteredIndex = 2 };

// SQL over kovra_constraints row alias `row` of an index kind: whether it is clustered (0 or 1),
// and the number sys.indexes gives it (1 for the clustered one, the others from 2 in the order
// they were made; `list` is the constraint list, `other` an alias for its rows).
QString clusteredIndexSql(const QString &row);
// Whether stored constraint k is a clustered index (clusteredIndexSql in C++).
bool isClusteredIndex(const StoredConstraint &k);
QString indexIdSql(const QString &row, const QString &list, const QString &other);

// The constraints of user tables: kovra_constraints, beside the sysobjects row each constraint
// has (parent_obj its table). A database made before constraints were kept has no such table and
// no constraints: reads answer none, and the first constraint created makes the table. All writes
// are expected inside the caller's WriteTransaction.
class ConstraintCatalogue
{
public:
    explicit ConstraintCatalogue(SqliteConnection &db) : m_db(db) {}
    SqliteConnection &db() const { return m_db; }

    void add(const StoredConstraint &c);
    QList<StoredConstraint> ofTable(qint64 tableId);
    std::optional<StoredConstraint> find(qint64 id);
    // The foreign keys of other tables that reference tableId.
    QList<StoredConstraint> referencing(qint64 tableId);
    // What the foreign key key does when its referenced row sees event, as SQLite keeps it with
    // the referencing table.
    ReferentialAction action(const StoredConstraint &key, ReferentialEvent event);
    // Forgets a dropped constraint.
    void remove(qint64 id);
    // sp_rename: a constraint's or unique index's new name; a table's column's new name in the keys
    // of the table and the foreign keys that reference it.
    void rename(qint64 id, const QString &name);
    void renameColumn(qint64 tableId, const QString &from, const QString &to);
    // Forgets a dropped table's constraints (their sysobjects rows go with the table).
    void removeTable(qint64 tableId);

private:
    bool present();
    QList<StoredConstraint> select(const QString &where, qint64 value);
    void erase(const QString &where, qint64 value);

    SqliteConnection &m_db;
};

} // namespace localdb
