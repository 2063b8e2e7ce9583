#include "platform/base/RandomSource.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {
std::unique_ptr<RandomSource> &slot()
{
    static std::unique_ptr<RandomSource> source = std::make_unique<SystemRandom>();
    return source;
}
} // namespace

RandomSource &RandomSource::current() { return *slot(); }

void RandomSource::install(std::unique_ptr<RandomSource> source)
{
    slot() = source ? std::move(source) : std::make_unique<SystemRandom>();
}

int SystemRandom::between(int low, int high)
{
    return QRandomGenerator::global()->bounded(low, high + 1);
}

int SequenceRandom::between(int low, int high)
{
    if (m_values.empty())
        return low;
    const int v = m_values[m_next++ % m_values.size()];
    return std::clamp(v, low, high);
}
