#pragma once

#include <QString>

// Reads passwords for the admin tool: from the terminal without echo when standard input is one,
// otherwise one line per password from standard input (so scripts can pipe them in). Passwords
// never come from the command line, where other users could read them.
class PasswordReader
{
public:
    // Throws KovraError when standard input ends before a password was read.
    QString read(const QString &prompt);
    // A new password: on a terminal typed twice and compared.
    QString readNew(const QString &prompt);

private:
    static bool interactive();
    QString readLine();
};
