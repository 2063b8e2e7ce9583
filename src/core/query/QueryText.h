#pragma once

#include <QList>
#include <QString>

class KovraError;

// One batch of a query text as it goes to the server: unchanged, with the editor line on which
// its text begins (from 1), so that a line the server reports within the batch maps back to the
// editor.
struct QueryBatch
{
    QString text;
    int firstLine = 1;
};

// The batches of a query text, cut at its GO separators by the program's one batch splitter.
// Batches of blanks, tabs and line breaks only are left out.
QList<QueryBatch> QueryBatches(const QString &text);

// "(1 row affected)", "(0 row affected)", "(5 rows affected)": only counts above 1 take the "s".
QString RowCountMessage(qint64 count);

// The text of a server error in the messages pane: the description without the driver's prefix;
// when the server named a line, "Line <n>: " before it and "(Line <m> in editor)" on a second line.
QString BatchErrorMessage(const KovraError &error, const QueryBatch &batch);

// The text shown when a run sent back no row count, message or error.
QString CompletedSuccessfullyMessage();
