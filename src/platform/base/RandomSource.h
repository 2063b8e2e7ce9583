#pragma once

#include <memory>
#include <vector>

// The random source for temporary names. Tests install a SequenceRandom so names repeat.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    // A whole number from low to high, both included.
    virtual int between(int low, int high) = 0;

    static RandomSource &current();
    // Takes ownership; nullptr restores the system source.
    static void install(std::unique_ptr<RandomSource> source);
};

class SystemRandom : public RandomSource
{
public:
    int between(int low, int high) override;
};

// Answers the given values in turn (clamped to the asked range), then starts over.
class SequenceRandom : public RandomSource
{
public:
    explicit SequenceRandom(std::vector<int> values) : m_values(std::move(values)) {}
    int between(int low, int high) override;

private:
    std::vector<int> m_values;
    size_t m_next = 0;
};
