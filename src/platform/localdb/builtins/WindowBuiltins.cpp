#include "platform/localdb/builtins/WindowBuiltins.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"

#include <cmath>
#include <sqlite3.h>

namespace localdb {

namespace {

void ntileGroups(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int storage = sqlite3_value_numeric_type(argv[0]);
    const bool whole =
        storage == SQLITE_INTEGER ||
        (storage == SQLITE_FLOAT && std::trunc(sqlite3_value_double(argv[0])) == sqlite3_value_double(argv[0]));
    if (!whole || sqlite3_value_double(argv[0]) < 1) {
        resultError(ctx, Messages::error(4116, 16, 0,
                                         QStringLiteral("The function 'ntile' takes only a positive int or bigint "
                                                        "expression as its input.")));
        return;
    }
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
}

// The offset converts to a bigint as the server converts it: a fraction cut to its whole part.
void windowOffset(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        resultError(ctx, Messages::notSupported(0, QStringLiteral("a NULL offset of LAG or LEAD")));
        return;
    }
    try {
        const qint64 offset = integerArgument(argv[0]);
        if (offset < 0) {
            resultError(ctx, Messages::error(8730, 16, 0,
                                             QStringLiteral("Offset parameter for Lag and Lead functions cannot be a "
                                                            "negative value.")));
            return;
        }
        sqlite3_result_int64(ctx, offset);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

// LAG's and LEAD's default in the type of their value, as the server converts it: a number cut to
// an integer beside an integer value, a number beside a fraction, a text beside a text. Beside a
// NULL the default stays as written.
void asTypeOf(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *value = argv[0];
    if (sqlite3_value_type(value) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (sqlite3_value_type(argv[1])) {
    case SQLITE_INTEGER:
        if (sqlite3_value_numeric_type(value) == SQLITE_FLOAT)
            sqlite3_result_int64(ctx, qint64(std::trunc(sqlite3_value_double(value))));
        else if (sqlite3_value_numeric_type(value) == SQLITE_INTEGER)
            sqlite3_result_int64(ctx, sqlite3_value_int64(value));
        else
            resultError(ctx, Messages::error(245, 16, 0,
                                             QStringLiteral("Conversion failed when converting the varchar value "
                                                            "'%1' to data type int.")
                                                 .arg(argumentValue(value).toString())));
        break;
    case SQLITE_FLOAT:
        if (sqlite3_value_numeric_type(value) == SQLITE_INTEGER || sqlite3_value_numeric_type(value) == SQLITE_FLOAT)
            sqlite3_result_double(ctx, sqlite3_value_double(value));
        else
            resultError(ctx,
                        Messages::error(8114, 16, 0, QStringLiteral("Error converting data type varchar to float.")));
        break;
    case SQLITE_TEXT:
        resultValue(ctx, argumentValue(value).toString());
        break;
    default:
        sqlite3_result_value(ctx, value);
    }
}

} // namespace

void registerWindowBuiltins(sqlite3 *db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "kv_ntile_groups", 1, pure, nullptr, ntileGroups, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_window_offset", 1, pure, nullptr, windowOffset, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_as_type_of", 2, pure, nullptr, asTypeOf, nullptr, nullptr, nullptr);
    registerPercentiles(db);
}

} // namespace localdb
