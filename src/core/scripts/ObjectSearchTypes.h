#pragma once

#include <QDateTime>
#include <QString>

// The bounds of a time-frame search; both belong to the frame, to the second.
struct ScriptTimeFrame
{
    QDateTime from;
    QDateTime until;
    bool untilNow = false; // the frame ends at the moment of the search, whatever until says
};

// One line of the custom list: an object that exists in SQL Server.
struct CustomListEntry
{
    QString key; // "I" + DBID
    QString tag; // item type, "StoredProcedure" ...
    QString iconKey;
    QString name;
    QString owner;
    QString typeName; // "Stored Procedure" ...
};
