#pragma once

#include "core/common/OperationNotice.h"
#include "core/sync/SyncCodes.h"

#include <QList>
#include <QString>
#include <memory>

class KOVRAObjectSource;

// One object that differs between SQL Server and the version store, as a compare found it. Only
// three combinations occur: in both with different texts, only in the store, only in SQL Server.
struct SyncProblem
{
    QString DBID;
    QString ObjectType; // the item type ("StoredProcedure", ...)
    bool inSQL = false;
    bool inVSS = false;
    bool textsDiffer = false; // both sides hold the object and their texts differ
    QString displayName;      // "owner.name", or the name alone without an owner
    QString kindDisplayName;  // "Stored Procedure", ...

    SyncProblemKind kind() const
    {
        if (!inVSS)
            return SyncProblemKind::SQLOnly;
        if (!inSQL)
            return SyncProblemKind::VSSOnly;
        return SyncProblemKind::TextsDiffer;
    }
};

// The problems of one compare, with the objects they were found among: the compare's own model,
// whose objects (and connections) the results window then works on; nullptr for the database
// object's.
class SyncProblems : public QList<SyncProblem>
{
public:
    using QList<SyncProblem>::QList;
    std::shared_ptr<KOVRAObjectSource> objects;
    // What the run met on its way (what the store refused during a kind's reload, a text the store
    // would not give), in the order met; the window shows them once the run has ended.
    OperationNotices notices;
};
