// The rows of a cursor that is not static, read again as the table holds them when the database
// changed since they were read: SQLite's count of changed rows tells, so a FETCH after no change
// costs one comparison. A row is read again by its rowid; a DYNAMIC or FORWARD_ONLY cursor looks
// for rows added past the highest rowid of its last look and, when its query takes one in, reads
// its rows anew and stands again on the row it stood on.

#include "platform/localdb/execution/Cursors.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryResult.h"
#include "platform/localdb/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <limits>

namespace localdb {

namespace {

qint64 changeCount(SqliteConnection &db)
{
    return sqlite3_total_changes64(db.handle());
}

qint64 highestRowid(SqliteConnection &db, const QString &table)
{
    auto q = db.cached(QStringLiteral("SELECT max(rowid) FROM %1").arg(table));
    return q.step() && !q.isNull(0) ? q.integer(0) : 0;
}

// The cursor's query with one more condition on the rowid (the last parameter), its rows with
// their rowids first.
ResultItem readWhere(SqliteConnection &db, const Cursor &cursor, const char *condition, qint64 rowid)
{
    const int last = int(cursor.bindings.size()) + 1;
    auto q = db.cached(QStringLiteral("SELECT * FROM (%1) WHERE kv_rowid %2 ?%3")
                            .arg(cursor.sql, QLatin1String(condition))
                            .arg(last));
    for (int i = 0; i < cursor.bindings.size(); ++i)
        q.bind(i + 1, cursor.bindings.at(i));
    q.bind(last, rowid);
    return readResultSet(q, {});
}

// Reads the rows anew when rows past lastRowid meet the query; the cursor stays on its row, or
// on the nearest row before it that is still there.
void takeInAddedRows(SqliteConnection &db, Cursor &cursor, qint64 now)
{
    const qint64 highest = highestRowid(db, cursor.table);
    if (highest <= cursor.lastRowid)
        return;
    const bool added = !readWhere(db, cursor, ">", cursor.lastRowid).rows.isEmpty();
    cursor.lastRowid = highest;
    if (!added)
        return;
    auto q = db.prepare(cursor.sql);
    for (int i = 0; i < cursor.bindings.size(); ++i)
        q.bind(i + 1, cursor.bindings.at(i));
    const ResultItem all = readResultSet(q, {});
    QList<qint64> keys;
    for (const QVariantList &row : all.rows)
        keys << row.first().toLongLong();
    qsizetype position = -1;
    for (qsizetype p = qMin(cursor.position, cursor.keys.size() - 1); p >= 0 && position < 0; --p)
        position = keys.indexOf(cursor.keys[p]);
    cursor.keys = keys;
    cursor.rows.rows.clear();
    for (QVariantList row : all.rows) {
        row.removeFirst();
        cursor.rows.rows << row;
    }
    cursor.readAt = QList<qint64>(keys.size(), now);
    cursor.position = position;
}

} // namespace

void keepForRereading(SqliteConnection &db, Cursor &cursor, const QString &sql, const QVariantList &bindings)
{
    cursor.sql = sql;
    cursor.bindings = bindings;
    cursor.readAt = QList<qint64>(cursor.keys.size(), changeCount(db));
    cursor.lookedAt = changeCount(db);
    cursor.lastRowid = highestRowid(db, cursor.table);
}

bool refreshCursorRow(SqliteConnection &db, Cursor &cursor, qsizetype &at, int step)
{
    const qint64 now = changeCount(db);
    if (!cursor.keyset && now != cursor.lookedAt) {
        const qsizetype before = cursor.position;
        takeInAddedRows(db, cursor, now);
        at += cursor.position - before;
        cursor.lookedAt = now;
    }
    while (at >= 0 && at < cursor.keys.size() && cursor.readAt[at] != now) {
        const ResultItem row = readWhere(db, cursor, "=", cursor.keys[at]);
        if (!row.rows.isEmpty()) {
            cursor.rows.rows[at] = row.rows.first().mid(1);
            cursor.readAt[at] = now;
            return true;
        }
        if (cursor.keyset)
            return false;
        cursor.keys.removeAt(at);
        cursor.rows.rows.removeAt(at);
        cursor.readAt.removeAt(at);
        if (cursor.position > at)
            --cursor.position;
        if (step < 0)
            --at;
    }
    return true;
}

} // namespace localdb
