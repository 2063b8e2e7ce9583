#pragma once

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/constraints/IndexFilter.h"
#include "platform/localdb/constraints/TableConstraints.h"
#include "platform/localdb/execution/Tokens.h"

#include <QStringList>

namespace localdb {

class ExecutionContext;

// The keys, checks and foreign keys of a new user table. SQLite enforces them: a PRIMARY KEY or
// UNIQUE key is a unique index (with a second one over the rows with NULLs, which the server lets
// a unique key hold once), a CHECK or FOREIGN KEY a clause of the table named k_<constraint id>.
// Each constraint is an object of the table (sysobjects, xtype PK, UQ, C or F) and is recorded in
// ConstraintCatalogue. Throws the server's errors for a constraint it refuses (2714, 1911, 8110,
// 1767, 1769, 1773, 1776, 1778, 8139).
class ConstraintDdl
{
public:
    ConstraintDdl(ExecutionContext &context, const QList<Token> &tokens, const ObjectInfo &table,
                  const QList<ColumnDef> &columns);

    struct Sql
    {
        QStringList clauses;    // inside CREATE TABLE's parentheses, after the columns
        QStringList statements; // to run after CREATE TABLE
    };
    // Checks and records the constraints (inside the caller's WriteTransaction).
    Sql build(const QList<TableConstraint> &constraints);

    // ALTER TABLE ADD of a PRIMARY KEY or UNIQUE constraint to a table that has rows: checked (1779
    // for a second primary key, 8111 for a nullable column of one, 1505 for rows that repeat the
    // key), recorded and created.
    void addKey(const TableConstraint &c);

    // CREATE UNIQUE INDEX name ON table (columns) [WHERE filter]: checked, recorded and created,
    // over the rows the filter takes. Throws 1913 for a name the table's indexes already have, 1505
    // when those rows hold a key twice.
    // order: "A" or "D" per column; layout as written (a second clustered index is refused).
    // included: the INCLUDE columns, kept after the key's roles as "I" + name (1909 for a column
    // named twice); the key alone is enforced.
    void createUniqueIndex(const QString &name, const QStringList &columns, const QStringList &order, int line,
                           KeyLayout layout, const IndexFilter &filter = {}, const QStringList &included = {});
    // CREATE INDEX name ON table (columns) INCLUDE (columns) [WHERE filter], an index that is not
    // unique: checked (1913, 1911, 1909) and recorded for the catalogue views. Rows are read
    // without it.
    void createIndex(const QString &name, const QList<IndexColumn> &columns, int line, KeyLayout layout,
                     const IndexFilter &filter = {});

    // What CREATE TABLE (at line) refuses of its columns' declarations before anything is made:
    // 8111 (then 1750) for a primary key over a column declared NULL, 8141 for a column CHECK that
    // reads another column, 1754 (then 1750) for a DEFAULT of the identity column.
    static void checkDeclarations(const QList<Token> &tokens, const QString &table, const QList<ColumnDef> &columns,
                                  const QList<TableConstraint> &constraints, int line);
    // 1754, then 1750: an identity column takes no DEFAULT.
    [[noreturn]] static void raiseDefaultOnIdentity(const QString &table, const QString &column, int line);

    // The keys and checks of a temporary table or table variable as clauses of its SQLite CREATE
    // TABLE (it has no catalogue rows): PRIMARY KEY (UNIQUE beside an identity column), UNIQUE,
    // and CHECK named "C|name|column|table" for ConstraintErrors. Foreign keys are left out: the
    // server does not enforce them on temporary tables.
    static QStringList inlineClauses(ExecutionContext &context, const QList<Token> &tokens, const QString &table,
                                     const QList<ColumnDef> &columns, const QList<TableConstraint> &constraints);
    // The indexes that hold the binary keys of such a table (sqliteTable, "schema.name") without
    // their trailing zeros, which SQL Server does not count: one per PRIMARY KEY or UNIQUE over a
    // binary column, named "B|name|kind|stored table|columns" for ConstraintErrors.
    static void addBinaryKeys(ExecutionContext &context, const QList<Token> &tokens, const QString &table,
                              const QString &sqliteTable, const QList<ColumnDef> &columns,
                              const QList<TableConstraint> &constraints);

    enum class Verb { Drop, Truncate };
    // 3726 when another table's foreign key references the table (it cannot be dropped), 4712 for
    // TRUNCATE TABLE.
    static void checkNotReferenced(ExecutionContext &context, const ObjectInfo &table, Verb verb, int line);

private:
    QStringList key(const TableConstraint &c, qint64 id, Sql &sql);
    QString check(const TableConstraint &c, qint64 id);
    // 40517 for a condition calling a scalar function whose body names this table.
    void refuseSelfReadingCheck(const TableConstraint &c);
    QString definition(const TableConstraint &c) const;
    QString foreignKey(const TableConstraint &c, StoredConstraint &stored);
    // 1778 when a column of the foreign key is of another type than the column it references (a
    // text's or binary's length may differ).
    void refuseOtherTypes(const TableConstraint &c, const StoredConstraint &stored, const ObjectInfo &parent);
    QStringList referencedKey(const TableConstraint &c, const QString &name, const ObjectInfo &parent);
    // 1785 for a foreign key (named name, to table parent) whose action would reach a table by two
    // paths or come back to a table it started from.
    void refuseCascadeCycles(const TableConstraint &c, const QString &name, qint64 parent);
    QString defaultName(const TableConstraint &c, qint64 id) const;
    // The column as the table declares it; 1911 when it has none of that name.
    QString column(const QString &name, int line);
    const ColumnDef &definition(const QString &name) const;
    bool hasColumn(const QString &name) const;
    QString checkColumn(const TableConstraint &c) const;
    QString qualifiedName(const ObjectInfo &table);
    void refuseTakenIndexName(const QString &name, int line);
    static void refuseRepeatedIndexColumn(const QStringList &named, const QString &column, int line);
    // The layout (IndexLayout) of a new index of the table written with `written`: a primary key
    // without one is clustered unless the table has a clustered index or clusteredBeside (another
    // key of the statement is declared CLUSTERED). A second clustered index is refused by name.
    qint64 newIndexLayout(KeyLayout written, bool primary, bool clusteredBeside, int line);
    QStringList uniqueIndexSql(qint64 id, const QStringList &columns, const QString &filter = QString()) const;
    QString duplicateKey(const QStringList &columns, const QString &filter = QString());

    ExecutionContext &m_context;
    const QList<Token> &m_tokens;
    ObjectInfo m_table;
    QList<ColumnDef> m_columns;
    QList<TableConstraint> m_keys; // this statement's keys, for a foreign key to its own table
    int m_line = 1;                // the line errors about columns name
};

} // namespace localdb
