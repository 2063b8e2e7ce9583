#pragma once

#include "core/database/OwnObjectModel.h"
#include "core/model/ObjectStoreJob.h"

#include <QList>
#include <QString>
#include <optional>

class JobContext;

// One object whose version-store item is deleted, as the undelete dialog lists it: its node's key
// ("I" + id), item type and text, and what an undeletion of it needs (none for an object the list
// names but does not hold).
struct DeletedItemRow
{
    QString key;
    QString tag;
    QString text;
    std::optional<ObjectOperationSubject> subject;
};

// What the list's read hands back: the rows, and what the store refused object by object on the
// way (a stored text it could not read; that object is listed under its id), in the order met, for
// the window to tell before it shows the rows.
struct DeletedItemsList
{
    QList<DeletedItemRow> rows;
    OperationNotices notices;
};

// The deleted objects of every editable kind, in the order and with the texts of
// KOVRADatabase::GetObjectsForUndeleteing, read as a job on connections of its own (the window's
// database object is not touched). A cancel stops the read at the next object with JobCancelled;
// a failure of a connection or of the store as a whole throws its KovraError.
DeletedItemsList RunDeletedItemsJob(JobContext &context, const OwnObjectModel::Logins &logins);
