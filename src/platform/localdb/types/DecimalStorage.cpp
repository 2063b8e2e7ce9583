#include "platform/localdb/types/DecimalStorage.h"

#include "platform/localdb/catalogue/Catalogue.h"
#include "platform/localdb/catalogue/ColumnUpgrades.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"
#include "platform/localdb/types/ExactNumerics.h"


namespace localdb {

namespace {

// A text column keeps at most its length: the blanks beyond it are dropped (the column's CHECK
// refused other characters there, 2628); a char or nchar column pads to its length, as the server
// stores it, so that the value reads padded inside expressions too ('ab' + '|' is 'ab |').
QString keptText(const ColumnDef &c, const QString &value)
{
    if (c.type.length <= 0)
        return {};
    const int length = c.type.length / (c.type.type->wide ? 2 : 1);
    const ColumnType kind = c.type.type->column;
    if (kind == ColumnType::VarChar || kind == ColumnType::NVarChar)
        return QStringLiteral("iif(length(%1) > %2, substr(%1, 1, %2), %1)").arg(value).arg(length);
    return QStringLiteral("iif(length(%1) = %2, %1, substr(%1 || '%3', 1, %2))")
        .arg(value)
        .arg(length)
        .arg(QString(length, u' '));
}

// The SQL of the value a column of c's type keeps of the value value: a decimal or money value at
// its scale, a real value at single precision, an integer's whole part, a bit 0 or 1, a text at
// its length; empty for a type that keeps what it is given.
QString keptValue(const ColumnDef &c, const QString &value, DecimalColumn kept = DecimalColumn::NearestDouble)
{
    const auto rounded = [&](int scale) {
        if (kept == DecimalColumn::ExactDigits && keepsExactDigits(c.type))
            return QStringLiteral("kv_column_dec(%1, %2, 1)").arg(value).arg(scale);
        return QStringLiteral("kv_column_dec(%1, %2)").arg(value).arg(scale);
    };
    switch (c.type.type->column) {
    case ColumnType::Decimal:
        return rounded(c.type.xscale);
    case ColumnType::Money:
        return rounded(4);
    case ColumnType::Real:
        return QStringLiteral("kv_real(%1)").arg(value);
    case ColumnType::Bit:
        // Any other number is 1, 'TRUE' and 'FALSE' their bits, another text 245 (kv_cast_bit).
        return QStringLiteral("iif(%1 IN (0, 1), %1, kv_cast_bit(%1))").arg(value);
    case ColumnType::Char:
    case ColumnType::NChar:
    case ColumnType::VarChar:
    case ColumnType::NVarChar:
        return keptText(c, value);
    default:
        break;
    }
    // A fraction written into an integer column keeps its whole part (2.7 is 2); the column's CHECK
    // refused what does not fit before.
    if (const auto integer = integerTypeOf(c.type.type->column))
        return QStringLiteral("iif(typeof(%1) = 'real', kv_cast_int(%1, %2, 'numeric'), %1)").arg(value).arg(int(*integer));
    return {};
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

bool keepsExactDigits(const ResolvedType &type)
{
    const ColumnType kind = type.type->column;
    return (kind == ColumnType::Decimal && type.xprec > 15) || (kind == ColumnType::Money && type.type->xtype != 122);
}

void addDecimalRounding(SqliteConnection &db, const QString &table, const QList<ColumnDef> &columns,
                        DecimalColumn keptAs)
{
    const auto [schema, bare] = triggerSchemaAndName(table);
    for (const ColumnDef &c : columns) {
        const QString name = sqliteIdentifier(c.name);
        const QString kept = keptValue(c, QStringLiteral("NEW.") + name, keptAs);
        if (kept.isEmpty() || c.computed()) // a computed value is not written
            continue;
        // Compared byte by byte: a text column's own collation takes 'ab' and 'ab  ' for one value.
        const QString body = QStringLiteral(" ON %1 WHEN NEW.%2 COLLATE BINARY IS NOT %3 BEGIN UPDATE %1 SET %2 = %4 "
                                            "WHERE rowid = NEW.rowid; END")
                                 .arg(bare, name, kept, keptValue(c, name, keptAs));
        db.exec(QStringLiteral("CREATE TRIGGER ") + triggerName(schema, bare, c.name, "insert") +
                QStringLiteral(" AFTER INSERT") + body);
        db.exec(QStringLiteral("CREATE TRIGGER ") + triggerName(schema, bare, c.name, "update") +
                QStringLiteral(" AFTER UPDATE OF ") + name + body);
    }
}

void addMissingDecimalRounding(SqliteConnection &db)
{
    // Decimal, numeric, money, smallmoney and real columns (a column type that keeps its value as
    // written has no trigger).
    auto missing = columnsWithoutTrigger(db, "59, 60, 106, 108, 122", [](const QString &bare, const QString &column) {
        return plainTriggerName(bare, column, "insert");
    });
    missing.removeIf([](const std::pair<qint64, ColumnDef> &m) { return keptValue(m.second, m.second.name).isEmpty(); });
    if (missing.isEmpty())
        return;
    upgradeWithoutWaiting(db, [&] {
        for (const auto &[id, c] : missing)
            addDecimalRounding(db, QStringLiteral("main.t_%1").arg(id), {c}, DecimalColumn::NearestDouble);
    });
}

void dropDecimalRounding(SqliteConnection &db, const QString &table, const QString &column)
{
    const auto [schema, bare] = triggerSchemaAndName(table);
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(schema, bare, column, "insert"));
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(schema, bare, column, "update"));
}

} // namespace localdb
