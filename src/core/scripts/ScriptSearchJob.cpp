#include "core/scripts/ScriptSearchJob.h"

#include "core/connections/KOVRASQL.h"
#include "core/jobs/HandedBackError.h"
#include "core/jobs/JobStepReporter.h"
#include "core/scripts/ScriptCreator.h"
#include "core/scripts/ScriptStepList.h"
#include "core/scripts/ScriptWriter.h"

namespace {
// The step list of a job, published to the window at every progress report and cancelled with
// the job.
class ReportedSteps
{
public:
    explicit ReportedSteps(const JobContext &context) : m_reporter(context, JobStepState())
    {
        m_steps.SetCancelCheck([&context] { return context.isCancelled(); });
        m_steps.SetYieldHook([this] {
            m_reporter.state() = m_steps.State();
            m_reporter.publish();
        });
    }
    ReportedSteps(const ReportedSteps &) = delete;
    ReportedSteps &operator=(const ReportedSteps &) = delete;
    ScriptStepList &steps() { return m_steps; }

private:
    ScriptStepList m_steps;
    JobStepReporter m_reporter;
};
} // namespace

namespace ScriptSearchJob {

WriteResult Write(const JobContext &context, const WriteInput &input)
{
    ScriptCreator creator;
    creator.SetDropObjects(input.dropObjects);
    creator.SetCreatePermission(input.createPermission);
    creator.ObjectsToScript() = input.objects;
    ReportedSteps reported(context);
    WriteResult result;
    handingBackErrors(context, result.error, [&] {
        result.written = ScriptWriter::WriteScriptFile(creator, input.type, reported.steps(), input.created, input.path,
                                                       result.notices);
    });
    if (!result.written && !result.error && reported.steps().Cancelled())
        throw JobCancelled();
    result.steps = reported.steps().State();
    return result;
}

Result Run(const JobContext &context, const Input &input)
{
    auto model = std::make_shared<OwnObjectModel>(input.logins);
    std::optional<AttachedConnection> attached;
    if (model->DBConn())
        attached.emplace(context, *model->DBConn());
    context.checkCancelled();

    ScriptCreator creator;
    // No password prompt on the worker: the other database's page has checked its login.
    creator.SQLConnection()->SetStorePassword(true);
    ReportedSteps reported(context);
    ScriptStepList &steps = reported.steps();

    Result result;
    ScriptObjectSearch search(*model, creator, steps);
    // A command the cancel stopped ends the search as cancelled, with the notices met before it.
    const bool stopped = stoppedByCancel(context, result.error, [&] {
        switch (input.type) {
        case ScriptType::TimeFrame:
            result.outcome = search.FindTimeFrameObjects(input.frame);
            break;
        case ScriptType::CompareDatabase:
            result.outcome = search.FindChangedObjects(input.other);
            if (search.connectionError())
                result.connectionError = JobError::fromKovraError(*search.connectionError());
            break;
        case ScriptType::AllObjects:
            result.outcome = search.FindAllObjects();
            break;
        case ScriptType::Custom:
            result.outcome = search.FindCustomListObjects(result.entries);
            break;
        case ScriptType::None:
            break;
        }
    });
    if (stopped)
        result.outcome = ScriptObjectSearch::Outcome::Cancelled;
    result.notices = search.notices();
    result.objects = creator.ObjectsToScript();
    result.steps = steps.State();
    result.source = model;
    return result;
}

} // namespace ScriptSearchJob
