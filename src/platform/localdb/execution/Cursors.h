#pragma once

#include "platform/localdb/LocalDb.h"
#include "platform/localdb/execution/Tokens.h"

#include <QList>
#include <QString>

namespace localdb {

// A Transact-SQL cursor (DECLARE name CURSOR ... FOR select). OPEN runs the query once and keeps
// its rows. A STATIC or INSENSITIVE cursor, or one over a query the server makes static (DISTINCT,
// grouping, UNION ...), reads that snapshot; another one over a single table keeps each row's
// rowid and reads a row again when the database changed since it last read it (CursorRefresh.cpp):
// a KEYSET cursor answers -2 for a row gone, a DYNAMIC or FORWARD_ONLY one passes over it and also
// takes in rows added after OPEN.
struct Cursor
{
    QString name;        // as declared
    bool scroll = false; // SCROLL, STATIC, KEYSET or DYNAMIC without FORWARD_ONLY: any FETCH kind
    QList<Token> query;  // the SELECT, without FOR READ ONLY / FOR UPDATE
    // STATIC, INSENSITIVE, FAST_FORWARD, READ_ONLY or FOR READ ONLY, or a query the server answers
    // with a read-only cursor (DISTINCT, GROUP BY, aggregates, UNION): WHERE CURRENT OF is 16929.
    bool readOnly = false;
    bool open = false;
    // STATIC, INSENSITIVE or KEYSET: CURSOR_STATUS tells an empty result set (0) from one with rows.
    bool countsRows = false;
    ResultItem rows; // of the last OPEN: its columns and rows
    // Of the last OPEN, for WHERE CURRENT OF: the one user table the query reads (its SQLite name)
    // and per row its rowid there; table is "" for a query over several tables or none.
    QString table;
    QList<qint64> keys;
    qsizetype position = -1; // the current row; -1 before the first, rows.size() after the last

    bool isStatic = false; // STATIC, INSENSITIVE or a query the server answers with a static cursor
    bool keyset = false;   // KEYSET: its rows are those of OPEN
    bool dynamic() const { return !isStatic && !keyset; } // DYNAMIC, FORWARD_ONLY or FAST_FORWARD
    bool declaredDynamic = false; // DYNAMIC: FETCH ABSOLUTE is not one of its directions
    // FOR UPDATE OF: the lower-case names of the only columns WHERE CURRENT OF may set; empty
    // without a list.
    QStringList updateColumns;
    // Of the last OPEN of a cursor that reads rows again (keys kept, not static): its SQL with the
    // rowid as first column "kv_rowid", the values of its parameters, the connection's change
    // count each row was last read at, and the highest rowid of the table then.
    QString sql;
    QVariantList bindings;
    QList<qint64> readAt;
    qint64 lastRowid = 0;
    qint64 lookedAt = 0; // the change count a DYNAMIC or FORWARD_ONLY cursor last looked for new rows at
    bool sensitive() const { return !isStatic && !table.isEmpty(); }
};

class SqliteConnection;
// The row at of an open sensitive cursor as the table holds it now, for a FETCH that reads it:
// read again when the database changed; a DYNAMIC or FORWARD_ONLY cursor takes in the rows added
// since and drops those gone (at moves with the rows of its direction step, -1 or +1). Answers
// false for a KEYSET cursor's row that is gone (@@FETCH_STATUS -2).
bool refreshCursorRow(SqliteConnection &db, Cursor &cursor, qsizetype &at, int step);
// At OPEN of a sensitive cursor, whose keys are read: what reading its rows again takes.
void keepForRereading(SqliteConnection &db, Cursor &cursor, const QString &sql, const QVariantList &bindings);

class ExecutionContext;
// CursorStatus.cpp: kv_cursor_status(scope, name), CURSOR_STATUS as the statement runs.
void registerCursorStatus(ExecutionContext &context);

} // namespace localdb
