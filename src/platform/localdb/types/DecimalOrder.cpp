// The order of exact numbers. A decimal or money value of more than 15 significant digits travels
// through SQLite as the text of its digits, a smaller one as a double: SQLite would compare such a
// text with a number by storage class and with another text character by character ('10.5' before
// '9.5'). The translator writes kv_dec_key around each side of a comparison and around a sort
// item of such a type, and kv_dec_min and kv_dec_max for MIN and MAX of it.

#include "platform/localdb/types/ExactNumerics.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"

#include <charconv>
#include <cmath>
#include <map>
#include <sqlite3.h>

namespace localdb {

namespace {

using u128 = unsigned __int128;

constexpr int kFractionDigits = 38;
constexpr int kKeyBytes = 32;

// A number split into the whole number below it and the fraction above that, which is what a
// key orders by: -2.5 is -3 and 0.5.
struct Split
{
    __int128 floor = 0;
    u128 fraction = 0; // times 10^38
};

u128 power10(int n)
{
    u128 v = 1;
    for (int k = 0; k < n; ++k)
        v *= 10;
    return v;
}

// The digits of text ("-12.50", "1.5e+20"); nullopt when it is no number. Beyond 38 whole digits
// the number is beyond every decimal and the largest key stands for it; digits beyond the
// 38th after the point are below every decimal's scale.
std::optional<Split> split(QByteArray text)
{
    text = text.trimmed();
    qsizetype k = 0;
    bool negative = false;
    if (k < text.size() && (text[k] == '-' || text[k] == '+'))
        negative = text[k++] == '-';
    QByteArray whole;
    QByteArray fraction;
    bool point = false;
    bool any = false;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            break;
        any = true;
        (point ? fraction : whole).append(c);
    }
    if (!any)
        return std::nullopt;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        bool ok = false;
        const int exponent = text.mid(k + 1).toInt(&ok);
        if (!ok || qAbs(exponent) > 400)
            return std::nullopt;
        // Moves the point: 1.5e2 is 150, 1.5e-2 0.015.
        QByteArray digits = whole + fraction;
        int point10 = int(whole.size()) + exponent;
        if (point10 < 0) {
            digits.prepend(QByteArray(-point10, '0'));
            point10 = 0;
        }
        if (point10 > digits.size())
            digits.append(QByteArray(point10 - digits.size(), '0'));
        whole = digits.left(point10);
        fraction = digits.mid(point10);
        k = text.size();
    }
    if (k != text.size())
        return std::nullopt;
    while (whole.size() > 1 && whole.front() == '0')
        whole.remove(0, 1);
    Split s;
    const bool huge = whole.size() > 38;
    for (const char c : huge ? QByteArray(38, '9') : whole)
        s.floor = s.floor * 10 + (c - '0');
    fraction = fraction.left(kFractionDigits);
    fraction.append(QByteArray(kFractionDigits - fraction.size(), '0'));
    for (const char c : huge ? QByteArray(kFractionDigits, '9') : fraction)
        s.fraction = s.fraction * 10 + u128(c - '0');
    if (negative && s.fraction != 0) {
        s.floor = -s.floor - 1;
        s.fraction = power10(kFractionDigits) - s.fraction;
    } else if (negative) {
        s.floor = -s.floor;
    }
    return s;
}

// The key of a number: its whole part with the sign bit turned (so that negative numbers come
// first) and its fraction, both most significant byte first, so that keys compare as their
// numbers do byte by byte, and equal numbers of any scale (2.5, 2.50) have one key.
QByteArray key(const Split &s)
{
    QByteArray bytes(kKeyBytes, '\0');
    const u128 whole = u128(s.floor) ^ (u128(1) << 127);
    for (int b = 0; b < 16; ++b) {
        bytes[b] = char(quint8(whole >> (8 * (15 - b))));
        bytes[16 + b] = char(quint8(s.fraction >> (8 * (15 - b))));
    }
    return bytes;
}

// The key of a SQLite value; nullopt for NULL and a blob. A text that is no number converts
// to numeric as the server converts it, with its 8114.
std::optional<QByteArray> keyOf(sqlite3_value *v)
{
    std::optional<Split> s;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        s = Split{sqlite3_value_int64(v), 0};
        break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (!std::isfinite(d))
            return std::nullopt;
        char buffer[64];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
        s = split(QByteArray(buffer, r.ptr - buffer));
        break;
    }
    case SQLITE_TEXT:
        s = split(QByteArray(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
        if (!s)
            raise(Messages::error(8114, 16, 0, QStringLiteral("Error converting data type varchar to numeric.")));
        break;
    default:
        return std::nullopt;
    }
    return key(*s);
}

} // namespace

std::optional<QByteArray> decimalOrderKey(sqlite3_value *value)
{
    return keyOf(value);
}

OrderedValues::~OrderedValues()
{
    for (auto &[k, e] : m_entries)
        sqlite3_value_free(e.value);
}

bool OrderedValues::add(sqlite3_value *value)
{
    const std::optional<QByteArray> k = keyOf(value);
    if (!k)
        return false;
    Entry &e = m_entries[*k];
    if (!e.value)
        e.value = sqlite3_value_dup(value);
    ++e.count;
    return true;
}

bool OrderedValues::remove(sqlite3_value *value)
{
    const std::optional<QByteArray> k = keyOf(value);
    const auto found = k ? m_entries.find(*k) : m_entries.end();
    if (found == m_entries.end())
        return false;
    if (--found->second.count == 0) {
        sqlite3_value_free(found->second.value);
        m_entries.erase(found);
    }
    return true;
}

namespace {

// kv_dec_key(x)
void decimalKey(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        const std::optional<QByteArray> k = keyOf(argv[0]);
        if (!k) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
        sqlite3_result_blob(ctx, k->constData(), int(k->size()), SQLITE_TRANSIENT);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

// kv_dec_min(x) and kv_dec_max(x), aggregates that also serve a window whose frame moves: the
// values of the frame by key (OrderedValues).
OrderedValues *valuesOf(sqlite3_context *ctx, bool create)
{
    return aggregateState<OrderedValues>(ctx, create);
}

void extremeStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
            valuesOf(ctx, true)->add(argv[0]);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

void extremeInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    try {
        if (OrderedValues *values = valuesOf(ctx, false))
            values->remove(argv[0]);
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

void extremeResult(sqlite3_context *ctx, bool largest)
{
    const OrderedValues *values = valuesOf(ctx, false);
    if (!values || values->entries().empty())
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, largest ? values->entries().rbegin()->second.value
                                          : values->entries().begin()->second.value);
}

void extremeFinal(sqlite3_context *ctx, bool largest)
{
    extremeResult(ctx, largest);
    delete valuesOf(ctx, false);
}

void registerExtreme(sqlite3 *db, const char *name, bool largest)
{
    const auto value = largest ? +[](sqlite3_context *ctx) { extremeResult(ctx, true); }
                               : +[](sqlite3_context *ctx) { extremeResult(ctx, false); };
    const auto final = largest ? +[](sqlite3_context *ctx) { extremeFinal(ctx, true); }
                               : +[](sqlite3_context *ctx) { extremeFinal(ctx, false); };
    sqlite3_create_window_function(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, extremeStep, final, value,
                                   extremeInverse, nullptr);
}

// KV_DEC: texts of numbers compare by their values, for the sort of a query of UNION, EXCEPT or
// INTERSECT, which sorts by its result columns as they stand (no key can be written there). A
// text that is no number compares by its bytes, after every number.
int compareNumberTexts(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const QByteArray textA(static_cast<const char *>(a), lengthA);
    const QByteArray textB(static_cast<const char *>(b), lengthB);
    const std::optional<Split> x = split(textA);
    const std::optional<Split> y = split(textB);
    if (x && y)
        return key(*x).compare(key(*y));
    if (x || y)
        return x ? -1 : 1;
    return textA.compare(textB);
}

} // namespace

void registerDecimalOrder(sqlite3 *db)
{
    static const ScalarFunction functions[] = {{"kv_dec_key", 1, decimalKey}};
    registerScalarFunctions(db, functions);
    registerExtreme(db, "kv_dec_min", false);
    registerExtreme(db, "kv_dec_max", true);
    sqlite3_create_collation_v2(db, "KV_DEC", SQLITE_UTF8, nullptr, compareNumberTexts, nullptr);
}

} // namespace localdb
