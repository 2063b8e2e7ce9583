#pragma once

#include <QString>
#include <cstdio>

// Reads a password without it ever appearing on a command line: from the terminal with echo off
// (prompt on standard error), or, when standard input is not a terminal, as one line of standard
// input. Only the line break is removed; the password is not trimmed.
class PasswordReader
{
public:
    // False when no line could be read (end of input).
    static bool read(const QString &prompt, QString *password);
    static bool isInteractive();
};
