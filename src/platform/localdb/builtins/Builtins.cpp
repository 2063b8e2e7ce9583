#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/types/ExactNumerics.h"
#include "platform/localdb/builtins/ParseCultures.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryRowLimits.h"
#include "platform/localdb/types/ValueFormats.h"

#include <algorithm>
#include <cmath>
#include <sqlite3.h>

namespace localdb {

QVariant argumentValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return {};
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

void resultValue(sqlite3_context *ctx, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_result_null(ctx);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        sqlite3_result_int64(ctx, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_result_double(ctx, value.toDouble());
        break;
    default: {
        if (value.isNull()) {
            sqlite3_result_null(ctx);
            break;
        }
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

std::optional<QString> scaledNumber(sqlite3_value *value, int scale)
{
    if (sqlite3_value_type(value) == SQLITE_INTEGER) {
        const QString digits = QString::number(sqlite3_value_int64(value));
        return scale > 0 ? digits + u'.' + QString(scale, u'0') : digits;
    }
    if (scale < 0)
        return std::nullopt;
    return QString::number(sqlite3_value_double(value), 'f', scale);
}

void resultError(sqlite3_context *ctx, const ServerMessage &m)
{
    // An error of a module's body (a function's) keeps where it stood: its line and the module
    // with its schema.
    const QByteArray text =
        (m.procedure.isEmpty() ? QStringLiteral("kv_error %1 %2 %3").arg(m.number).arg(m.severity).arg(m.text)
                               : QStringLiteral("kv_error_in %1 %2 %3 %4\x1f%5\x1f%6")
                                     .arg(m.number)
                                     .arg(m.severity)
                                     .arg(m.line)
                                     .arg(m.schema, m.procedure, m.text))
            .toUtf8();
    sqlite3_result_error(ctx, text.constData(), int(text.size()));
}

qint64 integerArgument(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const QString text = argumentValue(v).toString();
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok)
            raise(Messages::error(245, 16, 0,
                                  QStringLiteral("Conversion failed when converting the varchar value '%1' to data "
                                                 "type int.")
                                      .arg(text)));
        return n;
    }
    if (sqlite3_value_type(v) == SQLITE_BLOB) // 0x263A: the binary value's last bytes, as CAST to int reads them
        return binaryInteger(argumentValue(v).toByteArray(), IntegerType::Int);
    return sqlite3_value_int64(v);
}

namespace {

// Text of a value as CONCAT joins it: NULL is "".
QString concatText(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL ? QString() : argumentValue(v).toString();
}

void concat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QString s;
    for (int a = 0; a < argc; ++a)
        s += concatText(argv[a]);
    resultValue(ctx, s);
}

void choose(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2) {
        resultError(ctx,
                    Messages::error(174, 15, 0, QStringLiteral("The choose function requires 2 or more arguments.")));
        return;
    }
    const QVariant index = argumentValue(argv[0]);
    // A decimal or float index converts to int as CAST does: it is cut, not rounded (2.9 is 2).
    const qint64 n = index.isNull()                             ? 0
                     : index.typeId() == QMetaType::Double ? qint64(std::trunc(index.toDouble()))
                                                                : index.toLongLong();
    if (n < 1 || n >= argc)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, argv[n]);
}

void dateFromParts(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int a = 0; a < 3; ++a) {
        if (sqlite3_value_type(argv[a]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    const QDate d(int(sqlite3_value_int64(argv[0])), int(sqlite3_value_int64(argv[1])),
                  int(sqlite3_value_int64(argv[2])));
    if (!d.isValid() || d.year() < 1) {
        resultError(ctx, Messages::error(289, 16, 0,
                                         QStringLiteral("Cannot construct data type date, some of the arguments have "
                                                        "values which are not valid.")));
        return;
    }
    resultValue(ctx, ValueFormats::dateText(d));
}

void endOfMonth(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const QVariant start = argumentValue(argv[0]);
        if (start.isNull() || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString date = ValueFormats::convert(start, QStringLiteral("date"), 0).toString();
        const QDate d = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
        // A month past 9999-12 or before 0001-01 overflows the date, as DATEADD's does.
        const qint64 month = qint64(d.year()) * 12 + d.month() - 1 + (argc > 1 ? sqlite3_value_int64(argv[1]) : 0);
        if (month < 12 || month >= 10000 * 12)
            raise(Messages::error(517, 16, 0, QStringLiteral("Adding a value to a 'date' column caused an overflow.")));
        const QDate first(int(month / 12), int(month % 12) + 1, 1);
        resultValue(ctx, ValueFormats::dateText(QDate(first.year(), first.month(), first.daysInMonth())));
    });
}

// YEAR, MONTH and DAY: the part of a date or date-time value, NULL for NULL, and the server's
// conversion error for a text that is no date.
template <int (QDate::*part)() const> void datePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const QVariant value = argumentValue(argv[0]);
        if (value.isNull()) {
            sqlite3_result_null(ctx);
            return;
        }
        // A number is a datetime of that many days after 1900-01-01 (YEAR(0) is 1900), as the
        // server reads it; date itself takes no numbers.
        const bool number = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
        const QString type = number ? QStringLiteral("datetime") : QStringLiteral("date");
        const QString date = ValueFormats::convert(value, type, 0).toString().left(10);
        resultValue(ctx, (QDate::fromString(date, QStringLiteral("yyyy-MM-dd")).*part)());
    });
}

// CEILING (up) or FLOOR of a decimal of more than 15 digits, which travels as the text of its
// digits: the whole number next to it, exact; nothing for a text that is no such number.
std::optional<QVariant> exactWholeNumber(sqlite3_value *value, bool up)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value))).trimmed();
    const qsizetype dot = text.indexOf(u'.');
    const auto d = exact::parse(text, dot < 0 ? 0 : int(qMin<qsizetype>(38, text.size() - dot - 1)));
    if (!d)
        return std::nullopt;
    ExactDecimal whole = exact::rescaled(*d, 0, true);
    if (exact::rescaled(whole, d->scale).units != d->units && (up ? d->units > 0 : d->units < 0))
        whole.units += up ? 1 : -1;
    return exact::toVariant(whole);
}

// CEILING and FLOOR keep an integer argument an integer, as the server does.
template <double (*round)(double), bool up> void rounding(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        if (const auto exactWhole = exactWholeNumber(argv[0], up)) {
            resultValue(ctx, *exactWhole);
            return;
        }
    }
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        break;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        break;
    default:
        sqlite3_result_double(ctx, round(sqlite3_value_double(argv[0])));
    }
}

void convertWithStyle(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const QVariant style = argumentValue(argv[2]);
        resultValue(ctx, ValueFormats::convert(argumentValue(argv[0]), argumentValue(argv[1]).toString(),
                                               style.isNull() ? 0 : style.toInt()));
    });
}

void tryConvert(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        const QVariant style = argumentValue(argv[2]);
        resultValue(ctx, ValueFormats::convert(argumentValue(argv[0]), argumentValue(argv[1]).toString(),
                                               style.isNull() ? 0 : style.toInt()));
    } catch (const ServerError &e) {
        // What does not convert is NULL; a conversion the embedded server does not run stays an error.
        if (e.message().number == 40517)
            resultError(ctx, e.message());
        else
            sqlite3_result_null(ctx);
    }
}

// kv_parse(text, type, culture, try): PARSE and TRY_PARSE (try 1: NULL for a text that does not
// parse, where PARSE raises 9819).
void parse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const QVariant value = argumentValue(argv[0]);
        const QString type = argumentValue(argv[1]).toString();
        const QString culture = argumentValue(argv[2]).toString();
        if (argumentValue(argv[2]).isNull())
            raise(Messages::notSupported(0, QStringLiteral("PARSE with a NULL culture")));
        if (value.isNull()) {
            sqlite3_result_null(ctx);
            return;
        }
        if (value.typeId() != QMetaType::QString)
            raise(Messages::notSupported(0, QStringLiteral("PARSE of a value that is no character string")));
        const std::optional<QString> text = ValueFormats::parseInCulture(value.toString(), type, culture);
        if (text) {
            resultValue(ctx, ValueFormats::convert(*text, type, 0));
        } else if (sqlite3_value_int(argv[3]) != 0) {
            sqlite3_result_null(ctx);
        } else {
            raise(Messages::error(
                9819, 16, 0,
                QStringLiteral("Error converting string value '%1' into data type %2 using culture '%3'.")
                    .arg(value.toString(), type.section(u'(', 0, 0).toLower(), culture)));
        }
    });
}

void format(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const QVariant value = argumentValue(argv[0]);
        const QVariant pattern = argumentValue(argv[1]);
        const QString culture = argc > 2 ? argumentValue(argv[2]).toString() : QString();
        if (value.isNull() || pattern.isNull()) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::optional<QString> text = ValueFormats::formatInCulture(value, pattern.toString(), culture);
        resultValue(ctx, text ? QVariant(*text) : QVariant());
    });
}

// STRING_AGG: the values of a group with their sort keys, joined when the group ends.
struct Aggregation
{
    struct Row
    {
        QString value;
        QVariantList keys;
    };
    QList<Row> rows;
    QList<bool> descending;
    QList<LetterCase> letters; // how each key's texts compare
    QList<TextSort> sorts;
    QString separator;
};

int compareKeys(const QVariant &a, const QVariant &b, LetterCase letters, TextSort sort)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : a.isNull() ? -1 : 1;
    const bool numbers = a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString;
    if (numbers)
        return a.toDouble() < b.toDouble() ? -1 : a.toDouble() > b.toDouble() ? 1 : 0;
    return compareUnderCollation(letters, a.toString(), b.toString(), sort);
}

// A key's order as the translator writes it: A or D, then C for a case-sensitive collation's
// dictionary order, B for a binary one's code points or W for the default one's over Unicode texts.
LetterCase keyLetters(const QString &order)
{
    return order.endsWith(u'C') ? LetterCase::Dictionary
           : order.endsWith(u'B') ? LetterCase::CodePoint
                                  : LetterCase::Insensitive;
}

void stringAggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto **slot = static_cast<Aggregation **>(sqlite3_aggregate_context(ctx, sizeof(Aggregation *)));
    if (!slot)
        return;
    if (!*slot)
        *slot = new Aggregation;
    Aggregation &agg = **slot;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    Aggregation::Row row;
    row.value = argumentValue(argv[0]).toString();
    agg.separator = concatText(argv[1]);
    agg.descending.clear();
    agg.letters.clear();
    agg.sorts.clear();
    for (int a = 2; a + 1 < argc; a += 2) {
        const QString order = argumentValue(argv[a]).toString();
        agg.descending << order.startsWith(u'D');
        agg.letters << keyLetters(order);
        agg.sorts << (order.endsWith(u'W') ? TextSort::Word : TextSort::String);
        row.keys << argumentValue(argv[a + 1]);
    }
    agg.rows << row;
}

void stringAggFinal(sqlite3_context *ctx)
{
    auto **slot = static_cast<Aggregation **>(sqlite3_aggregate_context(ctx, 0));
    if (!slot || !*slot || (*slot)->rows.isEmpty()) {
        sqlite3_result_null(ctx);
        if (slot)
            delete *slot;
        return;
    }
    Aggregation *agg = *slot;
    std::stable_sort(agg->rows.begin(), agg->rows.end(), [agg](const Aggregation::Row &x, const Aggregation::Row &y) {
        for (int k = 0; k < x.keys.size(); ++k) {
            const int c = compareKeys(x.keys[k], y.keys[k], agg->letters.value(k, LetterCase::Insensitive),
                                      agg->sorts.value(k, TextSort::String));
            if (c != 0)
                return agg->descending.value(k) ? c > 0 : c < 0;
        }
        return false;
    });
    QStringList values;
    for (const Aggregation::Row &row : std::as_const(agg->rows))
        values << row.value;
    resultValue(ctx, values.join(agg->separator));
    delete agg;
}

} // namespace

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int a = 0; a < argc; ++a) {
        if (sqlite3_value_type(argv[a]) == SQLITE_NULL)
            return true;
    }
    return false;
}

void registerScalarFunctions(sqlite3 *db, std::span<const ScalarFunction> functions, void *data)
{
    for (const ScalarFunction &f : functions) {
        const int flags =
            f.determinism == Determinism::Deterministic ? SQLITE_UTF8 | SQLITE_DETERMINISTIC : SQLITE_UTF8;
        sqlite3_create_function_v2(db, f.name, f.arguments, flags, data, f.call, nullptr, nullptr, nullptr);
    }
}

void registerBuiltins(sqlite3 *db)
{
    const int flags = SQLITE_UTF8;
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "kv_concat", -1, pure, nullptr, concat, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_choose", -1, pure, nullptr, choose, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_datefromparts", 3, pure, nullptr, dateFromParts, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_eomonth", 1, pure, nullptr, endOfMonth, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_eomonth", 2, pure, nullptr, endOfMonth, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_convert", 3, pure, nullptr, convertWithStyle, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_year", 1, pure, nullptr, datePart<&QDate::year>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_month", 1, pure, nullptr, datePart<&QDate::month>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_day", 1, pure, nullptr, datePart<&QDate::day>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_ceiling", 1, pure, nullptr, rounding<&std::ceil, true>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_floor", 1, pure, nullptr, rounding<&std::floor, false>, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_try_convert", 3, pure, nullptr, tryConvert, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_format", 2, pure, nullptr, format, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_format", 3, pure, nullptr, format, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_parse", 4, pure, nullptr, parse, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_string_agg", -1, flags, nullptr, nullptr, stringAggStep, stringAggFinal,
                               nullptr);
    registerTextBuiltins(db);
    registerStringBuiltins(db);
    registerJsonBuiltins(db);
    registerMathBuiltins(db);
    registerExtremes(db);
    registerSingleValue(db);
    registerNullElimination(db);
    registerRunningAssignments(db);
    registerForXml(db);
    registerForJson(db);
    registerOpenJson(db);
    registerXmlBuiltins(db);
    registerExactNumerics(db);
    registerCollation(db);
}

void **aggregateSlot(sqlite3_context *ctx, bool create)
{
    return static_cast<void **>(sqlite3_aggregate_context(ctx, create ? int(sizeof(void *)) : 0));
}

} // namespace localdb
