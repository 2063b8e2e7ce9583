// kv_variant_compared: the value of a sql_variant variable that a comparison reads. The embedded
// server keeps no base type with a sql_variant value, so it cannot compare one as the server does
// (values of different type families by the family, texts under their collation, 'abc' = 'ABC '):
// a number or NULL passes as it is, which compares as the server compares it; a text or binary
// value is refused (40517) rather than compared by its bytes.

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"

#include <sqlite3.h>

namespace localdb {

namespace {

void compared(sqlite3_context *context, int, sqlite3_value **argv)
{
    const int storage = sqlite3_value_type(argv[0]);
    if (storage == SQLITE_TEXT || storage == SQLITE_BLOB)
        return resultError(context,
                           Messages::notSupported(0, QStringLiteral("a comparison of a sql_variant text or binary value")));
    sqlite3_result_value(context, argv[0]);
}

} // namespace

void registerVariantComparisons(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "kv_variant_compared", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, compared,
                               nullptr, nullptr, nullptr);
}

} // namespace localdb
