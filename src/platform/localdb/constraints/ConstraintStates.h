#pragma once

#include "platform/localdb/constraints/TableConstraints.h"

#include <QString>
#include <optional>

namespace localdb {

class ExecutionContext;
class SqliteConnection;

// What the catalogue views tell of a CHECK or FOREIGN KEY constraint beyond its columns: whether
// ALTER TABLE NOCHECK turned it off (is_disabled), whether rows may break it (is_not_trusted: added
// WITH NOCHECK or turned on again without checking the rows), its condition as written and a
// foreign key's actions. A disabled constraint's SQLite clause is kept here while the table's
// definition is without it. Kept in kovra_constraint_states, made by the first write; a
// constraint without a row is enabled and trusted. Writes run inside the caller's WriteTransaction.
class ConstraintStates
{
public:
    explicit ConstraintStates(SqliteConnection &db) : m_db(db) {}

    struct State
    {
        bool disabled = false;
        bool notTrusted = false;
        QString clause; // the SQLite clause while disabled
    };

    // A new constraint: its condition (a CHECK) or its actions (a FOREIGN KEY).
    void record(qint64 id, const QString &definition, ReferentialAction onDelete = ReferentialAction::NoAction,
                ReferentialAction onUpdate = ReferentialAction::NoAction);
    // A new filtered index: its filter as sys.indexes shows it and, for a unique one, as the
    // SQLite condition of its partial indexes (kept as its clause; an index is never disabled).
    void recordFilter(qint64 id, const QString &shown, const QString &condition);
    // A filtered unique index's SQLite condition; "" for an index without a filter.
    QString filterCondition(qint64 id);
    State state(qint64 id);
    // The action a foreign key was created with for event; nothing for a key recorded before
    // actions were kept.
    std::optional<ReferentialAction> recordedAction(qint64 id, ReferentialEvent event);
    void setState(qint64 id, const State &state);
    void remove(qint64 id);

    // Whether the database file of SQLite schema `schema` keeps states.
    static bool present(SqliteConnection &db, const QString &schema);

private:
    void ensureTable();

    SqliteConnection &m_db;
};

// sys.check_constraints and sys.foreign_keys as SQLite queries over the constraint catalogue of
// SQLite schema `schema`; "" for another name.
QString constraintViewQuery(ExecutionContext &context, const QString &name, const QString &schema);

} // namespace localdb
