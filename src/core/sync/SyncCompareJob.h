#pragma once

#include "core/database/OwnObjectModel.h"
#include "core/jobs/JobStepState.h"
#include "core/sync/SyncProblem.h"

class JobContext;

// The synchronisation compare as a job: its step list as the window shows it before the run
// ("Step 1 - Find Stored Procedures in SQL and VSS", "Not Started", ...), and the run itself on an
// object model with connections of its own. The compare only reads, so a cancel at any point
// leaves the database and the store as they were.
namespace SyncCompareJob {

// On the window's thread, from the database object's kinds.
JobStepState InitialSteps(const KOVRAObjectSource &database);

// On the worker: opens the model, runs every step reporting through context, and hands back the
// problems with the model they were found in and what the run met on its way. Throws JobCancelled
// when cancelled, KovraError on a failure of the model.
SyncProblems Run(const JobContext &context, const OwnObjectModel::Logins &logins, const JobStepState &initial);

} // namespace SyncCompareJob
