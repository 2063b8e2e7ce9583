#pragma once

#include <QString>

// What the project list keeps of a project's SQL Server connection. The connection object of the
// project takes these over as its own properties.
struct SQLConnectionSettings
{
    QString Server;
    QString Database;
    bool UseWinNTAuth = false;
    QString UserName;
    QString Password;           // kept in the secret store, never in the registry
    bool StorePassword = false; // the password is saved between sessions

    friend bool operator==(const SQLConnectionSettings &, const SQLConnectionSettings &) = default;
};
