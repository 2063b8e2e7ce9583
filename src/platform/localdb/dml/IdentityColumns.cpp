// Identity columns: IDENTITY(seed, increment) and counters that no rollback or delete turns back.

#include "platform/localdb/dml/IdentityColumns.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QUuid>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace localdb {

namespace {

constexpr char kMemoryPrefix = 'm';

// Whether a is further than b in the direction of increment.
bool beyond(qint64 a, qint64 b, qint64 increment)
{
    return increment > 0 ? a > b : a < b;
}

// The values an identity column's type holds; a type without a range left to check holds all.
struct IdentityRange
{
    qint64 low = std::numeric_limits<qint64>::min();
    qint64 high = std::numeric_limits<qint64>::max();
    bool holds(qint64 value) const { return value >= low && value <= high; }
};

// The counters of a process. A user table's counter file holds, per counter, the furthest value
// handed out or reserved: a process reserves kBlock values at a time (written before the first
// of them is used, so no other process or later run gets them) and hands them out from memory, as
// the server's identity cache does; it gives back what it did not use when it ends, and a crash
// leaves a gap. Sessions of one process share the reservations, so they number in order. The
// counters of temporary tables live in memory only. One lock serialises them all.
class Counters
{
public:
    static Counters &instance()
    {
        static Counters counters;
        return counters;
    }

    ~Counters()
    {
        for (auto it = m_blocks.constBegin(); it != m_blocks.constEnd(); ++it) {
            try {
                store(it.key().first)
                    .cached(QStringLiteral("UPDATE counters SET last = ?2 WHERE key = ?1 AND last = ?3"))
                    .bind(1, it.key().second)
                    .bind(2, it->last)
                    .bind(3, it->end)
                    .run();
            } catch (const std::exception &) {
                // The file is gone or locked: the reserved values stay unused, a gap.
            }
        }
    }

    // The counter's next value; nullopt, the counter unmoved, when that value leaves range.
    std::optional<qint64> next(const QString &database, const QString &key, qint64 seed, qint64 increment,
                               const IdentityRange &range)
    {
        const QMutexLocker lock(&m_mutex);
        if (key.startsWith(QLatin1Char(kMemoryPrefix))) {
            auto it = m_memory.find(key);
            const qint64 value = it == m_memory.end() ? seed : *it + increment;
            if (!range.holds(value))
                return std::nullopt;
            return m_memory[key] = value;
        }
        const std::pair id{database, key};
        auto it = m_blocks.find(id);
        qint64 value = seed;
        if (it != m_blocks.end())
            value = it->last + increment;
        else if (const auto last = stored(store(database), key)) // a reseed may have moved it below the seed
            value = *last + increment;
        if (it != m_blocks.end())
            value = std::max(value, it->last + increment, [&](qint64 a, qint64 b) { return beyond(b, a, increment); });
        if (!range.holds(value))
            return std::nullopt;
        if (it == m_blocks.end() || beyond(value, it->end, increment))
            it = m_blocks.insert(id, reserve(database, key, value, increment));
        it->last = value =
            std::max(value, it->last + increment, [&](qint64 a, qint64 b) { return beyond(b, a, increment); });
        return value;
    }

    // The value next() would hand out now (range unchecked), the counter unmoved.
    qint64 peek(const QString &database, const QString &key, qint64 seed, qint64 increment)
    {
        const QMutexLocker lock(&m_mutex);
        if (key.startsWith(QLatin1Char(kMemoryPrefix))) {
            const auto it = m_memory.constFind(key);
            return it == m_memory.constEnd() ? seed : *it + increment;
        }
        if (const auto it = m_blocks.constFind({database, key}); it != m_blocks.constEnd())
            return it->last + increment;
        const auto last = stored(store(database), key);
        return last ? *last + increment : seed;
    }

    // Moves a counter up to value (never down); a counter that handed nothing yet moves only to a
    // value from the seed on.
    void raise(const QString &database, const QString &key, qint64 seed, qint64 value)
    {
        const QMutexLocker lock(&m_mutex);
        if (key.startsWith(QLatin1Char(kMemoryPrefix))) {
            auto it = m_memory.find(key);
            if (it != m_memory.end())
                *it = std::max(*it, value);
            else if (value >= seed)
                m_memory[key] = value;
            return;
        }
        if (auto it = m_blocks.find({database, key}); it != m_blocks.end())
            it->last = std::max(it->last, value);
        store(database)
            .cached(QStringLiteral("INSERT INTO counters (key, last) SELECT ?1, ?2 WHERE ?2 >= ?3 ON CONFLICT (key) DO "
                                   "UPDATE SET last = max(last, excluded.last)"))
            .bind(1, key)
            .bind(2, value)
            .bind(3, seed)
            .run();
    }

    // Makes value the counter's last value, whichever side of it the counter stands.
    void reseed(const QString &database, const QString &key, qint64 value)
    {
        const QMutexLocker lock(&m_mutex);
        if (key.startsWith(QLatin1Char(kMemoryPrefix))) {
            m_memory[key] = value;
            return;
        }
        m_blocks.remove({database, key});
        store(database)
            .cached(QStringLiteral("INSERT INTO counters (key, last) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET "
                                   "last = excluded.last"))
            .bind(1, key)
            .bind(2, value)
            .run();
    }

    // A sequence's next value: read, counted and written back in one transaction of the counter
    // file, so that sessions and processes never hand out one value twice; nullopt when the
    // range is spent and does not cycle.
    std::optional<qint64> nextInRange(const QString &database, const QString &key, const SequenceRange &range)
    {
        const auto values = valuesInRange(database, key, range, 1);
        return values ? std::optional<qint64>(values->first()) : std::nullopt;
    }

    // The sequence's next count values in one transaction of the counter file; nullopt when the
    // range is spent before the last of them and does not cycle (the values before that are
    // taken, as rows read one by one take them).
    std::optional<QList<qint64>> valuesInRange(const QString &database, const QString &key, const SequenceRange &range,
                                               int count)
    {
        const QMutexLocker lock(&m_mutex);
        SqliteConnection &db = store(database);
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            std::optional<qint64> last = stored(db, key);
            QList<qint64> values;
            values.reserve(count);
            bool spent = false;
            while (values.size() < count && !spent) {
                qint64 value = range.start;
                const bool past = last && (__builtin_add_overflow(*last, range.increment, &value) ||
                                           value > range.maximum || value < range.minimum);
                spent = past && !range.cycle;
                if (past)
                    value = range.increment > 0 ? range.minimum : range.maximum;
                if (!spent)
                    values << (last = value).value();
            }
            if (values.isEmpty()) {
                db.exec(QStringLiteral("ROLLBACK"));
                return std::nullopt;
            }
            db.cached(QStringLiteral("INSERT INTO counters (key, last) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET "
                                     "last = excluded.last"))
                .bind(1, key)
                .bind(2, *last)
                .run();
            db.exec(QStringLiteral("COMMIT"));
            return spent ? std::nullopt : std::optional<QList<qint64>>(values);
        } catch (...) {
            db.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }

    void forget(const QString &database, const QString &key)
    {
        const QMutexLocker lock(&m_mutex);
        if (key.startsWith(QLatin1Char(kMemoryPrefix))) {
            m_memory.remove(key);
            return;
        }
        m_blocks.remove({database, key});
        store(database).cached(QStringLiteral("DELETE FROM counters WHERE key = ?1")).bind(1, key).run();
    }

    std::optional<qint64> last(const QString &database, const QString &key)
    {
        const QMutexLocker lock(&m_mutex);
        if (key.startsWith(QLatin1Char(kMemoryPrefix))) {
            const auto it = m_memory.constFind(key);
            return it == m_memory.constEnd() ? std::nullopt : std::optional<qint64>(*it);
        }
        if (const auto it = m_blocks.constFind({database, key}); it != m_blocks.constEnd())
            return it->last;
        return stored(store(database), key);
    }

private:
    static constexpr qint64 kBlock = 1000;

    struct Block
    {
        qint64 last; // the last value handed out
        qint64 end;  // the last value reserved
    };

    static std::optional<qint64> stored(SqliteConnection &db, const QString &key)
    {
        auto q = db.cached(QStringLiteral("SELECT last FROM counters WHERE key = ?1"));
        q.bind(1, key);
        std::optional<qint64> value;
        if (q.step())
            value = q.integer(0);
        q.run();
        return value;
    }

    // Reserves kBlock values from `from` on, or from past what the file holds when that is further.
    Block reserve(const QString &database, const QString &key, qint64 from, qint64 increment)
    {
        SqliteConnection &db = store(database);
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            if (const auto last = stored(db, key); last && !beyond(from, *last, increment))
                from = *last + increment;
            const qint64 end = from + increment * (kBlock - 1);
            db.cached(QStringLiteral("INSERT INTO counters (key, last) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET "
                                     "last = excluded.last"))
                .bind(1, key)
                .bind(2, end)
                .run();
            db.exec(QStringLiteral("COMMIT"));
            return Block{from - increment, end};
        } catch (...) {
            db.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }

    // The counter file of a database: "<file>.identity" beside it, private like the database.
    SqliteConnection &store(const QString &database)
    {
        auto &db = m_stores[database];
        if (!db) {
            db = std::make_unique<SqliteConnection>(database + QStringLiteral(".identity"), true);
            db->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS counters (key TEXT PRIMARY KEY, last INTEGER NOT "
                                    "NULL) WITHOUT ROWID"));
        }
        return *db;
    }

    QMutex m_mutex;
    std::map<QString, std::unique_ptr<SqliteConnection>> m_stores;
    QHash<std::pair<QString, QString>, Block> m_blocks; // by database file and key
    QHash<QString, qint64> m_memory;
};

QString databaseFile(sqlite3 *db)
{
    const char *path = sqlite3_db_filename(db, "main");
    return QString::fromUtf8(path ? path : "");
}

// The values an identity column of the integer type named can take; a bigint's, or a column of a
// table made before its type was written beside the counter, is checked by nothing here.
IdentityRange identityRange(const char *type)
{
    if (std::strcmp(type, "tinyint") == 0)
        return {0, 255};
    if (std::strcmp(type, "smallint") == 0)
        return {-32768, 32767};
    if (std::strcmp(type, "int") == 0)
        return {-2147483648LL, 2147483647LL};
    return {};
}

thread_local HeldCounters *t_held = nullptr;

std::optional<qint64> heldNext(const QString &database, const QString &key, qint64 seed, qint64 increment,
                               const IdentityRange &range)
{
    const auto value = t_held->next(key, Counters::instance().peek(database, key, seed, increment), increment);
    return value && range.holds(*value) ? value : std::nullopt;
}

// kv_identity_next(key, seed, increment[, type]): 8115 when the next value does not fit the type,
// which ends the statement with none of its rows.
void identityNext(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    try {
        const auto *key = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const auto *typeText = argc > 3 ? reinterpret_cast<const char *>(sqlite3_value_text(argv[3])) : nullptr;
        const char *type = typeText ? typeText : "";
        const QString database = databaseFile(sqlite3_context_db_handle(ctx));
        const qint64 seed = sqlite3_value_int64(argv[1]);
        const qint64 increment = sqlite3_value_int64(argv[2]);
        const auto value =
            t_held ? heldNext(database, QString::fromUtf8(key ? key : ""), seed, increment, identityRange(type))
                   : Counters::instance().next(database, QString::fromUtf8(key ? key : ""), seed, increment,
                                               identityRange(type));
        if (!value) {
            resultError(ctx, Messages::error(8115, 16, 0,
                                             QStringLiteral("Arithmetic overflow error converting IDENTITY to data "
                                                            "type %1.")
                                                 .arg(QLatin1String(type))));
            return;
        }
        sqlite3_result_int64(ctx, *value);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// The value the references of one row to a sequence share (NextValueFor.cpp): which of them have
// read it, one bit each. Kept for the latest groups only: a group is one statement's.
class RowValues
{
public:
    static RowValues &instance()
    {
        static RowValues values;
        return values;
    }

    // The row's value for the reference at place, when it is not the first read of that place since
    // the value was taken; the counter moves on otherwise. The places from kOrderedPlaces on are
    // a table's DEFAULTs, read in the columns' order and skipped for a column given a value: there
    // the counter moves on at a place that or a later one of which was read.
    std::optional<qint64> shared(const QString &group, int place)
    {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_rows.find(group);
        const quint64 bit = quint64(1) << place;
        const quint64 ends = place >= kOrderedPlaces ? ~(bit - 1) : bit;
        if (it == m_rows.end() || (it->read & ends) != 0)
            return std::nullopt;
        it->read |= bit;
        return it->value;
    }

    void taken(const QString &group, int place, qint64 value)
    {
        const QMutexLocker lock(&m_mutex);
        if (!m_rows.contains(group)) {
            m_order.append(group);
            if (m_order.size() > kGroupsKept)
                m_rows.remove(m_order.takeFirst());
        }
        m_rows.insert(group, {value, quint64(1) << place});
    }

private:
    static constexpr int kGroupsKept = 256;
    struct Row
    {
        qint64 value = 0;
        quint64 read = 0;
    };
    QMutex m_mutex;
    QHash<QString, Row> m_rows;
    QStringList m_order;
};

QString textArgument(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(text ? text : "");
}

// A held sequence counts on from its last value (its start before the first), cycling ignored:
// the values only find the row a constraint refused.
void heldSequenceNext(sqlite3_context *ctx, sqlite3_value **argv)
{
    const QString key = textArgument(argv[0]);
    const qint64 increment = sqlite3_value_int64(argv[2]);
    const auto last = Counters::instance().last(databaseFile(sqlite3_context_db_handle(ctx)), key);
    const auto value = t_held->next(key, last ? *last + increment : sqlite3_value_int64(argv[1]), increment);
    if (value)
        sqlite3_result_int64(ctx, *value);
    else
        sqlite3_result_null(ctx);
}

// The range of the sequence functions' arguments 1 to 5 (start, increment, minimum, maximum, cycle).
SequenceRange rangeArguments(sqlite3_value **argv)
{
    return {sqlite3_value_int64(argv[1]), sqlite3_value_int64(argv[2]), sqlite3_value_int64(argv[3]),
            sqlite3_value_int64(argv[4]), sqlite3_value_int(argv[5]) != 0};
}

// 11728 for the sequence named by argument 6, whose range is spent.
void resultSpent(sqlite3_context *ctx, sqlite3_value **argv)
{
    resultError(ctx, Messages::error(11728, 16, 0,
                                     QStringLiteral("The sequence object '%1' has reached its minimum or maximum value. "
                                                    "Restart the sequence object to allow new values to be generated.")
                                         .arg(textArgument(argv[6]))));
}

// kv_sequence_next(key, start, increment, minimum, maximum, cycle, name, group, place): NEXT VALUE
// FOR a sequence, the value the other references of the row in group read; 11728 once a range
// without CYCLE is spent.
void sequenceNext(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        const QString group = textArgument(argv[7]);
        const int place = sqlite3_value_int(argv[8]);
        if (t_held) {
            heldSequenceNext(ctx, argv);
            return;
        }
        if (const auto value = RowValues::instance().shared(group, place)) {
            sqlite3_result_int64(ctx, *value);
            return;
        }
        const SequenceRange range = rangeArguments(argv);
        const auto value = Counters::instance().nextInRange(databaseFile(sqlite3_context_db_handle(ctx)),
                                                            textArgument(argv[0]), range);
        if (!value) {
            resultSpent(ctx, argv);
            return;
        }
        RowValues::instance().taken(group, place, *value);
        sqlite3_result_int64(ctx, *value);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// The values NEXT VALUE FOR ... OVER (ORDER BY ...) hands the rows of one statement
// (NextValueFor.cpp): taken all at once, the row numbered n in the clause's order reading the n-th.
// A row number read a second time begins the next run of the statement.
class OrderedValues
{
public:
    static OrderedValues &instance()
    {
        static OrderedValues values;
        return values;
    }

    // The value of row n (from 1) of count, taking count new values through take where a run begins.
    template<typename Take>
    std::optional<qint64> value(const QString &group, qint64 n, qint64 count, Take take)
    {
        const QMutexLocker lock(&m_mutex);
        Run &run = m_runs[group];
        if (run.values.size() != count || run.read.value(n - 1, true)) {
            if (!m_order.contains(group)) {
                m_order.append(group);
                if (m_order.size() > kGroupsKept)
                    m_runs.remove(m_order.takeFirst());
            }
            const std::optional<QList<qint64>> values = take(count);
            if (!values)
                return std::nullopt;
            run.values = *values;
            run.read = QList<bool>(count, false);
        }
        run.read[n - 1] = true;
        return run.values[n - 1];
    }

private:
    static constexpr int kGroupsKept = 64;
    struct Run
    {
        QList<qint64> values;
        QList<bool> read;
    };
    QMutex m_mutex;
    QHash<QString, Run> m_runs;
    QStringList m_order;
};

// kv_sequence_ordered(key, start, increment, minimum, maximum, cycle, name, group, n, count): NEXT
// VALUE FOR a sequence OVER an ORDER BY, for the row n of count in that order; 11728 when the
// range without CYCLE cannot give them all.
void sequenceOrdered(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        if (t_held) {
            heldSequenceNext(ctx, argv);
            return;
        }
        const qint64 n = sqlite3_value_int64(argv[8]);
        const qint64 count = sqlite3_value_int64(argv[9]);
        const SequenceRange range = rangeArguments(argv);
        const QString database = databaseFile(sqlite3_context_db_handle(ctx));
        const QString key = textArgument(argv[0]);
        const auto value = n < 1 || n > count || count > std::numeric_limits<int>::max()
                               ? std::nullopt
                               : OrderedValues::instance().value(textArgument(argv[7]), n, count, [&](qint64 c) {
                                     return Counters::instance().valuesInRange(database, key, range, int(c));
                                 });
        if (!value) {
            resultSpent(ctx, argv);
            return;
        }
        sqlite3_result_int64(ctx, *value);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// kv_sequence_last(key): the value a sequence handed out last, NULL before its first.
void sequenceLast(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        const auto *key = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const auto last = Counters::instance().last(databaseFile(sqlite3_context_db_handle(ctx)),
                                                    QString::fromUtf8(key ? key : ""));
        if (last)
            sqlite3_result_int64(ctx, *last);
        else
            sqlite3_result_null(ctx);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

} // namespace

QString identityColumnSql(const ColumnDef &c, const QString &type, IdentityStorage storage)
{
    const QString key = (storage == IdentityStorage::Memory ? QString(QLatin1Char(kMemoryPrefix)) : QString()) +
                        QUuid::createUuid().toString(QUuid::Id128);
    return sqliteIdentifier(c.name) + u' ' + type +
           QStringLiteral(" NOT NULL DEFAULT (kv_identity_next('%1', %2, %3, '%4'))")
               .arg(key)
               .arg(c.identitySeed)
               .arg(c.identityIncrement)
               .arg(QString::fromLatin1(c.type.type->name));
}

std::optional<IdentityColumn> identityColumnOf(SqliteConnection &db, const QString &schema, const QString &table)
{
    static const QRegularExpression counted(
        QStringLiteral("^kv_identity_next\\('(m?[0-9a-f]+)', (-?\\d+), (-?\\d+)(?:, '[a-z]+')?\\)$"));
    auto q = db.cached(
        QStringLiteral("SELECT name, dflt_value, pk = 1 AND upper(type) = 'INTEGER' FROM "
                       "pragma_table_info(?1, ?2) WHERE substr(dflt_value, 1, 17) = 'kv_identity_next(' OR (pk = "
                       "1 AND upper(type) = 'INTEGER')"));
    q.bind(1, table).bind(2, schema);
    std::optional<IdentityColumn> found;
    while (q.step()) {
        IdentityColumn c{schema, table, q.text(0), QString()};
        const auto m = counted.match(q.text(1));
        if (m.hasMatch()) {
            c.key = m.captured(1);
            c.seed = m.captured(2).toLongLong();
            c.increment = m.captured(3).toLongLong();
        }
        if (!found || !c.key.isEmpty())
            found = c;
    }
    return found;
}

QVariant noteIdentityInsert(ExecutionContext &context, const IdentityColumn &identity, bool explicitValues)
{
    SqliteConnection &db = context.db();
    const QString table = identity.schema + u'.' + sqliteIdentifier(identity.table);
    if (identity.key.isEmpty())
        return db.lastInsertId();
    auto q =
        db.cached(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(sqliteIdentifier(identity.column), table));
    q.bind(1, db.lastInsertId());
    const QVariant value = q.step() ? QVariant(q.integer(0)) : QVariant();
    if (explicitValues && identity.increment > 0) {
        auto top = db.prepare(QStringLiteral("SELECT max(%1) FROM %2").arg(sqliteIdentifier(identity.column), table));
        if (top.step() && !top.isNull(0))
            Counters::instance().raise(databaseFile(db.handle()), identity.key, identity.seed, top.integer(0));
    }
    return value;
}

void followCopiedValues(ExecutionContext &context, const IdentityColumn &identity)
{
    if (identity.key.isEmpty())
        return;
    SqliteConnection &db = context.db();
    auto q = db.prepare(QStringLiteral("SELECT %1(%2) FROM %3.%4")
                            .arg(QLatin1String(identity.increment > 0 ? "max" : "min"),
                                 sqliteIdentifier(identity.column), identity.schema, sqliteIdentifier(identity.table)));
    if (q.step() && !q.isNull(0))
        Counters::instance().reseed(databaseFile(db.handle()), identity.key, q.integer(0));
}

qint64 identityCurrent(ExecutionContext &context, const IdentityColumn &identity)
{
    const std::optional<qint64> last = identityLastValue(context, identity);
    return last.value_or(identity.key.isEmpty() ? 1 : identity.seed);
}

std::optional<qint64> identityLastValue(ExecutionContext &context, const IdentityColumn &identity)
{
    SqliteConnection &db = context.db();
    if (identity.key.isEmpty()) {
        auto q =
            db.prepare(QStringLiteral("SELECT MAX(%1) FROM %2.%3")
                           .arg(sqliteIdentifier(identity.column), identity.schema, sqliteIdentifier(identity.table)));
        return q.step() && !q.isNull(0) ? std::optional<qint64>(q.integer(0)) : std::nullopt;
    }
    return Counters::instance().last(databaseFile(db.handle()), identity.key);
}

void reseedIdentity(ExecutionContext &context, const IdentityColumn &identity, qint64 value)
{
    if (identity.key.isEmpty())
        return;
    const QString database = databaseFile(context.db().handle());
    const bool used = Counters::instance().last(database, identity.key).has_value();
    Counters::instance().reseed(database, identity.key, used ? value : value - identity.increment);
}

void resetIdentity(ExecutionContext &context, const IdentityColumn &identity)
{
    if (!identity.key.isEmpty())
        Counters::instance().forget(databaseFile(context.db().handle()), identity.key);
}

void restoreIdentity(ExecutionContext &context, const IdentityColumn &identity, std::optional<qint64> last)
{
    if (identity.key.isEmpty())
        return;
    if (last)
        Counters::instance().reseed(databaseFile(context.db().handle()), identity.key, *last);
    else
        resetIdentity(context, identity);
}

void registerIdentityFunctions(ExecutionContext &context)
{
    static const ScalarFunction functions[] = {
        {"kv_identity_next", 3, identityNext, Determinism::Volatile},
        {"kv_identity_next", 4, identityNext, Determinism::Volatile},
        {"kv_sequence_next", 9, sequenceNext, Determinism::Volatile},
        {"kv_sequence_ordered", 10, sequenceOrdered, Determinism::Volatile},
        {"kv_sequence_last", 1, sequenceLast, Determinism::Volatile},
    };
    registerScalarFunctions(context.db().handle(), functions, &context);
}

HeldCounters::HeldCounters()
{
    t_held = this;
}

HeldCounters::~HeldCounters()
{
    t_held = nullptr;
}

bool HeldCounters::rewindToFailedRun()
{
    m_back = std::exchange(m_taken, {});
    m_last.clear();
    return !m_back.isEmpty();
}

std::optional<qint64> HeldCounters::next(const QString &key, qint64 first, qint64 increment)
{
    qint64 value = 0;
    const auto last = m_last.constFind(key);
    const bool overflow = last != m_last.constEnd()
                              ? __builtin_add_overflow(*last, increment, &value)
                              : __builtin_sub_overflow(first, m_back.value(key) * increment, &value);
    if (overflow)
        return std::nullopt;
    m_last.insert(key, value);
    ++m_taken[key];
    return value;
}

std::optional<std::pair<QString, QString>> tableOfTarget(const QString &target)
{
    const qsizetype dot = target.indexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    QString table = target.mid(dot + 1);
    if (table.startsWith(u'"')) {
        qsizetype k = 1;
        QString name;
        for (; k < table.size(); ++k) {
            if (table[k] == u'"') {
                if (k + 1 < table.size() && table[k + 1] == u'"') {
                    name += u'"';
                    ++k;
                    continue;
                }
                break;
            }
            name += table[k];
        }
        table = name;
    } else {
        table = table.section(u' ', 0, 0).section(u'(', 0, 0);
    }
    return std::pair{target.left(dot), table};
}

std::optional<IdentityColumn> identityOfTarget(SqliteConnection &db, const QString &target)
{
    const auto table = tableOfTarget(target);
    return table ? identityColumnOf(db, table->first, table->second) : std::nullopt;
}

void checkIdentityType(const ColumnDef &column, int line)
{
    const ColumnType kind = column.type.type->column;
    if (kind == ColumnType::Decimal && column.type.xscale == 0)
        raise(Messages::notSupported(line, QStringLiteral("IDENTITY of a decimal column")));
    // The server refuses an identity column declared NULL; which of its errors says so is not kept.
    if (column.saysNull)
        raise(Messages::notSupported(line, QStringLiteral("IDENTITY on a column declared NULL")));
    if (kind != ColumnType::Int && kind != ColumnType::BigInt && kind != ColumnType::SmallInt &&
        kind != ColumnType::TinyInt)
        raise(Messages::error(2749, 16, line,
                              QStringLiteral("Identity column '%1' must be of data type int, bigint, smallint, "
                                             "tinyint, or decimal or numeric with a scale of 0, and constrained "
                                             "to be nonnullable.")
                                  .arg(column.name)));
}

void raiseMultipleIdentities(const QString &table, int line)
{
    raise(Messages::error(2744, 16, line,
                          QStringLiteral("Multiple identity columns specified for table '%1'. Only one identity "
                                         "column per table is allowed.")
                              .arg(table)));
}

} // namespace localdb
