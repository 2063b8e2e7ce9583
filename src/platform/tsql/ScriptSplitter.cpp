#include "platform/tsql/ScriptSplitter.h"

#include <QRegularExpression>

namespace tsql {

QList<ScriptBatch> splitScript(const QString &script)
{
    static const QRegularExpression goLine(QStringLiteral("^\\s*GO(\\s+\\d+)?\\s*(--.*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<ScriptBatch> batches;
    ScriptBatch current;
    int line = 1;
    qsizetype start = 0;
    while (start <= script.size()) {
        qsizetype end = script.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = script.size();
        const QStringView text = QStringView(script).mid(start, end - start);
        if (goLine.match(text).hasMatch()) {
            if (!current.text.trimmed().isEmpty())
                batches.append(current);
            current = ScriptBatch{QString(), line + 1};
        } else {
            current.text += text;
            if (!last)
                current.text += u'\n';
        }
        ++line;
        if (last)
            break;
        start = end + 1;
    }
    if (!current.text.trimmed().isEmpty())
        batches.append(current);
    return batches;
}

} // namespace tsql
