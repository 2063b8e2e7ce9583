#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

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

// The same batches one at a time, so that a caller running them holds one batch's text at a time
// instead of a copy of the whole script. The script must outlive the splitter.
class ScriptSplitter
{
public:
    explicit ScriptSplitter(QStringView script) : m_script(script) {}

    // The next batch, or nothing once the script is read to its end.
    std::optional<ScriptBatch> next();

    // What the scan is inside of at the end of a line; a GO line counts only outside all of them.
    struct LineState
    {
        enum class Inside { Code, String, Bracket, QuotedName } inside = Inside::Code;
        int commentDepth = 0;

        bool inCode() const { return inside == Inside::Code && commentDepth == 0; }
        // Follows one line (without its line break) through strings, names and comments.
        void scan(QStringView line);
    };

private:
    // The batch from m_batchStart up to batchEnd, when it holds more than white space; the next
    // batch starts at nextStart, on nextLine.
    std::optional<ScriptBatch> take(qsizetype batchEnd, int nextLine, qsizetype nextStart);

    QStringView m_script;
    qsizetype m_start = 0; // the next line to read
    int m_line = 1;
    qsizetype m_batchStart = 0;
    int m_batchLine = 1;
    int m_repeat = 1;
    LineState m_state;
    bool m_done = false;
};

} // namespace tsql
