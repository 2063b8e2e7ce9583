// The server's default collation (case-insensitive, accent-sensitive, trailing blanks ignored) as
// SQLite's collation KV_CI, and the string built-ins that compare or change case under it.

#include "platform/localdb/builtins/Builtins.h"

#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/builtins/SupplementaryPatterns.h"
#include "platform/localdb/types/CollationOrder.h"

#include <QRegularExpression>
#include <atomic>
#include <cstring>
#include <sqlite3.h>

namespace localdb {

namespace {

QString text(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// What of s Windows' rules read otherwise than its letters: 1 for a letter read as two (ß),
// 2 for a letter read as another (hiragana, a full-width or half-width form), 0 for neither.
int windowsReading(const QString &s)
{
    int found = 0;
    for (const QChar c : s) {
        if (c.unicode() < 0xC6)
            continue;
        const QString e = windowsExpanded(QString(c));
        if (e.size() > 1)
            found = qMax(found, 1);
        else if (e != QString(c))
            return 2;
    }
    return found;
}

// Where sought stands in s at or after start (0-based) as Windows' rules read both (ß as ss ...),
// without regard to case: its position in s, -1 when nowhere; *length: the characters of s it
// covers. A match must begin and end between characters of s (s is not found in ß).
// fold: how a character (or sought) is read: windowsExpanded, or withoutAccents.
template <typename Fold>
qsizetype foldedIndex(const QString &s, const QString &sought, qsizetype start, qsizetype *length, Fold fold)
{
    QString e;
    QList<qsizetype> origin; // of each character of e, the position in s it comes from
    for (qsizetype k = 0; k < s.size(); ++k) {
        const QString x = fold(QString(s[k]));
        e += x;
        origin.insert(origin.size(), x.size(), k);
    }
    origin << s.size();
    const QString want = fold(sought);
    const qsizetype from = origin.indexOf(qMin(start, s.size()));
    for (qsizetype p = e.indexOf(want, from, Qt::CaseInsensitive); p >= 0;
         p = e.indexOf(want, p + 1, Qt::CaseInsensitive)) {
        const qsizetype end = p + want.size();
        if ((p == 0 || origin[p - 1] != origin[p]) && origin[end] != origin[end - 1]) {
            *length = origin[end] - origin[p];
            return origin[p];
        }
    }
    return -1;
}

qsizetype expandedIndex(const QString &s, const QString &sought, qsizetype start, qsizetype *length)
{
    return foldedIndex(s, sought, start, length, [](const QString &x) { return windowsExpanded(x); });
}

// Under an accent-insensitive collation: without accents, a character whose order is not known
// refused.
qsizetype accentlessIndex(const QString &s, const QString &sought, qsizetype start, qsizetype *length)
{
    return foldedIndex(s, sought, start, length, [](const QString &x) {
        const std::optional<QString> bare = withoutAccents(x);
        if (!bare)
            raise(Messages::notSupported(0, uncertainLetterRefusal(takeUncertainLetter())));
        return *bare;
    });
}

// KV_CI and KV_CI_W: the server's default collation over non-Unicode texts (the string sort) and
// over Unicode texts or under a Windows collation (the word sort, CollationOrder.h).
int compareCi(void *, int n1, const void *p1, int n2, const void *p2)
{
    return compareTexts(TextSort::String, static_cast<const char *>(p1), n1, static_cast<const char *>(p2), n2);
}

int compareWords(void *, int n1, const void *p1, int n2, const void *p2)
{
    return compareTexts(TextSort::Word, static_cast<const char *>(p1), n1, static_cast<const char *>(p2), n2);
}

// KV_BIN (and KV_CS, which tables made before hold for every case-sensitive collation).
int compareBinary(void *, int n1, const void *p1, int n2, const void *p2)
{
    return compareCodePoints(static_cast<const char *>(p1), n1, static_cast<const char *>(p2), n2);
}

// KV_CS_AS: case- and accent-sensitive in dictionary order: by letters first, then accents (as
// KV_CI), then case, lower before upper ('a' < 'A' < 'b' < 'B', 'Aa' < 'ab').
// KV_CI_AI and KV_CI_AI_W: as KV_CI and KV_CI_W, accents passed over. A comparison whose order
// is not known (CollationOrder.h) ends the statement (db, the connection) for its refusal.
// A statement that writes is not ended so (SQLite would roll back the whole transaction): it is
// refused once it has run (BatchExecutor).
bool writing(sqlite3 *db)
{
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (sqlite3_stmt_busy(s) && !sqlite3_stmt_readonly(s))
            return true;
    return false;
}

template <TextSort sort> int compareWithoutAccentsOn(void *db, int n1, const void *p1, int n2, const void *p2)
{
    const bool known = uncertainLetter() == 0;
    const int d = compareWithoutAccents(sort, static_cast<const char *>(p1), n1, static_cast<const char *>(p2), n2);
    if (known && uncertainLetter() != 0 && !writing(static_cast<sqlite3 *>(db)))
        sqlite3_interrupt(static_cast<sqlite3 *>(db));
    return d;
}

std::atomic<bool> g_accentlessPrepared{false};

// The accent-insensitive collations are registered when a statement first names one (SQLite asks
// for them as it prepares it), so that a write knows whether it may meet a refused comparison.
void registerAccentless(void *, sqlite3 *db, int, const char *name)
{
    if (sqlite3_stricmp(name, "KV_CI_AI") != 0 && sqlite3_stricmp(name, "KV_CI_AI_W") != 0)
        return;
    g_accentlessPrepared.store(true);
    sqlite3_create_collation_v2(db, "KV_CI_AI", SQLITE_UTF8, db, compareWithoutAccentsOn<TextSort::String>, nullptr);
    sqlite3_create_collation_v2(db, "KV_CI_AI_W", SQLITE_UTF8, db, compareWithoutAccentsOn<TextSort::Word>, nullptr);
}

int compareCs(void *, int n1, const void *p1, int n2, const void *p2)
{
    return compareDictionary(static_cast<const char *>(p1), n1, static_cast<const char *>(p2), n2);
}

// KV_SQL_CS: SQL_Latin1_General_CP1_CS_AS over non-Unicode texts, as KV_CS_AS but upper case first
// ('A' < 'a' < 'B' < 'b'). Over Unicode texts that collation compares as KV_CS_AS (unicodeCollation).
int compareSqlCs(void *, int n1, const void *p1, int n2, const void *p2)
{
    return compareDictionary(static_cast<const char *>(p1), n1, static_cast<const char *>(p2), n2, CaseFirst::Upper);
}

// What kv_unicode_pattern puts before a pattern matched as Unicode LIKE matches: a noncharacter,
// which no text holds.
constexpr char16_t kUnicodeLike = u'\uFFFF';
// What kv_case_pattern puts before a pattern matched under a case-sensitive collation: another
// noncharacter for dictionary order, a third for code points.
constexpr char16_t kDictionaryLike = u'\uFFFE';
constexpr char16_t kCodePointLike = u'\uFDD0';
// ... and one for a pattern matched under an accent-insensitive collation.
constexpr char16_t kAccentsLike = u'\uFDD1';

// kv_unicode_pattern(pattern): the pattern marked for like() as one of a Unicode LIKE.
void unicodePattern(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, QChar(kUnicodeLike) + text(argv[0]));
}

// kv_case_pattern(pattern, kind): the pattern marked for like() as one matched with regard to
// case, in dictionary order (kind 0) or by code points (1), or (2) without regard to accents.
void casePattern(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const int kind = sqlite3_value_int(argv[1]);
    resultText(ctx, QChar(kind == 2 ? kAccentsLike : kind == 1 ? kCodePointLike : kDictionaryLike) + text(argv[0]));
}

// The marks a pattern carries before it, taken off: whether it is matched as Unicode LIKE matches,
// and how letters compare (*accents: whether accents are passed over).
std::pair<bool, LetterCase> patternMarks(QString &pattern, bool *accents)
{
    bool unicode = false;
    LetterCase letters = LetterCase::Insensitive;
    for (; !pattern.isEmpty(); pattern.remove(0, 1)) {
        const char16_t c = pattern[0].unicode();
        if (c == kUnicodeLike)
            unicode = true;
        else if (c == kDictionaryLike)
            letters = LetterCase::Dictionary;
        else if (c == kCodePointLike)
            letters = LetterCase::CodePoint;
        else if (c == kAccentsLike)
            *accents = true;
        else
            break;
    }
    return {unicode, letters};
}

// A LIKE pattern compiled for the rows of one statement: the regular expression, and for a Unicode
// LIKE whether Windows' reading of ß, æ and œ as two letters could decide a match.
struct LikeMatcher
{
    QRegularExpression re;
    bool unicode = false;
    bool patternExpands = false; // the pattern holds ß, æ, œ, hiragana or a full- or half-width form
    bool patternLetters = false; // ... or two letters one of them is read as (ss, ae, oe)
    bool supplementary = false;  // the pattern holds a character beyond the Basic Multilingual Plane
    bool accents = false;        // accents are passed over: taken off the text before it is matched
    char32_t uncertain = 0;      // ... where the pattern holds a letter whose order is not known
};

// Whether Windows' expansions could decide whether text matches: they are not matched here, so
// such a match is refused rather than answered by the letters alone.
bool expansionDecides(const LikeMatcher &m, const QString &text)
{
    if (!m.unicode)
        return false;
    if (m.patternExpands)
        return true;
    const int reading = windowsReading(text);
    return reading == 2 || (reading == 1 && m.patternLetters);
}

// Under an accent-insensitive collation: the text matched without its accents into *matched, or,
// where the pattern or the text holds a letter whose order is not known, the call's refusal.
bool accentsTakenOff(sqlite3_context *ctx, const LikeMatcher &m, QString *matched)
{
    const std::optional<QString> bare = m.uncertain ? std::nullopt : withoutAccents(*matched);
    const char32_t letter = m.uncertain ? m.uncertain : takeUncertainLetter();
    if (bare) {
        *matched = *bare;
        return true;
    }
    resultError(ctx, Messages::notSupported(0, uncertainLetterRefusal(letter)));
    return false;
}

LikeMatcher *likeMatcher(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const QString escape = argc > 2 ? text(argv[2]) : QString();
    QString pattern = text(argv[0]);
    bool accents = false;
    const auto [unicode, letters] = patternMarks(pattern, &accents);
    auto *m = new LikeMatcher;
    m->unicode = unicode;
    m->accents = accents;
    if (accents) {
        pattern = withoutAccents(pattern).value_or(pattern);
        m->uncertain = takeUncertainLetter();
    }
    m->patternExpands = windowsReading(pattern) != 0;
    static const QRegularExpression expandedLetters(QStringLiteral("ss|ae|oe"), QRegularExpression::CaseInsensitiveOption);
    m->patternLetters = pattern.contains(expandedLetters);
    m->supplementary = holdsSupplementary(pattern);
    // Blanks that end the matched text are passed over ('abc ' LIKE 'abc') unless the match is
    // a Unicode one; those that end the pattern must be there.
    m->re = QRegularExpression(
        QStringLiteral("^(?:") + likeToRegex(pattern, escape.isEmpty() ? QChar() : escape[0], letters,
                                                 unicode ? TextSort::Word : TextSort::String) +
            (unicode ? QStringLiteral(")$") : QStringLiteral(") *$")),
        (letters == LetterCase::Insensitive ? QRegularExpression::CaseInsensitiveOption
                                            : QRegularExpression::NoPatternOption) |
            QRegularExpression::DotMatchesEverythingOption);
    sqlite3_set_auxdata(ctx, 0, m, [](void *p) { delete static_cast<LikeMatcher *>(p); });
    return static_cast<LikeMatcher *>(sqlite3_get_auxdata(ctx, 0));
}

// like(pattern, text [, escape]): T-SQL's LIKE under the default collation (or, marked, another). The pattern's
// expression is kept with the call for the rows of one statement.
void like(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        (argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    auto *m = static_cast<LikeMatcher *>(sqlite3_get_auxdata(ctx, 0));
    if (argc > 2 && sqlite3_value_bytes(argv[2]) > 1 && text(argv[2]).size() > 1) {
        resultError(ctx, Messages::error(506, 16, 0,
                                         QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE "
                                                        "predicate.")
                                             .arg(text(argv[2]))));
        return;
    }
    if (!m && !(m = likeMatcher(ctx, argc, argv))) { // SQLite could not keep it: it is already freed
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (m->supplementary) {
        resultError(ctx, Messages::notSupported(0, supplementaryPatternRefusal()));
        return;
    }
    QString matched = text(argv[1]);
    if (m->accents && !accentsTakenOff(ctx, *m, &matched))
        return;
    if (expansionDecides(*m, matched)) {
        resultError(ctx, Messages::notSupported(0, QStringLiteral("LIKE of a Unicode text with \u00df, \u00e6, \u0153, kana or full-width letters")));
        return;
    }
    sqlite3_result_int(ctx, m->re.match(matched).hasMatch() ? 1 : 0);
}

// LEN(text): characters without the trailing blanks.
void len(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(argv[0]);
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    sqlite3_result_int64(ctx, n);
}

// UPPER and LOWER character by character: one character stays one (UPPER(N'ß') is ß, as on the
// server), letters beyond ASCII change too.
template <bool upper> void changeCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(argv[0]);
    for (QChar &c : s)
        c = upper ? c.toUpper() : c.toLower();
    resultText(ctx, s);
}

// REPLACE(text, sought, replacement) finding sought without regard to case, or (kv_replace_cs, an
// argument under a case-sensitive collation) with it.
template <Qt::CaseSensitivity cs> void replace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(argv[0]);
    const QString sought = text(argv[1]);
    if (!sought.isEmpty())
        s.replace(sought, text(argv[2]), cs);
    resultText(ctx, s);
}

// kv_charindex_w(sought, text [, start]) and kv_replace_w(text, sought, replacement): CHARINDEX and
// REPLACE of a Unicode text (or one under a Windows collation), finding sought as Windows' rules
// read both (CHARINDEX(N'ss', N'Straße') is 5).
// kv_charindex_ai and kv_replace_ai: the same under an accent-insensitive collation, finding sought
// without regard to accents (CHARINDEX(N'e', N'café' COLLATE Latin1_General_CI_AI) is 4).
using FoundAt = qsizetype (*)(const QString &, const QString &, qsizetype, qsizetype *);

template <FoundAt find> void charIndexFolded(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(2, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    guarded(ctx, [&] {
        const QString sought = text(argv[0]);
        qint64 start = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? sqlite3_value_int64(argv[2]) : 1;
        qsizetype length = 0;
        sqlite3_result_int64(ctx, sought.isEmpty()
                                      ? 0
                                      : find(text(argv[1]), sought, std::max<qint64>(start, 1) - 1, &length) + 1);
    });
}

template <FoundAt find> void replaceFolded(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    guarded(ctx, [&] {
        const QString s = text(argv[0]);
        const QString sought = text(argv[1]);
        const QString replacement = text(argv[2]);
        QString out;
        qsizetype k = 0;
        qsizetype length = 0;
        for (qsizetype at; !sought.isEmpty() && (at = find(s, sought, k, &length)) >= 0 && length > 0;
             k = at + length)
            out += s.mid(k, at - k) + replacement;
        resultText(ctx, out + s.mid(k));
    });
}

} // namespace

int compareUnderDefaultCollation(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return compareCi(nullptr, int(x.size()), x.constData(), int(y.size()), y.constData());
}

int compareUnderCollation(LetterCase letters, const QString &a, const QString &b, TextSort sort)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const auto compare = letters == LetterCase::Dictionary  ? compareCs
                         : letters == LetterCase::CodePoint ? compareBinary
                         : sort == TextSort::Word           ? compareWords
                                                            : compareCi;
    return compare(nullptr, int(x.size()), x.constData(), int(y.size()), y.constData());
}

QString sqliteCollation(const QString &name, int line)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("DATABASE_DEFAULT")) // every database's is SQL_Latin1_General_CP1_CI_AS
        return QStringLiteral("KV_CI");
    // Only the Latin1_General family compares as these collations do: another language's rules
    // differ ('i' and 'I' are two letters under Turkish_CI_AS, Danish sorts 'aa' after 'z'), and
    // so do the kana-, width- and accent-insensitive, supplementary-character and UTF-8 variants.
    static const QRegularExpression supported(QStringLiteral(
        "^(LATIN1_GENERAL_(100_)?(CI_AS|CS_AS|CI_AI|BIN|BIN2)|SQL_LATIN1_GENERAL_CP1_(CI_AS|CS_AS|CI_AI))$"));
    if (!supported.match(upper).hasMatch())
        raise(Messages::notSupported(line, QStringLiteral("the collation ") + name));
    if (upper.endsWith(QLatin1String("_BIN")) || upper.endsWith(QLatin1String("_BIN2")))
        return QStringLiteral("KV_BIN");
    if (upper == QLatin1String("SQL_LATIN1_GENERAL_CP1_CS_AS"))
        return QStringLiteral("KV_SQL_CS");
    if (upper.contains(QLatin1String("_CS_AS")))
        return QStringLiteral("KV_CS_AS");
    if (upper.contains(QLatin1String("_CI_AI")))
        return upper.startsWith(QLatin1String("SQL_")) ? QStringLiteral("KV_CI_AI") : QStringLiteral("KV_CI_AI_W");
    if (upper.contains(QLatin1String("_CI_AS")))
        return upper.startsWith(QLatin1String("SQL_")) ? QStringLiteral("KV_CI") : QStringLiteral("KV_CI_W");
    raise(Messages::notSupported(line, QStringLiteral("the collation ") + name));
}

LetterCase letterCaseOf(const QString &sqliteCollation)
{
    if (sqliteCollation.compare(QLatin1String("KV_CS_AS"), Qt::CaseInsensitive) == 0 ||
        sqliteCollation.compare(QLatin1String("KV_SQL_CS"), Qt::CaseInsensitive) == 0)
        return LetterCase::Dictionary;
    if (sqliteCollation.compare(QLatin1String("KV_BIN"), Qt::CaseInsensitive) == 0 ||
        sqliteCollation.compare(QLatin1String("KV_CS"), Qt::CaseInsensitive) == 0)
        return LetterCase::CodePoint;
    return LetterCase::Insensitive;
}

QString unicodeCollation(const QString &sqliteCollation)
{
    if (sqliteCollation.compare(QLatin1String("KV_SQL_CS"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("KV_CS_AS");
    if (sqliteCollation.compare(QLatin1String("KV_CI_AI"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("KV_CI_AI_W");
    return sqliteCollation.isEmpty() || sqliteCollation.compare(QLatin1String("KV_CI"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("KV_CI_W")
               : sqliteCollation;
}

bool sameCollation(const QString &a, const QString &b)
{
    const auto plain = [](const QString &c) {
        return c.endsWith(QLatin1String("_W"), Qt::CaseInsensitive) ? c.chopped(2) : c;
    };
    return plain(a).compare(plain(b), Qt::CaseInsensitive) == 0;
}

bool accentlessCollationsPrepared()
{
    return g_accentlessPrepared.load(std::memory_order_relaxed);
}

bool accentInsensitive(const QString &sqliteCollation)
{
    return sqliteCollation.startsWith(QLatin1String("KV_CI_AI"), Qt::CaseInsensitive);
}

QString serverCollationName(const QString &sqliteCollation)
{
    if (!sqliteCollation.isEmpty() && !sqliteCollation.startsWith(QLatin1String("KV_"), Qt::CaseInsensitive))
        return sqliteCollation; // a name the catalogue keeps as declared
    if (sqliteCollation.compare(QLatin1String("KV_SQL_CS"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SQL_Latin1_General_CP1_CS_AS");
    if (accentInsensitive(sqliteCollation))
        return sqliteCollation.endsWith(QLatin1String("_W"), Qt::CaseInsensitive)
                   ? QStringLiteral("Latin1_General_CI_AI")
                   : QStringLiteral("SQL_Latin1_General_CP1_CI_AI");
    const LetterCase letters = letterCaseOf(sqliteCollation);
    return letters == LetterCase::Dictionary  ? QStringLiteral("Latin1_General_CS_AS")
           : letters == LetterCase::CodePoint ? QStringLiteral("Latin1_General_BIN")
                                              : QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
}

void registerCollation(sqlite3 *db)
{
    sqlite3_create_collation_v2(db, "KV_CI", SQLITE_UTF8, nullptr, compareCi, nullptr);
    sqlite3_create_collation_v2(db, "KV_CI_W", SQLITE_UTF8, nullptr, compareWords, nullptr);
    sqlite3_collation_needed(db, nullptr, registerAccentless);
    sqlite3_create_collation_v2(db, "KV_CS_AS", SQLITE_UTF8, nullptr, compareCs, nullptr);
    sqlite3_create_collation_v2(db, "KV_SQL_CS", SQLITE_UTF8, nullptr, compareSqlCs, nullptr);
    sqlite3_create_collation_v2(db, "KV_BIN", SQLITE_UTF8, nullptr, compareBinary, nullptr);
    sqlite3_create_collation_v2(db, "KV_CS", SQLITE_UTF8, nullptr, compareBinary, nullptr);
    static const ScalarFunction functions[] = {
        {"like", 2, like},
        {"like", 3, like},
        {"kv_unicode_pattern", 1, unicodePattern},
        {"kv_case_pattern", 2, casePattern},
        {"kv_len", 1, len},
        {"kv_upper", 1, changeCase<true>},
        {"kv_lower", 1, changeCase<false>},
        {"kv_replace", 3, replace<Qt::CaseInsensitive>},
        {"kv_replace_cs", 3, replace<Qt::CaseSensitive>},
        {"kv_charindex_w", 2, charIndexFolded<expandedIndex>},
        {"kv_charindex_w", 3, charIndexFolded<expandedIndex>},
        {"kv_replace_w", 3, replaceFolded<expandedIndex>},
        {"kv_charindex_ai", 2, charIndexFolded<accentlessIndex>},
        {"kv_charindex_ai", 3, charIndexFolded<accentlessIndex>},
        {"kv_replace_ai", 3, replaceFolded<accentlessIndex>},
    };
    registerScalarFunctions(db, functions);
}

} // namespace localdb
