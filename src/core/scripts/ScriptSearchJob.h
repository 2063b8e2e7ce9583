#pragma once

#include "core/database/OwnObjectModel.h"
#include "core/jobs/JobError.h"
#include "core/jobs/JobStepState.h"
#include "core/scripts/ObjectSearchTypes.h"
#include "core/scripts/OtherDatabase.h"
#include "core/scripts/ScriptCreatorObjects.h"
#include "core/scripts/ScriptObjectSearch.h"
#include "core/scripts/ScriptTypes.h"

#include <QList>
#include <memory>
#include <optional>

class JobContext;

// The script generator's searches as jobs: each runs on an object model with a database connection
// and a store connection of its own (and, for the comparison, its own connection to the other
// database), reports the step list as it goes, and hands back what it found. The searches only
// read, so a cancel at any point leaves the database and the store as they were.
namespace ScriptSearchJob {

struct Input
{
    ScriptType type = ScriptType::None;
    ScriptTimeFrame frame;
    OtherDatabaseLogin other;
    OwnObjectModel::Logins logins;
};

struct Result
{
    ScriptObjectSearch::Outcome outcome = ScriptObjectSearch::Outcome::Cancelled;
    std::optional<JobError> connectionError; // why the comparison could not open the other database
    ScriptCreatorObjects objects;            // the entries to script
    QList<CustomListEntry> entries;          // the custom list's lines
    JobStepState steps;                      // the step list as the search left it
    // The model the objects belong to; the custom list's checked lines are looked up in it.
    std::shared_ptr<KOVRAObjectSource> source;
    // What the search met on its way (a stored text it could not read), in order: the window shows
    // it first, then the outcome or the error.
    OperationNotices notices;
    // An error that stopped the search after it had begun, handed back with the notices met before
    // it, so that the window tells both in the order met.
    std::optional<JobError> error;
};

// On the worker. Throws KovraError when the model cannot be opened; a cancel ends with
// Outcome::Cancelled or JobCancelled.
Result Run(const JobContext &context, const Input &input);

// What the script writer needs of the wizard's choices, copied for a writer job.
struct WriteInput
{
    ScriptType type = ScriptType::None;
    bool dropObjects = false;
    bool createPermission = false;
    ScriptCreatorObjects objects; // a search's objects, on that search's connections
    QDateTime created;
    QString path;
};
struct WriteResult
{
    bool written = false;
    JobStepState steps;
    // What the writer met (a stored text it could not read, scripted as none), in order, and the
    // error that stopped it, if one did: the window tells the notices first.
    OperationNotices notices;
    std::optional<JobError> error;
};
// On the worker: ScriptWriter::WriteScriptFile with the step list reported. A cancel throws
// JobCancelled before the file is replaced; the file is then untouched.
WriteResult Write(const JobContext &context, const WriteInput &input);

} // namespace ScriptSearchJob
