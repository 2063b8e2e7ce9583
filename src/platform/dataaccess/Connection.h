#pragma once

#include "platform/base/KovraError.h"
#include "platform/dataaccess/Recordset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class ProviderSession;

// A connection to SQL Server through one of two providers, chosen by the connection text: a
// Server that starts with "(localdb)" opens the embedded server, anything else goes to the ODBC
// driver manager. Every failure throws a KovraError; Errors() then holds all the provider's
// diagnostic records of the last operation. Server errors raised by a command carry
// DataAccess::kCommandError and a description that starts with the message prefix of the
// "SQL Server" driver, whichever provider ran it.
//
// Destroying an open connection closes it.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens with an ODBC connection text. An open connection is closed first. Throws on failure
    // and stays closed.
    void Open(const QString &connectionString);
    void Close();
    bool IsOpen() const { return m_session != nullptr; }
    bool IsEmbedded() const { return m_embedded; }
    const QString &ConnectionString() const { return m_connectionString; }

    // Runs a command text and returns every row it produced as a detached record set (closed
    // when the command returned no result set). Throws kObjectClosed on a closed connection.
    Recordset Execute(const QString &commandText);
    // The same, handing the rows of result sets to rows as they are read: a result set whose rows
    // went to the sink is empty in the record set, see ResultTable::streamed.
    Recordset Execute(const QString &commandText, const RowSink &rows);

    // After Execute failed: everything the command gave, in the server's order, with its errors
    // among the messages (the one Execute threw included). Empty for the ODBC provider.
    Recordset FailedPart() const;

    // Any thread, while Execute runs on another (the connection must stay open meanwhile): stops
    // the command, which then throws. The embedded server stops it at its next step or loop round
    // (error 3617); the ODBC provider cannot stop a running statement and does nothing.
    void Cancel();

    // Checks a batch's syntax on the server without running it; throws the server's error.
    void ParseOnly(const QString &batch);

    // The server's databases (for the server-services layer).
    QStringList DatabaseNames();

    // Diagnostic records of the last operation: errors and informational messages.
    const QList<KovraError> &Errors() const { return m_errors; }

private:
    ProviderSession &session();

    std::unique_ptr<ProviderSession> m_session;
    QString m_connectionString;
    QList<KovraError> m_errors;
    bool m_embedded = false;
};
