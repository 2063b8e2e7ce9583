#pragma once

#include <QtGlobal>

#include <vector>

// A list that only grows at its end, kept in blocks of a fixed size that never move. For lists of
// millions of small records (the tokens of a large text): growing one array copies every element
// each time it doubles and needs room for both copies meanwhile, a peak of up to three times the
// list. Here an append costs no copy and the list takes its own size plus one block at most.
// Element addresses stay valid for the list's lifetime.
template <class T, int BlockBits = 12> class BlockList
{
public:
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    void append(const T &value)
    {
        if ((m_size & kMask) == 0) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(size_t(kMask + 1));
        }
        m_blocks.back().push_back(value);
        ++m_size;
    }

    const T &operator[](qsizetype i) const { return m_blocks[size_t(i >> BlockBits)][size_t(i & kMask)]; }
    T &operator[](qsizetype i) { return m_blocks[size_t(i >> BlockBits)][size_t(i & kMask)]; }

private:
    static constexpr qsizetype kMask = (qsizetype(1) << BlockBits) - 1;

    std::vector<std::vector<T>> m_blocks; // each holds 2^BlockBits elements, the last one fewer
    qsizetype m_size = 0;
};
