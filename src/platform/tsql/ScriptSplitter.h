#pragma once

#include "platform/tsql/Lexer.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace tsql {

// One batch of a script, as a client sends it: the text between two separators.
struct ScriptBatch
{
    QString text;
    int firstLine = 1; // line of the script on which the batch text begins, from 1
    int repeat = 1;    // "GO n": how often a client that honours the count runs the batch
};

// Where a script is cut. Either way a "GO" counts only as a word of code, read by the T-SQL lexer:
// inside a block comment (comments nest), a line comment, a string, a bracketed or a double-quoted
// name it does not cut, also when these span lines.
enum class GoRule {
    // As SQL Server's client tools cut script files: at a line holding only "GO" (any case),
    // optionally followed by a repeat count and a line comment. Batches holding only white space
    // are dropped.
    OwnLine,
    // As the query window cuts its text: at every "go" (any case) that stands as a token of its own,
    // wherever it stands on its line: no character touches it but blanks (tab, line feed, carriage
    // return, space) and the ends of strings, names and comments before it, or "(" and the start of
    // a string, name or comment after it. Every piece is a batch, an empty one too, and the text
    // after the last "go" is the last batch. The separator holds no line break and no count.
    AnyCodeToken,
};

// Splits a script at GO lines: the one splitter of script files (the admin tool, the demo set-up,
// the fixtures). Line breaks inside each batch are kept.
QList<ScriptBatch> splitScript(const QString &script);

// The batches one at a time, so that a caller running them holds one batch's text at a time
// instead of a copy of the whole script. The script must outlive the splitter.
class ScriptSplitter
{
public:
    explicit ScriptSplitter(QStringView script, GoRule rule = GoRule::OwnLine);

    // The next batch, or nothing once the script is read to its end.
    std::optional<ScriptBatch> next();

private:
    // next() under GoRule::OwnLine: a scan of the characters that only follows what can hide a GO
    // line (strings, names, comments) and asks the lexer about a line's first word when it may be
    // GO, instead of reading every token.
    std::optional<ScriptBatch> nextOwnLine();
    // The position just past the quoted text or comment that starts at i, or the script's end when
    // it is left open (the lexer stops there too, and the rest is the last batch).
    qsizetype skipHidden(qsizetype i) const;
    // The repeat count of the GO line the word go stands on, or 0 when that line is no GO line;
    // lineStart and lineEnd receive where the line begins and where its line feed (or the script's
    // end) stands.
    int goLineCount(const TokenRecord &go, qsizetype &lineStart, qsizetype &lineEnd) const;
    bool standsAlone(const TokenRecord &go) const;
    // The batch from m_batchStart up to batchEnd; the next one starts at nextStart. Nothing for a
    // batch of white space under GoRule::OwnLine.
    std::optional<ScriptBatch> take(qsizetype batchEnd, qsizetype nextStart, int repeat);
    // The line of a position, from 1; positions are asked for in increasing order.
    int lineAt(qsizetype position);

    QStringView m_script;
    GoRule m_rule;
    Lexer m_lexer;
    TokenRecord m_previous;         // the token read before the current one
    bool m_hasPrevious = false;
    qsizetype m_skipTo = 0;         // the rest of a GO line: its count and comment are no code
    qsizetype m_batchStart = 0;
    int m_batchLine = 1;
    qsizetype m_linesCountedTo = 0; // lineAt: line feeds before here are counted in m_line
    int m_line = 1;
    bool m_done = false;
    qsizetype m_scan = 0;      // nextOwnLine: where it reads on, always outside strings and comments
    bool m_lineStart = true;   // nextOwnLine: m_scan stands at the start of a line
};

} // namespace tsql
