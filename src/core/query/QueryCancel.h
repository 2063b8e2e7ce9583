#pragma once

#include <QMutex>

#include <atomic>

class Connection;

// Shared by a query run and whoever may stop it from another thread: the flag the run checks
// between its steps, and the connection a cancel interrupts while a command runs on it.
class QueryCancel
{
public:
    // Any thread: sets the flag and stops the command running on the attached connection.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

    // The run attaches its connection while it is open and detaches it before closing it.
    void attach(Connection *connection);
    void detach();

private:
    std::atomic_bool m_cancelled{false};
    QMutex m_lock;
    Connection *m_connection = nullptr;
};
