#pragma once

#include <QList>
#include <QString>

namespace localdb {

// One batch of a script file.
struct ScriptBatch
{
    QString text;
    int firstLine = 1; // line of the script on which the batch begins
    int repeat = 1;    // "GO n" runs the batch n times
};

// Splits a script into batches at lines that hold only GO (any letter case, optionally followed by
// a count), as sqlcmd does. GO inside a /* */ comment does not split. Empty batches are left out.
QList<ScriptBatch> splitScript(const QString &script);

} // namespace localdb
