#include "core/common/modParser.h"

#include "platform/tsql/Lexer.h"
#include "platform/tsql/ScriptSplitter.h"

namespace {

bool isSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == 9 || u == 10 || u == 13 || u == 32;
}

// Positions in this file are 1-based, as tokens report them; idx() turns one into an index.
inline int idx(int position)
{
    return position - 1;
}

// Reads the tokens of a text one at a time, in order, comments included, without allocating.
// Every token is the slice of the text its span names. The T-SQL lexer alone reads the characters
// (strings, names, nested comments); its tokens are then put into this reading's shapes: code that
// stands together is one token ("dbo.", "a,b;c=d"), a "(" begins a token of its own, N'x' is the
// code "N" before the string 'x', and an opener with nothing after it at the end of the text
// holds only itself and stays code.
class SqlScanner
{
public:
    explicit SqlScanner(QStringView text) : m_text(text), m_lexer(text, tsql::LexMode::Text) {}

    // The next token, or false at the end of the text.
    bool next(SQLTokenSpan &span)
    {
        Piece piece;
        if (!take(piece))
            return false;
        int end = piece.offset + piece.length;
        if (piece.joins) {
            Piece following;
            while (take(following)) {
                if (!following.joins || following.offset != end || m_text[following.offset] == u'(') {
                    putBack(following);
                    break;
                }
                end = following.offset + following.length;
            }
        }
        span.start = piece.offset + 1;
        span.length = end - piece.offset;
        span.kind = piece.kind;
        return true;
    }

    QStringView text(const SQLTokenSpan &span) const { return m_text.mid(idx(span.start), span.length); }

private:
    // One lexer token in this reading's kinds; code joins the code that touches it.
    struct Piece
    {
        int offset = 0;
        int length = 0;
        SQLTokenKind kind = SQLTokenKind::Code;
        bool joins = false;
    };

    bool take(Piece &piece)
    {
        if (m_held > 0) {
            piece = m_heldPieces[0];
            m_heldPieces[0] = m_heldPieces[1];
            --m_held;
            return true;
        }
        tsql::TokenRecord token;
        if (!m_lexer.next(token))
            return false;
        piece = Piece{token.offset, token.length, SQLTokenKind::Code, false};
        switch (token.kind) {
        case tsql::TokenKind::Comment:
            piece.kind = m_text[token.offset + 1] == u'*' ? SQLTokenKind::BlockComment : SQLTokenKind::LineComment;
            break;
        case tsql::TokenKind::String:
            piece.kind = SQLTokenKind::String;
            break;
        case tsql::TokenKind::QuotedName:
            piece.kind = SQLTokenKind::Bracket;
            break;
        case tsql::TokenKind::NString:
            // "N" is code before the string; the string comes next.
            m_heldPieces[0] = Piece{token.offset + 1, token.length - 1, SQLTokenKind::String, false};
            keepOpenerAsCode(m_heldPieces[0]);
            m_held = 1;
            piece.length = 1;
            piece.joins = true;
            break;
        default:
            piece.joins = true;
            break;
        }
        keepOpenerAsCode(piece);
        return true;
    }

    // Hands a piece read ahead back, to come before any other held one.
    void putBack(const Piece &piece)
    {
        m_heldPieces[1] = m_heldPieces[0];
        m_heldPieces[0] = piece;
        ++m_held;
    }

    // A string, name or comment that is only its opener at the end of the text stays code, a token
    // of its own.
    void keepOpenerAsCode(Piece &piece) const
    {
        if (piece.kind == SQLTokenKind::Code || piece.offset + piece.length != int(m_text.size()))
            return;
        const int openerLength = piece.kind == SQLTokenKind::String || piece.kind == SQLTokenKind::Bracket ? 1 : 2;
        if (piece.length == openerLength)
            piece.kind = SQLTokenKind::Code;
    }

    QStringView m_text;
    tsql::Lexer m_lexer;
    // Pieces read ahead, oldest first: the one that ended a run of code, and the string of N'x'.
    Piece m_heldPieces[2];
    int m_held = 0;
};

bool isComment(SQLTokenKind kind)
{
    return kind == SQLTokenKind::BlockComment || kind == SQLTokenKind::LineComment;
}

// The code tokens of a text (strings and names included, comments left out), one at a time.
class CodeScanner
{
public:
    explicit CodeScanner(QStringView text) : m_scanner(text) {}

    bool next(SQLTokenSpan &span)
    {
        while (m_scanner.next(span)) {
            if (!isComment(span.kind))
                return true;
        }
        return false;
    }

    QStringView text(const SQLTokenSpan &span) const { return m_scanner.text(span); }

private:
    SqlScanner m_scanner;
};

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

// The two texts alike in capitals. ASCII texts compare letter by letter; others are put in capitals
// first (which may change their length).
bool equalsIgnoringCase(QStringView token, const QString &word)
{
    const bool ascii = isAscii(token) && isAscii(word);
    if (ascii && token.size() != word.size())
        return false;
    if (ascii)
        return token.compare(word, Qt::CaseInsensitive) == 0;
    return token.toString().toUpper() == word.toUpper();
}

struct NameExtent
{
    int start = 0;
    int length = 0;
    bool found = false;
};

NameExtent findObjectName(const PhraseTable &phrases, const QString &text)
{
    NameExtent ext;
    if (phrases.isEmpty())
        return ext;
    const int words = int(phrases.first().size());
    if (words == 0)
        return ext;

    // The last `words` code tokens read, oldest first: the phrase is looked for at the oldest.
    CodeScanner scanner(text);
    QList<SQLTokenSpan> window;
    SQLTokenSpan span;
    bool matched = false;
    while (!matched && scanner.next(span)) {
        window.append(span);
        if (window.size() > words)
            window.removeFirst();
        if (window.size() < words || window.first().kind != SQLTokenKind::Code)
            continue;
        for (const QStringList &row : phrases) {
            bool match = row.size() == words;
            for (int w = 0; match && w < words; ++w)
                match = equalsIgnoringCase(scanner.text(window[w]), row[w]);
            if (match) {
                matched = true;
                break;
            }
        }
    }
    if (!matched || !scanner.next(span))
        return ext;

    ext.start = span.start;
    ext.length = span.length;
    SQLTokenSpan previous = span;
    while (scanner.next(span)) {
        const QStringView t = scanner.text(span);
        if (t.startsWith(u'('))
            break;
        const int end = ext.start + ext.length;
        if (span.start != end) {
            // The server reads "[dbo] . [p]" as one name: blanks may stand on either side of the
            // dot between the parts, but nothing else (a comment in the gap ends the name).
            const bool dotAtGap = scanner.text(previous).endsWith(u'.') || t.startsWith(u'.');
            bool blankGap = true;
            for (int p = end; p < span.start && blankGap; ++p)
                blankGap = isSeparator(text[idx(p)]);
            if (!dotAtGap || !blankGap)
                break;
        }
        ext.length = span.start + span.length - ext.start;
        previous = span;
    }
    ext.found = true;
    return ext;
}

} // namespace

SQLToken SQLTokens::operator[](qsizetype i) const
{
    const SQLTokenSpan &s = m_spans[i];
    SQLToken token;
    token.text = m_text.mid(idx(s.start), s.length);
    token.start = s.start;
    token.length = s.length;
    token.kind = s.kind;
    token.tag = m_tag;
    return token;
}

SQLTokens TokenizeSQL(const QString &text, bool bIncludeComments, const QVariant &tag)
{
    SQLTokens tokens(text, tag);
    SqlScanner scanner(text);
    SQLTokenSpan span;
    while (scanner.next(span)) {
        if (bIncludeComments || !isComment(span.kind))
            tokens.append(span);
    }
    return tokens;
}

QString GetObjectNameFromSQL(const PhraseTable &phrases, const QString &text)
{
    const NameExtent ext = findObjectName(phrases, text);
    return ext.found ? text.mid(idx(ext.start), ext.length) : QString();
}

QString ReplaceObjectNameInSQL(const PhraseTable &phrases, const QString &text, const QString &newName,
                               QString &oldName)
{
    const NameExtent ext = findObjectName(phrases, text);
    if (!ext.found) {
        oldName.clear();
        return QString();
    }
    oldName = text.mid(idx(ext.start), ext.length);
    return text.left(idx(ext.start)) + newName + text.mid(idx(ext.start + ext.length));
}

QString ReplaceFirstKeyword(const QString &text, const QString &findWord, const QString &replaceWord)
{
    CodeScanner scanner(text);
    SQLTokenSpan t;
    while (scanner.next(t)) {
        if (t.kind == SQLTokenKind::Code && equalsIgnoringCase(scanner.text(t), findWord))
            return text.left(idx(t.start)) + replaceWord + text.mid(idx(t.start + t.length));
    }
    return QString();
}

QStringList SplitSQLBatches(const QString &text)
{
    QStringList batches{QString()};
    tsql::ScriptSplitter splitter(text, tsql::GoRule::AnyCodeToken);
    while (std::optional<tsql::ScriptBatch> batch = splitter.next())
        batches.append(std::move(batch->text));
    return batches;
}

QString TrimLeadingWhitespace(const QString &text)
{
    int i = 0;
    while (i < text.size() && isSeparator(text[i]))
        ++i;
    return text.mid(i);
}

QString TrimTrailingWhitespace(const QString &text)
{
    int n = text.size();
    while (n > 0 && isSeparator(text[n - 1]))
        --n;
    return text.left(n);
}

bool CompareSQLText(const QString &a, const QString &b, bool bTrimStart, bool bTrimEnd)
{
    QString x = a;
    QString y = b;
    if (bTrimStart) {
        x = TrimLeadingWhitespace(x);
        y = TrimLeadingWhitespace(y);
    }
    if (bTrimEnd) {
        x = TrimTrailingWhitespace(x);
        y = TrimTrailingWhitespace(y);
    }
    return x == y;
}

bool IsEmptySQL(const QString &text)
{
    QString rest = text;
    rest.remove(QLatin1String("\r\n"));
    rest.remove(QLatin1Char('\t'));
    rest.remove(QLatin1Char(' '));
    return rest.isEmpty();
}

QString ExtractTableNameFromTrigger(const QString &text, const PhraseTable &triggerPhrases)
{
    const QString name = GetObjectNameFromSQL(triggerPhrases, text);
    if (name.isEmpty())
        return QString();
    QStringList pieces;
    for (const SQLToken &t : TokenizeSQL(name, true, 0))
        pieces.append(t.text);
    PhraseTable withName;
    for (const QStringList &row : triggerPhrases)
        withName.append(row + pieces + QStringList{QStringLiteral("ON")});
    return GetObjectNameFromSQL(withName, text);
}
