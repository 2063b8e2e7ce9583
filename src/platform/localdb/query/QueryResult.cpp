#include "platform/localdb/query/QueryResult.h"

#include <QScopeGuard>
#include <cmath>
#include <exception>

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/ExactNumerics.h"

#include "platform/localdb/execution/Variables.h"
#include "platform/localdb/query/QueryTranslator.h"
#include "platform/localdb/sqlite/SqliteError.h"
#include "platform/localdb/sqlite/SqliteStatement.h"
#include "platform/localdb/types/CollationOrder.h"
#include "platform/localdb/types/SqlTypes.h"

#include <QDateTime>
#include <QRegularExpression>
#include <sqlite3.h>

namespace localdb {

namespace {

// "nvarchar(128)" -> NVarChar, 128; "decimal(10,2)" -> Decimal, scale 2; "INTEGER" -> Int. False
// when the declared type is not one of ours. *scale is the scale a decimal or money column's
// values show (-1: as they are), a datetime2's fractional digits, and 0 for a smalldatetime.
bool columnFromDeclType(const QString &decl, Column *column, int *scale)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z_0-9]*)(?:\\s+blob)?\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"));
    const auto m = re.match(decl);
    if (!m.hasMatch())
        return false;
    const QString base = m.captured(1);
    const SqlType *type = SqlTypes::find(base);
    if (!type)
        return false;
    column->type = type->column;
    column->size = m.captured(2).isEmpty() || type->column == ColumnType::Decimal ? 0 : m.captured(2).toInt();
    if (type->column == ColumnType::Money)
        *scale = 4;
    else if (type->column == ColumnType::Decimal && !m.captured(2).isEmpty())
        *scale = m.captured(3).toInt();
    else if (type->xtype == 42)
        *scale = m.captured(2).isEmpty() ? 7 : m.captured(2).toInt();
    else if (type->column == ColumnType::SmallDateTime)
        *scale = 0; // whole minutes: shown without fractional seconds, as an expression of the type is
    return true;
}

QVariant valueOf(SqliteStatement &q, int i, const Column &column, int scale)
{
    const int storage = q.columnStorage(i);
    if (storage == SQLITE_NULL)
        return QVariant();
    switch (column.type) {
    case ColumnType::Int:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt: {
        // A column typed by its first row's value (an expression) may hold a bigint or a fraction
        // later: neither is cut to an int.
        if (storage == SQLITE_FLOAT)
            return QVariant(q.real(i));
        const qint64 v = q.integer(i);
        return v == qint64(int(v)) ? QVariant(int(v)) : QVariant(v);
    }
    case ColumnType::BigInt:
        return storage == SQLITE_FLOAT ? QVariant(q.real(i)) : QVariant(q.integer(i));
    case ColumnType::Bit:
        return QVariant(q.integer(i) != 0);
    case ColumnType::Float: {
        // The server's floats are finite: an expression that overflowed a double is 8115.
        const double d = q.real(i);
        if (!std::isfinite(d))
            raise(Messages::expressionOverflow(0, QStringLiteral("float")));
        return QVariant(d);
    }
    case ColumnType::Real: // the seven digits a single-precision value holds: 0.3333333
        return QVariant(QString::number(float(q.real(i)), 'g', 7).toDouble());
    case ColumnType::Decimal:
    case ColumnType::Money:
        if (scale >= 0) // the exact digits at the type's scale: 3.50, not 3.5
            return exact::shown(storage == SQLITE_TEXT ? QVariant(q.text(i)) : QVariant(q.real(i)), scale);
        return storage == SQLITE_TEXT ? QVariant(q.text(i)) : QVariant(q.real(i));
    case ColumnType::DateTime:
    case ColumnType::SmallDateTime: {
        // A datetime reaches the caller as a date-time. A smalldatetime, date, time, datetime2 or
        // datetimeoffset, whose digits a date-time would add to or cut, stays the text the server
        // shows ("2024-01-03 10:00:00", "10:00:00.1234567"); a catalogue date written as ISO text is read.
        const QString text = q.text(i);
        if (scale == 0) // a smalldatetime or datetime2(0) has no milliseconds to show
            return QVariant(text);
        QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (!dt.isValid() && text.size() == 19)
            dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid() && text.contains(u'T'))
            dt = QDateTime::fromString(text, Qt::ISODate);
        return dt.isValid() ? QVariant(dt) : QVariant(text);
    }
    case ColumnType::Binary:
    case ColumnType::VarBinary:
    case ColumnType::Image:
        return QVariant(q.blob(i));
    case ColumnType::Char:
    case ColumnType::NChar: {
        QString text = q.text(i);
        if (column.size > 0 && text.size() < column.size)
            text = text.leftJustified(column.size, u' ');
        return QVariant(text);
    }
    case ColumnType::SqlVariant: // each value of its own type
        if (storage == SQLITE_FLOAT)
            return QVariant(q.real(i));
        if (storage == SQLITE_BLOB)
            return QVariant(q.blob(i));
        [[fallthrough]];
    default:
        if (storage == SQLITE_INTEGER)
            return QVariant(q.integer(i));
        return QVariant(q.text(i));
    }
}

constexpr qsizetype kFirstChunkRows = 100;
constexpr qsizetype kChunkRows = 5000;

void deliver(const RowSink &sink, const QList<Column> &columns, QList<QVariantList> &rows, bool first)
{
    if (!sink(columns, rows, first))
        raise(Messages::queryCancelled(0));
    rows.clear();
}

} // namespace

namespace {

// A value of a result column of type from as CAST to a text writes it. (A DateTime column may be
// a date, datetime2 or time too, each written otherwise: its value is left as it is.)
QVariant textOfColumnValue(ColumnType from, const QVariant &value)
{
    const char *name = from == ColumnType::Money   ? "money"
                       : from == ColumnType::Float ? "float"
                       : from == ColumnType::Real  ? "real"
                                                   : nullptr;
    const SqlType *type = name ? SqlTypes::find(QLatin1String(name)) : nullptr;
    return type ? Variables::asText(SqlTypes::resolve(*type, {}), value) : value;
}

} // namespace

QVariant assignedValue(ColumnType from, const QVariant &value, ColumnType to, int line)
{
    if (value.isNull())
        return value;
    if (value.typeId() == QMetaType::Bool)
        return QVariant(qint64(value.toBool() ? 1 : 0));
    // A datetime's text (style 0) differs from a datetime2's, which this column type does not tell.
    if (SqlTypes::isText(to) && value.typeId() == QMetaType::QDateTime)
        raise(Messages::notSupported(line, QStringLiteral("FETCH of a datetime column into a text variable")));
    if (SqlTypes::isText(to))
        return textOfColumnValue(from, value);
    const bool integer =
        to == ColumnType::Int || to == ColumnType::BigInt || to == ColumnType::SmallInt || to == ColumnType::TinyInt;
    if (!integer || value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString().trimmed();
    if (from == ColumnType::Decimal) {
        const QString whole = text.section(u'.', 0, 0);
        return whole.isEmpty() || whole == QLatin1String("-") ? QVariant(qint64(0)) : QVariant(whole);
    }
    if (from == ColumnType::Money) {
        if (const std::optional<ExactDecimal> rounded = exact::parse(text, 0))
            return exact::toVariant(*rounded);
    }
    return value;
}

void flushResultSets(BatchResult &result, const RowSink &sink)
{
    if (!sink)
        return;
    for (ResultItem &item : result.items) {
        if (item.kind != ResultItem::ResultSet || item.streamed)
            continue;
        item.rowsAffected = item.rows.size();
        if (!item.rows.isEmpty())
            deliver(sink, item.columns, item.rows, true);
        item.streamed = true;
    }
}

namespace {

// Reads query's rows into item, handing them to the sink in chunks (delivered counts those
// handed over); typed: per column, whether its type is known before the first row.
// An expression has no declared type: its column takes the type of its first value that is not
// NULL (a LAG or a running STDEV is NULL on its first row); a column of NULLs only is nvarchar.
void typeUntypedColumns(SqliteStatement &query, ResultItem &item, QList<bool> &typed)
{
    for (int i = 0; i < item.columns.size(); ++i) {
        if (typed[i])
            continue;
        switch (query.columnStorage(i)) {
        case SQLITE_NULL:
            item.columns[i].type = ColumnType::NVarChar;
            continue;
        case SQLITE_INTEGER: {
            const qint64 v = query.integer(i);
            item.columns[i].type = v == qint64(int(v)) ? ColumnType::Int : ColumnType::BigInt;
            break;
        }
        case SQLITE_FLOAT:
            item.columns[i].type = ColumnType::Float;
            break;
        case SQLITE_BLOB:
            item.columns[i].type = ColumnType::VarBinary;
            break;
        default:
            item.columns[i].type = ColumnType::NVarChar;
            break;
        }
        typed[i] = true;
    }
}

void readRows(SqliteStatement &query, ResultItem &item, const RowSink &sink, const QList<int> &scales,
              QList<bool> typed, qint64 &delivered)
{
    const int n = query.columnCount();
    while (query.step()) {
        // A row that compared a character whose order is not known (CollationOrder.h) ends the
        // statement, as SQLite ends it for the rows after.
        if (uncertainLetter() != 0)
            throw SqliteError(SQLITE_INTERRUPT, QStringLiteral("interrupted"));
        typeUntypedColumns(query, item, typed);
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << valueOf(query, i, item.columns[i], scales[i]);
        item.rows << row;
        if (sink && item.rows.size() >= (delivered == 0 ? kFirstChunkRows : kChunkRows)) {
            const bool firstChunk = delivered == 0;
            delivered += item.rows.size();
            deliver(sink, item.columns, item.rows, firstChunk);
        }
    }
}

} // namespace

ResultItem readResultSet(SqliteStatement &query, const QStringList &columnNames, const RowSink &sink,
                         const QList<int> &columnScales, ResultItem *partial)
{
    ResultItem item;
    item.kind = ResultItem::ResultSet;
    const int n = query.columnCount();
    QList<bool> typed;
    QList<int> scales;
    for (int i = 0; i < n; ++i) {
        Column c;
        c.name = i < columnNames.size() ? columnNames[i] : query.columnName(i);
        if (c.name.startsWith(QueryTranslator::namelessPrefix()))
            c.name.clear();
        int scale = -1;
        typed << columnFromDeclType(query.columnDeclType(i), &c, &scale);
        if (!typed.last() && columnScales.value(i, -1) == kRealValues) {
            c.type = ColumnType::Real;
            typed.last() = true;
        } else if (!typed.last() && columnScales.value(i, -1) == kBinaryValues) {
            c.type = ColumnType::VarBinary;
            typed.last() = true;
        } else if (!typed.last() && columnScales.value(i, -1) >= 0) {
            c.type = ColumnType::Decimal;
            scale = columnScales[i];
            typed.last() = true;
        }
        scales << scale;
        item.columns << c;
    }
    qint64 delivered = 0;
    // The rows read so far, delivered as a whole result set.
    auto finish = [&] {
        item.rowsAffected = delivered + item.rows.size();
        if (sink) {
            if (!item.rows.isEmpty())
                deliver(sink, item.columns, item.rows, delivered == 0);
            item.streamed = true;
        }
    };
    try {
        readRows(query, item, sink, scales, typed, delivered);
    } catch (...) {
        if (partial) {
            finish();
            *partial = item;
        }
        throw;
    }
    finish();
    return item;
}

} // namespace localdb
