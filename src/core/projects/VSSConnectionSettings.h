#pragma once

#include <QString>

// What the project list keeps of a project's version-store connection. The connection object of
// the project takes these over as its own properties.
struct VSSConnectionSettings
{
    QString IniFile; // the store's "srcsafe.ini"
    QString UserName;
    QString Password;           // kept in the secret store, never in the registry
    bool StorePassword = false; // the password is saved between sessions
    QString Project;            // "$/..."
    QString GeneralWorkingFolder;

    friend bool operator==(const VSSConnectionSettings &, const VSSConnectionSettings &) = default;
};
