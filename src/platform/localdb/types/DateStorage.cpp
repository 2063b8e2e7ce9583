#include "platform/localdb/types/DateStorage.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/ColumnUpgrades.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QRegularExpression>

namespace localdb {

namespace {

// How a trigger reads a column's value. A table made before date columns had BLOB affinity turned
// a text such as '20240103' into the number 20240103, too large to be a count of days: such a
// number is read as the yyyymmdd text it was written as.
enum class Affinity { Blob, Numeric };

QString valueRead(const QString &value, Affinity affinity)
{
    if (affinity == Affinity::Blob)
        return value;
    return QStringLiteral("CASE WHEN typeof(%1) = 'integer' AND %1 BETWEEN 10000101 AND 99991231 THEN CAST(%1 AS "
                          "TEXT) ELSE %1 END")
        .arg(value);
}

QString storedForm(const QString &value, const QString &type, Affinity affinity)
{
    if (type == QLatin1String("xml"))
        return QStringLiteral("kv_xml_check(%1)").arg(value);
    return QStringLiteral("kv_convert(%1, %2, NULL)").arg(valueRead(value, affinity), sqliteLiteral(type));
}

// Named by the table and the (lower-case) column, so that DROP COLUMN finds them.
QString plainTriggerName(const QString &bare, const QString &column, const char *event)
{
    return QStringLiteral("kv_date_%1_%2_%3").arg(QLatin1String(event), QString(bare).remove(u'"'), column.toLower());
}

void addTriggers(SqliteConnection &db, const QString &table, const ColumnDef &c, Affinity affinity)
{
    // An xml column keeps its values in the server's form the same way, refusing what does not parse.
    const QString type = SqlTypes::isXml(c.type) ? QStringLiteral("xml") : storedDateType(c.type);
    if (type.isEmpty())
        return;
    const auto [schema, bare] = triggerSchemaAndName(table);
    const QString name = sqliteIdentifier(c.name);
    const QString body = QStringLiteral(" ON %1 WHEN NEW.%2 IS NOT %3 BEGIN UPDATE %1 SET %2 = %4 WHERE rowid = "
                                        "NEW.rowid; END")
                             .arg(bare, name, storedForm(QStringLiteral("NEW.") + name, type, affinity),
                                  storedForm(name, type, affinity));
    db.exec(QStringLiteral("CREATE TRIGGER ") + schema + sqliteIdentifier(plainTriggerName(bare, c.name, "insert")) +
            QStringLiteral(" AFTER INSERT") + body);
    db.exec(QStringLiteral("CREATE TRIGGER ") + schema + sqliteIdentifier(plainTriggerName(bare, c.name, "update")) +
            QStringLiteral(" AFTER UPDATE OF ") + name + body);
}

} // namespace

QString storedDateType(const ResolvedType &type)
{
    if (!type.type)
        return {};
    const QString name = QString::fromLatin1(type.type->name);
    if (name == QLatin1String("datetime") || name == QLatin1String("smalldatetime") || name == QLatin1String("date"))
        return name;
    if (name == QLatin1String("time") || name == QLatin1String("datetime2") || name == QLatin1String("datetimeoffset"))
        return QStringLiteral("%1(%2)").arg(name).arg(type.xscale);
    return {};
}

QString dateDeclarationSuffix(const ResolvedType &type)
{
    const QString stored = storedDateType(type);
    if (stored.isEmpty())
        return {};
    const qsizetype open = stored.indexOf(u'(');
    // SQLite takes a type's arguments after its last word only.
    return QStringLiteral(" blob") + (open < 0 ? QString() : stored.mid(open));
}

QString storedDateValue(const QString &sql, const QString &declared)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z_0-9]*)(\\s+blob)?\\s*(?:\\(\\s*(\\d+)\\s*\\))?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declared);
    const SqlType *type = m.hasMatch() ? SqlTypes::find(m.captured(1)) : nullptr;
    if (!type)
        return sql;
    const QString stored =
        storedDateType(SqlTypes::resolve(*type, m.captured(3).isEmpty() ? QList<int>{} : QList<int>{m.captured(3).toInt()}));
    if (stored.isEmpty())
        return sql;
    return storedForm(sql, stored, m.captured(2).isEmpty() ? Affinity::Numeric : Affinity::Blob);
}

void addDateStorage(SqliteConnection &db, const QString &table, const QList<ColumnDef> &columns)
{
    for (const ColumnDef &c : columns) {
        if (!c.computed()) // a computed value is not written
            addTriggers(db, table, c, Affinity::Blob);
    }
}

void addMissingDateStorage(SqliteConnection &db)
{
    // date, time, datetime2, datetimeoffset, smalldatetime and datetime columns.
    const auto missing = columnsWithoutTrigger(db, "40, 41, 42, 43, 58, 61", [](const QString &bare, const QString &column) {
        return plainTriggerName(bare, column, "insert");
    });
    if (missing.isEmpty())
        return;
    upgradeWithoutWaiting(db, [&] {
        for (const auto &[id, c] : missing) {
            const QString table = QStringLiteral("main.t_%1").arg(id);
            addTriggers(db, table, c, Affinity::Numeric);
            // A value that is no date of its type stays as it is: the table was written before
            // such values were refused.
            const QString name = sqliteIdentifier(c.name);
            db.exec(QStringLiteral("UPDATE %1 SET %2 = kv_try_convert(%3, %4, NULL) WHERE kv_try_convert(%3, %4, "
                                   "NULL) IS NOT NULL")
                        .arg(table, name, valueRead(name, Affinity::Numeric), sqliteLiteral(storedDateType(c.type))));
        }
    });
}

void dropDateStorage(SqliteConnection &db, const QString &table, const QString &column)
{
    const auto [schema, bare] = triggerSchemaAndName(table);
    for (const char *event : {"insert", "update"})
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + schema +
                sqliteIdentifier(plainTriggerName(bare, column, event)));
}

} // namespace localdb
