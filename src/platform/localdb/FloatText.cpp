// float and real written as text the way CAST, CONVERT without a style and + with a text write
// them (style 0): at most six significant digits, scientific notation with a sign and three
// exponent digits where the number is too large or too small for them: 123456.789 is '123457',
// 1234567.0 '1.23457e+006', 0.00001 '1e-005', 0.1 '0.1'.

#include "platform/localdb/Builtins.h"
#include "platform/localdb/QueryRowLimits.h"

#include <cstdio>
#include <sqlite3.h>

namespace localdb {

namespace {

QByteArray styleZero(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    QByteArray text(buffer);
    const qsizetype e = text.indexOf('e');
    if (e < 0)
        return text;
    // The exponent keeps three digits: e+20 is e+020.
    QByteArray digits = text.mid(e + 2);
    while (digits.size() < 3)
        digits.prepend('0');
    return text.left(e + 2) + digits;
}

void floatText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const QByteArray text = styleZero(sqlite3_value_double(argv[0]));
        sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return;
    }
    default: // a text or a blob the translator typed as a float: as it is
        sqlite3_result_value(ctx, argv[0]);
    }
}

} // namespace

void registerFloatText(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_float_text", 1, floatText, Determinism::Deterministic},
    };
    registerScalarFunctions(db, functions);
}

} // namespace localdb
