// Conversions SQLite would make its own way, made as the server makes them.
//
// float and real written as text the way CAST, CONVERT without a style and + with a text write
// them (style 0): at most six significant digits, scientific notation with a sign and three
// exponent digits where the number is too large or too small for them: 123456.789 is '123457',
// 1234567.0 '1.23457e+006', 0.00001 '1e-005', 0.1 '0.1'. CONVERT's styles 1 and 2 write 8 and 16
// digits, always in scientific notation.
//
// CAST and CONVERT to bit: any number other than 0 is 1, the texts 'TRUE' and 'FALSE' (any case)
// are 1 and 0, a text of a number is that number's bit, and another text is 245. SQLite's own
// CAST would keep the number (2 stays 2) and read 'true' as 0.
//
// CAST and CONVERT to float and real: a text that is no number is 8114 (SQLite's CAST reads 'abc'
// as 0).
//
// CAST and CONVERT to binary and varbinary: a text gives its bytes (varchar one a character, nvarchar
// two, low byte first), padded with zeros or cut on the right; an integer its bytes, most significant
// first, padded or cut on the left. SQLite's own CAST would read 'ab' as the number 0.

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryRowLimits.h"
#include "platform/localdb/types/ConversionChart.h"
#include "platform/localdb/types/ValueFormats.h"

#include <QByteArrayView>
#include <optional>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

namespace localdb {

std::optional<bool> bitOfText(const QString &text)
{
    const QString s = text.trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d != 0;
}

std::optional<QByteArray> ValueFormats::textBytes(const QString &text, bool wide)
{
    if (wide)
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
        bytes.append(char(c.unicode()));
    }
    return bytes;
}

namespace {

// printf's form of a number with the exponent at three digits, as the server writes it: e+20 is
// e+020.
QByteArray printed(const char *format, int digits, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, digits, value);
    QByteArray text(buffer);
    const qsizetype e = text.indexOf('e');
    if (e < 0)
        return text;
    QByteArray exponent = text.mid(e + 2);
    while (exponent.size() < 3)
        exponent.prepend('0');
    return text.left(e + 2) + exponent;
}

// Style 0: at most six significant digits. Styles 1 and 2: always 8 and 16 digits, always in
// scientific notation (1.2345678e+002, 1.234567800000000e+002).
QByteArray styled(double value, int style)
{
    if (style == 1 || style == 2)
        return printed("%.*e", style == 1 ? 7 : 15, value);
    return printed("%.*g", 6, value);
}

// kv_float_text(x) writes x in style 0; kv_float_text(x, style, length, fixed, type) in that style
// as a text of at most length characters (-1: no limit), padded with blanks when fixed: a longer
// one is error 232 naming type, or NULL where type is NULL (TRY_CAST, TRY_CONVERT).
void floatText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        break;
    default: // a text or a blob the translator typed as a float: as it is
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const double value = sqlite3_value_double(argv[0]);
    QByteArray text = styled(value, argc > 1 ? sqlite3_value_int(argv[1]) : 0);
    const int length = argc > 2 ? sqlite3_value_int(argv[2]) : -1;
    if (length >= 0 && text.size() > length) {
        if (sqlite3_value_type(argv[4]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[4])));
        resultError(ctx, Messages::floatOverflow(type, value));
        return;
    }
    if (length >= 0 && argc > 3 && sqlite3_value_int(argv[3]) != 0)
        text = text.leftJustified(length, ' ');
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void castBit(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) != 0 ? 1 : 0);
        return;
    default: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                               sqlite3_value_bytes(argv[0]));
        if (const std::optional<bool> bit = bitOfText(text)) {
            sqlite3_result_int(ctx, *bit ? 1 : 0);
            return;
        }
        resultError(ctx, Messages::error(245, 16, 0,
                                         QStringLiteral("Conversion failed when converting the varchar value '%1' "
                                                        "to data type bit.")
                                             .arg(text)));
    }
    }
}

// kv_cast_guid(x, nullOnFailure): a text as a uniqueidentifier in the server's upper-case form; what
// follows its 36 characters is dropped, braces around them are allowed. Another text is 8169 (NULL
// for TRY_CAST); a number or binary value is refused by name.
void castGuid(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type != SQLITE_TEXT) {
        resultError(ctx, Messages::notSupported(0, QStringLiteral("CAST of a number or binary value to uniqueidentifier")));
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                           sqlite3_value_bytes(argv[0]));
    if (const std::optional<QString> guid = guidFromText(text)) {
        resultValue(ctx, *guid);
        return;
    }
    if (sqlite3_value_int(argv[1]) != 0) {
        sqlite3_result_null(ctx);
        return;
    }
    resultError(ctx, Messages::error(8169, 16, 0,
                                     QStringLiteral("Conversion failed when converting from a character string to "
                                                    "uniqueidentifier.")));
}

// kv_real(x): x at single precision, as a real value holds it (a text is read as a number first).
void singlePrecision(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, double(float(sqlite3_value_double(argv[0]))));
}

// kv_cast_float(x, type[, source]): x as a float or real (type names which): a text must be a
// number, empty is 0, anything else 8114, which names the text's type (source; varchar if not given).
void castFloat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool single = QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(argv[1]))) == "real";
    double value = type == SQLITE_TEXT ? 0 : sqlite3_value_double(argv[0]);
    if (type == SQLITE_TEXT) {
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]))
                .trimmed();
        bool ok = text.isEmpty();
        if (!ok)
            value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            const QString source = argc > 2 ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])))
                                            : QStringLiteral("varchar");
            resultError(ctx, Messages::error(8114, 16, 0,
                                             QStringLiteral("Error converting data type %1 to %2.")
                                                 .arg(source, single ? QStringLiteral("real") : QStringLiteral("float"))));
            return;
        }
    }
    if (single && std::isfinite(value) && !std::isfinite(float(value))) {
        resultError(ctx, Messages::floatOverflow(QStringLiteral("real"), value)); // beyond real's range: 232
        return;
    }
    sqlite3_result_double(ctx, single ? double(float(value)) : value);
}

// kv_untyped_text(x): x written into a text where the translator cannot tell its type. A
// fraction might be a float (six digits on the server) or a decimal (its scale): rather than
// guess, it is refused; other values are written as they are.
void untypedText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        resultError(ctx, Messages::notSupported(0, QStringLiteral("a number of a type not known here assigned to a text")));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

// The bytes of an integer of width bytes, most significant first.
QByteArray integerBytes(qint64 value, int width)
{
    QByteArray bytes(width, '\0');
    for (int k = width - 1; k >= 0; --k, value >>= 8)
        bytes[k] = char(value & 0xFF);
    return bytes;
}

// kv_cast_binary(x, source, width, length, fixed): x as binary(length) (fixed 1) or
// varbinary(length) (length -1 for max). source says how x's type lays out its bytes: 'varchar',
// 'nvarchar', 'binary' (a blob; a number there was kept by an older release, whose bytes are not
// known, and is refused) or 'integer' (width 1, 2, 4 or 8 bytes).
void castBinary(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArrayView source(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])));
    const int width = sqlite3_value_int(argv[2]);
    const int length = sqlite3_value_int(argv[3]);
    const bool fixed = sqlite3_value_int(argv[4]) != 0;
    const bool number = sqlite3_value_type(argv[0]) == SQLITE_INTEGER;
    QByteArray bytes;
    bool leftAligned = true; // a text's and a binary's bytes are padded and cut on the right
    if (source == "binary" && number) {
        resultError(ctx, Messages::notSupported(0, QStringLiteral("a binary value held as a number")));
        return;
    }
    if (source == "integer") {
        bytes = integerBytes(sqlite3_value_int64(argv[0]), width);
        leftAligned = false;
    } else if (source == "binary") {
        bytes = QByteArray(reinterpret_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
    } else {
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                               sqlite3_value_bytes(argv[0]));
        const std::optional<QByteArray> kept = ValueFormats::textBytes(text, source == "nvarchar");
        if (!kept) {
            resultError(ctx, Messages::notSupported(0, QStringLiteral("CAST of a varchar value beyond Latin-1 to binary")));
            return;
        }
        bytes = *kept;
    }
    if (length >= 0 && bytes.size() > length)
        bytes = leftAligned ? bytes.left(length) : bytes.right(length);
    if (fixed && length > bytes.size()) {
        const QByteArray zeros(length - bytes.size(), '\0');
        bytes = leftAligned ? bytes + zeros : zeros + bytes;
    }
    sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

} // namespace

QString ValueFormats::floatText(double value)
{
    return QString::fromLatin1(styled(value, 0));
}

void registerValueConversions(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_float_text", 1, floatText, Determinism::Deterministic},
        {"kv_float_text", 5, floatText, Determinism::Deterministic},
        {"kv_cast_bit", 1, castBit, Determinism::Deterministic},
        {"kv_cast_guid", 2, castGuid, Determinism::Deterministic},
        {"kv_real", 1, singlePrecision, Determinism::Deterministic},
        {"kv_cast_float", 2, castFloat, Determinism::Deterministic},
        {"kv_cast_float", 3, castFloat, Determinism::Deterministic},
        {"kv_untyped_text", 1, untypedText, Determinism::Deterministic},
        {"kv_cast_binary", 5, castBinary, Determinism::Deterministic},
    };
    registerScalarFunctions(db, functions);
}

} // namespace localdb
