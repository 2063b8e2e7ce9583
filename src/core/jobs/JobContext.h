#pragma once

#include "core/jobs/JobStepState.h"

#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

class Connection;
class JobShared;

// One report of a running job: the step it is on (from 1; 0 when the job has no numbered steps),
// the text that goes with it and how far it is, 0-100 (-1 when it cannot tell).
struct JobProgress
{
    int step = 0;
    QString text;
    int percent = -1;
    // The whole step list, for a job shown in one (JobStepList); step, text and percent then tell
    // its running line, that line's status and the bar.
    std::optional<JobStepState> steps;
};

Q_DECLARE_METATYPE(JobProgress)

// What a job's work sees of its run, on the worker thread: the cancel flag it checks between
// steps, the sink for its progress and the place to attach the connections it opened, so that a
// cancel also stops the command waiting on one of them. A job opens its own connections (database
// and store) and shares no object with the window's thread.
class JobContext
{
public:
    explicit JobContext(std::shared_ptr<JobShared> shared);

    bool isCancelled() const;
    // Throws JobCancelled when the job was cancelled: call it where stopping leaves nothing half
    // done (before a step begins, or after one was undone).
    void checkCancelled() const;

    // Hands a report to the window that started the job (queued; a report of a cancelled or
    // replaced run is dropped).
    void report(const JobProgress &progress) const;
    void report(int step, const QString &text, int percent) const { report(JobProgress{step, text, percent, std::nullopt}); }

    // A connection is attached while commands may run on it and detached before it is closed;
    // cancel calls Connection::Cancel on every attached one. Attaching after a cancel throws
    // JobCancelled, so no command starts once the job was stopped.
    void attach(Connection *connection) const;
    void detach(Connection *connection) const;

private:
    std::shared_ptr<JobShared> m_shared;
};

// Attaches a connection for the life of a scope.
class AttachedConnection
{
public:
    AttachedConnection(const JobContext &context, Connection &connection);
    ~AttachedConnection();
    AttachedConnection(const AttachedConnection &) = delete;
    AttachedConnection &operator=(const AttachedConnection &) = delete;

private:
    const JobContext &m_context;
    Connection &m_connection;
};
