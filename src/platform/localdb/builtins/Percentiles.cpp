// PERCENTILE_CONT and PERCENTILE_DISC over a window's partition. The values are kept by the key
// that orders numbers by their exact values (a decimal of more than 15 digits travels as the text
// of its digits), each once with how often it occurs, so that a frame that moves can take rows
// back out.

#include "platform/localdb/builtins/WindowBuiltins.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/ExactNumerics.h"

#include <cmath>
#include <map>
#include <sqlite3.h>

namespace localdb {

namespace {

struct Percentile
{
    OrderedValues values;
    qint64 rows = 0;
    double fraction = 0;
    bool descending = false;
};

Percentile *stateOf(sqlite3_context *ctx, bool create)
{
    return aggregateState<Percentile>(ctx, create);
}

bool validFraction(sqlite3_value *p)
{
    const int storage = sqlite3_value_numeric_type(p);
    if (storage != SQLITE_INTEGER && storage != SQLITE_FLOAT)
        return false;
    const double d = sqlite3_value_double(p);
    return d >= 0 && d <= 1;
}

void step(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        if (!validFraction(argv[1])) {
            resultError(ctx, Messages::notSupported(0, QStringLiteral("a percentile outside 0.0 to 1.0")));
            return;
        }
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            return;
        Percentile *s = stateOf(ctx, true);
        s->fraction = sqlite3_value_double(argv[1]);
        s->descending = sqlite3_value_int(argv[2]) != 0;
        s->rows += s->values.add(argv[0]) ? 1 : 0;
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

void inverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        Percentile *s = stateOf(ctx, false);
        if (s && s->values.remove(argv[0]))
            --s->rows;
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

// The value at position k (from 0) of the values in the order asked for.
sqlite3_value *valueAt(const Percentile &s, qint64 k)
{
    if (s.descending)
        k = s.rows - 1 - k;
    for (const auto &[key, e] : s.values.entries()) {
        if (k < e.count)
            return e.value;
        k -= e.count;
    }
    return nullptr;
}

void continuous(sqlite3_context *ctx)
{
    const Percentile *s = stateOf(ctx, false);
    if (!s || s->rows == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    // Row number RN = 1 + p * (n - 1), between the rows FRN = floor(RN) and CRN = ceiling(RN).
    const double position = s->fraction * double(s->rows - 1);
    const double below = std::floor(position);
    const double above = std::ceil(position);
    const double low = sqlite3_value_double(valueAt(*s, qint64(below)));
    if (below == above) {
        sqlite3_result_double(ctx, low);
        return;
    }
    const double high = sqlite3_value_double(valueAt(*s, qint64(above)));
    sqlite3_result_double(ctx, (above - position) * low + (position - below) * high);
}

void discrete(sqlite3_context *ctx)
{
    const Percentile *s = stateOf(ctx, false);
    if (!s || s->rows == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    // The first row whose cumulative distribution, its position / n, reaches p.
    const double reach = std::ceil(s->fraction * double(s->rows) - 1e-9);
    const qint64 position = qBound<qint64>(1, qint64(reach), s->rows);
    sqlite3_result_value(ctx, valueAt(*s, position - 1));
}

void release(sqlite3_context *ctx)
{
    delete stateOf(ctx, false);
}

} // namespace

void registerPercentiles(sqlite3 *db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_window_function(db, "kv_percentile_cont", 3, pure, nullptr, step,
                                   [](sqlite3_context *ctx) { continuous(ctx), release(ctx); }, continuous, inverse,
                                   nullptr);
    sqlite3_create_window_function(db, "kv_percentile_disc", 3, pure, nullptr, step,
                                   [](sqlite3_context *ctx) { discrete(ctx), release(ctx); }, discrete, inverse,
                                   nullptr);
}

} // namespace localdb
