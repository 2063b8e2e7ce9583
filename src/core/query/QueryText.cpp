#include "core/query/QueryText.h"

#include "core/common/modParser.h"
#include "core/connections/KOVRASQL.h"
#include "platform/base/KovraError.h"

QList<QueryBatch> QueryBatches(const QString &text)
{
    QList<QueryBatch> out;
    const QStringList pieces = SplitSQLBatches(text);
    // The separator itself holds no line break, so each batch starts on the line where the one
    // before it ended.
    int line = 1;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        // trimmed() also takes the bare line feeds of files written on this system.
        if (!IsEmptySQL(piece) && !piece.trimmed().isEmpty())
            out.append({piece, line});
        line += int(piece.count(QLatin1Char('\n')));
    }
    return out;
}

QString RowCountMessage(qint64 count)
{
    return QStringLiteral("(%1 row%2 affected)").arg(count).arg(count > 1 ? QStringLiteral("s") : QString());
}

QString BatchErrorMessage(const KovraError &error, const QueryBatch &batch)
{
    const QString text = KOVRASQL::FormatSQLError(error.description());
    if (error.line() <= 0)
        return text;
    return QStringLiteral("Line %1: %2\n(Line %3 in editor)")
        .arg(error.line())
        .arg(text)
        .arg(batch.firstLine + error.line() - 1);
}

QString CompletedSuccessfullyMessage()
{
    return QStringLiteral("The command(s) completed successfully.");
}
