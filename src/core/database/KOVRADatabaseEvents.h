#pragma once

#include <QString>

// The progress events of the database object: every collection's events, with the reporting
// collection's type and display name in front. Synchronous; Cancel is passed by reference down
// to the operation that tests it.
class KOVRADatabaseEvents
{
public:
    virtual ~KOVRADatabaseEvents() = default;
    virtual void RetrieveStatusChange(const QString &ObjectType, const QString &ObjectDisplayName,
                                      qint32 CurrentItemNumber, qint32 TotalItems, bool &Cancel) = 0;
    virtual void AddingStatusChange(const QString &ObjectType, const QString &ObjectDisplayName,
                                    qint32 CurrentItemNumber, qint32 TotalItems, bool &Cancel) = 0;
    virtual void CompletedCurrentStatus(const QString &ObjectType, const QString &ObjectDisplayName) = 0;
};
