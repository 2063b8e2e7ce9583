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

    // Follows one line (without its line break) through strings, names and comments.
    void scan(QStringView line)
    {
        const qsizetype n = line.size();
        for (qsizetype i = 0; i < n; ++i) {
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

} // namespace

QList<ScriptBatch> splitScript(const QString &script)
{
    static const QRegularExpression goLine(QStringLiteral("^\\s*GO(?:\\s+(\\d+))?\\s*(?:--.*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<ScriptBatch> batches;
    ScriptBatch current;
    LineState state;
    int line = 1;
    qsizetype start = 0;
    auto flush = [&](int nextLine) {
        if (!current.text.trimmed().isEmpty())
            batches.append(current);
        current = ScriptBatch{QString(), nextLine};
    };
    while (start <= script.size()) {
        qsizetype end = script.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = script.size();
        const QStringView text = QStringView(script).mid(start, end - start);
        const QRegularExpressionMatch go = state.inCode() ? goLine.match(text) : QRegularExpressionMatch();
        if (go.hasMatch()) {
            const int repeat = go.captured(1).isEmpty() ? 1 : go.captured(1).toInt();
            current.repeat = qMax(1, repeat);
            flush(line + 1);
        } else {
            state.scan(text);
            current.text += text;
            if (!last)
                current.text += u'\n';
        }
        ++line;
        if (last)
            break;
        start = end + 1;
    }
    flush(line);
    return batches;
}

} // namespace tsql
