// Decimal, numeric and money arithmetic on scaled 128-bit integers, and the integer types' range
// checks, as SQLite functions the query translator writes.

#include "platform/localdb/types/ExactNumerics.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryRowLimits.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sqlite3.h>

namespace localdb {

namespace {

using i128 = __int128;

constexpr int kMaxDigits = 38;

i128 power10(int n)
{
    static const auto table = [] {
        std::array<i128, kMaxDigits + 2> t{};
        t[0] = 1;
        for (int k = 1; k < int(t.size()); ++k)
            t[k] = t[k - 1] * 10;
        return t;
    }();
    return table[qBound(0, n, kMaxDigits + 1)];
}

i128 magnitude(i128 v)
{
    return v < 0 ? -v : v;
}

// d without the trailing zeros of its decimals (3.50 is 3.5 at scale 1).
ExactDecimal significant(ExactDecimal d)
{
    while (d.scale > 0 && d.units % 10 == 0) {
        d.units /= 10;
        --d.scale;
    }
    return d;
}

// units / divisor rounded half away from zero (truncated toward zero when truncate).
i128 dividedRounded(i128 units, i128 divisor, bool truncate)
{
    const i128 q = units / divisor;
    const i128 r = units % divisor;
    if (truncate || magnitude(r) * 2 < magnitude(divisor))
        return q;
    return (units < 0) != (divisor < 0) ? q - 1 : q + 1;
}

ServerMessage overflow(const QString &from, const QString &to)
{
    return Messages::error(8115, 16, 0,
                           QStringLiteral("Arithmetic overflow error converting %1 to data type %2.").arg(from, to));
}

ServerMessage divideByZero()
{
    return Messages::error(8134, 16, 0, QStringLiteral("Divide by zero error encountered."));
}

void result(sqlite3_context *ctx, const ExactDecimal &d)
{
    const QVariant v = exact::toVariant(d);
    if (v.typeId() == QMetaType::Double)
        sqlite3_result_double(ctx, v.toDouble());
    else
        resultValue(ctx, v);
}

QString argumentText(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// An operand of an exact operation at scale; a text that is no number is 8114.
ExactDecimal operand(sqlite3_value *v, int scale)
{
    if (const auto d = exact::fromValue(v, scale))
        return *d;
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        raise(Messages::error(8114, 16, 0, QStringLiteral("Error converting data type varchar to numeric.")));
    raise(overflow(QStringLiteral("expression"), QStringLiteral("numeric")));
}

using u128 = unsigned __int128;

// A 256-bit magnitude, four 64-bit limbs, least significant first.
using Wide = std::array<quint64, 4>;

Wide wideMultiply(u128 x, u128 y)
{
    const quint64 xs[2] = {quint64(x), quint64(x >> 64)};
    const quint64 ys[2] = {quint64(y), quint64(y >> 64)};
    Wide w{};
    for (int i = 0; i < 2; ++i) {
        u128 carry = 0;
        for (int j = 0; j < 2; ++j) {
            const u128 t = u128(xs[i]) * ys[j] + w[i + j] + carry;
            w[i + j] = quint64(t);
            carry = t >> 64;
        }
        w[i + 2] = quint64(carry);
    }
    return w;
}

// w / 10, in place; answers the remainder.
int wideDivideByTen(Wide &w)
{
    u128 rest = 0;
    for (int i = 3; i >= 0; --i) {
        const u128 t = (rest << 64) | w[i];
        w[i] = quint64(t / 10);
        rest = t % 10;
    }
    return int(rest);
}

// a * b at scale when the exact product passes 128 bits (two operands of up to 38 digits give up
// to 76): the full product is cut to the result's scale, rounded half away from zero as the
// server rounds, and overflows only when what remains does not fit.
ExactDecimal wideProduct(const ExactDecimal &a, const ExactDecimal &b, int scale)
{
    const int down = a.scale + b.scale - scale;
    if (down <= 0)
        raise(overflow(QStringLiteral("expression"), QStringLiteral("numeric")));
    Wide w = wideMultiply(u128(magnitude(a.units)), u128(magnitude(b.units)));
    int last = 0;
    for (int k = 0; k < down; ++k)
        last = wideDivideByTen(w);
    if (w[3] != 0 || w[2] != 0 || (w[1] >> 63) != 0)
        raise(overflow(QStringLiteral("expression"), QStringLiteral("numeric")));
    i128 units = i128((u128(w[1]) << 64) | w[0]) + (last >= 5 ? 1 : 0);
    if ((a.units < 0) != (b.units < 0))
        units = -units;
    return {units, scale};
}

// w * 10, in place; false when the product passes 256 bits.
bool wideTimesTen(Wide &w)
{
    u128 carry = 0;
    for (quint64 &limb : w) {
        const u128 t = u128(limb) * 10 + carry;
        limb = quint64(t);
        carry = t >> 64;
    }
    return carry == 0;
}

// a / b at scale when a * 10^shift passes 128 bits: the numerator is made in 256 bits and divided
// bit by bit, rounded half away from zero; 8115 only when the quotient does not fit.
ExactDecimal wideQuotient(const ExactDecimal &a, const ExactDecimal &b, int shift, int scale)
{
    Wide n = wideMultiply(u128(magnitude(a.units)), 1);
    for (int k = 0; k < shift; ++k) {
        if (!wideTimesTen(n))
            raise(overflow(QStringLiteral("expression"), QStringLiteral("numeric")));
    }
    const u128 divisor = u128(magnitude(b.units));
    Wide q{};
    u128 rest = 0;
    for (int bit = 255; bit >= 0; --bit) {
        rest = (rest << 1) | ((n[bit / 64] >> (bit % 64)) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            q[bit / 64] |= quint64(1) << (bit % 64);
        }
    }
    if (q[3] != 0 || q[2] != 0 || (q[1] >> 63) != 0)
        raise(overflow(QStringLiteral("expression"), QStringLiteral("numeric")));
    i128 units = i128((u128(q[1]) << 64) | q[0]) + (rest * 2 >= divisor ? 1 : 0);
    if ((a.units < 0) != (b.units < 0))
        units = -units;
    return {units, scale};
}

// a op b of kv_dec, exact, at the result's scale.
ExactDecimal operate(int op, const ExactDecimal &a, const ExactDecimal &b, int scale)
{
    const int common = qMax(a.scale, b.scale);
    const i128 x = a.units * power10(common - a.scale);
    const i128 y = b.units * power10(common - b.scale);
    i128 r = 0;
    switch (op) {
    case 0:
    case 1:
        if (op == 0 ? __builtin_add_overflow(x, y, &r) : __builtin_sub_overflow(x, y, &r))
            raise(overflow(QStringLiteral("expression"), QStringLiteral("numeric")));
        return exact::rescaled({r, common}, scale);
    case 2:
        if (__builtin_mul_overflow(a.units, b.units, &r))
            return wideProduct(a, b, scale);
        return exact::rescaled({r, a.scale + b.scale}, scale);
    case 3: {
        if (b.units == 0)
            raise(divideByZero());
        // a / b at scale: a * 10^(scale + b.scale - a.scale) / b, rounded.
        const int shift = scale + b.scale - a.scale;
        i128 numerator = a.units;
        i128 divisor = b.units;
        if (shift >= 0 && __builtin_mul_overflow(numerator, power10(shift), &numerator))
            return wideQuotient(a, b, shift, scale);
        if (shift < 0 && __builtin_mul_overflow(divisor, power10(-shift), &divisor))
            raise(overflow(QStringLiteral("expression"), QStringLiteral("numeric")));
        return {dividedRounded(numerator, divisor, false), scale};
    }
    default:
        if (y == 0)
            raise(divideByZero());
        return exact::rescaled({x % y, common}, scale);
    }
}

// kv_dec(op, a, b, scaleA, scaleB, precision, scale)
void decimalOperation(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
            if (sqlite3_value_int(argv[0]) >= 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
                const ExactDecimal b = operand(argv[2], sqlite3_value_int(argv[4]));
                if (b.units == 0)
                    raise(divideByZero());
            }
            sqlite3_result_null(ctx);
            return;
        }
        const ExactDecimal a = operand(argv[1], sqlite3_value_int(argv[3]));
        const ExactDecimal b = operand(argv[2], sqlite3_value_int(argv[4]));
        const ExactDecimal r = operate(sqlite3_value_int(argv[0]), a, b, sqlite3_value_int(argv[6]));
        // Precision -1 is money: its four decimals in a bigint's range; -2 smallmoney, in an int's.
        const int precision = sqlite3_value_int(argv[5]);
        const QString target = precision == -2 ? QStringLiteral("smallmoney")
                               : precision < 0 ? QStringLiteral("money")
                                               : QStringLiteral("numeric");
        if (precision < 0 ? !exact::fitsMoney(r, target) : !exact::fits(r, precision))
            raise(overflow(QStringLiteral("expression"), target));
        result(ctx, r);
    });
}

bool isTextTypeName(const QString &name)
{
    return name == QLatin1String("varchar") || name == QLatin1String("nvarchar") || name == QLatin1String("char") ||
           name == QLatin1String("nchar");
}

// kv_cast_dec(x, precision, scale, target, source): 8115 when the value does not fit, 8114 for a
// text that is no number.
void castDecimalValue(sqlite3_context *ctx, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int precision = sqlite3_value_int(argv[1]);
    const QString target = argumentText(argv[3]);
    const QString source = argumentText(argv[4]);
    const bool money = target.endsWith(QLatin1String("money"));
    // A text in exponent form is a float's, not a decimal's: the server refuses it.
    if (!money && sqlite3_value_type(argv[0]) == SQLITE_TEXT && isTextTypeName(source) &&
        argumentText(argv[0]).contains(QLatin1Char('e'), Qt::CaseInsensitive))
        raise(Messages::error(8114, 16, 0, QStringLiteral("Error converting data type %1 to %2.").arg(source, target)));
    // Money reads a text its own way (parseMoney): '$1,000' is 1000, '1e2' no number.
    const bool moneyText = money && sqlite3_value_type(argv[0]) == SQLITE_TEXT &&
                           (source.isEmpty() || isTextTypeName(source));
    auto d = moneyText ? exact::parseMoney(argumentText(argv[0]), sqlite3_value_int(argv[2]))
                       : exact::fromValue(argv[0], sqlite3_value_int(argv[2]));
    if (!d && money && !moneyText && sqlite3_value_type(argv[0]) == SQLITE_TEXT)
        d = exact::parseMoney(argumentText(argv[0]), sqlite3_value_int(argv[2]));
    if (!d && moneyText)
        raise(Messages::error(235, 16, 0,
                              QStringLiteral("Cannot convert a char value to %1. The char value has incorrect syntax.")
                                  .arg(target)));
    if (!d && sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        bool number = false;
        if (!argumentText(argv[0]).contains(u'e', Qt::CaseInsensitive)) // exponent form: no numeric
            argumentText(argv[0]).trimmed().toDouble(&number);
        // Money reads a text its own way, with its own complaint.
        if (!number && money)
            raise(Messages::error(235, 16, 0,
                                  QStringLiteral("Cannot convert a char value to %1. The char value has incorrect "
                                                 "syntax.")
                                      .arg(target)));
        // A text that is no number came as a text, whatever type its writer expected.
        const bool textSource = !source.isEmpty() && source != QLatin1String("numeric") &&
                                source != QLatin1String("int") && source != QLatin1String("money");
        if (!number)
            raise(Messages::error(8114, 16, 0,
                                  QStringLiteral("Error converting data type %1 to %2.")
                                      .arg(textSource ? source : QStringLiteral("varchar"), target)));
    }
    if (!d || !exact::fits(*d, precision) || (money && !exact::fitsMoney(*d, target)))
        raise(overflow(source.isEmpty() ? QStringLiteral("expression") : source, target));
    result(ctx, *d);
}

void castDecimal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] { castDecimalValue(ctx, argv); });
}

// kv_try_cast_dec(x, precision, scale, target, source): kv_cast_dec's value, NULL where it would
// raise an error (TRY_CAST, TRY_CONVERT).
void tryCastDecimal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        try {
            castDecimalValue(ctx, argv);
        } catch (const ServerError &) {
            sqlite3_result_null(ctx);
        }
    });
}

// kv_column_dec(x, scale[, exact]): x at scale as a decimal or money column keeps it: a double
// while its digits without trailing zeros are 15 at most, so that even an expression whose type
// the translator cannot tell compares it as a number. Beyond, a column that keeps exact digits
// (exact 1, DecimalStorage.h) keeps the text of its digits at scale; another holds a double, which
// keeps 15 significant digits: such a value is refused by name rather than kept with other digits.
// That column's NUMERIC affinity has made x a double already, whose shortest digits still show
// the digits a longer value had beyond 15.
void columnDecimal(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        auto d = exact::fromValue(argv[0], sqlite3_value_int(argv[1]));
        // A text the column's CHECK let pass that is no plain number is money's ('$1,234.50').
        if (!d && sqlite3_value_type(argv[0]) == SQLITE_TEXT)
            d = exact::parseMoney(argumentText(argv[0]), sqlite3_value_int(argv[1]));
        if (!d) { // the column's CHECK refused what is no number before
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
        const ExactDecimal shortest = significant(*d);
        const bool exactDigits = argc > 2 && sqlite3_value_int(argv[2]) != 0;
        if (magnitude(shortest.units) >= power10(15) && exactDigits) {
            resultValue(ctx, exact::text(*d));
            return;
        }
        if (magnitude(shortest.units) >= power10(15))
            raise(Messages::notSupported(
                0, QStringLiteral("a decimal of more than 15 significant digits stored in a table column")));
        sqlite3_result_double(ctx, std::strtod(exact::text(*d).toLatin1().constData(), nullptr));
    });
}

// kv_dec_text(x, scale)
void decimalText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto d = exact::fromValue(argv[0], sqlite3_value_int(argv[1]));
    const QByteArray text =
        d ? exact::text(*d).toUtf8() : QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

struct IntegerKind
{
    const char *name;
    qint64 low;
    qint64 high;
};

const IntegerKind &integerKind(IntegerType type)
{
    // In IntegerType's order.
    static const IntegerKind kinds[] = {
        {"int", -2147483648LL, 2147483647LL},
        {"bigint", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()},
        {"smallint", -32768, 32767},
        {"tinyint", 0, 255}};
    return kinds[int(type)];
}

// The kind argument of kv_int and kv_cast_int (an IntegerType); an unknown number reads as int.
const IntegerKind &integerKind(sqlite3_value *kind)
{
    const int n = sqlite3_value_int(kind);
    return integerKind(n >= int(IntegerType::Int) && n <= int(IntegerType::TinyInt) ? IntegerType(n) : IntegerType::Int);
}

// kv_int(x, kind): an integer result; SQLite turns an int64 overflow into a REAL.
void checkedInteger(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const IntegerKind &kind = integerKind(argv[1]);
        const qint64 v = sqlite3_value_int64(argv[0]);
        if (type != SQLITE_INTEGER || v < kind.low || v > kind.high)
            raise(overflow(QStringLiteral("expression"), QString::fromLatin1(kind.name)));
        sqlite3_result_int64(ctx, v);
    });
}

// A text of a whole number beyond the integer type's range: the server names the text (248 for
// int, 244 with the storage's name for tinyint and smallint) or, for bigint, reads no number in it.
ServerMessage textOverflow(const QString &source, const QString &text, const IntegerKind &kind)
{
    const QLatin1String name(kind.name);
    if (name == QLatin1String("int"))
        return Messages::error(248, 16, 0,
                               QStringLiteral("The conversion of the %1 value '%2' overflowed an int column.")
                                   .arg(source, text));
    if (name == QLatin1String("bigint"))
        return Messages::error(8114, 16, 0, QStringLiteral("Error converting data type %1 to bigint.").arg(source));
    return Messages::error(244, 16, 0,
                           QStringLiteral("The conversion of the %1 value '%2' overflowed an %3 column. Use a larger "
                                          "integer column.")
                               .arg(source, text,
                                    name == QLatin1String("tinyint") ? QStringLiteral("INT1") : QStringLiteral("INT2")));
}

// The digits a number has after its point as written (a text's, a float's shortest form), at most
// what 38 digits leave beside its whole ones: read at that scale it is not rounded before it is
// truncated (3.9999999 is 3, not 4).
int writtenScale(sqlite3_value *value)
{
    QString written;
    if (sqlite3_value_type(value) == SQLITE_TEXT) {
        written = argumentText(value).trimmed();
    } else if (sqlite3_value_type(value) == SQLITE_FLOAT) {
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_double(value));
        written = QString::fromLatin1(buffer, r.ptr - buffer);
    }
    const qsizetype dot = written.indexOf(u'.');
    if (dot < 0 || written.contains(u'e', Qt::CaseInsensitive))
        return 0;
    int whole = 0;
    for (qsizetype k = 0; k < dot; ++k)
        whole += written[k].isDigit() && (whole > 0 || written[k] != u'0') ? 1 : 0;
    return qBound(0, int(written.size() - dot - 1), kMaxDigits - whole);
}

// kv_cast_int(x, kind, source): a text must be a whole number (245); a number is truncated toward
// zero (money rounded); out of range is 220 from a smaller integer type, 232 from a float or real, 8115 otherwise.
void castInteger(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const IntegerKind &kind = integerKind(argv[1]);
        const QString source = argumentText(argv[2]);
        const QString target = QString::fromLatin1(kind.name);
        const bool fromFloat = source == QLatin1String("float") || source == QLatin1String("real");
        i128 whole = 0;
        bool fromText = false;
        if (type == SQLITE_INTEGER) {
            whole = sqlite3_value_int64(argv[0]);
        } else if (type == SQLITE_BLOB) {
            // A binary value's last bytes, as the server converts binary to an integer type.
            const QByteArray bytes(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
            whole = binaryInteger(bytes, IntegerType(qBound(0, sqlite3_value_int(argv[1]), 3)));
        } else if (type == SQLITE_TEXT && source != QLatin1String("numeric") && source != QLatin1String("money")) {
            fromText = true;
            const QString text = argumentText(argv[0]).trimmed();
            bool ok = false;
            whole = text.toLongLong(&ok);
            ok = ok || text == u'+' || text == u'-'; // a sign alone reads as 0, as the server reads it
            if (!ok && !text.isEmpty()) {
                const auto d = exact::parse(text, 0);
                ok = d && !text.contains(u'.') && !text.contains(u'e', Qt::CaseInsensitive);
                if (ok)
                    whole = d->units;
            }
            if (!ok && !text.isEmpty())
                raise(Messages::error(
                    245, 16, 0,
                    QStringLiteral("Conversion failed when converting the %1 value '%2' to data "
                                   "type %3.")
                        .arg(source.isEmpty() ? QStringLiteral("varchar") : source, argumentText(argv[0]), target)));
        } else {
            const auto d = exact::fromValue(argv[0], 0);
            if (!d && fromFloat)
                raise(Messages::floatOverflow(target, sqlite3_value_double(argv[0])));
            if (!d)
                raise(overflow(source, target));
            // money rounds to a whole number (2.5 to 3); every other type is truncated.
            const bool money = source == QLatin1String("money") || source == QLatin1String("smallmoney");
            whole = exact::rescaled(*exact::fromValue(argv[0], writtenScale(argv[0])), 0, !money).units;
        }
        if ((whole < kind.low || whole > kind.high) && fromText)
            raise(textOverflow(source.isEmpty() ? QStringLiteral("varchar") : source, argumentText(argv[0]), kind));
        if ((whole < kind.low || whole > kind.high) && fromFloat)
            raise(Messages::floatOverflow(target, sqlite3_value_double(argv[0])));
        if (whole < kind.low || whole > kind.high) {
            const bool smaller = source == QLatin1String("int") || source == QLatin1String("smallint") ||
                                 source == QLatin1String("tinyint") || source == QLatin1String("bigint");
            if (smaller && kind.high < 2147483647LL)
                raise(Messages::error(220, 16, 0,
                                      QStringLiteral("Arithmetic overflow error for data type %1, value = %2.")
                                          .arg(target, exact::text({whole, 0}))));
            raise(overflow(source.isEmpty() || smaller ? QStringLiteral("expression") : source, target));
        }
        sqlite3_result_int64(ctx, qint64(whole));
    });
}

// kv_dec_abs(x, scale): ABS of a decimal or money value, every digit kept.
void decimalAbs(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        ExactDecimal d = operand(argv[0], sqlite3_value_int(argv[1]));
        d.units = d.units < 0 ? -d.units : d.units;
        result(ctx, d);
    });
}

// kv_nz(x): a divisor; zero is 8134.
void nonZero(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        const int type = sqlite3_value_type(argv[0]);
        if ((type == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) == 0) ||
            (type == SQLITE_FLOAT && sqlite3_value_double(argv[0]) == 0.0))
            raise(divideByZero());
        sqlite3_result_value(ctx, argv[0]);
    });
}

// kv_xor(a, b): the server's ^ on two integers; NULL when either is.
void exclusiveOr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) ^ sqlite3_value_int64(argv[1]));
}

// kv_round(x, length, function, scale, precision): ROUND with the server's result type: scale >= 0 is a
// decimal of that scale and precision, -1 an integer (precision 19 a bigint, else an int), -2 a float.
// A non-zero function truncates; a result beyond its type is 8115.
void roundValue(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const int length = qBound(-kMaxDigits, sqlite3_value_int(argv[1]), kMaxDigits);
        const bool truncate = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL && sqlite3_value_int(argv[2]) != 0;
        const int scale = argc > 3 ? sqlite3_value_int(argv[3]) : -2;
        if (scale == -2 || (scale < 0 && sqlite3_value_type(argv[0]) == SQLITE_FLOAT)) {
            const double x = sqlite3_value_double(argv[0]);
            const double factor = std::pow(10.0, length);
            const double scaled = x * factor;
            const double r = (truncate ? std::trunc(scaled) : std::round(scaled)) / factor;
            sqlite3_result_double(ctx, std::isfinite(r) ? r : 0.0);
            return;
        }
        const int own = qMax(scale, 0);
        const ExactDecimal d = operand(argv[0], own);
        ExactDecimal r = exact::rescaled(exact::rescaled(d, qMin(length, own), truncate), own);
        if (length < -kMaxDigits + 1)
            r.units = 0;
        if (scale >= 0 && argc > 4 && !exact::fits(r, sqlite3_value_int(argv[4])))
            raise(overflow(QStringLiteral("expression"), QStringLiteral("numeric")));
        if (scale < 0) {
            // An integer's ROUND is an int (of a tinyint and smallint too) or a bigint: precision 19.
            const bool big = argc > 4 && sqlite3_value_int(argv[4]) == 19;
            const i128 least = big ? i128(std::numeric_limits<qint64>::min()) : i128(std::numeric_limits<qint32>::min());
            const i128 most = big ? i128(std::numeric_limits<qint64>::max()) : i128(std::numeric_limits<qint32>::max());
            if (r.units < least || r.units > most)
                raise(overflow(QStringLiteral("expression"), big ? QStringLiteral("bigint") : QStringLiteral("int")));
            sqlite3_result_int64(ctx, qint64(r.units));
            return;
        }
        result(ctx, r);
    });
}

// kv_dec_sum(x, scale) and kv_dec_avg(x, scale, resultScale): exact sums of decimal values; the
// sum of decimal(p, s) is decimal(38, s), the average decimal(38, max(s, 6)). Their _distinct forms
// add each value once.
// SQLite aligns an aggregate's context to 8 bytes only: the sum is kept as two halves.
struct Sum
{
    quint64 low;
    qint64 high;
    qint64 count;
    int scale;
    int resultScale;
    bool failed;
    std::set<i128> *seen; // the values added so far, for SUM(DISTINCT ...) and AVG(DISTINCT ...)
};

// Adds (or, as a window's frame moves past it, takes away) one value; an overflow is kept for the
// result to report.
void sumChange(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool add, bool distinct = false)
{
    auto *s = static_cast<Sum *>(sqlite3_aggregate_context(ctx, sizeof(Sum)));
    if (!s || s->failed || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    s->scale = sqlite3_value_int(argv[1]);
    s->resultScale = argc > 2 ? sqlite3_value_int(argv[2]) : s->scale;
    const auto d = exact::fromValue(argv[0], s->scale);
    i128 units = (i128(s->high) << 64) | i128(s->low);
    if (distinct && d) {
        if (!s->seen)
            s->seen = new std::set<i128>;
        if (!s->seen->insert(d->units).second)
            return;
    }
    if (!d || (add ? __builtin_add_overflow(units, d->units, &units) : __builtin_sub_overflow(units, d->units, &units))) {
        s->failed = true;
        return;
    }
    s->low = quint64(units);
    s->high = qint64(units >> 64);
    s->count += add ? 1 : -1;
}

void sumStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sumChange(ctx, argc, argv, true);
}

void sumInverse(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sumChange(ctx, argc, argv, false);
}

void sumFinal(sqlite3_context *ctx, bool average)
{
    auto *s = static_cast<Sum *>(sqlite3_aggregate_context(ctx, 0));
    if (!s || (s->count == 0 && !s->failed)) {
        sqlite3_result_null(ctx);
        return;
    }
    guarded(ctx, [&] {
        ExactDecimal r{(i128(s->high) << 64) | i128(s->low), s->scale};
        if (average)
            r = ExactDecimal{dividedRounded(exact::rescaled(r, s->resultScale).units, s->count, true), s->resultScale};
        if (s->failed || !exact::fits(r, kMaxDigits))
            raise(overflow(QStringLiteral("expression"), QStringLiteral("numeric")));
        result(ctx, r);
    });
}

void sumValue(sqlite3_context *ctx)
{
    sumFinal(ctx, false);
}

void averageValue(sqlite3_context *ctx)
{
    sumFinal(ctx, true);
}

void distinctStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sumChange(ctx, argc, argv, true, true);
}

void distinctFinal(sqlite3_context *ctx, bool average)
{
    sumFinal(ctx, average);
    if (auto *s = static_cast<Sum *>(sqlite3_aggregate_context(ctx, 0)))
        delete s->seen;
}

void distinctSum(sqlite3_context *ctx)
{
    distinctFinal(ctx, false);
}

void distinctAverage(sqlite3_context *ctx)
{
    distinctFinal(ctx, true);
}

} // namespace

qint64 integerFromFloat(double value, IntegerType type)
{
    const IntegerKind &kind = integerKind(type);
    // Every digit of the float's shortest form is read (17 at most) before it is truncated.
    const auto d = exact::fromDouble(value, 17);
    const std::optional<i128> whole = d ? std::optional(exact::rescaled(*d, 0, true).units) : std::nullopt;
    if (!whole || *whole < kind.low || *whole > kind.high)
        raise(Messages::floatOverflow(QString::fromLatin1(kind.name), value));
    return qint64(*whole);
}

std::optional<IntegerType> integerTypeOf(ColumnType column)
{
    switch (column) {
    case ColumnType::Int:
        return IntegerType::Int;
    case ColumnType::BigInt:
        return IntegerType::BigInt;
    case ColumnType::SmallInt:
        return IntegerType::SmallInt;
    case ColumnType::TinyInt:
        return IntegerType::TinyInt;
    default:
        return std::nullopt;
    }
}

namespace exact {

std::optional<ExactDecimal> parseMoney(QStringView text, int scale)
{
    if (text.contains(u'e', Qt::CaseInsensitive)) // money reads no exponent, unlike float
        return std::nullopt;
    if (std::optional<ExactDecimal> plain = parse(text, scale))
        return plain;
    QString sign;
    QString digits;
    bool symbol = false;
    for (const QChar c : text.trimmed()) {
        const bool leading = digits.isEmpty();
        if ((c == u'-' || c == u'+') && sign.isEmpty() && leading) {
            sign = c;
        } else if (c.category() == QChar::Symbol_Currency && !symbol && leading) {
            symbol = true;
        } else if (c == u',' && !leading && !digits.contains(u'.')) {
            continue;
        } else if ((c == u'.' && !digits.contains(u'.')) || (c.isDigit() && c.unicode() < 128)) {
            digits += c;
        } else {
            return std::nullopt;
        }
    }
    // A sign, a currency symbol or a point without digits is money's 0, as an empty text is.
    if (digits.isEmpty() || digits == QLatin1String("."))
        return ExactDecimal{0, scale};
    return parse(QString(sign + digits), scale);
}

std::optional<ExactDecimal> parse(QStringView text, int scale)
{
    text = text.trimmed();
    qsizetype k = 0;
    bool negative = false;
    if (k < text.size() && (text[k] == u'-' || text[k] == u'+'))
        negative = text[k++] == u'-';
    i128 units = 0;
    int digits = 0;   // significant digits kept
    int fraction = 0; // digits after the point kept
    int dropped = 0;  // integer digits beyond 38 (an overflow)
    bool any = false;
    bool point = false;
    int roundDigit = -1; // the first digit past the kept ones
    for (; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (!c.isDigit())
            break;
        any = true;
        const int v = c.digitValue();
        if (point && fraction >= scale + 40) {
            continue;
        }
        if (digits >= kMaxDigits + 2) {
            if (!point)
                ++dropped;
            else if (roundDigit < 0)
                roundDigit = v;
            continue;
        }
        units = units * 10 + v;
        if (units != 0)
            ++digits;
        if (point)
            ++fraction;
    }
    if (!any)
        return std::nullopt;
    int exponent = 0;
    if (k < text.size() && (text[k] == u'e' || text[k] == u'E')) {
        bool ok = false;
        exponent = text.mid(k + 1).toInt(&ok);
        if (!ok)
            return std::nullopt;
        k = text.size();
    }
    if (k != text.size() || dropped > 0)
        return std::nullopt;
    // units * 10^(exponent - fraction), brought to scale.
    const int shift = scale - (fraction - exponent);
    ExactDecimal d{negative ? -units : units, 0};
    if (shift >= 0) {
        if (shift > kMaxDigits + 1 || __builtin_mul_overflow(d.units, power10(shift), &d.units))
            return d.units == 0 ? std::optional<ExactDecimal>(ExactDecimal{0, scale}) : std::nullopt;
    } else {
        d.units = -shift > kMaxDigits + 1 ? 0 : dividedRounded(d.units, power10(-shift), false);
    }
    d.scale = scale;
    if (!fits(d, kMaxDigits))
        return std::nullopt;
    return d;
}

std::optional<ExactDecimal> parseText(QStringView text, int scale)
{
    return text.contains(u'e', Qt::CaseInsensitive) ? std::nullopt : parse(text, scale);
}

std::optional<ExactDecimal> fromDouble(double value, int scale)
{
    if (!std::isfinite(value))
        return std::nullopt;
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return parse(QString::fromLatin1(buffer, r.ptr - buffer), scale);
}

std::optional<ExactDecimal> fromValue(sqlite3_value *value, int scale)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
        ExactDecimal d{sqlite3_value_int64(value), 0};
        d = rescaled(d, scale);
        return fits(d, kMaxDigits) ? std::optional<ExactDecimal>(d) : std::nullopt;
    }
    case SQLITE_FLOAT:
        return fromDouble(sqlite3_value_double(value), scale);
    case SQLITE_TEXT:
        return parseText(argumentText(value), scale);
    default:
        return std::nullopt;
    }
}

QString text(const ExactDecimal &d)
{
    i128 v = magnitude(d.units);
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(v % 10)));
        v /= 10;
    } while (v != 0);
    if (d.scale > 0) {
        if (digits.size() <= d.scale)
            digits = QString(d.scale - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - d.scale, u'.');
    }
    return d.units < 0 ? u'-' + digits : digits;
}

bool fitsMoney(const ExactDecimal &d, const QString &type)
{
    // Four decimals in an int's range (smallmoney) or a bigint's (money).
    const i128 units = rescaled(d, 4).units;
    if (type == QLatin1String("smallmoney"))
        return units >= std::numeric_limits<qint32>::min() && units <= std::numeric_limits<qint32>::max();
    return units >= std::numeric_limits<qint64>::min() && units <= std::numeric_limits<qint64>::max();
}

bool fits(const ExactDecimal &d, int precision)
{
    return magnitude(d.units) < power10(qBound(1, precision, kMaxDigits));
}

QVariant toVariant(const ExactDecimal &d)
{
    // Trailing zeros are no digits: 3.5 of a decimal(38,20) is the double 3.5, as a column keeps
    // it, so that a value is one form wherever it travels.
    if (magnitude(significant(d).units) < power10(15))
        return QVariant(std::strtod(text(d).toLatin1().constData(), nullptr));
    return QVariant(text(d));
}

ExactDecimal rescaled(const ExactDecimal &d, int scale, bool truncate)
{
    if (scale >= d.scale) {
        const int up = scale - d.scale;
        if (up > kMaxDigits)
            return {0, scale};
        return {d.units * power10(up), scale};
    }
    const int down = d.scale - scale;
    if (down > kMaxDigits)
        return {0, scale};
    return {dividedRounded(d.units, power10(down), truncate), scale};
}

QVariant shown(const QVariant &value, int scale)
{
    if (value.isNull())
        return value;
    std::optional<ExactDecimal> d;
    if (value.typeId() == QMetaType::Double)
        d = fromDouble(value.toDouble(), scale);
    else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        d = rescaled({value.toLongLong(), 0}, scale);
    else
        d = parse(value.toString(), scale);
    return d ? QVariant(text(*d)) : value;
}

} // namespace exact

void registerExactNumerics(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_dec", 7, decimalOperation}, {"kv_cast_dec", 5, castDecimal}, {"kv_try_cast_dec", 5, tryCastDecimal}, {"kv_dec_text", 2, decimalText},
        {"kv_int", 2, checkedInteger},   {"kv_cast_int", 3, castInteger}, {"kv_dec_abs", 2, decimalAbs}, {"kv_nz", 1, nonZero},
        {"kv_round", -1, roundValue},    {"kv_column_dec", -1, columnDecimal}, {"kv_xor", 2, exclusiveOr},
    };
    registerScalarFunctions(db, functions);
    // Window functions as well, so that SUM and AVG ... OVER add exactly too.
    sqlite3_create_window_function(db, "kv_dec_sum", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sumStep, sumValue,
                                   sumValue, sumInverse, nullptr);
    sqlite3_create_window_function(db, "kv_dec_avg", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sumStep,
                                   averageValue, averageValue, sumInverse, nullptr);
    sqlite3_create_function_v2(db, "kv_dec_sum_distinct", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               distinctStep, distinctSum, nullptr);
    sqlite3_create_function_v2(db, "kv_dec_avg_distinct", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               distinctStep, distinctAverage, nullptr);
    registerDecimalOrder(db);
}

} // namespace localdb
