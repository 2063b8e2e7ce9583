#include "platform/localdb/types/RowVersion.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/ColumnUpgrades.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QtEndian>

namespace localdb {

namespace {

// A new database's first row version is the one after 2000, as the server's.
constexpr qint64 kFirstVersion = 2000;

bool isRowVersion(const ColumnDef &c)
{
    return c.type.type->xtype == 189;
}

QString plainTriggerName(const QString &bare, const QString &column, const char *event)
{
    return QStringLiteral("kv_rowversion_%1_%2_%3").arg(QLatin1String(event), QString(bare).remove(u'"'), column.toLower());
}

void createCounter(SqliteConnection &db, const QString &schema)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1kv_rowversion (last INTEGER NOT NULL)").arg(schema));
    db.exec(QStringLiteral("INSERT INTO %1kv_rowversion (last) SELECT %2 WHERE NOT EXISTS (SELECT 1 FROM "
                           "%1kv_rowversion)")
                .arg(schema)
                .arg(kFirstVersion));
}

} // namespace

void addRowVersion(SqliteConnection &db, const QString &table, const QList<ColumnDef> &columns, bool fill)
{
    const auto [schema, bare] = triggerSchemaAndName(table);
    for (const ColumnDef &c : columns) {
        if (!isRowVersion(c))
            continue;
        createCounter(db, schema);
        const QString name = sqliteIdentifier(c.name);
        const QString current = QStringLiteral("kv_cast_binary((SELECT last FROM kv_rowversion), 'integer', 8, 8, 1)");
        const QString next = QStringLiteral("UPDATE kv_rowversion SET last = last + 1; UPDATE %1 SET %2 = %3 WHERE "
                                            "rowid = NEW.rowid;")
                                 .arg(bare, name, current);
        auto trigger = [&](const char *event, const QString &rest) {
            db.exec(QStringLiteral("CREATE TRIGGER %1%2 %3").arg(schema, sqliteIdentifier(plainTriggerName(bare, c.name, event)), rest));
        };
        // A value of the statement's own is refused; the one the trigger below writes is the
        // database's last version.
        trigger("written", QStringLiteral("BEFORE INSERT ON %1 WHEN NEW.%2 IS NOT NULL BEGIN SELECT RAISE(ABORT, "
                                          "'kv_timestamp_insert'); END")
                               .arg(bare, name));
        trigger("set", QStringLiteral("BEFORE UPDATE OF %2 ON %1 WHEN NEW.%2 IS NOT %3 BEGIN SELECT RAISE(ABORT, "
                                      "'kv_timestamp_update'); END")
                           .arg(bare, name, current));
        trigger("insert", QStringLiteral("AFTER INSERT ON %1 BEGIN %2 END").arg(bare, next));
        // The version written by the insert trigger's own update is no change of the row.
        trigger("update", QStringLiteral("AFTER UPDATE ON %1 WHEN NEW.%2 IS OLD.%2 BEGIN %3 END").arg(bare, name, next));
        if (fill) // each row written again, the column left to the trigger
            db.exec(QStringLiteral("UPDATE %1 SET rowid = rowid").arg(table));
    }
}

void addMissingRowVersion(SqliteConnection &db)
{
    const auto missing = columnsWithoutTrigger(db, "189", [](const QString &bare, const QString &column) {
        return plainTriggerName(bare, column, "insert");
    });
    if (missing.isEmpty())
        return;
    upgradeWithoutWaiting(db, [&] {
        for (const auto &[id, c] : missing)
            addRowVersion(db, QStringLiteral("main.t_%1").arg(id), {c}, true);
    });
}

void dropRowVersion(SqliteConnection &db, const QString &table, const QString &column)
{
    const auto [schema, bare] = triggerSchemaAndName(table);
    for (const char *event : {"written", "set", "insert", "update"})
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + schema +
                sqliteIdentifier(plainTriggerName(bare, column, event)));
}

QByteArray lastRowVersion(SqliteConnection &db)
{
    qint64 last = kFirstVersion;
    if (db.prepare(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE name = 'kv_rowversion'")).step()) {
        auto q = db.prepare(QStringLiteral("SELECT last FROM main.kv_rowversion"));
        if (q.step())
            last = q.integer(0);
    }
    QByteArray bytes(8, '\0');
    qToBigEndian(last, bytes.data());
    return bytes;
}

} // namespace localdb
