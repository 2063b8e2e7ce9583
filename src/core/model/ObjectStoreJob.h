#pragma once

#include "core/common/OperationNotice.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/jobs/JobError.h"
#include "core/model/KOVRAObjectVSS.h"
#include "core/model/SyncLocation.h"

#include <QString>
#include <memory>
#include <optional>

class JobContext;
class KOVRAHistoryData;

enum class StoreJobStep { CheckOut, UndoCheckout, GetLatest };

// What an object's check-out, undo check-out or get-latest job hands back: whether the store took
// the step, for an undo and a get-latest the error that kept the working copy from being brought
// back (its text is shown under "Could not get latest version"), and the object's state as it reads
// afterwards, so that the window shows it without reading anything. No state when reading it
// failed: the window reads it then.
struct StoreJobResult
{
    bool done = false;
    std::optional<JobError> latestError; // none when the latest version was got (or not asked for)
    std::optional<KOVRAObjectVSS::ObjectState> state;
    // What reading the state met (a store error), in order: the window shows it after the
    // get-latest failure.
    OperationNotices notices;
};

// What the job needs of the object, copied on the window's thread.
struct StoreJobSubject
{
    std::shared_ptr<const KOVRAObjectVSS::KindConstants> kind;
    QString dbid;
    QString itemName;
    std::optional<KOVRASQL::Login> database; // none when the object's database connection is closed
    KOVRAVSS::Login store;
};

// The body of the job: opens a store (and a database connection, for the state) of its own, takes
// the step (an undo is followed by getting the latest version into the working folder, as the
// object does), then reads the state. The job stops on a cancel only before the store's step; a failure of the step
// throws the KovraError the store raised.
StoreJobResult RunStoreJob(JobContext &context, const StoreJobSubject &subject, StoreJobStep step);

// The object's state as a state job read it, and what the read met (a store error), for the
// window to show.
struct ObjectStateRead
{
    KOVRAObjectVSS::ObjectState state;
    OperationNotices notices;
};

// The object's state alone, read as a job on connections of its own (a refresh of its tree node):
// what RefreshState reads, with the description. A cancel stops it before the reads.
ObjectStateRead RunStateJob(JobContext &context, const StoreJobSubject &subject);

// The object's versions and labels, newest first, as the history window lists them, read as a job
// on a store connection of its own. A cancel stops it before the read.
QList<std::shared_ptr<KOVRAHistoryData>> RunHistoryJob(JobContext &context, const StoreJobSubject &subject);

// The object's description as the store holds it (the text the description editor opens with),
// read likewise.
QString RunDescriptionJob(JobContext &context, const StoreJobSubject &subject);

// Which sides' texts RunContentJob reads.
struct ContentSides
{
    bool sqlServer = false;
    bool versionStore = false;
};

// The object's texts as SQL Server and the store hold them (empty for a side not read).
struct ObjectContents
{
    QString sqlServer;
    QString versionStore;
    // A store item error met reading the store's text (which then reads as no text), for the
    // window to show before it uses the texts.
    OperationNotices notices;
};

// The object's texts read as a job on connections of its own, as GetContent reads them (SQL
// Server's first; a store item error is noted and reads as no text). It only reads: a cancel stops
// it before each read and stops the command running on its database connection.
ObjectContents RunContentJob(JobContext &context, const StoreJobSubject &subject, ContentSides sides);

// The tree's commands that change an object on SQL Server and in the store.
enum class ObjectOperation { Delete, Rename, Undelete, Rollback, SyncAdd, SyncChange, SyncRemove, SaveDescription };

struct ObjectOperationRequest
{
    ObjectOperation operation = ObjectOperation::Delete;
    QString newName;                                 // Rename
    qint32 version = 0;                              // Rollback
    SyncLocation location = SyncLocation::SQLServer; // SyncAdd, SyncRemove
    QString description;                             // SaveDescription
};

// What the job needs of the object: where it lives and its state, copied on the window's thread.
struct ObjectOperationSubject
{
    StoreJobSubject where;
    QString name;
    QString owner;
    bool inSQL = false;
    bool inVSS = false;
    QString checkedOutBy;
};

// What an object operation hands back: whether it was done, what the user is to be told, in order
// (texts, titles and icons as the operation words them; the window shows them), then the error that
// ended it, if one did, and the object's state afterwards, so that the window shows it without
// reading anything (none when reading it failed: the window reads it then).
struct ObjectOperationResult
{
    bool done = false;
    OperationNotices notices;
    // The operation's refusal (an OperationError: its own title and icon) or an error it did not
    // handle itself (a drop the server refused), told after the notices; the state is read all the
    // same, since one side may have changed before it.
    std::optional<JobError> error;
    std::optional<KOVRAObjectVSS::ObjectState> state;
};

// The body of the job: opens a store and a database connection of its own, works on a copy of the
// object that uses them and reads the state it ends with. The job stops on a cancel only before
// the operation begins: once it has, it runs to its end, so that a stop never leaves one side
// changed and the other not. A refusal, and an error the operation does not handle itself (a drop
// the server refuses), end it and come back in the result.
ObjectOperationResult RunObjectOperation(JobContext &context, const ObjectOperationSubject &subject,
                                         const ObjectOperationRequest &request);
