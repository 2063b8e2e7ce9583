#pragma once

#include "core/common/OperationNotice.h"
#include "core/scripts/ScriptTypes.h"

#include <QDateTime>
#include <QString>
#include <optional>

class ScriptCreator;
class ScriptStepSink;

// Writes the deployment script of a ScriptCreator's entries: a banner and up to five boxed
// sections (drop everything first, create, alter, drop, permissions) of batches separated by "GO"
// lines, CR LF throughout.
//
// Object texts come from the store (the version the entry names, else the latest); an object that
// was never stored is scripted from its text in SQL Server. A stored text that cannot be read is
// added to notices, in the order met, and scripted as no text: the rest of the script is written.
// Other errors of the object model and the connections reach the caller.
class ScriptWriter
{
public:
    // The whole script for the script type, with the step lines and progress of each section; no
    // value when the sink reported a cancel (nothing is written then).
    static std::optional<QString> CreateScript(const ScriptCreator &creator, ScriptType type, ScriptStepSink &sink,
                                               const QDateTime &created, OperationNotices &notices);
    // CreateScript, then the "SAVE" step: the file is replaced as a whole (written to a temporary
    // file and renamed). False when cancelled; the file is then untouched.
    static bool WriteScriptFile(const ScriptCreator &creator, ScriptType type, ScriptStepSink &sink,
                                const QDateTime &created, const QString &path, OperationNotices &notices);

    // The eight banner lines and two empty lines.
    static QString Banner(const QDateTime &created);
    // Appends body in a box titled title; nothing when body is empty.
    static void AddSection(QString &script, const QString &body, const QString &title);
};
