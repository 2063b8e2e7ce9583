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
