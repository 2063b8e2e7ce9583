#include "platform/localdb/Lexer.h"

#include "platform/localdb/Messages.h"

namespace localdb {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'#';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@';
}

// Reads a quoted text from i (just past the opening quote) to its closing quote, a doubled quote
// standing for one. Leaves i past the closing quote; false when the batch ends first.
bool scanQuoted(const QString &batch, int &i, QChar close, int &line, QString &value)
{
    const int n = int(batch.size());
    while (i < n) {
        if (batch[i] == close) {
            if (i + 1 < n && batch[i + 1] == close) {
                value += close;
                i += 2;
                continue;
            }
            ++i;
            return true;
        }
        if (batch[i] == u'\n')
            ++line;
        value += batch[i++];
    }
    return false;
}

} // namespace

QList<Token> Lexer::tokenize(const QString &batch, bool quotedIdentifier)
{
    QList<Token> tokens;
    const int n = int(batch.size());
    int i = 0;
    int line = 1;
    auto push = [&](Token::Type type, int start, int end, int startLine) {
        Token t;
        t.type = type;
        t.start = start;
        t.end = end;
        t.line = startLine;
        t.text = batch.mid(start, end - start);
        t.value = t.text;
        tokens.append(t);
        return &tokens.last();
    };
    while (i < n) {
        const QChar c = batch[i];
        if (c == u'\n') {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < n && batch[i + 1] == u'-') {
            while (i < n && batch[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && batch[i + 1] == u'*') {
            const int startLine = line;
            int depth = 0;
            while (i < n) {
                if (batch[i] == u'/' && i + 1 < n && batch[i + 1] == u'*') {
                    ++depth;
                    i += 2;
                } else if (batch[i] == u'*' && i + 1 < n && batch[i + 1] == u'/') {
                    --depth;
                    i += 2;
                    if (depth == 0)
                        break;
                } else {
                    if (batch[i] == u'\n')
                        ++line;
                    ++i;
                }
            }
            if (depth != 0)
                raise(Messages::missingEndComment(startLine));
            continue;
        }
        const int start = i;
        const int startLine = line;
        const bool national = (c == u'N' || c == u'n') && i + 1 < n && batch[i + 1] == u'\'';
        if (c == u'\'' || national || c == u'[' || c == u'"') {
            const int open = national ? 2 : 1;
            const QChar close = c == u'[' ? u']' : c == u'"' ? u'"' : u'\'';
            const bool isString = close == u'\'' || (close == u'"' && !quotedIdentifier);
            QString value;
            i += open;
            if (!scanQuoted(batch, i, close, line, value))
                raise(Messages::unclosedQuote(startLine, batch.mid(start + open)));
            Token *t = push(isString ? Token::String : Token::QuotedName, start, i, startLine);
            t->value = value;
            t->national = national;
            continue;
        }
        if (c == u'@') {
            ++i;
            while (i < n && isWordChar(batch[i]))
                ++i;
            push(Token::Variable, start, i, startLine);
            continue;
        }
        if (isWordStart(c)) {
            while (i < n && isWordChar(batch[i]))
                ++i;
            push(Token::Word, start, i, startLine);
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && batch[i + 1].isDigit())) {
            if (c == u'0' && i + 1 < n && (batch[i + 1] == u'x' || batch[i + 1] == u'X')) {
                i += 2;
                while (i < n && (batch[i].isDigit() || QStringLiteral("abcdefABCDEF").contains(batch[i])))
                    ++i;
            } else {
                while (i < n && (batch[i].isDigit() || batch[i] == u'.'))
                    ++i;
                if (i < n && (batch[i] == u'e' || batch[i] == u'E')) {
                    int j = i + 1;
                    if (j < n && (batch[j] == u'+' || batch[j] == u'-'))
                        ++j;
                    if (j < n && batch[j].isDigit()) {
                        i = j;
                        while (i < n && batch[i].isDigit())
                            ++i;
                    }
                }
            }
            push(Token::Number, start, i, startLine);
            continue;
        }
        static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("<="),
                                            QStringLiteral(">="), QStringLiteral("!<"), QStringLiteral("!>"),
                                            QStringLiteral("::")};
        if (i + 1 < n && twoChar.contains(batch.mid(i, 2))) {
            i += 2;
            push(Token::Symbol, start, i, startLine);
            continue;
        }
        ++i;
        push(Token::Symbol, start, i, startLine);
    }
    return tokens;
}

} // namespace localdb
