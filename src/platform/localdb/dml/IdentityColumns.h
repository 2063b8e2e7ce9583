#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

namespace localdb {

class ExecutionContext;
class SqliteConnection;
struct ColumnDef;

// The identity column of a table as its SQLite declaration keeps it.
//
// A table created by this release declares its identity column with the default
// kv_identity_next('<key>', seed, increment, '<type>'): the key names the table's counter, which lives
// outside the database's transactions (a rolled-back insert keeps its value used, a deleted row's
// value is never handed again). A user table's counter is kept in a file beside the database, so
// that it lasts and other sessions on the file draw from the same one; a temporary table's or a
// table variable's counter only lives in memory, as long as the table does. A table of an earlier
// release has an INTEGER PRIMARY KEY instead: SQLite numbers its rows (one past the highest,
// seed and increment 1), as it always did.
struct IdentityColumn
{
    QString schema;
    QString table;
    QString column;
    QString key; // "" for a table of an earlier release
    qint64 seed = 1;
    qint64 increment = 1;
};

// The values a sequence hands out: from start by increment within [minimum, maximum], starting
// again from the other end when cycle is set.
struct SequenceRange
{
    qint64 start = 1;
    qint64 increment = 1;
    qint64 minimum = 0;
    qint64 maximum = 0;
    bool cycle = false;
};

// Where a counter lives: beside the database (user tables) or in memory (temporary objects).
enum class IdentityStorage { Durable, Memory };

// The places of kv_sequence_next's group (NextValueFor.cpp): a statement's references to one
// sequence take those below kOrderedPlaces, a table's DEFAULTs those from it on (DdlExpressions.cpp).
constexpr int kOrderedPlaces = 32;

// An identity column's type (column names it): 2749 for one that is no whole number's, 40517 for
// decimal or numeric of scale 0, which the server numbers and this engine does not, and for a
// column declared NULL.
void checkIdentityType(const ColumnDef &column, int line);
// 2744: a second identity column for table.
[[noreturn]] void raiseMultipleIdentities(const QString &table, int line);

// The SQLite declaration of an identity column of the declared type ("bigint").
QString identityColumnSql(const ColumnDef &c, const QString &type, IdentityStorage storage);

// The identity column of schema.table, nullopt when it has none.
std::optional<IdentityColumn> identityColumnOf(SqliteConnection &db, const QString &schema, const QString &table);
// The SQLite schema and table of a statement's target as SQLite names it ("main.t_12 AS \"T\"",
// "kv_temp.\"#t\""), nullopt for a name without a schema.
std::optional<std::pair<QString, QString>> tableOfTarget(const QString &target);
// The identity column of the table a translated statement names as SQLite names it
// ("main.t_12 AS \"T\"", "kv_temp.\"#t\""), nullopt when it has none.
std::optional<IdentityColumn> identityOfTarget(SqliteConnection &db, const QString &target);

// The id under which SET IDENTITY_INSERT keeps the table a statement names as SQLite names it
// ("main.t_12 AS \"T\"", "kv_temp.\"#t\""): a user table's object id, a temporary table's negative
// one (as OBJECT_ID gives it); nullopt for a table variable (IdentityInsert.cpp).
std::optional<qint64> identityInsertId(SqliteConnection &db, const QString &target);

// After an INSERT into a table with an identity column: the identity value of its last row
// (@@IDENTITY, SCOPE_IDENTITY). Explicit values (SET IDENTITY_INSERT ON) above the counter's
// last value move it there (for a positive increment).
QVariant noteIdentityInsert(ExecutionContext &context, const IdentityColumn &identity, bool explicitValues);

// After SELECT INTO copied the rows of an identity column into a new table's: the new counter's
// last value is the furthest value copied (none copied: it stays at the seed).
void followCopiedValues(ExecutionContext &context, const IdentityColumn &identity);

// IDENT_CURRENT: the last value handed out, the seed while none was; for a table of an earlier
// release the highest value it holds.
qint64 identityCurrent(ExecutionContext &context, const IdentityColumn &identity);

// The identity value last handed out, nullopt while none was since the table was made or
// truncated (DBCC CHECKIDENT shows it as NULL); for a table of an earlier release the highest
// value it holds.
std::optional<qint64> identityLastValue(ExecutionContext &context, const IdentityColumn &identity);

// DBCC CHECKIDENT ... RESEED: the counter's last value becomes value, so the next row gets
// value + increment (value itself while no value was handed since the table was made).
// For a table of an earlier release SQLite numbers the rows and nothing changes.
void reseedIdentity(ExecutionContext &context, const IdentityColumn &identity, qint64 value);

// TRUNCATE TABLE: the counter starts again from the seed.
void resetIdentity(ExecutionContext &context, const IdentityColumn &identity);

// Gives back the values a statement drew without keeping its rows (an INSERT an INSTEAD OF
// trigger takes): the counter stands again at last, as identityLastValue read it before.
void restoreIdentity(ExecutionContext &context, const IdentityColumn &identity, std::optional<qint64> last);

// While one lives on a thread, the counters of identity columns and sequences hand out values
// there without moving: a failed statement run again to find the row a constraint refused
// (ConstraintDiagnosis) takes nothing from them. The first run counts from where the counters
// stand; after rewindToFailedRun() a run counts from where the failed statement started, so the
// refused row has the value it had.
class HeldCounters
{
public:
    HeldCounters();
    ~HeldCounters();
    HeldCounters(const HeldCounters &) = delete;
    HeldCounters &operator=(const HeldCounters &) = delete;

    // Whether the last run took values; the next run starts as many values back.
    bool rewindToFailedRun();

    // The value a held counter hands out (IdentityColumns.cpp).
    std::optional<qint64> next(const QString &key, qint64 first, qint64 increment);

private:
    QHash<QString, qint64> m_last;  // the last value handed in this run
    QHash<QString, qint64> m_taken; // values handed in this run
    QHash<QString, qint64> m_back;  // values the failed statement had taken
};

// kv_identity_next(key, seed, increment[, type]): the next value of a counter, 8115 beyond the
// range of the column's integer type; kv_sequence_next(key,
// start, increment, minimum, maximum, cycle, name, group, place): a sequence's, one for all the
// references of a row (NextValueFor.cpp), from a counter kept as identity
// counters are (no rollback gives a value back); kv_sequence_last(key): the value it handed out
// last, NULL before its first (sys.sequences).
void registerIdentityFunctions(ExecutionContext &context);

} // namespace localdb
