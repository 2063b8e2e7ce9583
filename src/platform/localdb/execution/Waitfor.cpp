// WAITFOR DELAY 'time' waits that long, WAITFOR TIME 'time' until that time of the day (the next
// day's when it has passed). The time is a time of the day as datetime reads one, without a date:
// hh:mm[:ss[.fff]] with AM or PM where it is given; another text is 148. The wait goes in slices,
// so that Session::interrupt ends it as it ends a query (3617). WAITFOR (RECEIVE ...) is refused.

#include "platform/localdb/execution/BatchExecutor.h"

#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace localdb {

namespace {

[[noreturn]] void raiseTimeSyntax(const QString &text, int line)
{
    raise(Messages::error(148, 15, line,
                          QStringLiteral("Incorrect time syntax in time string '%1' used with WAITFOR.").arg(text)));
}

// The milliseconds since midnight text names, nullopt for a text that is no time of the day.
std::optional<qint64> timeOfDay(const QString &text)
{
    static const QRegularExpression time(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.:](\\d{1,3}))?)?\\s*(AM|PM)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int hours = m.captured(1).toInt();
    const int minutes = m.captured(2).toInt();
    const int seconds = m.captured(3).toInt();
    const int millis = m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, u'0').toInt();
    const QString half = m.captured(5).toUpper();
    if (!half.isEmpty()) {
        if (hours < 1 || hours > 12)
            return std::nullopt;
        hours = hours % 12 + (half == QLatin1String("PM") ? 12 : 0);
    }
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return ((qint64(hours) * 60 + minutes) * 60 + seconds) * 1000 + millis;
}

bool isWaitWord(const Token &t)
{
    return t.isWord("DELAY") || t.isWord("TIME");
}

} // namespace

void BatchExecutor::checkWaitfor(const Statement &s) const
{
    // A constant time is read when the batch compiles: a wrong one stops the batch before it runs.
    const int line = m_tokens[s.first].line;
    if (s.first + 1 >= s.end || !isWaitWord(m_tokens[s.first + 1]))
        raise(Messages::notSupported(line, QStringLiteral("WAITFOR without DELAY or TIME")));
    if (s.end - s.first != 3)
        raise(Messages::syntaxNear(m_tokens[qMin(s.first + 3, s.end - 1)]));
    const Token &value = m_tokens[s.first + 2];
    if (isString(value) && !timeOfDay(value.value()))
        raiseTimeSyntax(value.value(), line);
}

void BatchExecutor::runWaitfor(const Statement &s)
{
    checkWaitfor(s);
    const int line = m_tokens[s.first].line;
    const QVariant value = evaluate(s.first + 2, s.end);
    if (value.isNull())
        return;
    const QString text = value.toString();
    // A datetime variable stands for its time of the day on 1900-01-01, the day it has none.
    const QString time = text.startsWith(QLatin1String("1900-01-01 ")) ? text.mid(11) : text;
    const std::optional<qint64> at = timeOfDay(time);
    if (!at)
        raiseTimeSyntax(text, line);
    qint64 wait = *at;
    if (m_tokens[s.first + 1].isWord("TIME")) {
        const qint64 now = QTime::currentTime().msecsSinceStartOfDay();
        wait = *at > now ? *at - now : *at + 24 * 3600 * 1000 - now;
    }
    QElapsedTimer timer;
    timer.start();
    for (qint64 left = wait; left > 0; left = wait - timer.elapsed()) {
        if (m_context.interruptRequested.load())
            raise(Messages::queryCancelled(line));
        QThread::msleep(quint64(qMin<qint64>(left, 20)));
    }
}

} // namespace localdb
