#pragma once

#include <QString>
#include <optional>

namespace localdb {

enum class TextSort; // Builtins.h
class SqliteConnection;

// The order of texts under the server's case-insensitive, accent-sensitive collations, trailing
// blanks ignored. Every character weighs first as a sign (punctuation, symbols, blanks, controls),
// a digit or a letter, in that order, then by its code point (a letter's without its accents and
// case): '!' < '_' < '~' < '0' < '9' < 'a' < 'Z'. Texts equal by those weights compare by their
// accents ('e' < 'é'). TextSort::String (non-Unicode texts under a SQL_ collation) weighs the
// hyphen and the apostrophe as the other signs; TextSort::Word (Unicode texts and Windows
// collations) passes them over at first and tells texts apart by them only where all else is
// equal ('coop' < 'co-op' < 'coopt', 'cars' < 'car''s' < 'car-s'), and reads ß as ss, æ as ae,
// œ as oe, kana and width forms as one. A consistent total order: texts compare 0 exactly where
// they are equal under the collation (same letters, case aside, same accents, same hyphens).
// a and b are UTF-8, of n1 and n2 bytes.
int compareTexts(TextSort sort, const char *a, int n1, const char *b, int n2);

// As compareTexts, under the accent-insensitive collations (KV_CI_AI, KV_CI_AI_W): texts equal but
// for their accents compare 0 ('cafe' = 'café'). Only accents that canonical decomposition takes
// off an ASCII letter are passed over: of a text holding another letter beyond ASCII (ø, ł, ð,
// Greek, Cyrillic, kana ...) or a digit beyond ASCII, which Windows' rules may read as another
// letter with an accent or not, the order is not known. The first such character met is kept for
// takeUncertainLetter, and the answer is then the accent-sensitive one.
int compareWithoutAccents(TextSort sort, const char *a, int n1, const char *b, int n2);
// The character a comparison of this thread found its order unknown for (0 for none): as it
// stands, and taken (cleared).
char32_t uncertainLetter();
char32_t takeUncertainLetter();
// The last such character of this thread, kept when taken: what a statement that SQLite ended
// for another's comparison (a function's body) was ended for.
char32_t lastUncertainLetter();
// Whether a statement of this process has yet named an accent-insensitive collation: until one
// has, no comparison can find an order unknown, and a write needs no savepoint for its refusal.
bool accentlessCollationsPrepared();
// text with the accents compareWithoutAccents passes over taken off each ASCII letter; nullopt
// when it holds a character whose order is not known (kept for takeUncertainLetter).
std::optional<QString> withoutAccents(const QString &text);
// The refusal (40517) of a comparison of c under an accent-insensitive collation.
QString uncertainLetterRefusal(char32_t c);

// Whether a collation of ours (KV_CI_AI, KV_CI_AI_W) passes over accents (Collation.cpp).
bool accentInsensitive(const QString &sqliteCollation);

// The body of a regular expression's character set holding every character of the Basic
// Multilingual Plane from first to last under the collation: T-SQL's LIKE range [first-last]
// (under the default collation [0-z] holds digits and letters but not ':' or '_', [a-c] holds
// 'A' and 'á'). caseSensitive: under KV_CS_AS, the dictionary order with lower case first ([a-c]
// holds 'A', 'B', not 'C'). Empty when no character lies in the range.
QString collatedRange(TextSort sort, bool caseSensitive, QChar first, QChar last);

// Which case sorts first among letters equal but for it.
enum class CaseFirst { Lower, Upper };

// KV_CS_AS: as compareTexts(TextSort::String, ...), then, of texts equal but for case, the first
// character that differs decides, lower case first ('a' < 'A' < 'b', 'aB' < 'Ab'). KV_SQL_CS
// (SQL_Latin1_General_CP1_CS_AS over non-Unicode texts): the same with upper case first
// ('A' < 'a' < 'B', 'Ab' < 'aB').
int compareDictionary(const char *a, int n1, const char *b, int n2, CaseFirst first = CaseFirst::Lower);

// KV_BIN: code point by code point (UTF-8 byte by byte), trailing blanks ignored, as the binary
// collations compare.
int compareCodePoints(const char *a, int n1, const char *b, int n2);

// A text as Windows' rules read it under a collation insensitive to kana and width (the default
// for Unicode texts): half-width katakana as full-width, hiragana as katakana, full-width Latin
// letters, digits and signs as ASCII ones, and the letters read as two (ß as ss, æ as ae, œ as oe)
// written as those two.
QString windowsExpanded(const QString &text);

// The PRAGMA user_version of database files whose indexes on texts (KV_CI, KV_CI_W, KV_CS_AS)
// follow the order above. Files of an earlier version (1, or 0 for the instance's file of global
// temporary tables) hold them in the order of before, where signs sorted among digits and letters:
// a lookup or a UNIQUE check through such an index misses rows.
constexpr int kTextOrderVersion = 2;
// Rebuilds the indexes on texts of the database schema ("main", or an attached one's alias) of db
// when its file is of an earlier version, then records kTextOrderVersion, in one write
// transaction. A file busy with another session's write, or read-only, is left as it is for the
// next session; so is one while db is inside a transaction.
void upgradeTextOrder(SqliteConnection &db, const QString &schema);

} // namespace localdb
