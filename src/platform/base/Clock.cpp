#include "platform/base/Clock.h"

namespace {
std::unique_ptr<Clock> &slot()
{
    static std::unique_ptr<Clock> clock = std::make_unique<SystemClock>();
    return clock;
}
} // namespace

Clock &Clock::current() { return *slot(); }

void Clock::install(std::unique_ptr<Clock> clock)
{
    slot() = clock ? std::move(clock) : std::make_unique<SystemClock>();
}
