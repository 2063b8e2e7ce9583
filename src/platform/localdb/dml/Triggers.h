#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/dml/IdentityColumns.h"
#include "platform/localdb/execution/Tokens.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace localdb {

class ExecutionContext;
class Variables;

// The DML triggers of one INSERT, UPDATE or DELETE, fired once per statement as SQL Server fires
// them. Made before the statement runs, from its translated SQLite text: when the target table has
// triggers for the statement's event, SQLite TEMP triggers copy the rows the statement changes into
// the tables behind the pseudo-tables inserted and deleted (for an INSTEAD OF trigger they copy the
// rows and leave the table as it is). fire() then runs the trigger bodies, which read the copies
// as inserted and deleted. Direct recursion does not fire (RECURSIVE_TRIGGERS OFF), nor does an
// INSTEAD OF trigger for a statement of its own body; other nesting counts towards the limit of 32.
// Inside a trigger XACT_ABORT is on and @@TRANCOUNT is at least 1; ROLLBACK there ends the batch
// (3609) after the trigger's own end.
class StatementTriggers
{
public:
    // sql is the translated statement ("INSERT INTO main.t_5 ...", "UPDATE main.t_5 ...",
    // "DELETE FROM main.t_5 ..."), or the same on a view's stand-in table (viewStandIns); other
    // texts, and tables of other databases, fire nothing. line is the statement's line, for the
    // errors of firing.
    StatementTriggers(ExecutionContext &context, const QString &sql, int line);

    // Whether an INSERT, UPDATE or DELETE (verb) on the view (or table) goes to an INSTEAD OF
    // trigger: it has one for the event and it is not the trigger running this statement (whose own
    // statements on its view do not fire it again).
    static bool insteadOfView(ExecutionContext &context, qint64 view, const QString &verb);
    // Whether the table the translated statement writes has triggers at all (one indexed lookup).
    static bool mayFire(ExecutionContext &context, const QString &sql);
    ~StatementTriggers();
    StatementTriggers(const StatementTriggers &) = delete;
    StatementTriggers &operator=(const StatementTriggers &) = delete;

    // True when the statement's rows go to an INSTEAD OF trigger, not to the table.
    bool active() const { return !m_triggers.isEmpty(); }

    // Ends the copying and runs the triggers, their results and messages appended to result.
    // Answers the statement's row count: changed, or the rows an INSTEAD OF trigger received.
    // Throws 217 past the nesting limit, 3609 after a ROLLBACK in a trigger, and the errors of the
    // bodies, which end the batch and roll the transaction back (unless inside TRY).
    qint64 fire(qint64 changed, BatchResult &result);
    // fire() for the rows a cascading foreign key action changed in the table: nothing runs when
    // the action reached none of them. Answers their number.
    qint64 fireCaptured(BatchResult &result);

    // The nesting limit of modules calling modules, as on SQL Server.
    static constexpr int kMaxNesting = 32;

private:
    enum class Event { Insert, Update, Delete };
    struct Trigger
    {
        qint64 id = 0;
        QString name;
        QString text;
        QList<Token> tokens;
        int bodyFirst = 0;
    };
    struct Column
    {
        QString name;
        QString declaredType;
    };

    void load(qint64 table);
    // Copies the rows the statement changes in schema.table (SQLite names) into the pseudo-tables.
    void capture(const QString &schema, const QString &table);
    void dropCapture();
    // A new kv_temp table with the target's columns, named after the variable; answers its
    // SQLite name.
    QString newRowsTable(const QString &variable);
    void runTrigger(const Trigger &trigger, qint64 rows, BatchResult &result);
    // The steps of runTrigger: a copy of the rows table (inserted or deleted; empty where the
    // statement has none) declared in the body's variables as the table variable named; the
    // statement's transaction and batch after the body failed (counted: the trigger counted the
    // statement's transaction in @@TRANCOUNT).
    // Reads UPDATE()'s columns from the SET list when the statement changed no row.
    void updatedColumnsOfNoRow();
    void declareRowsCopy(Variables &variables, const QString &rowsTable, const char *variable, int declaredAt);
    void afterFailedTrigger(bool counted);
    // The trigger's tokens with inserted and deleted made table variables and UPDATE(column) and
    // COLUMNS_UPDATED() made constants.
    QList<Token> bodyTokens(const Trigger &trigger);

    ExecutionContext &m_context;
    int m_line = 1;
    Event m_event = Event::Insert;
    bool m_insteadOf = false;
    bool m_readsColumns = false; // a body asks UPDATE(column) or COLUMNS_UPDATED()
    QList<Trigger> m_triggers;   // the ones this statement fires, in creation order
    QList<Column> m_columns;
    QString m_inserted; // SQLite names of the copies, "" when the event has none
    QString m_deleted;
    QString m_updatedColumns;     // the ordinals of the columns an UPDATE names
    QSet<int> m_updated;          // read from it when the statement has run
    QStringList m_setList;        // the columns an UPDATE's SET list names, for one of no rows
    QStringList m_captureTriggers; // TEMP trigger names
    QStringList m_ownTables;       // every table this statement made, dropped at the end
    // An INSERT an INSTEAD OF trigger takes keeps no identity value: the counter as it stood before.
    std::optional<IdentityColumn> m_identity;
    std::optional<qint64> m_identityBefore;
};

} // namespace localdb
