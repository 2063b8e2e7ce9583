// The server's character and checking built-ins that SQLite lacks: PATINDEX, STR, SOUNDEX,
// DIFFERENCE, ASCII, CHAR, NCHAR, UNICODE, QUOTENAME, PARSENAME, DATALENGTH, ISNUMERIC, ISDATE,
// CHECKSUM, BINARY_CHECKSUM, HASHBYTES, NEWID and FORMATMESSAGE.

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/builtins/DateBuiltins.h"
#include "platform/localdb/builtins/SupplementaryPatterns.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/execution/RaiserrorText.h"
#include "platform/localdb/execution/UserMessages.h"
#include "platform/localdb/types/CollationOrder.h"
#include "platform/localdb/types/ValueFormats.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <sqlite3.h>

namespace localdb {

namespace {

// The characters 0x80-0x9F of code page 1252 (the server's default code page for varchar); the
// rest of 0x00-0xFF is Latin-1. 0 where 1252 defines no character.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

void requireCodePage(const QString &text, int line)
{
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return cp1252Code(c.unicode()) < 0; }))
        raise(Messages::notSupported(line, QStringLiteral("a character outside code page 1252 in a char, varchar or "
                                                          "text value")));
}

int cp1252Code(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int k = 0; k < 32; ++k) {
        if (kCp1252High[k] == c && c != 0)
            return 0x80 + k;
    }
    return -1;
}

namespace {

bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

QString text(sqlite3_value *v)
{
    return argumentValue(v).toString();
}

// The body of a pattern's set [set] as a regular expression's.
QString setBody(const QString &set, LetterCase letters, TextSort sort)
{
    QString body;
    qsizetype s = 0;
    if (set.startsWith(u'^')) {
        body += u'^';
        s = 1;
    }
    for (; s < set.size(); ++s) {
        const QChar m = set[s];
        // A range runs in the collation's order ([0-z] holds no '_'), a binary one's by code.
        if (letters != LetterCase::CodePoint && s + 2 < set.size() && set[s + 1] == u'-' && !m.isSurrogate() &&
            !set[s + 2].isSurrogate()) {
            body += collatedRange(sort, letters == LetterCase::Dictionary, m, set[s + 2]);
            s += 2;
        } else if (m == u'-' && letters == LetterCase::CodePoint && s > 0 && s + 1 < set.size()) {
            body += u'-';
        } else {
            body += QRegularExpression::escape(QString(m));
        }
    }
    return body;
}

} // namespace

// The default collation weighs the two halves of a character beyond the Basic Multilingual Plane
// (an emoji) by its own old tables, which are not kept here: a LIKE or PATINDEX pattern holding
// one is refused rather than matched by code.
bool holdsSupplementary(const QString &pattern)
{
    return std::any_of(pattern.cbegin(), pattern.cend(), [](QChar c) { return c.isSurrogate(); });
}

QString supplementaryPatternRefusal()
{
    return QStringLiteral("LIKE or PATINDEX pattern holding a character beyond the Basic Multilingual Plane");
}

QString likeToRegex(const QString &pattern, QChar escape, LetterCase letters, TextSort sort)
{
    QString out;
    for (qsizetype k = 0; k < pattern.size(); ++k) {
        const QChar c = pattern[k];
        if (!escape.isNull() && c == escape && k + 1 < pattern.size()) {
            out += QRegularExpression::escape(QString(pattern[++k]));
        } else if (c == u'%') {
            out += QStringLiteral(".*");
        } else if (c == u'_') {
            out += u'.';
        } else if (c == u'[') {
            const qsizetype close = pattern.indexOf(u']', k + 1);
            if (close < 0) {
                out += QStringLiteral("\\[");
                continue;
            }
            // A set of no character matches none; its negation any.
            const QString body = setBody(pattern.mid(k + 1, close - k - 1), letters, sort);
            out += body.isEmpty() ? QStringLiteral("(?!)") : body == u"^" ? QStringLiteral(".") : u'[' + body + u']';
            k = close;
        } else {
            out += QRegularExpression::escape(QString(c));
        }
    }
    return out;
}

namespace {

// PATINDEX('%pattern%', expression): the 1-based start of the first match of the LIKE pattern, 0
// when none; NULL when either is NULL. Case-insensitive, as the default collation compares, or
// (kv_patindex_cs, kv_patindex_bin) with regard to case.
template <LetterCase letters> void patIndex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString pattern = text(argv[0]);
    if (holdsSupplementary(pattern)) {
        resultError(ctx, Messages::notSupported(0, supplementaryPatternRefusal()));
        return;
    }
    const QString s = text(argv[1]);
    // A leading % lets the match start anywhere; without one it starts at the first character.
    const bool floating = pattern.startsWith(u'%');
    if (floating)
        pattern.remove(0, 1);
    const QRegularExpression re((floating ? QString() : QStringLiteral("^")) + QStringLiteral("(?:") +
                                    likeToRegex(pattern, QChar(), letters) + QStringLiteral(")$"),
                                (letters == LetterCase::Insensitive ? QRegularExpression::CaseInsensitiveOption
                                                                    : QRegularExpression::NoPatternOption) |
                                    QRegularExpression::DotMatchesEverythingOption);
    if (!floating) {
        sqlite3_result_int64(ctx, re.match(s).hasMatch() ? 1 : 0);
        return;
    }
    // Every start is tried in turn: the first one from which the rest of the pattern matches.
    for (qsizetype start = 0; start < s.size(); ++start) {
        if (re.match(s, start, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                .hasMatch()) {
            sqlite3_result_int64(ctx, start + 1);
            return;
        }
    }
    sqlite3_result_int64(ctx, 0);
}

// STR(number [, length [, decimals]]): the number right-justified in length characters (10), with
// decimals places (0, at most 16), rounded; the decimals give way to the whole part, and a whole
// part that does not fit gives length asterisks. NULL for a NULL argument or a length outside
// 1-8000 or negative decimals.
QVariant strText(int argc, sqlite3_value **argv)
{
    for (int a = 0; a < argc; ++a) {
        if (isNull(argv[a]))
            return {};
    }
    const double value = sqlite3_value_double(argv[0]);
    const qint64 length = argc > 1 ? integerArgument(argv[1]) : 10;
    qint64 decimals = argc > 2 ? integerArgument(argv[2]) : 0;
    if (length < 1 || length > 8000 || decimals < 0)
        return {};
    decimals = std::min<qint64>(decimals, 16);
    // Rounded half away from zero, as the server rounds.
    auto written = [&](int d) {
        const double factor = std::pow(10.0, d);
        const double rounded = std::round(value * factor) / factor;
        return QString::number(std::isfinite(rounded) ? rounded : value, 'f', d);
    };
    QString s;
    for (qint64 d = decimals;; --d) {
        s = written(int(d));
        if (s.size() <= length || d == 0)
            break;
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    if (s.size() > length)
        s = QString(length, u'*');
    return s.rightJustified(length, u' ');
}

void str(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, [&] { resultValue(ctx, strText(argc, argv)); });
}

// The SOUNDEX digit of a letter: 0 for the vowels and Y (which separate), -1 for H and W (which do
// not), -2 for a character that is no letter.
int soundexDigit(QChar c)
{
    switch (c.toUpper().unicode()) {
    case u'B':
    case u'F':
    case u'P':
    case u'V':
        return 1;
    case u'C':
    case u'G':
    case u'J':
    case u'K':
    case u'Q':
    case u'S':
    case u'X':
    case u'Z':
        return 2;
    case u'D':
    case u'T':
        return 3;
    case u'L':
        return 4;
    case u'M':
    case u'N':
        return 5;
    case u'R':
        return 6;
    case u'A':
    case u'E':
    case u'I':
    case u'O':
    case u'U':
    case u'Y':
        return 0;
    case u'H':
    case u'W':
        return -1;
    default:
        return -2;
    }
}

// SOUNDEX as the server computes it under compatibility level 110 and later: the first letter,
// then the digits of the following consonants, a digit equal to the one before it written once
// unless a vowel stands between them (H and W do not separate), filled with zeros to four. The
// code starts at the first letter; a character that is no letter after it ends the code. A text
// without letters gives "".
QString soundex(const QString &s)
{
    qsizetype k = 0;
    while (k < s.size() && soundexDigit(s[k]) == -2)
        ++k;
    if (k >= s.size())
        return {};
    QString code(s[k].toUpper());
    int previous = soundexDigit(s[k]);
    for (++k; k < s.size() && code.size() < 4; ++k) {
        const int digit = soundexDigit(s[k]);
        if (digit == -2)
            break;
        if (digit == -1)
            continue;
        if (digit > 0 && digit != previous)
            code += QChar(u'0' + digit);
        previous = digit;
    }
    return code.leftJustified(4, u'0');
}

void soundexFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultValue(ctx, soundex(text(argv[0])));
}

// DIFFERENCE(a, b): 4 for equal SOUNDEX codes; otherwise 1 when the first letters agree, plus one
// for each character of b's digits found in a's code from where the last one was found on (the
// rule of Microsoft's article Q100365).
void difference(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString a = soundex(text(argv[0]));
    const QString b = soundex(text(argv[1]));
    if (a == b) {
        sqlite3_result_int64(ctx, 4);
        return;
    }
    int level = !a.isEmpty() && !b.isEmpty() && a[0] == b[0] ? 1 : 0;
    qsizetype from = 1;
    for (qsizetype k = 1; k < b.size(); ++k) {
        const qsizetype found = a.indexOf(b[k], from);
        if (found >= 0) {
            ++level;
            from = found + 1;
        } else {
            from = 1;
        }
    }
    sqlite3_result_int64(ctx, level);
}

// ASCII(text): the code page 1252 code of the first character; NULL for NULL or "".
void ascii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString s = isNull(argv[0]) ? QString() : text(argv[0]);
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const int code = cp1252Code(s[0].unicode());
    sqlite3_result_int64(ctx, code < 0 ? '?' : code);
}

// kv_in_code_page(text): true for a text every character of which code page 1252 holds;
// kv_code_page_text(text): such a text as it is (requireCodePage).
bool inCodePage(sqlite3_context *ctx, sqlite3_value *value)
{
    try {
        if (sqlite3_value_type(value) != SQLITE_TEXT)
            return true;
        // Plain ASCII, the usual text, is in every code page: no conversion to look at it.
        const auto *bytes = sqlite3_value_text(value);
        const int size = sqlite3_value_bytes(value);
        if (std::all_of(bytes, bytes + size, [](unsigned char b) { return b < 0x80; }))
            return true;
        requireCodePage(text(value), 0);
        return true;
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
        return false;
    }
}

void inCodePageCheck(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (inCodePage(ctx, argv[0]))
        sqlite3_result_int(ctx, 1);
}

void codePageText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (inCodePage(ctx, argv[0]))
        sqlite3_result_value(ctx, argv[0]);
}

// CHAR(code): the code page 1252 character of 0-255; NULL outside that range.
void charFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const qint64 code = integerArgument(argv[0]);
        if (code < 0 || code > 255) {
            sqlite3_result_null(ctx);
            return;
        }
        char16_t c = char16_t(code);
        if (code >= 0x80 && code < 0xA0)
            c = kCp1252High[code - 0x80] ? kCp1252High[code - 0x80] : char16_t(code);
        resultValue(ctx, QString(QChar(c)));
    });
}

// NCHAR(code): the UTF-16 character of 0-65535 (the default collation has no supplementary
// characters); NULL outside that range.
void nchar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const qint64 code = integerArgument(argv[0]);
        if (code < 0 || code > 0xFFFF) {
            sqlite3_result_null(ctx);
            return;
        }
        resultValue(ctx, QString(QChar(char16_t(code))));
    });
}

// UNICODE(text): the UTF-16 code of the first character; NULL for NULL or "".
void unicode(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString s = isNull(argv[0]) ? QString() : text(argv[0]);
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, s[0].unicode());
}

// QUOTENAME(text [, quote]): the text between the delimiters the quote character names ([ and ]
// by default; ', ", ( ), < >, { } and `), the closing one doubled inside. NULL for more than 128
// characters or another quote character.
void quoteName(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = text(argv[0]);
    const QString quote = argc > 1 ? text(argv[1]) : QStringLiteral("[");
    if (s.size() > 128 || quote.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    static const char16_t pairs[][2] = {{u'[', u']'}, {u']', u']'}, {u'\'', u'\''}, {u'"', u'"'},
                                        {u'(', u')'}, {u')', u')'}, {u'<', u'>'},   {u'>', u'>'},
                                        {u'{', u'}'}, {u'}', u'}'}, {u'`', u'`'}};
    for (const auto &pair : pairs) {
        if (quote[0] != QChar(pair[0]))
            continue;
        const QChar open = pair[0] == u']'   ? u'['
                           : pair[0] == u')' ? u'('
                           : pair[0] == u'>' ? u'<'
                           : pair[0] == u'}' ? u'{'
                                             : QChar(pair[0]);
        const QChar close(pair[1]);
        QString body = s;
        body.replace(close, QString(close) + close);
        resultValue(ctx, open + body + close);
        return;
    }
    sqlite3_result_null(ctx);
}

// One part of a qualified name from k on, up to the dot after it (k then stands on that dot or at
// the end): a part in [ ] or " " without its delimiters, the closing one doubled inside read once.
// nullopt for a delimiter left open or anything but a dot after the closing one.
std::optional<QString> namePart(const QString &name, qsizetype &k)
{
    QString part;
    if (k >= name.size() || (name[k] != u'[' && name[k] != u'"')) {
        while (k < name.size() && name[k] != u'.')
            part += name[k++];
        return part;
    }
    const QChar close = name[k] == u'[' ? QChar(u']') : QChar(u'"');
    for (++k; k < name.size(); ++k) {
        if (name[k] != close) {
            part += name[k];
        } else if (k + 1 < name.size() && name[k + 1] == close) {
            part += name[++k];
        } else {
            ++k;
            if (k < name.size() && name[k] != u'.')
                return std::nullopt;
            return part;
        }
    }
    return std::nullopt;
}

// The parts of a name of at most four, the object's first ("srv.db.dbo.t" is t, dbo, db, srv); a
// part left empty between dots is "". nullopt for a name that does not read as one: more than four
// parts, a part that does not read, or no object name.
std::optional<QStringList> nameParts(const QString &name)
{
    QStringList parts;
    for (qsizetype k = 0;; ++k) {
        const std::optional<QString> part = namePart(name, k);
        if (!part || parts.size() == 4)
            return std::nullopt;
        parts.prepend(*part);
        if (k >= name.size())
            break;
    }
    if (parts.first().isEmpty())
        return std::nullopt;
    return parts;
}

// PARSENAME(name, part): part 1 (the object), 2 (the schema), 3 (the database) or 4 (the server)
// of a qualified name, without its delimiters. NULL for a NULL argument, another part number, a
// part the name leaves out or empty, and a name that does not read as one. A name is a sysname:
// longer ones are refused (40517) rather than cut.
void parseName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString name = text(argv[0]);
        const qint64 piece = integerArgument(argv[1]);
        if (name.size() > 128)
            raise(Messages::notSupported(0, QStringLiteral("PARSENAME of a name longer than 128 characters")));
        const std::optional<QStringList> parts = nameParts(name);
        if (!parts || piece < 1 || piece > parts->size() || parts->at(piece - 1).isEmpty()) {
            sqlite3_result_null(ctx);
            return;
        }
        resultValue(ctx, parts->at(piece - 1));
    });
}

// DATALENGTH(value, size): the bytes of the value. size, from the value's declared type where the
// query translator knows it: the bytes of a type of fixed size (> 0), -1 for single-byte text
// (varchar), -2 for two-byte text (nvarchar), 0 for unknown (a text is then nvarchar, a number int
// or bigint by its value, float 8).
void dataLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 size = sqlite3_value_int64(argv[1]);
    if (size > 0) {
        sqlite3_result_int64(ctx, size);
        return;
    }
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_BLOB:
        sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
        return;
    case SQLITE_INTEGER: {
        if (size == 0) {
            const qint64 v = sqlite3_value_int64(argv[0]);
            sqlite3_result_int64(ctx, v == qint64(int(v)) ? 4 : 8);
            return;
        }
        break;
    }
    case SQLITE_FLOAT:
        if (size == 0) {
            sqlite3_result_int64(ctx, 8);
            return;
        }
        break;
    default:
        break;
    }
    const QString s = text(argv[0]);
    if (size == -1) {
        qint64 bytes = 0;
        for (const QChar c : s) // characters outside code page 1252 become "?", one byte too
            bytes += c.isLowSurrogate() ? 0 : 1;
        sqlite3_result_int64(ctx, bytes);
        return;
    }
    sqlite3_result_int64(ctx, s.size() * 2);
}

// ISNUMERIC(value): 1 when the value converts to one of the numeric types (int, bigint, decimal,
// money, float, real): digits with an optional sign, currency symbol, thousands commas, decimal
// point and exponent; a sign, currency symbol or point alone also converts (to money). 0 otherwise,
// NULL included.
void isNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
    case SQLITE_BLOB:
        sqlite3_result_int64(ctx, 0);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_int64(ctx, 1);
        return;
    default:
        break;
    }
    static const QRegularExpression money(
        QStringLiteral("^[ \\t\\r\\n]*[+-]?[ ]*[$\\x{a3}\\x{a5}\\x{20ac}]?[ ]*[+-]?[ ]*"
                       "(?:[0-9][0-9,]*(?:\\.[0-9]*)?|\\.[0-9]*)?[ \\t\\r\\n]*$"));
    static const QRegularExpression number(
        QStringLiteral("^[ \\t\\r\\n]*[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eEdD][+-]?[0-9]+)?[ \\t\\r\\n]*$"));
    const QString s = text(argv[0]);
    const bool blank = s.trimmed().isEmpty();
    sqlite3_result_int64(ctx, !blank && (number.match(s).hasMatch() || money.match(s).hasMatch()) ? 1 : 0);
}

// ISDATE(value): 1 when the text converts to a datetime (read as CAST reads it, SET DATEFORMAT's
// order included, within 1753-9999), 0 otherwise, NULL included.
void isDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || text(argv[0]).trimmed().isEmpty()) {
        sqlite3_result_int64(ctx, 0);
        return;
    }
    // datetime reads at most three digits of a second's fraction, where the newer types take seven.
    static const QRegularExpression longFraction(QStringLiteral(":\\d{1,2}\\.\\d{4,}"));
    if (longFraction.match(text(argv[0])).hasMatch()) {
        sqlite3_result_int64(ctx, 0);
        return;
    }
    bool converts = false;
    try {
        converts = characterDateCast(text(argv[0]), QStringLiteral("datetime")).has_value();
    } catch (const ServerError &) {
        converts = false; // 241 or 242: no datetime
    }
    sqlite3_result_int64(ctx, converts ? 1 : 0);
}

// CHECKSUM and BINARY_CHECKSUM: a 32-bit FNV-1a hash of the values, each written with its kind.
// CHECKSUM reads texts as the default collation compares them (without regard to case or
// trailing spaces), BINARY_CHECKSUM byte by byte. Stable, but not the server's values.
template <bool binary> void checksum(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    quint32 hash = 2166136261u;
    auto add = [&](const QByteArray &bytes) {
        for (const char b : bytes) {
            hash ^= quint8(b);
            hash *= 16777619u;
        }
    };
    for (int a = 0; a < argc; ++a) {
        switch (sqlite3_value_type(argv[a])) {
        case SQLITE_NULL:
            add(QByteArrayLiteral("N"));
            break;
        case SQLITE_INTEGER:
            add("I" + QByteArray::number(sqlite3_value_int64(argv[a])));
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(argv[a]);
            if (d == std::floor(d) && std::fabs(d) < 9e15)
                add("I" + QByteArray::number(qint64(d)));
            else
                add("F" + QByteArray::number(d, 'g', 17));
            break;
        }
        case SQLITE_BLOB:
            add("B" + QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[a])), sqlite3_value_bytes(argv[a])));
            break;
        default: {
            QString s = text(argv[a]);
            if (!binary) {
                while (s.endsWith(u' '))
                    s.chop(1);
                s = s.toUpper();
            }
            add("T" + s.toUtf8());
            break;
        }
        }
        add(QByteArrayLiteral("\x1f"));
    }
    sqlite3_result_int64(ctx, qint32(hash));
}

// The bytes HASHBYTES hashes: a binary's own, a text's as its type keeps them (layout 'varchar' or
// 'nvarchar'), padded to the size of a fixed-size type (spaces for char and nchar, zeros for
// binary; fixed: that size in characters or bytes, 0 for the variable-size types). Refused (40517)
// where those bytes are not known here.
QByteArray hashedBytes(sqlite3_value *value, const QByteArray &layout, int fixed)
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        raise(Messages::notSupported(0, QStringLiteral("HASHBYTES of a value held as a number")));
    if (type == SQLITE_BLOB) {
        QByteArray bytes(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
        return bytes.size() < fixed ? bytes + QByteArray(fixed - bytes.size(), '\0') : bytes;
    }
    if (layout != "varchar" && layout != "nvarchar")
        raise(Messages::notSupported(0, QStringLiteral("HASHBYTES of a text held where a binary value belongs")));
    QString s = text(value);
    if (s.size() < fixed)
        s += QString(fixed - s.size(), u' ');
    const std::optional<QByteArray> bytes = ValueFormats::textBytes(s, layout == "nvarchar");
    if (!bytes)
        raise(Messages::notSupported(0, QStringLiteral("HASHBYTES of a varchar value beyond Latin-1")));
    return *bytes;
}

// HASHBYTES(algorithm, value, layout, fixed): the MD4, MD5, SHA (SHA1), SHA2_256 or SHA2_512 hash
// of the value's bytes (hashedBytes), as a binary. NULL for a NULL argument and for an algorithm of
// another name; MD2, which nothing here computes, is refused (40517).
void hashBytes(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        static const QHash<QString, QCryptographicHash::Algorithm> algorithms = {
            {QStringLiteral("MD4"), QCryptographicHash::Md4},
            {QStringLiteral("MD5"), QCryptographicHash::Md5},
            {QStringLiteral("SHA"), QCryptographicHash::Sha1},
            {QStringLiteral("SHA1"), QCryptographicHash::Sha1},
            {QStringLiteral("SHA2_256"), QCryptographicHash::Sha256},
            {QStringLiteral("SHA2_512"), QCryptographicHash::Sha512}};
        const QString algorithm = text(argv[0]).toUpper();
        if (algorithm == QLatin1String("MD2"))
            raise(Messages::notSupported(0, QStringLiteral("HASHBYTES with the MD2 algorithm")));
        const auto found = algorithms.constFind(algorithm);
        if (found == algorithms.constEnd()) {
            sqlite3_result_null(ctx);
            return;
        }
        const QByteArray layout(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])));
        const QByteArray hash =
            QCryptographicHash::hash(hashedBytes(argv[1], layout, sqlite3_value_int(argv[3])), *found);
        sqlite3_result_blob(ctx, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
    });
}

// NEWID(): a new random uniqueidentifier, in the server's upper-case text form.
void newId(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultValue(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// NEWSEQUENTIALID(): each value greater than the one before in this process, both as the server
// orders uniqueidentifiers (the last group first) and as their texts sort (the first group first):
// one counter rises in both groups, from random starting points.
void newSequentialId(sqlite3_context *ctx, int, sqlite3_value **)
{
    static std::atomic<quint64> counter{QRandomGenerator::global()->bounded(quint64(1) << 30)};
    static const quint64 node = QRandomGenerator::global()->bounded(quint64(1) << 46);
    static const quint32 middle = QRandomGenerator::global()->generate();
    static const quint16 clock = quint16(QRandomGenerator::global()->generate());
    const quint64 n = counter.fetch_add(1);
    resultValue(ctx, QStringLiteral("%1-%2-%3-%4-%5")
                         .arg(quint32(n), 8, 16, QLatin1Char('0'))
                         .arg(middle >> 16, 4, 16, QLatin1Char('0'))
                         .arg(middle & 0xFFFF, 4, 16, QLatin1Char('0'))
                         .arg(clock, 4, 16, QLatin1Char('0'))
                         .arg(node + n, 12, 16, QLatin1Char('0'))
                         .toUpper());
}

// Whether FORMATMESSAGE of this message number is NULL: a number up to 13000, and one from 50000
// on that sp_addmessage did not add. The server's own messages above 13000 are not held here.
bool noMessageOfNumber(sqlite3_context *ctx, sqlite3_value *number)
{
    if (sqlite3_value_type(number) != SQLITE_INTEGER)
        return false;
    const qint64 n = sqlite3_value_int64(number);
    return n <= 13000 || n == 50000 || (n > 50000 && !UserMessages::find(sqlite3_context_db_handle(ctx), n));
}

// FORMATMESSAGE('text', arguments...): the text with the arguments put in by RAISERROR's rules.
// NULL for a NULL text.
void formatMessage(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 1 || isNull(argv[0]) || noMessageOfNumber(ctx, argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool added = sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) > 50000;
    if (!added && sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        resultError(ctx, Messages::notSupported(0, QStringLiteral("FORMATMESSAGE with a message number")));
        return;
    }
    QVariantList arguments;
    for (int a = 1; a < argc; ++a)
        arguments << argumentValue(argv[a]);
    int mismatch = 0;
    const QString format =
        added ? UserMessages::find(sqlite3_context_db_handle(ctx), sqlite3_value_int64(argv[0]))->text : text(argv[0]);
    const QString message = formatRaiserror(format, arguments, &mismatch);
    if (mismatch != 0) {
        resultError(ctx, Messages::notSupported(0, formatRefusal(QStringLiteral("FORMATMESSAGE"), mismatch)));
        return;
    }
    resultValue(ctx, message);
}

} // namespace

void registerStringBuiltins(sqlite3 *db)
{
    static const ScalarFunction functions[] = {
        {"kv_patindex", 2, patIndex<LetterCase::Insensitive>},
        {"kv_patindex_cs", 2, patIndex<LetterCase::Dictionary>},
        {"kv_patindex_bin", 2, patIndex<LetterCase::CodePoint>},
        {"kv_str", 1, str},
        {"kv_str", 2, str},
        {"kv_str", 3, str},
        {"kv_soundex", 1, soundexFunction},
        {"kv_difference", 2, difference},
        {"kv_ascii", 1, ascii},
        {"kv_char", 1, charFunction},
        {"kv_nchar", 1, nchar},
        {"kv_unicode", 1, unicode},
        {"kv_quotename", 1, quoteName},
        {"kv_quotename", 2, quoteName},
        {"kv_parsename", 2, parseName},
        {"kv_hashbytes", 4, hashBytes},
        {"kv_datalength", 2, dataLength},
        {"kv_in_code_page", 1, inCodePageCheck},
        {"kv_code_page_text", 1, codePageText},
        {"kv_isnumeric", 1, isNumeric},
        {"kv_isdate", 1, isDate},
        {"kv_checksum", -1, checksum<false>},
        {"kv_binary_checksum", -1, checksum<true>},
        {"kv_newid", 0, newId, Determinism::Volatile},
        {"kv_newsequentialid", 0, newSequentialId, Determinism::Volatile},
        {"kv_formatmessage", -1, formatMessage},
    };
    registerScalarFunctions(db, functions);
}

} // namespace localdb
