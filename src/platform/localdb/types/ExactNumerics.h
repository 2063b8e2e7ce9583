#pragma once

// Exact numerics: decimal, numeric and money values computed as scaled 128-bit integers (38
// digits), and the integer types' range checks, as SQL Server computes them.
//
// A decimal value travels through SQLite as a REAL holding the double nearest to it while it has
// at most 15 significant digits (every such decimal reads back exactly from that double), and as a
// TEXT of its exact digits beyond. Where a type of more than 15 digits takes part, the translator
// compares and sorts by kv_dec_key (DecimalOrder.cpp) rather than by SQLite's storage classes. Its precision and scale are not in the value: the query translator knows them from the
// expression's type and hands them to these functions.

#include "platform/localdb/LocalDb.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

struct sqlite3;
struct sqlite3_value;

namespace localdb {

// The integer types whose range kv_int and kv_cast_int check; the number is the kind argument the
// translated SQL passes to them.
enum class IntegerType : int { Int = 0, BigInt = 1, SmallInt = 2, TinyInt = 3 };

// The integer type of a column of type column; nothing for the other types.
std::optional<IntegerType> integerTypeOf(ColumnType column);
// A float or real value as an integer type takes it, cut toward zero: 232 (naming the value) beyond
// the type's range, as every conversion of a float to an integer answers.
qint64 integerFromFloat(double value, IntegerType type);

struct ExactDecimal
{
    __int128 units = 0; // the value times 10^scale
    int scale = 0;
};

namespace exact {

// The digits of text ("  -12.5e3 " too) at scale, rounded half away from zero; nullopt when text
// is no number or does not fit 38 digits.
std::optional<ExactDecimal> parse(QStringView text, int scale);
// A character value as numeric reads it: parse's number, but nullopt for one in exponent form,
// which the server converts to float only.
std::optional<ExactDecimal> parseText(QStringView text, int scale);
// A text as money and smallmoney read it: a number as parse reads it, or digits written with a
// currency symbol before them (after a sign too: '$1,234.50', '-$5', '$-5') and commas anywhere
// among the whole digits. nullopt for anything else.
std::optional<ExactDecimal> parseMoney(QStringView text, int scale);
// A SQLite value at scale (REAL through its shortest round-trip digits); nullopt for NULL, a text
// that is no number or a blob.
std::optional<ExactDecimal> fromValue(sqlite3_value *value, int scale);
// A double at scale, through its shortest round-trip digits.
std::optional<ExactDecimal> fromDouble(double value, int scale);
// The value with scale digits after the point ("3.50", "-0.05", "12").
QString text(const ExactDecimal &d);
// Whether the value has at most precision digits.
bool fits(const ExactDecimal &d, int precision);
// Whether the value is in the range of the money type named (money or smallmoney).
bool fitsMoney(const ExactDecimal &d, const QString &type);
// The value as it travels through SQLite: a double while it has at most 15 significant digits
// (trailing zeros of its decimals are none), else its text.
QVariant toVariant(const ExactDecimal &d);
// The value rounded (or truncated) to scale, which may be lower or higher than its own.
ExactDecimal rescaled(const ExactDecimal &d, int scale, bool truncate = false);

// x to a whole exponent, rounded once to scale (ExactPower.cpp); a power of more than 38 digits
// fails fits. nullopt for zero to a negative exponent and for a power of more than 20,000 digits
// before its rounding.
std::optional<ExactDecimal> power(const ExactDecimal &x, qint64 exponent, int scale);

// The text a decimal or money value of a result column shows: value at scale; a value that is no
// number stays as it is.
QVariant shown(const QVariant &value, int scale);

} // namespace exact

// Registers the SQLite functions the translator writes for exact numerics and integer checks:
// kv_dec(op, a, b, scaleA, scaleB, precision, scale) for + - * / % of decimals (op 0-4; precision -1: money);
// kv_cast_dec(x, precision, scale, target, source) for CAST to decimal or money;
// kv_dec_text(x, scale) for a decimal shown as text; kv_int(x, kind) for an integer result of
// kind 0 int, 1 bigint, 2 smallint, 3 tinyint; kv_cast_int(x, kind, source) for CAST to one;
// kv_nz(x) for a divisor (8134 for zero); kv_dec_abs(x, scale) for ABS; kv_round(x, length, function, scale, precision) for ROUND;
// kv_dec_sum(x, scale) and kv_dec_avg(x, scale, resultScale) aggregates.
void registerExactNumerics(sqlite3 *db);
// Registers kv_dec_key(x), a key that orders and equates numbers as their exact values do, and the
// aggregates kv_dec_min(x) and kv_dec_max(x) that take the least and greatest value by it, and the
// collation KV_DEC that compares texts of numbers by value
// (DecimalOrder.cpp); registerExactNumerics calls it.
void registerDecimalOrder(sqlite3 *db);
// The key kv_dec_key orders a number by (its bytes compare as the numbers do); nullopt for NULL.
std::optional<QByteArray> decimalOrderKey(sqlite3_value *value);

// The values of an aggregate's rows ordered by decimalOrderKey, each kept once with how often it
// occurs, so that the frame of a window that moves can take values back out (MIN, MAX and the
// percentiles over a window). NULLs are not kept.
class OrderedValues
{
public:
    struct Entry
    {
        sqlite3_value *value = nullptr; // a copy, freed with the entry
        qint64 count = 0;
    };
    OrderedValues() = default;
    OrderedValues(const OrderedValues &) = delete;
    OrderedValues &operator=(const OrderedValues &) = delete;
    ~OrderedValues();
    // Whether the value was kept (not NULL); remove: whether it was there to take out.
    bool add(sqlite3_value *value);
    bool remove(sqlite3_value *value);
    const std::map<QByteArray, Entry> &entries() const { return m_entries; }

private:
    std::map<QByteArray, Entry> m_entries;
};

} // namespace localdb
