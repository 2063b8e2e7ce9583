#pragma once

#include "core/jobs/JobContext.h"
#include "core/jobs/JobStepState.h"

#include <QElapsedTimer>

// The step list a job keeps on its worker thread: the job changes state() as its steps go and
// calls publish(), which reports a copy to the window only when something it shows changed. A
// move of the bar alone (one object further, with the same percentage text) is reported at most
// every kBarIntervalMs, so that thousands of objects do not flood the window with reports it would
// have to work through before it can turn again.
class JobStepReporter
{
public:
    static constexpr qint64 kBarIntervalMs = 25;

    JobStepReporter(const JobContext &context, JobStepState initial);

    JobStepState &state() { return m_state; }
    void publish();
    bool cancelled() const { return m_context.isCancelled(); }

private:
    const JobContext &m_context;
    JobStepState m_state;
    JobStepState m_published;
    bool m_any = false;
    QElapsedTimer m_sincePublished;
};
