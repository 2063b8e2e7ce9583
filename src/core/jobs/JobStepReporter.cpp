#include "core/jobs/JobStepReporter.h"

JobStepReporter::JobStepReporter(const JobContext &context, JobStepState initial)
    : m_context(context), m_state(std::move(initial))
{}

void JobStepReporter::publish()
{
    if (m_any) {
        if (m_state == m_published)
            return;
        JobStepState barMovedOnly = m_published;
        barMovedOnly.barValue = m_state.barValue;
        if (barMovedOnly == m_state && m_sincePublished.elapsed() < kBarIntervalMs)
            return;
    }
    m_any = true;
    m_published = m_state;
    m_sincePublished.start();
    JobProgress progress;
    progress.step = m_state.current + 1;
    progress.text = m_state.lines.value(m_state.current).status;
    progress.percent = m_state.percent();
    progress.steps = m_state;
    m_context.report(progress);
}
