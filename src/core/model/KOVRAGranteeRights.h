#pragma once

#include <QString>

// What the permission nodes of the database tree read of one grantee of one object: its name,
// whether it is a role, which set of rights the object's kind offers, and each right's value
// (0 not set, 1 granted, 2 denied).
struct KOVRAGranteeRights
{
    QString Name;
    bool IsRole = false;
    bool HasExecuteOnly = false;
    bool HasExecAndRefOnly = false;
    qint16 Execute = 0;
    qint16 Select = 0;
    qint16 Insert = 0;
    qint16 Update = 0;
    qint16 Delete = 0;
    qint16 References = 0;

    bool HasAnyPermissionSet() const { return Execute || Select || Insert || Update || Delete || References; }
};
