#include "platform/localdb/ScriptBatches.h"

#include <QRegularExpression>

namespace localdb {

QList<ScriptBatch> splitScript(const QString &script)
{
    static const QRegularExpression goLine(QStringLiteral("^\\s*[Gg][Oo](?:\\s+(\\d+))?\\s*(?:--.*)?$"));
    QList<ScriptBatch> batches;
    ScriptBatch current;
    int lineNumber = 0;
    int commentDepth = 0;
    qsizetype pos = 0;
    auto flush = [&](int nextLine) {
        if (!current.text.trimmed().isEmpty())
            batches << current;
        current = ScriptBatch();
        current.firstLine = nextLine;
    };
    while (pos <= script.size()) {
        qsizetype end = script.indexOf(u'\n', pos);
        const bool last = end < 0;
        if (last)
            end = script.size();
        ++lineNumber;
        const QString line = script.mid(pos, end - pos + (last ? 0 : 1));
        const QString bare = QString(line).remove(u'\r').remove(u'\n');
        const auto m = goLine.match(bare);
        if (commentDepth == 0 && m.hasMatch()) {
            current.repeat = m.captured(1).isEmpty() ? 1 : qMax(1, m.captured(1).toInt());
            flush(lineNumber + 1);
        } else {
            current.text += line;
            // Track /* */ nesting outside strings and line comments, so that GO in a comment stays.
            bool inString = false;
            for (qsizetype i = 0; i < bare.size(); ++i) {
                const QChar c = bare[i];
                if (commentDepth == 0 && c == u'\'') {
                    inString = !inString;
                } else if (!inString && commentDepth == 0 && c == u'-' && i + 1 < bare.size() && bare[i + 1] == u'-') {
                    break;
                } else if (!inString && c == u'/' && i + 1 < bare.size() && bare[i + 1] == u'*') {
                    ++commentDepth;
                    ++i;
                } else if (!inString && commentDepth > 0 && c == u'*' && i + 1 < bare.size() && bare[i + 1] == u'/') {
                    --commentDepth;
                    ++i;
                }
            }
        }
        if (last)
            break;
        pos = end + 1;
    }
    flush(lineNumber + 1);
    return batches;
}

} // namespace localdb
