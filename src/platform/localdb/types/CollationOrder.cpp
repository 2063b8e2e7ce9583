// The order of texts under the server's case-insensitive collations (KV_CI, KV_CI_W) and its
// case-sensitive dictionary one (KV_CS_AS): signs before digits before letters.

#include "platform/localdb/types/CollationOrder.h"

#include "platform/localdb/builtins/Builtins.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace localdb {

namespace {

// A character's first weight: its rank (sign, digit, letter) above its code point.
enum Rank : quint32 { Sign = 0, Digit = 1, Letter = 2 };

constexpr quint32 weight(Rank rank, char32_t c)
{
    return quint32(rank) << 24 | quint32(c);
}

Rank rankOf(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return Digit;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return Letter;
    default:
        return Sign;
    }
}

// The first weights of ASCII characters, letters in lower case: what the comparison of two ASCII
// texts reads byte by byte.
constexpr std::array<quint32, 128> kAsciiWeights = [] {
    std::array<quint32, 128> w{};
    for (char32_t c = 0; c < 128; ++c) {
        if (c >= '0' && c <= '9')
            w[c] = weight(Digit, c);
        else if (c >= 'a' && c <= 'z')
            w[c] = weight(Letter, c);
        else if (c >= 'A' && c <= 'Z')
            w[c] = weight(Letter, c + 32);
        else
            w[c] = weight(Sign, c);
    }
    return w;
}();

// Under the word sort, the signs weighed only where all else is equal, the apostrophe before the
// hyphen.
bool passedOver(TextSort sort, char32_t c)
{
    return sort == TextSort::Word && (c == u'\'' || c == u'-');
}

int withoutTrailingBlanks(const char *s, int n)
{
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

// A text's weights, level by level: its characters' first weights; its characters, case folded
// and decomposed, for their accents; under the word sort, the hyphens and apostrophes passed over
// with their places in the decomposed text.
struct SortKey
{
    QList<quint32> first;
    QString accents;
    QList<std::pair<qsizetype, char16_t>> passed;
};

SortKey sortKey(TextSort sort, const QString &written)
{
    // Decomposed first, so that a text's places do not hang on how its accents are written.
    const QString text =
        (sort == TextSort::Word ? windowsExpanded(written) : written).normalized(QString::NormalizationForm_D);
    SortKey key;
    QString kept; // the text without what the word sort passes over
    kept.reserve(text.size());
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (passedOver(sort, text[k].unicode()))
            key.passed.append({k, text[k].unicode()});
        else
            kept += text[k];
    }
    key.accents = kept.toCaseFolded();
    for (const char32_t c : key.accents.toUcs4())
        if (QChar::category(c) != QChar::Mark_NonSpacing)
            key.first.append(c < 128 ? kAsciiWeights[c] : weight(rankOf(c), c));
    return key;
}

int sign(bool less, bool greater)
{
    return less ? -1 : greater ? 1 : 0;
}

int compareSortKeys(const SortKey &x, const SortKey &y, bool accents = true)
{
    if (x.first != y.first)
        return sign(x.first < y.first, true);
    if (const int d = accents ? x.accents.compare(y.accents) : 0; d != 0)
        return d;
    return sign(x.passed < y.passed, y.passed < x.passed);
}

thread_local char32_t t_uncertainLetter = 0;
thread_local char32_t t_lastUncertainLetter = 0;

// Of a text decomposed, the first character whose order without accents is not known: a letter,
// digit or mark beyond ASCII that is not an accent on an ASCII letter. 0 for none.
char32_t firstUncertain(const QString &decomposed)
{
    bool onAsciiLetter = false;
    for (const char32_t c : decomposed.toUcs4()) {
        if (c < 128) {
            onAsciiLetter = (c | 32) >= 'a' && (c | 32) <= 'z';
            continue;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing && onAsciiLetter)
            continue;
        onAsciiLetter = false;
        if (rankOf(c) != Sign)
            return c;
    }
    return 0;
}

// Two texts, one of them beyond ASCII, by their whole keys; without their accents, a text whose
// order is then not known is kept for takeUncertainLetter.
int compareKeys(TextSort sort, const char *a, int n1, const char *b, int n2, bool accents = true)
{
    const SortKey x = sortKey(sort, QString::fromUtf8(a, n1));
    const SortKey y = sortKey(sort, QString::fromUtf8(b, n2));
    if (!accents && !t_uncertainLetter)
        if (const char32_t c = firstUncertain(x.accents) ? firstUncertain(x.accents) : firstUncertain(y.accents))
            t_uncertainLetter = c;
    return compareSortKeys(x, y, accents || t_uncertainLetter);
}

// Two texts, decomposed, equal but for case: the first character that differs decides, lower
// case first, else the lower code.
int compareCase(const QString &x, const QString &y, bool upperFirst)
{
    const qsizetype n = qMin(x.size(), y.size());
    for (qsizetype k = 0; k < n; ++k) {
        if (x[k] == y[k])
            continue;
        const bool lowerX = x[k].isLower();
        const bool lowerY = y[k].isLower();
        return lowerX != lowerY ? (lowerX != upperFirst ? -1 : 1) : x[k].unicode() - y[k].unicode();
    }
    return int(x.size() - y.size());
}

// Two ASCII texts whose first weights are equal, under the word sort: by the places of their
// hyphens and apostrophes, as compareKeys reads them.
int comparePassedOver(const char *a, int n1, const char *b, int n2)
{
    QList<std::pair<qsizetype, char16_t>> x;
    QList<std::pair<qsizetype, char16_t>> y;
    for (int k = 0; k < n1; ++k)
        if (passedOver(TextSort::Word, char32_t(a[k])))
            x.append({k, char16_t(a[k])});
    for (int k = 0; k < n2; ++k)
        if (passedOver(TextSort::Word, char32_t(b[k])))
            y.append({k, char16_t(b[k])});
    return sign(x < y, y < x);
}

} // namespace

namespace {

int compareTextsWith(TextSort sort, bool accents, const char *a, int n1, const char *b, int n2)
{
    n1 = withoutTrailingBlanks(a, n1);
    n2 = withoutTrailingBlanks(b, n2);
    // ASCII texts byte by byte, as compareKeys would order them; the first character beyond ASCII
    // hands both texts to compareKeys.
    int i = 0;
    int j = 0;
    for (;; ++i, ++j) {
        while (i < n1 && passedOver(sort, char32_t(a[i])))
            ++i;
        while (j < n2 && passedOver(sort, char32_t(b[j])))
            ++j;
        if (i == n1 || j == n2)
            break;
        const unsigned char x = a[i];
        const unsigned char y = b[j];
        if ((x | y) & 0x80)
            return compareKeys(sort, a, n1, b, n2, accents);
        if (kAsciiWeights[x] != kAsciiWeights[y])
            return kAsciiWeights[x] < kAsciiWeights[y] ? -1 : 1;
    }
    // A character left over weighs more than none, unless it is an accent beyond ASCII.
    if (i < n1 || j < n2) {
        const unsigned char rest = i < n1 ? a[i] : b[j];
        if (rest & 0x80)
            return compareKeys(sort, a, n1, b, n2, accents);
        return i < n1 ? 1 : -1;
    }
    return sort == TextSort::Word ? comparePassedOver(a, n1, b, n2) : 0;
}

} // namespace

int compareTexts(TextSort sort, const char *a, int n1, const char *b, int n2)
{
    return compareTextsWith(sort, true, a, n1, b, n2);
}

int compareWithoutAccents(TextSort sort, const char *a, int n1, const char *b, int n2)
{
    return compareTextsWith(sort, false, a, n1, b, n2);
}

char32_t uncertainLetter()
{
    return t_uncertainLetter;
}

char32_t takeUncertainLetter()
{
    if (t_uncertainLetter != 0)
        t_lastUncertainLetter = t_uncertainLetter;
    return std::exchange(t_uncertainLetter, 0);
}

char32_t lastUncertainLetter()
{
    return t_lastUncertainLetter;
}

QString uncertainLetterRefusal(char32_t c)
{
    return QStringLiteral("the character %1 (U+%2) under an accent-insensitive collation")
        .arg(QString::fromUcs4(&c, 1), QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
}

std::optional<QString> withoutAccents(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    if (const char32_t c = firstUncertain(decomposed)) {
        t_uncertainLetter = c;
        return std::nullopt;
    }
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.unicode() < 128 || c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

int compareDictionary(const char *a, int n1, const char *b, int n2, CaseFirst first)
{
    if (const int d = compareTexts(TextSort::String, a, n1, b, n2); d != 0)
        return d;
    n1 = withoutTrailingBlanks(a, n1);
    n2 = withoutTrailingBlanks(b, n2);
    if (n1 == n2 && memcmp(a, b, size_t(n1)) == 0)
        return 0;
    return compareCase(QString::fromUtf8(a, n1).normalized(QString::NormalizationForm_D),
                       QString::fromUtf8(b, n2).normalized(QString::NormalizationForm_D), first == CaseFirst::Upper);
}

int compareCodePoints(const char *a, int n1, const char *b, int n2)
{
    n1 = withoutTrailingBlanks(a, n1);
    n2 = withoutTrailingBlanks(b, n2);
    const int d = memcmp(a, b, size_t(qMin(n1, n2)));
    return d != 0 ? d : n1 - n2;
}

QString windowsExpanded(const QString &text)
{
    QString s = text;
    for (const QChar c : text)
        if (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) {
            s = text.normalized(QString::NormalizationForm_KC); // ｶﾞ is one letter, ガ
            break;
        }
    QString out;
    out.reserve(s.size() + 4);
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x3041 && u <= 0x3096) {
            out += QChar(u + 0x60);
            continue;
        }
        if (u >= 0xFF01 && u <= 0xFF5E) {
            out += QChar(u - 0xFEE0);
            continue;
        }
        switch (u) {
        case 0x3000: out += u' '; break;
        case 0x00DF: out += QLatin1String("ss"); break;
        case 0x1E9E: out += QLatin1String("SS"); break;
        case 0x00E6: out += QLatin1String("ae"); break;
        case 0x00C6: out += QLatin1String("AE"); break;
        case 0x0153: out += QLatin1String("oe"); break;
        case 0x0152: out += QLatin1String("OE"); break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// A character of a range under the collation: its key, and itself decomposed for its case.
struct RangeCharacter
{
    SortKey key;
    QString decomposed;
};

RangeCharacter rangeCharacter(TextSort sort, const QString &c)
{
    return {sortKey(sort, c), c.normalized(QString::NormalizationForm_D)};
}

int compareCharacters(bool caseSensitive, const RangeCharacter &x, const RangeCharacter &y)
{
    const int d = compareSortKeys(x.key, y.key);
    return d != 0 || !caseSensitive || x.decomposed == y.decomposed ? d : compareCase(x.decomposed, y.decomposed, false);
}

// The characters of the Basic Multilingual Plane (surrogates aside) from first to last under the
// collation, as runs of code points.
QString rangeMembers(TextSort sort, bool caseSensitive, QChar first, QChar last)
{
    const RangeCharacter low = rangeCharacter(sort, QString(first));
    const RangeCharacter high = rangeCharacter(sort, QString(last));
    QString body;
    int runStart = -1;
    const auto endRun = [&](int end) {
        if (runStart < 0)
            return;
        body += QStringLiteral("\\x{%1}").arg(runStart, 0, 16);
        if (end - 1 > runStart)
            body += QStringLiteral("-\\x{%1}").arg(end - 1, 0, 16);
        runStart = -1;
    };
    for (int u = 0; u <= 0xFFFF; ++u) {
        const bool member = !QChar::isSurrogate(char32_t(u)) && [&] {
            const RangeCharacter c = rangeCharacter(sort, QString(QChar(char16_t(u))));
            return compareCharacters(caseSensitive, low, c) <= 0 && compareCharacters(caseSensitive, c, high) <= 0;
        }();
        if (member && runStart < 0)
            runStart = u;
        else if (!member)
            endRun(u);
    }
    endRun(0x10000);
    return body;
}

} // namespace

QString collatedRange(TextSort sort, bool caseSensitive, QChar first, QChar last)
{
    // Each range is worked out once: the whole plane is weighed for it.
    static QMutex mutex;
    static QHash<QString, QString> ranges;
    const QString name = QString::number(int(sort)) + QString::number(int(caseSensitive)) + first + last;
    {
        QMutexLocker lock(&mutex);
        if (const auto it = ranges.constFind(name); it != ranges.constEnd())
            return *it;
    }
    const QString body = rangeMembers(sort, caseSensitive, first, last);
    QMutexLocker lock(&mutex);
    ranges.insert(name, body);
    return body;
}

} // namespace localdb
