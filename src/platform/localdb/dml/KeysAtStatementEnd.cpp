// The server checks a statement's PRIMARY KEY and UNIQUE constraints on the rows as the statement
// leaves them: UPDATE t SET id = id + 1 succeeds although row by row each new key meets an old one.
// SQLite checks its unique indexes row by row. So an UPDATE of a table of the database that SQLite
// refuses for a duplicate key runs once more (the refused run left nothing behind) with the
// table's unique indexes dropped, and the indexes are made again after it: when that succeeds the
// end state breaks no key. When it fails the savepoint undoes everything and the first refusal,
// which names the constraint and a duplicate value, is what the statement reports. The single-row
// path pays nothing: this runs only after a refusal.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace localdb {

namespace {

// The table of the database an UPDATE's SQL changes ("t_12" of "UPDATE main.t_12 AS ..."); empty
// for temporary tables and table variables, whose keys are part of their tables.
QString updatedTable(const QString &sql)
{
    static const QRegularExpression update(QStringLiteral("^UPDATE main\\.(t_\\d+)[ ]"));
    const auto m = update.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool isKeyViolation(const SqliteError &e)
{
    return e.code() == SQLITE_CONSTRAINT_UNIQUE || e.code() == SQLITE_CONSTRAINT_PRIMARYKEY;
}

} // namespace

bool BatchExecutor::rerunWithKeysAtEnd(const QString &sql, const QueryTranslator &translator,
                                       const SqliteError &refusal, const std::function<void(SqliteStatement &)> &run)
{
    const QString table = updatedTable(sql);
    if (table.isEmpty() || !isKeyViolation(refusal))
        return false;
    SqliteConnection &db = m_context.db();
    QStringList names;
    QStringList definitions;
    {
        auto q = db.prepare(QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'index' AND "
                                           "tbl_name = ?1 AND sql LIKE 'CREATE UNIQUE INDEX %'"));
        q.bind(1, table);
        while (q.step()) {
            names << q.text(0);
            definitions << q.text(1);
        }
    }
    if (names.isEmpty())
        return false;
    db.exec(QStringLiteral("SAVEPOINT kv_keys_at_end"));
    try {
        for (const QString &name : std::as_const(names))
            db.exec(QStringLiteral("DROP INDEX main.") + sqliteIdentifier(name));
        {
            auto statement = db.prepare(sql);
            translator.bindTo(statement);
            run(statement);
        }
        for (const QString &definition : std::as_const(definitions))
            db.exec(definition);
    } catch (const SqliteError &) {
        db.exec(QStringLiteral("ROLLBACK TO kv_keys_at_end"));
        db.exec(QStringLiteral("RELEASE kv_keys_at_end"));
        return false;
    }
    db.exec(QStringLiteral("RELEASE kv_keys_at_end"));
    return true;
}

} // namespace localdb
