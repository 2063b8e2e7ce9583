// The server's mathematical built-ins and the STDEV, STDEVP, VAR and VARP aggregates.

#include "platform/localdb/builtins/Builtins.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/ExactNumerics.h"

#include <algorithm>
#include <cfloat>
#include <deque>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace localdb {

namespace {

ServerMessage invalidOperation()
{
    return Messages::error(3623, 16, 0, QStringLiteral("An invalid floating point operation occurred."));
}

// An argument as the float the server converts it to; a text that is no number is error 8114.
double number(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        bool ok = false;
        const double d = argumentValue(v).toString().trimmed().toDouble(&ok);
        if (!ok)
            raise(Messages::error(8114, 16, 0, QStringLiteral("Error converting data type varchar to float.")));
        return d;
    }
    return sqlite3_value_double(v);
}

// A float result: an invalid operation (NaN) or one beyond the float range is error 3623; a
// result too small for a float is 0.
double checked(double r)
{
    if (!std::isfinite(r))
        raise(invalidOperation());
    return std::fabs(r) < DBL_MIN ? 0.0 : r;
}

// The type of a numeric argument as the query translator read it ("int", "bigint", "float",
// "money", "decimal <scale>"; "" when unknown: the value's own storage then decides, a whole
// number being bigint and any other number float).
struct NumericKind
{
    enum { Int, BigInt, Float, Money, Decimal } kind = Float;
    int scale = 0;
};

NumericKind kindOf(sqlite3_value *value, sqlite3_value *declared)
{
    const QString text = declared ? argumentValue(declared).toString() : QString();
    NumericKind k;
    if (text == QLatin1String("int") || text == QLatin1String("smallint") || text == QLatin1String("tinyint"))
        k.kind = NumericKind::Int;
    else if (text == QLatin1String("bigint"))
        k.kind = NumericKind::BigInt;
    else if (text == QLatin1String("money") || text == QLatin1String("smallmoney"))
        k.kind = NumericKind::Money;
    else if (text.startsWith(QLatin1String("decimal "))) {
        k.kind = NumericKind::Decimal;
        k.scale = text.mid(8).toInt();
    } else if (text.isEmpty() && sqlite3_value_type(value) == SQLITE_INTEGER)
        k.kind = NumericKind::BigInt;
    return k;
}

// A result of the type the server gives POWER, DEGREES, RADIANS and SIGN: that of their first
// argument (int for the smaller integers, decimal(38, s) for decimal(p, s), float for the rest).
void typedResult(sqlite3_context *ctx, double r, const NumericKind &k)
{
    if (std::isnan(r))
        raise(invalidOperation());
    switch (k.kind) {
    case NumericKind::Int:
    case NumericKind::BigInt: {
        const double whole = std::trunc(r);
        const bool fits = k.kind == NumericKind::Int ? whole >= -2147483648.0 && whole <= 2147483647.0
                                                     : whole >= -9223372036854775808.0 && whole < 9223372036854775808.0;
        if (!fits)
            raise(Messages::floatOverflow(k.kind == NumericKind::Int ? QStringLiteral("int") : QStringLiteral("bigint"), r));
        sqlite3_result_int64(ctx, qint64(whole));
        return;
    }
    case NumericKind::Money:
    case NumericKind::Decimal: {
        const int scale = k.kind == NumericKind::Money ? 4 : k.scale;
        if (!std::isfinite(r) || std::fabs(r) >= std::pow(10.0, (k.kind == NumericKind::Money ? 15 : 38) - scale))
            raise(Messages::error(
                8115, 16, 0,
                QStringLiteral("Arithmetic overflow error converting float to data type %1.")
                    .arg(k.kind == NumericKind::Money ? QStringLiteral("money") : QStringLiteral("numeric"))));
        const double factor = std::pow(10.0, scale);
        sqlite3_result_double(ctx, std::round(r * factor) / factor + 0.0);
        return;
    }
    case NumericKind::Float:
        sqlite3_result_double(ctx, checked(r));
        return;
    }
}

// POWER of a decimal or money x to a whole y, exact at the result's scale (decimal(38, s) or
// money); false where the power is no such case (a fractional exponent goes through float, as
// the server converts its first argument to float).
bool exactPower(sqlite3_context *ctx, sqlite3_value *x, double y, const NumericKind &k)
{
    if ((k.kind != NumericKind::Decimal && k.kind != NumericKind::Money) || y != std::trunc(y) ||
        std::fabs(y) > 1e15)
        return false;
    const int scale = k.kind == NumericKind::Money ? 4 : k.scale;
    const std::optional<ExactDecimal> base = exact::fromValue(x, scale);
    if (!base)
        return false;
    if (base->units == 0 && y < 0)
        return false;
    const std::optional<ExactDecimal> r = exact::power(*base, qint64(y), scale);
    if (!r)
        raise(Messages::notSupported(0, QStringLiteral("POWER of a decimal to an exponent this large")));
    const bool money = k.kind == NumericKind::Money;
    const bool fits = money ? r->units >= std::numeric_limits<qint64>::min() &&
                                  r->units <= std::numeric_limits<qint64>::max()
                            : exact::fits(*r, 38);
    if (!fits)
        raise(Messages::error(8115, 16, 0,
                              QStringLiteral("Arithmetic overflow error converting float to data type %1.")
                                  .arg(money ? QStringLiteral("money") : QStringLiteral("numeric"))));
    resultValue(ctx, exact::toVariant(*r));
    return true;
}

// POWER(x, y, kind)
void power(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(2, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const double y = number(argv[1]);
        const NumericKind kind = kindOf(argv[0], argc > 2 ? argv[2] : nullptr);
        if (!exactPower(ctx, argv[0], y, kind))
            typedResult(ctx, std::pow(number(argv[0]), y), kind);
    });
}

// DEGREES(x, kind) and RADIANS(x, kind)
template <bool toDegrees> void angle(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(1, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const double x = number(argv[0]);
        typedResult(ctx, toDegrees ? x * (180.0 / M_PI) : x * (M_PI / 180.0),
                    kindOf(argv[0], argc > 1 ? argv[1] : nullptr));
    });
}

// SIGN(x, kind): -1, 0 or 1 of the argument's type.
void sign(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(1, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const double x = number(argv[0]);
        typedResult(ctx, x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0, kindOf(argv[0], argc > 1 ? argv[1] : nullptr));
    });
}

// A function of floats with a float result.
template <double (*f)(double)> void unary(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(1, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        sqlite3_result_double(ctx, checked(f(number(argv[0]))));
    });
}

double sqrtOf(double x)
{
    return x < 0 ? NAN : std::sqrt(x);
}

double logOf(double x)
{
    return x <= 0 ? NAN : std::log(x);
}

double log10Of(double x)
{
    return x <= 0 ? NAN : std::log10(x);
}

double asinOf(double x)
{
    return std::fabs(x) > 1 ? NAN : std::asin(x);
}

double acosOf(double x)
{
    return std::fabs(x) > 1 ? NAN : std::acos(x);
}

double cotOf(double x)
{
    return 1.0 / std::tan(x);
}

double squareOf(double x)
{
    return x * x;
}

double expOf(double x)
{
    return std::exp(x);
}

double sinOf(double x)
{
    return std::sin(x);
}

double cosOf(double x)
{
    return std::cos(x);
}

double tanOf(double x)
{
    return std::tan(x);
}

double atanOf(double x)
{
    return std::atan(x);
}

// LOG(x, base)
void logBase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(2, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const double x = number(argv[0]);
        const double base = number(argv[1]);
        if (x <= 0 || base <= 0 || base == 1)
            raise(invalidOperation());
        sqlite3_result_double(ctx, checked(std::log(x) / std::log(base)));
    });
}

// ATN2(y, x)
void atn2(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (anyNull(2, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        sqlite3_result_double(ctx, checked(std::atan2(number(argv[0]), number(argv[1]))));
    });
}

void pi(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_double(ctx, M_PI);
}

// STDEV, STDEVP, VAR and VARP: the count, sum and sum of squares of the values that are not NULL,
// kept in extended precision, so that the variance (n * sum of squares - sum * sum) / (n * (n - 1))
// (n * n for the population) is rounded once: 1.2, not 1.2000000000000002. The sample forms need
// two values, the population forms one; fewer give NULL.
struct Spread
{
    qint64 count = 0;
    long double sum = 0;
    long double squares = 0;
};

void addToSpread(Spread &s, double x)
{
    ++s.count;
    s.sum += x;
    s.squares += static_cast<long double>(x) * x;
}

template <bool population, bool root> void spreadResult(sqlite3_context *ctx, const Spread *s)
{
    const qint64 needed = population ? 1 : 2;
    if (!s || s->count < needed) {
        sqlite3_result_null(ctx);
        return;
    }
    const long double n = s->count;
    const long double spread = std::max(0.0L, n * s->squares - s->sum * s->sum);
    const double variance = double(spread / (n * (population ? n : n - 1)));
    sqlite3_result_double(ctx, root ? std::sqrt(variance) : variance);
}

void spreadStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *s = static_cast<Spread *>(sqlite3_aggregate_context(ctx, sizeof(Spread)));
    if (!s || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    try {
        addToSpread(*s, number(argv[0]));
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

template <bool population, bool root> void spreadFinal(sqlite3_context *ctx)
{
    spreadResult<population, root>(ctx, static_cast<Spread *>(sqlite3_aggregate_context(ctx, 0)));
}

// The same over a window (STDEV (x) OVER (...)): a frame that moves lets values leave it, so the
// window forms keep the frame's values and add them anew when one leaves, which answers what the
// aggregate answers over the same values.
struct FrameSpread
{
    Spread spread;
    std::deque<double> values;
};

FrameSpread *frameSpreadOf(sqlite3_context *ctx, bool create)
{
    return aggregateState<FrameSpread>(ctx, create);
}

void frameSpreadStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    try {
        const double x = number(argv[0]);
        FrameSpread *f = frameSpreadOf(ctx, true);
        f->values.push_back(x);
        addToSpread(f->spread, x);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

void frameSpreadInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    FrameSpread *f = frameSpreadOf(ctx, false);
    if (!f || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    try {
        const auto leaving = std::find(f->values.begin(), f->values.end(), number(argv[0]));
        if (leaving != f->values.end())
            f->values.erase(leaving);
        f->spread = Spread();
        for (const double v : f->values)
            addToSpread(f->spread, v);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

template <bool population, bool root> void frameSpreadValue(sqlite3_context *ctx)
{
    const FrameSpread *f = frameSpreadOf(ctx, false);
    spreadResult<population, root>(ctx, f ? &f->spread : nullptr);
}

template <bool population, bool root> void frameSpreadFinal(sqlite3_context *ctx)
{
    frameSpreadValue<population, root>(ctx);
    delete frameSpreadOf(ctx, false);
}

template <bool population, bool root> void registerFrameSpread(sqlite3 *db, const char *name)
{
    sqlite3_create_window_function(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, frameSpreadStep,
                                   frameSpreadFinal<population, root>, frameSpreadValue<population, root>,
                                   frameSpreadInverse, nullptr);
}

// CHECKSUM_AGG: the exclusive or of the int values, NULLs passed over; NULL for no value. Another
// exclusive or takes a value out again, so the function also serves a moving window frame.
struct Checksum
{
    qint64 count;
    quint32 bits;
};

void checksumStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *c = static_cast<Checksum *>(sqlite3_aggregate_context(ctx, sizeof(Checksum)));
    if (!c || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const qint64 value = sqlite3_value_int64(argv[0]);
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max()) {
        resultError(ctx, Messages::notSupported(0, QStringLiteral("CHECKSUM_AGG of a value other than an int")));
        return;
    }
    c->bits ^= quint32(qint32(value));
    ++c->count;
}

void checksumInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *c = static_cast<Checksum *>(sqlite3_aggregate_context(ctx, sizeof(Checksum)));
    if (!c || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    c->bits ^= quint32(qint32(sqlite3_value_int64(argv[0])));
    --c->count;
}

void checksumValue(sqlite3_context *ctx)
{
    auto *c = static_cast<Checksum *>(sqlite3_aggregate_context(ctx, 0));
    if (!c || c->count == 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, qint32(c->bits));
}

} // namespace

void registerMathBuiltins(sqlite3 *db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    static const ScalarFunction functions[] = {
        {"kv_power", 2, power},
        {"kv_power", 3, power},
        {"kv_degrees", 1, angle<true>},
        {"kv_degrees", 2, angle<true>},
        {"kv_radians", 1, angle<false>},
        {"kv_radians", 2, angle<false>},
        {"kv_sign", 1, sign},
        {"kv_sign", 2, sign},
        {"kv_sqrt", 1, unary<&sqrtOf>},
        {"kv_square", 1, unary<&squareOf>},
        {"kv_exp", 1, unary<&expOf>},
        {"kv_log", 1, unary<&logOf>},
        {"kv_log", 2, logBase},
        {"kv_log10", 1, unary<&log10Of>},
        {"kv_sin", 1, unary<&sinOf>},
        {"kv_cos", 1, unary<&cosOf>},
        {"kv_tan", 1, unary<&tanOf>},
        {"kv_cot", 1, unary<&cotOf>},
        {"kv_asin", 1, unary<&asinOf>},
        {"kv_acos", 1, unary<&acosOf>},
        {"kv_atan", 1, unary<&atanOf>},
        {"kv_atn2", 2, atn2},
        {"kv_pi", 0, pi},
    };
    registerScalarFunctions(db, functions);
    sqlite3_create_function_v2(db, "kv_stdev", 1, pure, nullptr, nullptr, spreadStep, spreadFinal<false, true>,
                               nullptr);
    sqlite3_create_function_v2(db, "kv_stdevp", 1, pure, nullptr, nullptr, spreadStep, spreadFinal<true, true>,
                               nullptr);
    sqlite3_create_function_v2(db, "kv_var", 1, pure, nullptr, nullptr, spreadStep, spreadFinal<false, false>, nullptr);
    sqlite3_create_function_v2(db, "kv_varp", 1, pure, nullptr, nullptr, spreadStep, spreadFinal<true, false>, nullptr);
    registerFrameSpread<false, true>(db, "kv_stdev_over");
    registerFrameSpread<true, true>(db, "kv_stdevp_over");
    registerFrameSpread<false, false>(db, "kv_var_over");
    registerFrameSpread<true, false>(db, "kv_varp_over");
    sqlite3_create_window_function(db, "kv_checksum_agg", 1, pure, nullptr, checksumStep, checksumValue, checksumValue,
                                   checksumInverse, nullptr);
}

} // namespace localdb
