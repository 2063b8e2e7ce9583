#pragma once

#include <QString>

// Reads passwords for the command-line tools without them ever appearing on a command line, where
// other users could read them: from the terminal with echo off (the prompt on standard error), or,
// when standard input is not a terminal, one line of standard input per password (so scripts can
// pipe them in). Only the line break is removed; a password is never trimmed.
class PasswordReader
{
public:
    enum class Outcome {
        Read,
        InputEnded, // standard input ended before a line was read
        Mismatch,   // a new password was typed differently the second time
    };

    static Outcome read(const QString &prompt, QString &password);
    // A new password: on a terminal typed twice (the second time after confirmPrompt) and compared;
    // from a pipe read once.
    static Outcome readNew(const QString &prompt, const QString &confirmPrompt, QString &password);
    static bool isInteractive();
};
