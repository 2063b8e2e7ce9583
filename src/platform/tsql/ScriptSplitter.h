#pragma once

#include <QList>
#include <QString>

namespace tsql {

// One batch of a script, as a client sends it: the text between GO lines.
struct ScriptBatch
{
    QString text;
    int firstLine = 1; // line of the script on which the batch text begins, from 1
};

// Splits a script at GO lines, as SQL Server's client tools do. A GO line holds only "GO"
// (any case), optionally followed by a repeat count and a line comment; the count is not applied.
// Batches holding only white space are dropped. Line breaks inside each batch are kept.
QList<ScriptBatch> splitScript(const QString &script);

} // namespace tsql
