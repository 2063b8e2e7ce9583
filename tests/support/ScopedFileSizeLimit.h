#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file this process writes may grow past bytes: a write beyond fails with
// EFBIG (the signal the system sends with it is ignored). The limit binds root as well, so a test
// can make a write fail half way whoever runs it.
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_before;
        limited.rlim_cur = bytes;
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    struct rlimit m_before{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_set = false;
};
