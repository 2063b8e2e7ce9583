#pragma once

#include "core/jobs/JobContext.h"
#include "core/jobs/JobError.h"
#include "platform/base/KovraError.h"

#include <optional>

// Runs a job's work; a KovraError that stops it is kept in error rather than thrown, so that the
// job hands back what the work noted before it together with the error and the window tells both
// in the order met. An error met while the job is being cancelled is left to the runner, which
// knows a cancelled command from a failed one.
template <typename Work> void handingBackErrors(const JobContext &context, std::optional<JobError> &error, Work work)
{
    try {
        work();
    } catch (const KovraError &e) {
        if (context.isCancelled())
            throw;
        error = JobError::fromKovraError(e);
    }
}

// handingBackErrors for a job that hands back what it met also when its cancel stopped it: a command
// the cancel stopped (see JobError::isCancelledCommand) ends the work as cancelled here, rather than
// going to the runner, which would drop the result and what it carries. Answers whether the work
// ended so; any other error met while the job is being cancelled is still the runner's to report.
template <typename Work>
[[nodiscard]] bool stoppedByCancel(const JobContext &context, std::optional<JobError> &error, Work work)
{
    try {
        handingBackErrors(context, error, std::move(work));
        return false;
    } catch (const KovraError &e) {
        if (!JobError::isCancelledCommand(e))
            throw;
        return true;
    }
}
