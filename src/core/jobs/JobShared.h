#pragma once

#include "core/jobs/JobContext.h"

#include <QList>
#include <QMutex>

#include <atomic>
#include <functional>

class JobRunner;

// The state one run shares between its worker thread and the runner on the window's thread. The
// runner forgets the run (release) when it is destroyed or starts another run; after that the
// worker's reports go nowhere. Every member is safe to use from both threads.
class JobShared
{
public:
    JobShared(JobRunner *owner, quint64 generation) : m_owner(owner), m_generation(generation) {}

    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    void attach(Connection *connection);
    void detach(Connection *connection);

    void release();
    // Runs post(owner, generation) under the lock while the runner still holds the run, so that
    // the runner cannot be destroyed while an event is being posted to it.
    void postToOwner(const std::function<void(JobRunner *, quint64)> &post);

private:
    std::atomic_bool m_cancelled{false};
    QMutex m_lock;
    QList<Connection *> m_connections;
    JobRunner *m_owner;
    const quint64 m_generation;
};
