// GREATEST and LEAST at run time: kv_extreme(largest, order, value, ...), the greatest (largest 1)
// or least of the values that are not NULL, NULL where all are. The translator converts every
// value to the arguments' type of highest precedence first and names the order they compare in:
// a text collation of ours (KV_CI, KV_CI_W, KV_CS_AS, KV_SQL_CS, KV_BIN, KV_CS), KV_DEC for exact numbers
// (by their values, whatever the storage of their digits), or '' for SQLite's own order (integers,
// floats, and dates of one type in the form the server keeps them).

#include "platform/localdb/types/CollationOrder.h"
#include "platform/localdb/builtins/Builtins.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/types/CollationOrder.h"
#include "platform/localdb/types/ExactNumerics.h"

#include <cstring>
#include <sqlite3.h>

namespace localdb {

namespace {

int storageRank(sqlite3_value *v)
{
    const int storage = sqlite3_value_type(v);
    return storage == SQLITE_INTEGER || storage == SQLITE_FLOAT ? 0 : storage == SQLITE_TEXT ? 1 : 2;
}

int compareBytes(const void *a, int n1, const void *b, int n2)
{
    const int common = std::memcmp(a, b, size_t(qMin(n1, n2)));
    return common != 0 ? common : n1 - n2;
}

// SQLite's order of two values that are not NULL: numbers by value before texts before blobs.
int compareNative(sqlite3_value *a, sqlite3_value *b)
{
    const int ra = storageRank(a);
    const int rb = storageRank(b);
    if (ra != rb)
        return ra - rb;
    if (ra == 0) {
        if (sqlite3_value_type(a) == SQLITE_INTEGER && sqlite3_value_type(b) == SQLITE_INTEGER) {
            const sqlite3_int64 x = sqlite3_value_int64(a);
            const sqlite3_int64 y = sqlite3_value_int64(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = sqlite3_value_double(a);
        const double y = sqlite3_value_double(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ra == 1)
        return compareBytes(sqlite3_value_text(a), sqlite3_value_bytes(a), sqlite3_value_text(b),
                            sqlite3_value_bytes(b));
    return compareBytes(sqlite3_value_blob(a), sqlite3_value_bytes(a), sqlite3_value_blob(b), sqlite3_value_bytes(b));
}

int compareIn(const QString &order, sqlite3_value *a, sqlite3_value *b)
{
    if (order.isEmpty())
        return compareNative(a, b);
    if (order == QLatin1String("KV_DEC"))
        return decimalOrderKey(a).value_or(QByteArray()).compare(decimalOrderKey(b).value_or(QByteArray()));
    const TextSort sort = order.endsWith(QLatin1String("_W")) ? TextSort::Word : TextSort::String;
    // The collations compared on UTF-8 bytes, as SQLite hands them their texts.
    const bool upperFirst = order == QLatin1String("KV_SQL_CS");
    if (upperFirst || accentInsensitive(order)) {
        const QByteArray x = argumentValue(a).toString().toUtf8();
        const QByteArray y = argumentValue(b).toString().toUtf8();
        return upperFirst
                   ? compareDictionary(x.constData(), int(x.size()), y.constData(), int(y.size()), CaseFirst::Upper)
                   : compareWithoutAccents(sort, x.constData(), int(x.size()), y.constData(), int(y.size()));
    }
    return compareUnderCollation(letterCaseOf(order), argumentValue(a).toString(), argumentValue(b).toString(), sort);
}

void extreme(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    try {
        const bool largest = sqlite3_value_int(argv[0]) != 0;
        const QString order = argumentValue(argv[1]).toString();
        sqlite3_value *chosen = nullptr;
        for (int k = 2; k < argc; ++k) {
            if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
                continue;
            const int c = chosen ? compareIn(order, argv[k], chosen) : 0;
            if (!chosen || (largest ? c > 0 : c < 0))
                chosen = argv[k];
        }
        if (chosen)
            sqlite3_result_value(ctx, chosen);
        else
            sqlite3_result_null(ctx);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

} // namespace

void registerExtremes(sqlite3 *db)
{
    static const ScalarFunction functions[] = {{"kv_extreme", -1, extreme}};
    registerScalarFunctions(db, functions);
}

} // namespace localdb
