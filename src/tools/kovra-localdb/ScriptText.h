#pragma once

#include <QChar>
#include <QStringView>

#include <cstdlib>
#include <memory>
#include <new>

#include <sys/mman.h>

// A script's decoded text, held for the run in memory of its own. A script of megabytes is
// written into fresh memory: touched a small page at a time, the system maps it page by page (a
// run of 10,000 procedures spent more on that than on decoding); in blocks of 2 MiB that ask for
// huge pages it maps a few. A short script takes ordinary memory.
class ScriptText
{
public:
    // Room for n UTF-16 code units; what was there before is gone.
    QChar *room(qsizetype n)
    {
        const size_t needed = size_t(n) * sizeof(QChar);
        const bool large = needed >= kBlockBytes / 2;
        const size_t bytes = large ? (needed + kBlockBytes - 1) / kBlockBytes * kBlockBytes : needed + sizeof(QChar);
        m_data.reset(static_cast<QChar *>(large ? std::aligned_alloc(kBlockBytes, bytes) : std::malloc(bytes)));
        if (!m_data)
            throw std::bad_alloc();
        if (large)
            madvise(m_data.get(), bytes, MADV_HUGEPAGE); // advice only: without it the text reads the same
        m_length = 0;
        return m_data.get();
    }
    void setLength(qsizetype length) { m_length = length; }

    QStringView view() const { return QStringView(m_data.get(), m_length); }

private:
    static constexpr size_t kBlockBytes = size_t(2) << 20; // one huge page

    struct Free
    {
        void operator()(QChar *p) const { std::free(p); }
    };
    std::unique_ptr<QChar, Free> m_data;
    qsizetype m_length = 0;
};
