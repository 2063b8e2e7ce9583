#pragma once

#include "platform/localdb/types/ExactNumerics.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct sqlite3;

namespace localdb {

// kv_offset_rows(n) and kv_fetch_rows(n): the row counts of OFFSET and FETCH, checked as the server
// checks them (10742 for a negative offset, 10744 for a fetch of no rows).
void registerRowLimitFunctions(sqlite3 *db);
// kv_recursion_level(level, limit): a recursive common table expression's row level, 530 past the
// limit (RecursiveQueries.cpp).
void registerRecursionFunctions(sqlite3 *db);
// kv_series_step(start, stop, step, given): the step of GENERATE_SERIES (GenerateSeries.cpp).
void registerSeriesFunctions(sqlite3 *db);
// kv_arith(op, a, b): + - * / % (op 0-4) of operands of no known type, by their values
// (UntypedArithmetic.cpp).
void registerUntypedArithmetic(sqlite3 *db);
// kv_float_text(v): a float or real as CAST to a text writes it; kv_cast_bit(v): CAST(v AS bit)
// (ValueConversions.cpp). bitOfText: a text's bit, nullopt for a text that has none ('TRUE',
// 'false', '0', '2.5' have one).
void registerValueConversions(sqlite3 *db);
std::optional<bool> bitOfText(const QString &text);
// kv_binary_int, kv_binary_text, kv_hex_binary and kv_binary_concat: the server's conversions of
// binary values (BinaryValues.cpp).
void registerBinaryValues(sqlite3 *db);
// A binary value as the integer type it converts to: its last bytes, most significant first.
qint64 binaryInteger(const QByteArray &value, IntegerType type);

} // namespace localdb
