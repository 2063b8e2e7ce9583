// The indexes on texts of database files made before texts ordered signs before digits, rebuilt
// as a session opens or attaches them.

#include "platform/localdb/catalogue/ColumnUpgrades.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/CollationOrder.h"

namespace localdb {

namespace {

int fileVersion(SqliteConnection &db, const QString &schema)
{
    auto v = db.prepare(QStringLiteral("PRAGMA %1.user_version").arg(sqliteIdentifier(schema)));
    return v.step() ? int(v.integer(0)) : kTextOrderVersion;
}

// The tables of schema that hold a column or an index under one of our text collations (an
// index's expression may name one its column has not).
QStringList tablesWithTextCollations(SqliteConnection &db, const QString &schema)
{
    auto q = db.prepare(QStringLiteral("SELECT DISTINCT tbl_name FROM %1.sqlite_master WHERE type IN ('table', "
                                       "'index') AND (instr(upper(sql), 'KV_CI') > 0 OR instr(upper(sql), "
                                       "'KV_CS_AS') > 0)")
                            .arg(sqliteIdentifier(schema)));
    QStringList tables;
    while (q.step())
        tables << q.text(0);
    return tables;
}

} // namespace

void upgradeTextOrder(SqliteConnection &db, const QString &schema)
{
    if (db.inTransaction() || fileVersion(db, schema) >= kTextOrderVersion)
        return;
    const QString file = sqliteIdentifier(schema);
    upgradeWithoutWaiting(db, [&] {
        // Read again under the write lock: another session may have upgraded the file meanwhile.
        if (fileVersion(db, schema) >= kTextOrderVersion)
            return;
        for (const QString &table : tablesWithTextCollations(db, schema))
            db.exec(QStringLiteral("REINDEX %1.%2").arg(file, sqliteIdentifier(table)));
        db.exec(QStringLiteral("PRAGMA %1.user_version = %2").arg(file).arg(kTextOrderVersion));
    });
}

} // namespace localdb
