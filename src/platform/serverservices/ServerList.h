#pragma once

#include <QString>
#include <QStringList>

// The servers a user can pick from: the embedded instances first ("(localdb)" for the default
// instance, "(localdb)\<name>" for the others), then the servers named in the FreeTDS
// configuration (its sections other than [global]) and in the ODBC data sources (the Server of
// every DSN that has one), each name once, compared without regard to letter case.
class ServerList
{
public:
    // Reads /etc/freetds/freetds.conf, ~/.freetds.conf, /etc/odbc.ini and ~/.odbc.ini (and the
    // files named by FREETDSCONF and ODBCINI when set).
    static QStringList availableServers();

    // The same from given instance names and files; missing files are skipped.
    static QStringList collect(const QStringList &embeddedInstances, const QStringList &freetdsFiles,
                               const QStringList &odbcIniFiles);

    // "(localdb)" for "default", "(localdb)\x" otherwise.
    static QString embeddedServerName(const QString &instance);
};
