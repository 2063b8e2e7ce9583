#include "platform/tsql/TokenList.h"

#include "platform/tsql/Keywords.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tsql {

static_assert(sizeof(TokenRecord) == 12, "a batch holds millions of token records");

namespace {

char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

// One string per ASCII character, shared by every one-character token that is materialized:
// punctuation is most of a batch's tokens. The strings show characters that are never freed, so
// they count no references: a token's copy costs no atomic instruction, and neither does its end.
const QString &asciiString(char16_t c)
{
    static constexpr auto characters = [] {
        std::array<char16_t, 128> all{};
        for (char16_t ch = 0; ch < 128; ++ch)
            all[ch] = ch;
        return all;
    }();
    static const std::array<QString, 128> strings = [] {
        std::array<QString, 128> all;
        for (size_t ch = 0; ch < all.size(); ++ch)
            all[ch] = QString::fromRawData(reinterpret_cast<const QChar *>(&characters[ch]), 1);
        return all;
    }();
    return strings[c];
}

// A key of the text cache: a token's characters, hashed by a plain multiply-and-xor over its
// UTF-16 units. Texts are at most kLongest characters; the library's general string hash (AES
// rounds) took a seventh of a script run's processor time in kovra-localdb, far more than its
// instructions suggest. The table never holds more than kMostTexts entries, so even texts that
// collide on purpose cost a bounded search.
struct CacheKey
{
    QStringView text;
    bool operator==(const CacheKey &other) const { return text == other.text; }
};

size_t qHash(const CacheKey &key, size_t seed) noexcept
{
    quint64 h = quint64(seed) ^ (quint64(key.text.size()) * 0x9E3779B97F4A7C15ULL);
    for (const QChar c : key.text)
        h = (h ^ c.unicode()) * 0x100000001B3ULL;
    return size_t(h ^ (h >> 29));
}

// A copy of `text` over characters that are never freed, so that the copy and its copies count no
// references: a token holding it is copied and dropped without an atomic instruction (at every
// token of every batch a script runs). The process keeps at most kBudget characters so, in chunks
// that a list it never frees keeps in reach; past that, the text itself comes back.
QString lastingCopy(const QString &text)
{
    constexpr qsizetype kChunk = 32768;    // characters
    constexpr qsizetype kBudget = 8 << 20; // characters, 16 MB
    static std::atomic<qsizetype> reserved{0};
    static auto *chunks = new std::vector<std::unique_ptr<QChar[]>>;
    static std::mutex chunksLock;
    thread_local QChar *free = nullptr;
    thread_local qsizetype left = 0;
    const qsizetype n = text.size();
    if (n == 0 || n > kChunk)
        return text;
    if (n > left) {
        if (reserved.fetch_add(kChunk, std::memory_order_relaxed) + kChunk > kBudget)
            return text;
        auto chunk = std::make_unique<QChar[]>(size_t(kChunk));
        free = chunk.get();
        left = kChunk;
        const std::lock_guard<std::mutex> lock(chunksLock);
        chunks->push_back(std::move(chunk));
    }
    QChar *at = free;
    std::copy(text.cbegin(), text.cend(), at);
    free += n;
    left -= n;
    return QString::fromRawData(at, n);
}

// The texts of tokens made before, shared by the tokens made after them instead of copied: a
// script repeats its keywords, names and variables batch after batch, and each copy was two
// allocations (the text and its capitals) to make and free again. Per thread; emptied when full,
// and long texts (literals, mostly) are not kept.
class TextCache
{
public:
    // Room for every text it keeps from the start: emptied and filled again, it would otherwise
    // grow its table step by step each time.
    TextCache() { m_texts.reserve(kMostTexts); }

    struct Texts
    {
        QString text;
        QString upper; // Word only
    };

    // The shared texts of a token written as `written`, made by `make` the first time.
    template <class Make> const Texts &find(QStringView written, Make make)
    {
        if (written.size() > kLongest)
            return m_scratch = make();
        auto it = m_texts.constFind(CacheKey{written});
        if (it != m_texts.constEnd())
            return *it;
        if (m_texts.size() >= kMostTexts) {
            m_texts.clear();
            m_texts.reserve(kMostTexts);
        }
        Texts texts = make();
        const bool upperIsText = texts.upper.constData() == texts.text.constData();
        texts.text = lastingCopy(texts.text);
        texts.upper = upperIsText ? texts.text : lastingCopy(texts.upper);
        const CacheKey key{texts.text}; // the text's characters stay where they are
        return *m_texts.insert(key, std::move(texts));
    }

private:
    static constexpr qsizetype kLongest = 64;
    static constexpr qsizetype kMostTexts = 4096;
    QHash<CacheKey, Texts> m_texts;
    Texts m_scratch;
};

} // namespace

QString tokenValue(TokenKind kind, QStringView text)
{
    switch (kind) {
    case TokenKind::String:
        if (text.startsWith(u'"'))
            return text.mid(1, text.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return text.mid(1, text.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
    case TokenKind::NString:
        return text.mid(2, text.size() - 3).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
    case TokenKind::QuotedName:
        if (text.startsWith(u'['))
            return text.mid(1, text.size() - 2).toString().replace(QStringLiteral("]]"), QStringLiteral("]"));
        return text.mid(1, text.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
    default:
        return text.toString();
    }
}

QString moneyNumber(QStringView text)
{
    QStringView digits = text.mid(1);
    QString sign;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        sign = digits.startsWith(u'-') ? QStringLiteral("-") : QString();
        digits = digits.mid(1);
    }
    if (digits.isEmpty() || digits == u".")
        return QStringLiteral("0");
    return sign + (digits.startsWith(u'.') ? u'0' + digits.toString() : digits.toString());
}

QString TokenList::upper(const TokenRecord &t) const
{
    const QStringView written = text(t);
    if (t.kind != TokenKind::Word)
        return written.toString();
    if (!t.ascii)
        return written.toString().toUpper();
    QString folded(written.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    for (qsizetype i = 0; i < written.size(); ++i)
        out[i] = asciiUpper(written[i].unicode());
    return folded;
}

bool TokenList::spelled(const TokenRecord &t, const char *word) const
{
    if (!t.ascii)
        return text(t).toString().toUpper() == QLatin1StringView(word);
    // Letter by letter, without measuring the keyword first: most tests fail at the first letter.
    const QChar *written = m_batch.constData() + t.offset;
    int i = 0;
    for (; i < t.length; ++i) {
        if (word[i] == 0 || asciiUpper(written[i].unicode()) != char16_t(word[i]))
            return false;
    }
    return word[i] == 0;
}

bool TokenList::writtenAs(const TokenRecord &t, const char *op) const
{
    const QChar *written = m_batch.constData() + t.offset;
    int i = 0;
    for (; i < t.length; ++i) {
        if (op[i] == 0 || written[i].unicode() != char16_t(op[i]))
            return false;
    }
    return op[i] == 0;
}

Token TokenList::token(qsizetype i) const
{
    const TokenRecord &r = record(i);
    Token t;
    t.kind = r.kind;
    t.offset = r.offset;
    t.line = r.line;
    t.reserved = r.reserved;
    if (r.length == 1 && m_batch[r.offset].unicode() < 128) {
        t.text = asciiString(m_batch[r.offset].unicode());
        if (r.kind == TokenKind::Word)
            t.upper = asciiString(asciiUpper(m_batch[r.offset].unicode()));
        return t;
    }
    // A string literal seldom comes again written alike (a script's names do), and each new one
    // would cost the cache a lookup, an entry and in the end its other texts: it is copied.
    if (r.kind == TokenKind::String || r.kind == TokenKind::NString) {
        t.text = text(r).toString();
        return t;
    }
    const QStringView written = text(r);
    // A reserved keyword written in capitals, as most are, is both texts of the keyword table.
    if (r.kind == TokenKind::Word && r.reserved) {
        if (const QString *keyword = reservedKeywordText(written); keyword && *keyword == written) {
            t.text = *keyword;
            t.upper = *keyword;
            return t;
        }
    }
    // The cache tells a Word from other tokens written alike (a quoted name's text differs).
    thread_local TextCache words;
    thread_local TextCache others;
    const bool word = r.kind == TokenKind::Word;
    const TextCache::Texts &texts = (word ? words : others).find(written, [&] {
        TextCache::Texts made{written.toString(), {}};
        if (word) {
            // Keywords are usually written in capitals: the text then serves as its own upper
            // form, without a folded copy to make and compare.
            const bool capitals = r.ascii && std::none_of(written.begin(), written.end(), [](QChar c) {
                                      return c.unicode() >= u'a' && c.unicode() <= u'z';
                                  });
            if (capitals) {
                made.upper = made.text;
            } else {
                const QString folded = upper(r);
                made.upper = folded == made.text ? made.text : folded;
            }
        }
        return made;
    });
    t.text = texts.text;
    t.upper = texts.upper;
    return t;
}

TokenList TokenList::fromTokens(const QList<Token> &tokens)
{
    QString batch;
    QList<TokenRecord> records;
    records.reserve(tokens.size());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (i > 0 && tokens[i - 1].end() != t.offset)
            batch += u' ';
        TokenRecord r;
        r.offset = int(batch.size());
        r.length = int(t.text.size());
        r.setLine(t.line);
        r.kind = t.kind;
        r.reserved = t.reserved;
        r.ascii = std::all_of(t.text.cbegin(), t.text.cend(), [](QChar c) { return c.unicode() < 128; });
        batch += t.text;
        records.append(r);
    }
    TokenList list(batch);
    for (const TokenRecord &r : records)
        list.append(r);
    return list;
}

QList<Token> TokenList::toList() const
{
    QList<Token> tokens;
    tokens.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        tokens.append(token(i));
    return tokens;
}

} // namespace tsql
