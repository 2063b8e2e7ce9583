#include "core/sync/SyncCompareJob.h"

#include "core/jobs/JobContext.h"
#include "core/jobs/JobError.h"
#include "core/jobs/JobStepReporter.h"
#include "core/sync/SyncProcess.h"
#include "core/sync/SyncStepSink.h"

namespace {
JobStepImage imageOf(SyncStepImage image)
{
    switch (image) {
    case SyncStepImage::Running:
        return JobStepImage::Running;
    case SyncStepImage::Completed:
        return JobStepImage::Completed;
    case SyncStepImage::None:
        break;
    }
    return JobStepImage::None;
}

// The run's reports, kept in the job's step list and published to the window.
class ReportingSink : public SyncStepSink
{
public:
    ReportingSink(const JobContext &context, const JobStepState &initial) : m_reporter(context, initial) {}

    void SetStepStatus(int step, const QString &status, SyncStepImage image) override
    {
        JobStepState &state = m_reporter.state();
        state.setLine(step, status, imageOf(image));
        if (image == SyncStepImage::Running)
            state.current = step;
        m_reporter.publish();
    }
    void SetProgress(qint32 value, qint32 maximum, const QString &text) override
    {
        JobStepState &state = m_reporter.state();
        if (maximum > 0)
            state.barMaximum = maximum;
        if (value >= 0 && value <= state.barMaximum)
            state.barValue = value;
        state.barCaption = text;
        m_reporter.publish();
    }
    bool CancelRequested() override { return m_reporter.cancelled(); }

private:
    JobStepReporter m_reporter;
};
} // namespace

namespace SyncCompareJob {

JobStepState InitialSteps(const KOVRAObjectSource &database)
{
    JobStepState state;
    for (const SyncStep &step : SyncProcess::BuildSyncSteps(database))
        state.addStep(step.key(), step.text);
    return state;
}

SyncProblems Run(const JobContext &context, const OwnObjectModel::Logins &logins, const JobStepState &initial)
{
    auto model = std::make_shared<OwnObjectModel>(logins);
    context.checkCancelled();
    SyncProblems problems;
    {
        std::optional<AttachedConnection> attached;
        if (model->DBConn())
            attached.emplace(context, *model->DBConn());
        ReportingSink sink(context, initial);
        SyncProcess run(*model, sink);
        run.RunToEnd();
        if (run.state() != SyncProcess::State::Completed)
            throw JobCancelled();
        problems = run.Problems();
        problems.notices = run.Notices();
    }
    problems.objects = model;
    return problems;
}

} // namespace SyncCompareJob
