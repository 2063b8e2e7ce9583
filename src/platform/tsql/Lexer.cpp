#include "platform/tsql/Lexer.h"

#include "platform/tsql/Keywords.h"

#include <array>

namespace tsql {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'#';
}

// The ASCII characters that continue a word: letters, digits, _, #, @ and $.
constexpr auto kAsciiWordParts = [] {
    std::array<bool, 128> parts{};
    for (char16_t c = 0; c < 128; ++c)
        parts[c] = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                   c == u'#' || c == u'@' || c == u'$';
    return parts;
}();

bool isWordPart(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? kAsciiWordParts[u] : c.isLetterOrNumber();
}

// A money constant starts with a currency sign: $, or another one such as £, ¥ or €.
bool isCurrency(QChar c)
{
    return c == u'$' || (c.unicode() >= 0xA2 && c.category() == QChar::Symbol_Currency);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The length of the sign a money constant may write after its currency sign ($-1.5 is -1.5): 1 for a
// sign followed by a digit or a decimal point, 0 otherwise.
int moneySignLength(QStringView text, int at)
{
    const bool sign = at < text.size() && (text[at] == u'-' || text[at] == u'+');
    return sign && at + 1 < text.size() && (isDigit(text[at + 1]) || text[at + 1] == u'.') ? 1 : 0;
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Operators of two characters; everything else is one character long.
bool isTwoCharOperator(QChar a, QChar b)
{
    if (isArithmeticOperator(a))
        return b == u'=';
    switch (a.unicode()) {
    case '<':
        return b == u'=' || b == u'>';
    case '>':
        return b == u'=';
    case '!':
        return b == u'=' || b == u'<' || b == u'>';
    case ':':
        return b == u':';
    default:
        return false;
    }
}

constexpr int kMaxIdentifierLength = 128;

// A name or variable longer than the server takes; the length counts the name without its
// brackets or quotes.
bool isTooLong(const TokenRecord &token, QStringView text)
{
    switch (token.kind) {
    case TokenKind::Word:
    case TokenKind::Variable:
        return token.length > kMaxIdentifierLength;
    case TokenKind::QuotedName:
        return token.length - 2 > kMaxIdentifierLength && tokenValue(token.kind, text).size() > kMaxIdentifierLength;
    default:
        return false;
    }
}

} // namespace

Lexer::Lexer(const QString &batch, bool quotedIdentifier)
    : m_source(batch), m_text(m_source), m_quotedIdentifier(quotedIdentifier)
{}

Lexer::Lexer(QStringView script, LexMode mode) : m_text(script), m_mode(mode)
{}

inline bool Lexer::isSpace(QChar c) const
{
    if (m_mode == LexMode::Text)
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
    // a file's byte order mark and the control characters read as white space
    return c.isSpace() || c == QChar::ByteOrderMark || (c.unicode() >= 0x01 && c.unicode() < 0x20);
}

inline bool Lexer::atComment() const
{
    const QChar c = m_text[m_pos];
    if ((c != u'-' && c != u'/') || m_pos + 1 >= m_text.size())
        return false;
    const QChar next = m_text[m_pos + 1];
    return (c == u'-' && next == u'-') || (c == u'/' && next == u'*');
}

void Lexer::advance(int count)
{
    if (m_mode != LexMode::Batch) {
        m_pos += count; // a script's cutter counts its lines itself, at line feeds only
        return;
    }
    const int end = m_pos + count;
    for (; m_pos < end; ++m_pos) {
        const QChar c = m_text[m_pos];
        if (c == u'\n' || (c == u'\r' && (m_pos + 1 >= m_text.size() || m_text[m_pos + 1] != u'\n')))
            ++m_line;
    }
}

int Lexer::lineAtEnd() const
{
    int line = 1;
    const int last = int(m_text.size()) - 1;
    for (int i = 0; i < last; ++i) {
        const QChar c = m_text[i];
        if (c == u'\n' || (c == u'\r' && m_text[i + 1] != u'\n'))
            ++line;
    }
    return line;
}

// Up to the line break, which belongs to no token.
void Lexer::skipLineComment()
{
    const int size = int(m_text.size());
    const bool crEnds = m_mode == LexMode::Batch;
    while (m_pos < size && m_text[m_pos] != u'\n' && (m_text[m_pos] != u'\r' || !crEnds))
        ++m_pos;
}

// Past the "*/" that closes the comment at m_pos; false when the text ends first.
bool Lexer::skipBlockComment()
{
    const int size = int(m_text.size());
    int depth = 0;
    while (m_pos < size) {
        const QChar d = m_text[m_pos];
        const QChar e = m_pos + 1 < size ? m_text[m_pos + 1] : QChar();
        if (d == u'/' && e == u'*') {
            ++depth;
            advance(2);
        } else if (d == u'*' && e == u'/') {
            advance(2);
            if (--depth == 0)
                return true;
        } else {
            advance(1);
        }
    }
    return false;
}

// Skips white space, line comments and (nested) block comments; a text read for its pieces stops
// at a comment, which is a token there. False when a block comment is left open: the fault is
// recorded and lexing stops.
bool Lexer::skipSpaceAndComments()
{
    const int size = int(m_text.size());
    while (m_pos < size) {
        const QChar c = m_text[m_pos];
        if (c == u' ' || c == u'\t') { // white space in every mode, and no line break
            ++m_pos;
        } else if (isSpace(c)) {
            advance(1);
        } else if (m_mode == LexMode::Text || !atComment()) {
            return true;
        } else if (c == u'-') {
            skipLineComment();
        } else if (!skipBlockComment()) {
            m_error = SyntaxError{113, 15, 1, lineAtEnd(), QStringLiteral("Missing end comment mark '*/'.")};
            return false;
        }
    }
    return true;
}

bool Lexer::next(TokenRecord &token)
{
    if (m_finished)
        return false;
    const int size = int(m_text.size());
    if (!skipSpaceAndComments() || m_pos >= size) {
        m_finished = true;
        m_end = TokenRecord();
        m_end.offset = m_pos;
        m_end.setLine(m_line);
        return false;
    }
    token = TokenRecord();
    token.offset = m_pos;
    token.setLine(m_line);
    const QChar c = m_text[m_pos];
    const QChar next = m_pos + 1 < size ? m_text[m_pos + 1] : QChar();
    bool closed = true;
    if (m_mode == LexMode::Text && atComment()) {
        token.kind = TokenKind::Comment;
        if (c == u'-')
            skipLineComment();
        else if (!skipBlockComment())
            m_pos = size; // left open: the comment runs to the end of the text
        token.length = m_pos - token.offset;
    } else if ((c == u'N' || c == u'n') && next == u'\'') {
        token.kind = TokenKind::NString;
        advance(1);
        closed = readQuoted(token, u'\'');
    } else if (c == u'\'') {
        token.kind = TokenKind::String;
        closed = readQuoted(token, u'\'');
    } else if (c == u'[') {
        token.kind = TokenKind::QuotedName;
        closed = readQuoted(token, u']');
    } else if (c == u'"') {
        token.kind = m_quotedIdentifier ? TokenKind::QuotedName : TokenKind::String;
        closed = readQuoted(token, u'"');
    } else if (isDigit(c) || (c == u'.' && isDigit(next)) || (isCurrency(c) && (isDigit(next) || next == u'.' || moneySignLength(m_text, m_pos + 1)))) {
        readNumber(token);
    } else if (isWordStart(c) || (c == u'$' && next.isLetter())) {
        readWord(token);
    } else if (c == u'@' && (next == u'@' || isWordPart(next))) {
        token.kind = next == u'@' ? TokenKind::SystemVariable : TokenKind::Variable;
        int end = m_pos + (next == u'@' ? 2 : 1);
        while (end < size && isWordPart(m_text[end]))
            ++end;
        token.length = end - m_pos;
        skip(end - m_pos);
    } else {
        readOperator(token);
    }
    const QStringView text = m_text.mid(token.offset, token.length);
    if (closed && m_mode == LexMode::Batch && isTooLong(token, text)) {
        m_error = SyntaxError{103, 15, 1, token.line,
                              QStringLiteral("The identifier that starts with '%1' is too long. Maximum length is %2.")
                                  .arg(tokenValue(token.kind, text).left(kMaxIdentifierLength))
                                  .arg(kMaxIdentifierLength)};
        closed = false;
    }
    if (!closed) {
        m_finished = true;
        m_end = token;
        m_end.kind = TokenKind::End;
        m_end.length = 0;
        m_end.reserved = false;
        return false;
    }
    return true;
}

TokenList Lexer::lex()
{
    TokenList tokens(m_source.isNull() ? m_text.toString() : m_source);
    // Code holds a token for every five or six characters (words, names and their punctuation,
    // blanks between): room for one per four grows the list at most once for most batches.
    tokens.reserve(m_text.size() / 4 + 2);
    TokenRecord token;
    while (next(token))
        tokens.append(token);
    tokens.append(m_end);
    return tokens;
}

void Lexer::readWord(TokenRecord &token)
{
    // Keywords are ASCII and at most kLongestKeyword letters: such words are folded into a small
    // buffer to look them up, in the same pass that finds the word's end (every character of
    // a word starts it or continues it).
    constexpr int kLongestKeyword = 32;
    const int size = int(m_text.size());
    const QChar *text = m_text.data();
    int end = m_pos;
    token.kind = TokenKind::Word;
    if (m_mode != LexMode::Batch) {
        // Cutting a script or reading a text reads no keywords: the batches' own lexers do.
        while (end < size && isWordPart(text[end]))
            ++end;
        token.length = end - m_pos;
        skip(token.length);
        return;
    }
    char folded[kLongestKeyword];
    bool ascii = true;
    for (; end < size; ++end) {
        const char16_t c = text[end].unicode();
        if (c < 128) {
            if (!kAsciiWordParts[c])
                break;
            if (end - m_pos < kLongestKeyword)
                folded[end - m_pos] = c >= u'a' && c <= u'z' ? char(c - 32) : char(c);
        } else if (text[end].isLetterOrNumber()) {
            ascii = false;
        } else {
            break;
        }
    }
    token.length = end - m_pos;
    token.ascii = ascii;
    token.reserved =
        ascii && token.length <= kLongestKeyword && isReservedKeyword(std::string_view(folded, size_t(token.length)));
    skip(token.length);
}

void Lexer::readNumber(TokenRecord &token)
{
    const int size = int(m_text.size());
    int end = m_pos;
    if (m_text[end] == u'0' && end + 1 < size && (m_text[end + 1] == u'x' || m_text[end + 1] == u'X')) {
        end += 2;
        while (end < size && isHexDigit(m_text[end]))
            ++end;
        token.kind = TokenKind::Binary;
    } else {
        token.kind = TokenKind::Integer;
        if (isCurrency(m_text[end])) {
            token.kind = TokenKind::Money;
            ++end;
            end += moneySignLength(m_text, end);
        }
        while (end < size && isDigit(m_text[end]))
            ++end;
        if (end < size && m_text[end] == u'.') {
            if (token.kind == TokenKind::Integer)
                token.kind = TokenKind::Decimal;
            ++end;
            while (end < size && isDigit(m_text[end]))
                ++end;
        }
        if (token.kind != TokenKind::Money && end < size && (m_text[end] == u'e' || m_text[end] == u'E')) {
            int exp = end + 1;
            if (exp < size && (m_text[exp] == u'+' || m_text[exp] == u'-'))
                ++exp;
            if (exp < size && isDigit(m_text[exp])) {
                while (exp < size && isDigit(m_text[exp]))
                    ++exp;
                end = exp;
                token.kind = TokenKind::Float;
            }
        }
    }
    token.length = end - m_pos;
    skip(end - m_pos);
}

// Reads a quoted token from the opening character at m_pos; a doubled closing character stands for
// itself. False (with the fault recorded) when the batch ends first.
bool Lexer::readQuoted(TokenRecord &token, QChar close)
{
    const int size = int(m_text.size());
    const int start = m_pos;
    int end = m_pos + 1;
    while (true) {
        const int found = int(m_text.indexOf(close, end));
        if (found < 0 && m_mode == LexMode::Text) {
            end = size; // left open: the string or name runs to the end of the text
            break;
        }
        if (found < 0) {
            const QString rest = m_text.mid(start + 1).toString();
            m_error = SyntaxError{105, 15, 1, lineAtEnd(),
                                  QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(rest)};
            return false;
        }
        if (found + 1 < size && m_text[found + 1] == close) {
            end = found + 2;
            continue;
        }
        end = found + 1;
        break;
    }
    const int tokenStart = token.kind == TokenKind::NString ? start - 1 : start;
    token.length = end - tokenStart;
    advance(end - m_pos);
    return true;
}

void Lexer::readOperator(TokenRecord &token)
{
    token.kind = TokenKind::Operator;
    token.length = m_pos + 1 < m_text.size() && isTwoCharOperator(m_text[m_pos], m_text[m_pos + 1]) ? 2 : 1;
    skip(token.length); // line breaks are white space, read before
}

} // namespace tsql
