#include "platform/tsql/ScriptSplitter.h"

#include <QRegularExpression>

namespace tsql {

namespace {

// What the scan is inside of at the end of a line; a GO line counts only outside all of them.
struct LineState
{
    enum class Inside { Code, String, Bracket, QuotedName } inside = Inside::Code;
    int commentDepth = 0;

    bool inCode() const { return inside == Inside::Code && commentDepth == 0; }

    static bool mayOpen(char16_t c) { return c == u'-' || c == u'/' || c == u'\'' || c == u'[' || c == u'"'; }

    // Follows one line (without its line break) through strings, names and comments.
    void scan(QStringView line)
    {
        const qsizetype n = line.size();
        for (qsizetype i = 0; i < n; ++i) {
            if (inCode()) {
                // Most of a script is code whose characters change nothing here: skip to the next
                // one that may open a comment, a string or a quoted name.
                while (i < n && !mayOpen(line[i].unicode()))
                    ++i;
                if (i == n)
                    break;
            }
            const QChar c = line[i];
            const QChar next = i + 1 < n ? line[i + 1] : QChar();
            if (commentDepth > 0) {
                if (c == u'/' && next == u'*') {
                    ++commentDepth;
                    ++i;
                } else if (c == u'*' && next == u'/') {
                    --commentDepth;
                    ++i;
                }
                continue;
            }
            if (inside != Inside::Code) {
                const QChar closer = inside == Inside::String ? u'\'' : inside == Inside::Bracket ? u']' : u'"';
                if (c == closer) {
                    if (next == closer)
                        ++i; // doubled: stands for itself
                    else
                        inside = Inside::Code;
                }
                continue;
            }
            if (c == u'-' && next == u'-')
                return; // the rest of the line is a comment
            if (c == u'/' && next == u'*') {
                commentDepth = 1;
                ++i;
            } else if (c == u'\'') {
                inside = Inside::String;
            } else if (c == u'[') {
                inside = Inside::Bracket;
            } else if (c == u'"') {
                inside = Inside::QuotedName;
            }
        }
    }
};

// False when the line cannot be a GO line, decided from its first character after ASCII blanks
// without the expression: most lines of a script start with something other than a "G", indented
// or not.
bool mayBeGoLine(QStringView line)
{
    for (const QChar ch : line) {
        const char16_t c = ch.unicode();
        if (c >= 0x80)
            return true; // a blank of another script: the expression decides
        if (c == u'G' || c == u'g')
            return true;
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\v' && c != u'\f')
            return false;
    }
    return false;
}

} // namespace

QList<ScriptBatch> splitScript(const QString &script)
{
    static const QRegularExpression goLine(QStringLiteral("^\\s*GO(?:\\s+(\\d+))?\\s*(?:--.*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<ScriptBatch> batches;
    // A batch is the script's text from its first line up to the GO line (line breaks kept), so
    // it is taken as one slice instead of line by line.
    qsizetype batchStart = 0;
    int batchLine = 1;
    int repeat = 1;
    LineState state;
    int line = 1;
    qsizetype start = 0;
    auto flush = [&](qsizetype batchEnd, int nextLine, qsizetype nextStart) {
        const QStringView text = QStringView(script).mid(batchStart, batchEnd - batchStart);
        if (!text.trimmed().isEmpty())
            batches.append(ScriptBatch{text.toString(), batchLine, repeat});
        batchStart = nextStart;
        batchLine = nextLine;
        repeat = 1;
    };
    while (start <= script.size()) {
        qsizetype end = script.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = script.size();
        const QStringView text = QStringView(script).mid(start, end - start);
        const QRegularExpressionMatch go =
            state.inCode() && mayBeGoLine(text) ? goLine.match(text) : QRegularExpressionMatch();
        if (go.hasMatch()) {
            const int count = go.captured(1).isEmpty() ? 1 : go.captured(1).toInt();
            repeat = qMax(1, count);
            flush(start, line + 1, last ? script.size() : end + 1);
        } else {
            state.scan(text);
        }
        ++line;
        if (last)
            break;
        start = end + 1;
    }
    flush(script.size(), line, script.size());
    return batches;
}

} // namespace tsql
