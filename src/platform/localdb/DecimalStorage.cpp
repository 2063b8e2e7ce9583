#include "platform/localdb/DecimalStorage.h"

#include "platform/localdb/Catalogue.h"
#include "platform/localdb/SqliteConnection.h"
#include "platform/localdb/SqliteError.h"
#include "platform/localdb/SqliteQuoting.h"
#include "platform/localdb/WriteTransaction.h"

#include <QSet>
#include <sqlite3.h>

namespace localdb {

namespace {

// The SQL of the value a column of c's type keeps of the value value: a decimal or money value at
// its scale, a real value at single precision; empty for a type that keeps what it is given.
QString keptValue(const ColumnDef &c, const QString &value)
{
    const auto rounded = [&](int scale) {
        return QStringLiteral("kv_cast_dec(%1, 38, %2, 'numeric', 'numeric')").arg(value).arg(scale);
    };
    switch (c.type.type->column) {
    case ColumnType::Decimal:
        return rounded(c.type.xscale);
    case ColumnType::Money:
        return rounded(4);
    case ColumnType::Real:
        return QStringLiteral("kv_real(%1)").arg(value);
    default:
        return {};
    }
}

// A trigger lives in its table's schema and names the table without it: the schema with its dot,
// and the bare name.
std::pair<QString, QString> schemaAndName(const QString &table)
{
    const qsizetype dot = table.indexOf(u'.');
    return {dot < 0 ? QString() : table.left(dot + 1), dot < 0 ? table : table.mid(dot + 1)};
}

// One column's triggers are named by its table and (lower-case) name, so DROP COLUMN finds them.
QString plainTriggerName(const QString &bare, const QString &column, const char *event)
{
    return QStringLiteral("kv_round_%1_%2_%3").arg(QLatin1String(event), QString(bare).remove(u'"'), column.toLower());
}

QString triggerName(const QString &schema, const QString &bare, const QString &column, const char *event)
{
    return schema + sqliteIdentifier(plainTriggerName(bare, column, event));
}

} // namespace

void addDecimalRounding(SqliteConnection &db, const QString &table, const QList<ColumnDef> &columns)
{
    const auto [schema, bare] = schemaAndName(table);
    for (const ColumnDef &c : columns) {
        const QString name = sqliteIdentifier(c.name);
        const QString kept = keptValue(c, QStringLiteral("NEW.") + name);
        if (kept.isEmpty())
            continue;
        const QString body = QStringLiteral(" ON %1 WHEN NEW.%2 IS NOT %3 BEGIN UPDATE %1 SET %2 = %4 WHERE rowid = "
                                            "NEW.rowid; END")
                                 .arg(bare, name, kept, keptValue(c, name));
        db.exec(QStringLiteral("CREATE TRIGGER ") + triggerName(schema, bare, c.name, "insert") +
                QStringLiteral(" AFTER INSERT") + body);
        db.exec(QStringLiteral("CREATE TRIGGER ") + triggerName(schema, bare, c.name, "update") +
                QStringLiteral(" AFTER UPDATE OF ") + name + body);
    }
}

void addMissingDecimalRounding(SqliteConnection &db)
{
    // Decimal, money and real columns of user tables (their user types name the system type).
    QList<std::pair<qint64, ColumnDef>> missing;
    {
        QSet<QString> triggers;
        auto t = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                                           "'kv\\_round\\_insert\\_%' ESCAPE '\\'"));
        while (t.step())
            triggers.insert(t.text(0));
        auto q = db.prepare(QStringLiteral("SELECT o.id, c.name, c.xusertype, c.length, c.xprec, c.xscale FROM "
                                           "syscolumns c JOIN sysobjects o ON o.id = c.id WHERE o.xtype = 'U' AND "
                                           "c.number = 0 AND c.xtype IN (59, 60, 106, 108, 122)"));
        while (q.step()) {
            const SqlType *type = SqlTypes::findByUserType(int(q.integer(2)));
            if (!type)
                continue;
            ColumnDef c;
            c.name = q.text(1);
            c.type = ResolvedType{type, int(q.integer(3)), int(q.integer(4)), int(q.integer(5))};
            const QString bare = QStringLiteral("t_%1").arg(q.integer(0));
            if (!keptValue(c, c.name).isEmpty() && !triggers.contains(plainTriggerName(bare, c.name, "insert")))
                missing.append({q.integer(0), c});
        }
    }
    if (missing.isEmpty())
        return;
    // No waiting for another session's write: the next session that opens the file adds them.
    sqlite3_busy_timeout(db.handle(), 0);
    try {
        WriteTransaction tx(db);
        for (const auto &[id, c] : missing)
            addDecimalRounding(db, QStringLiteral("main.t_%1").arg(id), {c});
        tx.commit();
    } catch (const SqliteError &) {
        // Busy or read-only.
    }
    sqlite3_busy_timeout(db.handle(), SqliteConnection::kBusyTimeoutMs);
}

void dropDecimalRounding(SqliteConnection &db, const QString &table, const QString &column)
{
    const auto [schema, bare] = schemaAndName(table);
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(schema, bare, column, "insert"));
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(schema, bare, column, "update"));
}

} // namespace localdb
