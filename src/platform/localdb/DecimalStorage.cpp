#include "platform/localdb/DecimalStorage.h"

#include "platform/localdb/Catalogue.h"
#include "platform/localdb/ColumnUpgrades.h"
#include "platform/localdb/SqliteConnection.h"
#include "platform/localdb/SqliteQuoting.h"


namespace localdb {

namespace {

// The scale a column's values are kept at, -1 for a type that has none.
int keptScale(const ColumnDef &c)
{
    switch (c.type.type->column) {
    case ColumnType::Decimal:
        return c.type.xscale;
    case ColumnType::Money:
        return 4;
    default:
        return -1;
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
        const int scale = keptScale(c);
        if (scale < 0)
            continue;
        const QString name = sqliteIdentifier(c.name);
        const QString body = QStringLiteral(" ON %1 WHEN NEW.%2 IS NOT kv_cast_dec(NEW.%2, 38, %3, 'numeric', "
                                            "'numeric') BEGIN UPDATE %1 SET %2 = kv_cast_dec(%2, 38, %3, 'numeric', "
                                            "'numeric') WHERE rowid = NEW.rowid; END")
                                 .arg(bare, name)
                                 .arg(scale);
        db.exec(QStringLiteral("CREATE TRIGGER ") + triggerName(schema, bare, c.name, "insert") +
                QStringLiteral(" AFTER INSERT") + body);
        db.exec(QStringLiteral("CREATE TRIGGER ") + triggerName(schema, bare, c.name, "update") +
                QStringLiteral(" AFTER UPDATE OF ") + name + body);
    }
}

void addMissingDecimalRounding(SqliteConnection &db)
{
    // Decimal, numeric, money and smallmoney columns.
    const auto missing = columnsWithoutTrigger(db, "60, 106, 108, 122", [](const QString &bare, const QString &column) {
        return plainTriggerName(bare, column, "insert");
    });
    if (missing.isEmpty())
        return;
    upgradeWithoutWaiting(db, [&] {
        for (const auto &[id, c] : missing)
            addDecimalRounding(db, QStringLiteral("main.t_%1").arg(id), {c});
    });
}

void dropDecimalRounding(SqliteConnection &db, const QString &table, const QString &column)
{
    const auto [schema, bare] = schemaAndName(table);
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(schema, bare, column, "insert"));
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(schema, bare, column, "update"));
}

} // namespace localdb
