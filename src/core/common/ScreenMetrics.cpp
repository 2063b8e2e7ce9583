#include "core/common/ScreenMetrics.h"

namespace {
std::unique_ptr<ScreenMetrics> &slot()
{
    static std::unique_ptr<ScreenMetrics> m = std::make_unique<FixedScreenMetrics>();
    return m;
}
} // namespace

ScreenMetrics &ScreenMetrics::current() { return *slot(); }

void ScreenMetrics::install(std::unique_ptr<ScreenMetrics> metrics)
{
    slot() = metrics ? std::move(metrics) : std::make_unique<FixedScreenMetrics>();
}
