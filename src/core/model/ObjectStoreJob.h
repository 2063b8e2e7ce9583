#pragma once

#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/model/KOVRAObjectVSS.h"

#include <QString>
#include <memory>
#include <optional>

class JobContext;

enum class StoreJobStep { CheckOut, UndoCheckout, GetLatest };

// What an object's check-out, undo check-out or get-latest job hands back: whether the store took
// the step, for an undo and a get-latest whether the working copy was brought back (and the text of
// its failure, shown under "Could not get latest version"), and the object's state as it reads afterwards, so that the
// window shows it without reading anything. No state when reading it failed: the window reads it then.
struct StoreJobResult
{
    bool done = false;
    bool latestDone = true;
    QString latestFailure;
    std::optional<KOVRAObjectVSS::ObjectState> state;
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

// The object's state alone, read as a job on connections of its own (a refresh of its tree node):
// what RefreshState reads, with the description. A cancel stops it before the reads.
KOVRAObjectVSS::ObjectState RunStateJob(JobContext &context, const StoreJobSubject &subject);
