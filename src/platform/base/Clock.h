#pragma once

#include <QDateTime>
#include <memory>

// The time source of the whole program. Code that stamps or names something by the current time
// asks Clock::current(); tests install a FixedClock so that names and dates are predictable.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    static Clock &current();
    // Takes ownership; nullptr restores the system clock.
    static void install(std::unique_ptr<Clock> clock);
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime t) : m_now(std::move(t)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &t) { m_now = t; }
    void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }

private:
    QDateTime m_now;
};
