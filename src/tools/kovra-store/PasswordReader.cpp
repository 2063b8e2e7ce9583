#include "PasswordReader.h"

#include "platform/versionstore/VssError.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

bool PasswordReader::interactive()
{
    return isatty(STDIN_FILENO) == 1;
}

QString PasswordReader::readLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        VssError::raise(KovraError::kGeneric, QStringLiteral("standard input ended before a password was read"));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

QString PasswordReader::read(const QString &prompt)
{
    if (!interactive())
        return readLine();
    std::cerr << prompt.toStdString() << ": " << std::flush;
    termios old{};
    const bool canHide = tcgetattr(STDIN_FILENO, &old) == 0;
    if (canHide) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QString text;
    try {
        text = readLine();
    } catch (...) {
        if (canHide)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::cerr << '\n';
        throw;
    }
    if (canHide)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::cerr << '\n';
    return text;
}

QString PasswordReader::readNew(const QString &prompt)
{
    const QString first = read(prompt);
    if (!interactive())
        return first;
    if (read(prompt + QStringLiteral(" (again)")) != first)
        VssError::raise(KovraError::kGeneric, QStringLiteral("the two passwords differ; nothing was changed"));
    return first;
}
