#include "tools/common/PasswordReader.h"

#include <QByteArray>

#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {
// Turns the terminal's echo off for its lifetime, and back on whatever happens.
class EchoOff
{
public:
    EchoOff()
    {
        m_active = tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff()
    {
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff &) = delete;
    EchoOff &operator=(const EchoOff &) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};
} // namespace

bool PasswordReader::isInteractive()
{
    return isatty(STDIN_FILENO) == 1;
}

PasswordReader::Outcome PasswordReader::read(const QString &prompt, QString &password)
{
    const bool tty = isInteractive();
    QByteArray line;
    bool gotAny = false;
    {
        std::optional<EchoOff> echoOff;
        if (tty) {
            fputs(prompt.toLocal8Bit().constData(), stderr);
            fflush(stderr);
            echoOff.emplace();
        }
        int c = 0;
        while ((c = fgetc(stdin)) != EOF) {
            gotAny = true;
            if (c == '\n')
                break;
            line.append(char(c));
        }
    }
    if (tty)
        fputs("\n", stderr);
    if (line.endsWith('\r'))
        line.chop(1);
    password = QString::fromLocal8Bit(line);
    line.fill('\0');
    return gotAny ? Outcome::Read : Outcome::InputEnded;
}

PasswordReader::Outcome PasswordReader::readNew(const QString &prompt, const QString &confirmPrompt, QString &password)
{
    const Outcome first = read(prompt, password);
    if (first != Outcome::Read || !isInteractive())
        return first;
    QString again;
    const Outcome second = read(confirmPrompt, again);
    if (second != Outcome::Read)
        return second;
    return again == password ? Outcome::Read : Outcome::Mismatch;
}
