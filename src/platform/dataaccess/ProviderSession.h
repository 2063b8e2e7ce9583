#pragma once

#include "platform/base/KovraError.h"
#include "platform/dataaccess/ResultData.h"

#include <QList>
#include <QString>
#include <QStringList>

// One open connection of a provider, as Connection drives it. Every call that fails throws the
// KovraError a caller should see and first appends every diagnostic record of the failure (errors
// and informational ones, in the order the provider gave them) to `records`.
class ProviderSession
{
public:
    virtual ~ProviderSession() = default;

    // Runs a command text and collects everything it returned.
    virtual ResultData execute(const QString &command, QList<KovraError> &records) = 0;
    // The same, handing the rows of result sets to rows as they are read; a provider that cannot
    // returns them in the answer as execute does.
    virtual ResultData executeStreaming(const QString &command, QList<KovraError> &records, const RowSink &rows)
    {
        Q_UNUSED(rows);
        return execute(command, records);
    }

    // What the last command that failed gave, in the server's order, its errors among its
    // messages (where the error stood among result sets and row counts); empty for a provider that
    // cannot tell.
    virtual ResultData failedPart() const { return {}; }

    // Any thread, while execute runs on another: asks the provider to stop the command, which
    // then fails. A provider that cannot stop a running command does nothing.
    virtual void cancel() {}

    // Checks a batch's syntax without running it; throws the server's error when it does not
    // parse.
    virtual void parseOnly(const QString &batch, QList<KovraError> &records) = 0;

    // The databases of the server, in the server's order.
    virtual QStringList databaseNames(QList<KovraError> &records) = 0;

    // Ends the session. Must be safe to call twice; the destructor calls it.
    virtual void close() = 0;
};
