#pragma once

#include "core/jobs/JobContext.h"
#include "core/jobs/JobStepState.h"

// The step list a job keeps on its worker thread: the job changes state() as its steps go and
// calls publish(), which reports a copy to the window only when something it shows changed, so
// that thousands of objects do not flood the window with identical reports.
class JobStepReporter
{
public:
    JobStepReporter(const JobContext &context, JobStepState initial);

    JobStepState &state() { return m_state; }
    void publish();
    bool cancelled() const { return m_context.isCancelled(); }

private:
    const JobContext &m_context;
    JobStepState m_state;
    JobStepState m_published;
    bool m_any = false;
};
