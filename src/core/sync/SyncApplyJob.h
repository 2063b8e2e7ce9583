#pragma once

#include "core/common/OperationNotice.h"
#include "core/database/OwnObjectModel.h"
#include "core/jobs/JobError.h"
#include "core/sync/SyncResultRows.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

class JobContext;

// What the apply of the synchronisation results hands back to the window.
struct SyncApplyOutcome
{
    // The rows whose action succeeded, by their index in the rows the job was given, in the order
    // applied (from the bottom row up, so removing them in this order never moves one to come).
    QList<int> appliedRows;
    int processed = 0;
    // An action raised an error (error; told under "Synchronization Error") and ended the run.
    bool stoppedByError = false;
    std::optional<JobError> error;
    // Cancel stopped the run between two objects.
    bool cancelled = false;
    QStringList backups;
    // What the objects have to tell the user, in order (first what the store refused while the
    // job's own model read the kinds); the window shows them, then the error.
    OperationNotices notices;
    // The objects the run worked on (the ones it was given, or the model it opened; none when
    // reading that model failed).
    std::shared_ptr<KOVRAObjectSource> objects;
};

// The apply of the synchronisation results as a job: SyncApplyRun on objects the window does not
// touch meanwhile (the compare's own model, on connections of its own), one object after another.
// A cancel is seen between two objects only, so that every object is applied whole or not at
// all; no command of an object is stopped halfway.
namespace SyncApplyJob {

// On the worker. objects are the objects the compare found them among; without them (nullptr)
// the job opens a model of its own on logins and reads every kind first (an error that stops the
// reading is handed back in the outcome, after what the reading had met). Reports progress as step
// = rows processed, percent of the rows.
SyncApplyOutcome Run(const JobContext &context, std::shared_ptr<KOVRAObjectSource> objects,
                     const OwnObjectModel::Logins &logins, SyncResultRows rows);

} // namespace SyncApplyJob
