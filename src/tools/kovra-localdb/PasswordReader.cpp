#include "PasswordReader.h"

#include <QByteArray>
#include <termios.h>
#include <unistd.h>

bool PasswordReader::isInteractive()
{
    return isatty(STDIN_FILENO) == 1;
}

bool PasswordReader::read(const QString &prompt, QString *password)
{
    const bool tty = isInteractive();
    termios saved{};
    if (tty) {
        fputs(prompt.toLocal8Bit().constData(), stderr);
        fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    int c = 0;
    bool gotAny = false;
    while ((c = fgetc(stdin)) != EOF) {
        gotAny = true;
        if (c == '\n')
            break;
        line.append(char(c));
    }
    if (line.endsWith('\r'))
        line.chop(1);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        fputs("\n", stderr);
    }
    *password = QString::fromLocal8Bit(line);
    line.fill('\0');
    return gotAny;
}
