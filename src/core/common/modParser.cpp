#include "core/common/modParser.h"

namespace {

enum class ScanState { Plain, BlockComment, LineComment, String, Bracket, QuotedName };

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
    const SQLTokens tokens = TokenizeSQL(text, false, 0);
    const int n = tokens.size();
    const int words = phrases.first().size();
    if (words == 0)
        return ext;

    int k = -1; // 0-based index of the first name token
    for (int i = 0; i < n && k < 0; ++i) {
        if (tokens[i].kind != SQLTokenKind::Code || i + words - 1 >= n)
            continue;
        for (const QStringList &row : phrases) {
            bool match = row.size() == words;
            for (int w = 0; match && w < words; ++w)
                match = tokens[i + w].text.toUpper() == row[w].toUpper();
            if (match) {
                k = i + words;
                break;
            }
        }
    }
    if (k < 0 || k >= n)
        return ext;

    ext.start = tokens[k].start;
    ext.length = tokens[k].length;
    for (int j = k + 1; j < n; ++j) {
        const SQLToken &t = tokens[j];
        if (t.text.startsWith(QLatin1Char('(')))
            break;
        const int end = ext.start + ext.length;
        if (t.start != end) {
            // The server reads "[dbo] . [p]" as one name: blanks may stand on either side of the
            // dot between the parts, but nothing else (a comment in the gap ends the name).
            const bool dotAtGap = tokens[j - 1].text.endsWith(QLatin1Char('.')) || t.text.startsWith(QLatin1Char('.'));
            bool blankGap = true;
            for (int p = end; p < t.start && blankGap; ++p)
                blankGap = isSeparator(text[idx(p)]);
            if (!dotAtGap || !blankGap)
                break;
        }
        ext.length = t.start + t.length - ext.start;
    }
    ext.found = true;
    return ext;
}

} // namespace

SQLTokens TokenizeSQL(const QString &text, bool bIncludeComments, const QVariant &tag)
{
    SQLTokens tokens;
    SQLToken current;
    current.tag = tag;
    ScanState state = ScanState::Plain;
    int commentDepth = 0;
    const int len = text.size();

    // Keeps a non-empty current token and begins a fresh one at nextStart.
    auto close = [&](int nextStart) {
        if (!current.text.isEmpty()) {
            current.length = current.text.size();
            tokens.append(current);
        }
        current = SQLToken();
        current.tag = tag;
        current.start = nextStart;
    };
    auto open = [&](int at, const QString &opener) {
        close(at);
        current.text = opener;
    };

    for (int i = 1; i <= len; ++i) {
        const QChar c = text[idx(i)];
        const QChar next = i < len ? text[idx(i + 1)] : QChar();
        switch (state) {
        case ScanState::BlockComment:
            // Block comments nest, as the server reads them: each "/*" inside needs its own "*/".
            current.kind = SQLTokenKind::BlockComment;
            current.text += c;
            if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                ++i;
                current.text += next;
                ++commentDepth;
            } else if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                ++i;
                current.text += next;
                if (--commentDepth == 0) {
                    state = ScanState::Plain;
                    close(i + 1);
                }
            }
            break;
        case ScanState::LineComment:
            current.kind = SQLTokenKind::LineComment;
            if (c.unicode() == 10) {
                state = ScanState::Plain;
                close(i + 1);
            } else {
                current.text += c;
            }
            break;
        case ScanState::String:
        case ScanState::Bracket:
        case ScanState::QuotedName: {
            // A doubled closing character stands for itself and does not end the token.
            const QChar closer = state == ScanState::String    ? QLatin1Char('\'')
                                 : state == ScanState::Bracket ? QLatin1Char(']')
                                                               : QLatin1Char('"');
            current.kind = state == ScanState::String ? SQLTokenKind::String : SQLTokenKind::Bracket;
            current.text += c;
            if (c == closer) {
                if (next == closer) {
                    ++i;
                    current.text += next;
                } else {
                    state = ScanState::Plain;
                    close(i + 1);
                }
            }
            break;
        }
        case ScanState::Plain:
            if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = ScanState::BlockComment;
                commentDepth = 1;
                open(i, QStringLiteral("/*"));
                ++i;
            } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                state = ScanState::LineComment;
                open(i, QStringLiteral("--"));
                ++i;
            } else if (c == QLatin1Char('\'')) {
                state = ScanState::String;
                open(i, QString(c));
            } else if (c == QLatin1Char('[')) {
                state = ScanState::Bracket;
                open(i, QString(c));
            } else if (c == QLatin1Char('"')) {
                state = ScanState::QuotedName;
                open(i, QString(c));
            } else if (isSeparator(c)) {
                close(i + 1);
            } else if (c == QLatin1Char('(')) {
                open(i, QString(c));
            } else {
                current.text += c;
            }
            break;
        }
    }
    if (!current.text.isEmpty()) {
        current.length = current.text.size();
        tokens.append(current);
    }

    if (!bIncludeComments) {
        SQLTokens code;
        code.reserve(tokens.size());
        for (const SQLToken &t : tokens)
            if (t.kind != SQLTokenKind::BlockComment && t.kind != SQLTokenKind::LineComment)
                code.append(t);
        return code;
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
    const QString wanted = findWord.toUpper();
    for (const SQLToken &t : TokenizeSQL(text, false, 0)) {
        if (t.kind == SQLTokenKind::Code && t.text.toUpper() == wanted)
            return text.left(idx(t.start)) + replaceWord + text.mid(idx(t.start + t.length));
    }
    return QString();
}

QStringList SplitSQLBatches(const QString &text)
{
    QStringList batches{QString()};
    int b = 1;
    for (const SQLToken &t : TokenizeSQL(text, true, 0)) {
        if (t.kind == SQLTokenKind::Code && t.text.compare(QLatin1String("go"), Qt::CaseInsensitive) == 0) {
            batches.append(text.mid(idx(b), t.start - b));
            b = t.start + t.length;
        }
    }
    batches.append(text.mid(idx(b)));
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
