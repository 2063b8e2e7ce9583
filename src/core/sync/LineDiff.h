#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One line of a side-by-side comparison: a line of the left text, of the right text or of both.
struct DiffLine
{
    enum class Change {
        Same,    // the line is in both texts
        Changed, // the left line was replaced by the right one
        Removed, // only in the left text
        Added,   // only in the right text
    };
    Change change = Change::Same;
    int left = -1;  // 0-based line of the left text, -1 when the row has none
    int right = -1; // 0-based line of the right text, -1 when the row has none
};

// The lines of a text, each with its line break ("\r\n", "\n" or "\r") still at its end, so that
// two lines that differ only in their line breaks compare as different. A final line without a
// break is a line too; "" has no lines.
QStringList SplitLinesKeepingBreaks(const QString &text);
// The line without its break.
QString WithoutLineBreak(const QString &line);

// The shortest line-by-line edit from left to right, as rows for a side-by-side view: lines both
// texts share, and between them the runs of removed and added lines, paired up as changed lines
// where both sides have one.
QList<DiffLine> DiffLines(const QStringList &left, const QStringList &right);
