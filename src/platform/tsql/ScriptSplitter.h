#pragma once

#include <QList>
#include <QString>

namespace tsql {

// One batch of a script, as a client sends it: the text between GO lines.
struct ScriptBatch
{
    QString text;
    int firstLine = 1; // line of the script on which the batch text begins, from 1
    int repeat = 1;    // "GO n": how often a client that honours the count runs the batch
};

// Splits a script at GO lines, as SQL Server's client tools do: the one splitter of script files
// (the admin tool, the demo set-up, the fixtures). A GO line holds only "GO" (any case), optionally
// followed by a repeat count and a line comment. A GO line inside a block comment (comments nest),
// a string, a bracketed or a double-quoted name that spans lines does not split. Batches holding
// only white space are dropped. Line breaks inside each batch are kept.
QList<ScriptBatch> splitScript(const QString &script);

} // namespace tsql
