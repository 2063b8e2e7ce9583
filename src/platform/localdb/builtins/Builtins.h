#pragma once

#include "platform/localdb/LocalDb.h"

#include <QVariant>
#include <optional>
#include <span>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace localdb {

// Registers the server's built-ins that SQLite lacks or that differ there, under names the query
// translator writes: kv_concat(...), kv_choose(index, ...), kv_datefromparts(y, m, d),
// kv_eomonth(date [, months]), kv_convert(value, type, style), kv_try_convert(value, type, style),
// kv_format(value, format [, culture]) and the aggregate kv_string_agg(value, separator [, 'A'|'D',
// key ...]). Their errors reach SQLite as "kv_error <number> <severity> <text>" (errorFromSqlite).
void registerBuiltins(sqlite3 *db);
// The string built-ins of TextBuiltins.cpp (registerBuiltins calls it): kv_concat_ws(separator,
// ...), kv_translate, kv_left, kv_right, kv_charindex(sought, text [, start]), kv_replicate,
// kv_reverse, kv_stuff and kv_space.
void registerTextBuiltins(sqlite3 *db);
// kv_fits_length(text, length, table, column), the length check of a text column
// (TextBuiltins.cpp): 2628 for a longer text; under SET ANSI_WARNINGS OFF the text passes where the
// running write cuts it afterwards (ExecutionContext::cutTexts), else it is refused (40517).
class ExecutionContext;
void registerLengthCheck(ExecutionContext &context);
// StringBuiltins.cpp: kv_patindex, kv_str, kv_soundex, kv_difference, kv_ascii, kv_char, kv_nchar,
// kv_unicode, kv_quotename, kv_parsename, kv_datalength(value, size), kv_isnumeric, kv_isdate,
// kv_checksum, kv_binary_checksum, kv_hashbytes(algorithm, value, layout, fixed size), kv_newid,
// kv_formatmessage, kv_in_code_page(text), the check of a char, varchar or text column, and
// kv_code_page_text(text), a Unicode text converted to one of those types (40517 for a character
// that code page 1252 lacks).
void registerStringBuiltins(sqlite3 *db);
// The code page 1252 byte of a character (the server's code page for char and varchar), or -1
// where that code page has none.
int cp1252Code(char16_t c);
// A text becoming a char, varchar or text value: one with a character that code page 1252 lacks is
// refused (40517 at line). The server writes such a character as the one of that code page
// standing nearest to it, or as '?'; that choice is not made here.
void requireCodePage(const QString &text, int line);
// JsonBuiltins.cpp: kv_isjson, kv_json_value(json, path) and kv_json_query(json [, path]).
void registerJsonBuiltins(sqlite3 *db);
// MathBuiltins.cpp: kv_power(x, y [, kind]), kv_degrees, kv_radians and kv_sign (x [, kind]),
// kv_sqrt, kv_square, kv_exp, kv_log(x [, base]), kv_log10, kv_sin, kv_cos, kv_tan, kv_cot,
// kv_asin, kv_acos, kv_atan, kv_atn2, kv_pi and the aggregates kv_stdev, kv_stdevp, kv_var and
// kv_varp.
void registerMathBuiltins(sqlite3 *db);
// Extremes.cpp: kv_extreme(largest, order, value ...), GREATEST and LEAST.
void registerExtremes(sqlite3 *db);
// ForXml.cpp: kv_xml_row(row, [node, scale, value] ...), one row of a FOR XML PATH query.
void registerForXml(sqlite3 *db);
// XmlBuiltins.cpp: kv_xml_check(text), a text read as an xml value; the xml methods
// kv_xml_value, kv_xml_exist, kv_xml_query and kv_xml_nodes (xml, path, externals ...).
void registerXmlBuiltins(sqlite3 *db);
// ForJson.cpp: kv_json_row(include nulls, [path, bit, scale, value] ...), one row of a FOR JSON query.
void registerForJson(sqlite3 *db);
// OpenJson.cpp: kv_openjson(json [, path]), the rows of OPENJSON as a JSON array of [key, value, type].
void registerOpenJson(sqlite3 *db);
// SingleValue.cpp: the aggregate kv_single_value(v), the value of its only row (NULL for none);
// a second row is error 512.
void registerSingleValue(sqlite3 *db);
// NullElimination.cpp: kv_null_seen(x), an aggregate's argument that notes a NULL passing, and
// kv_nulls_eliminated(); nullsWereEliminated asks it (and forgets) whether one passed since the
// last asking.
void registerNullElimination(sqlite3 *db);
class SqliteConnection;
bool nullsWereEliminated(SqliteConnection &db);
// RunningAssignments.cpp: kv_running(statement, slot, value before) and kv_assign(statement, slot,
// value), a variable a SELECT assigns row by row as the next row reads it.
void registerRunningAssignments(sqlite3 *db);

// Collation.cpp: the default collation KV_CI (case-insensitive, accent-sensitive, trailing blanks
// ignored), KV_CS_AS for the case-sensitive ones (dictionary order, lower case before upper case of
// the same letter), KV_BIN for the binary ones (code points) and KV_CS, which tables made before
// hold for both (code points); and the built-ins that compare under them: LIKE (SQLite's like()
// replaced: T-SQL's patterns with [a-c], [^a] and ESCAPE; kv_case_pattern marks a pattern matched
// under a case-sensitive collation), kv_len, kv_upper, kv_lower, kv_replace and, for an argument
// under a case-sensitive collation, kv_replace_cs.
void registerCollation(sqlite3 *db);
// The SQLite collation of a COLLATE clause's name: KV_CI for the case-insensitive, accent-sensitive
// SQL_ collations, KV_CI_W for the Windows ones, KV_CS_AS for the case-sensitive and KV_BIN for the
// binary ones; 40517 (at line) for others, such as the accent-insensitive ones.
QString sqliteCollation(const QString &name, int line);
// How a SQLite collation of ours compares letters: without regard to case (KV_CI, none), by case
// in dictionary order (KV_CS_AS) or by code point (KV_BIN, KV_CS).
enum class LetterCase { Insensitive, Dictionary, CodePoint };
// How a case-insensitive collation of ours weighs hyphens and apostrophes: as the other signs
// (String: KV_CI, non-Unicode texts under a SQL_ collation) or only where all else is equal
// (Word: KV_CI_W, Unicode texts and Windows collations). types/CollationOrder.h.
enum class TextSort { String, Word };
LetterCase letterCaseOf(const QString &sqliteCollation);
// The server's name of the collation a SQLite collation of ours stands for, as its messages give
// it: Latin1_General_CS_AS, Latin1_General_BIN or SQL_Latin1_General_CP1_CI_AS.
QString serverCollationName(const QString &sqliteCollation);
// The collation a Unicode text (nchar, nvarchar) compares under where sqliteCollation is the
// default one ("" or KV_CI): KV_CI_W, which reads ß as ss, æ as ae and œ as oe; others as they are.
QString unicodeCollation(const QString &sqliteCollation);
// Whether two SQLite collations of ours stand for one collation of the server's (KV_CI and KV_CI_W
// are the default one, told apart by the type of the text compared).
bool sameCollation(const QString &a, const QString &b);
// Two texts compared as KV_CI compares them (signs, digits, letters; case aside; then accents), or
// as the collation of letters does (KV_CI_W for TextSort::Word).
int compareUnderDefaultCollation(const QString &a, const QString &b);
int compareUnderCollation(LetterCase letters, const QString &a, const QString &b,
                          TextSort sort = TextSort::String);
// A LIKE pattern as a regular expression: % any run, _ one character, [abc], [a-z] and [^abc] as
// sets, the character after escape (when given) literally; everything else literally. A range
// holds the characters between its ends in the collation's order: under LetterCase::Insensitive
// that of KV_CI (or KV_CI_W for TextSort::Word: [0-z] holds digits and letters, accented ones
// too, not '_'), under LetterCase::Dictionary KV_CS_AS's ([a-c] holds A and B, not C), under
// LetterCase::CodePoint code points.
QString likeToRegex(const QString &pattern, QChar escape = QChar(), LetterCase letters = LetterCase::Insensitive,
                    TextSort sort = TextSort::String);

// Whether SQLite may take a function's value once for equal arguments within a statement.
enum class Determinism { Deterministic, Volatile };

// One entry of a table of scalar built-ins.
struct ScalarFunction
{
    const char *name;
    int arguments; // -1: any number
    void (*call)(sqlite3_context *, int, sqlite3_value **);
    Determinism determinism = Determinism::Deterministic;
};
// Registers each function of the table on db, with `data` as its user data.
void registerScalarFunctions(sqlite3 *db, std::span<const ScalarFunction> functions, void *data = nullptr);

// The value of a function's argument, and a function's result or error as the built-ins give them.
QVariant argumentValue(sqlite3_value *value);
void resultValue(sqlite3_context *ctx, const QVariant &value);
void resultError(sqlite3_context *ctx, const ServerMessage &message);
// A number as FOR XML and FOR JSON write it: with scale digits after the point where scale is not
// -1 (a money or decimal value, an integer one too), else an integer as it stands; nullopt for a
// float without a scale.
std::optional<QString> scaledNumber(sqlite3_value *value, int scale);
// Whether any of a call's argc arguments is NULL: most built-ins then answer NULL.
bool anyNull(int argc, sqlite3_value **argv);
// An argument the server converts to int: a text that is no whole number is ServerError 245.
qint64 integerArgument(sqlite3_value *value);
// Runs a built-in's body: a ServerError it raises becomes the statement's error.
template <typename Body> void guarded(sqlite3_context *ctx, Body body)
{
    try {
        body();
    } catch (const ServerError &e) {
        resultError(ctx, e.message());
    }
}

// The state of an aggregate's (or window's) run, an object of its own that SQLite keeps a pointer
// to: made on first use when create is set, nullptr before; the final step deletes it.
void **aggregateSlot(sqlite3_context *ctx, bool create);
template <typename State> State *aggregateState(sqlite3_context *ctx, bool create)
{
    void **slot = aggregateSlot(ctx, create);
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new State;
    return static_cast<State *>(*slot);
}

} // namespace localdb
