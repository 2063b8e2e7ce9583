#pragma once

#include "platform/localdb/LocalDb.h"

#include <QStringList>
#include <QTextStream>

// The embedded server's administration tool: instances, databases, logins and script runs.
class LocalDbTool
{
public:
    LocalDbTool(QTextStream &out, QTextStream &err) : m_out(out), m_err(err) {}

    // Runs the command line (without the program name); answers the exit code.
    int run(const QStringList &arguments);

    static QString helpText();

    // How long a script run lets committed batches wait for one sync of the disk before their
    // output is shown: long enough for the sync to cost little of the run, short enough to see
    // the run go on.
    static constexpr int kSyncIntervalMs = 200;

private:
    // What a run does after a batch that failed: go on with the next one, as sqlcmd does, or stop
    // (sqlcmd -b). Either way the run ends with exit code 1.
    enum class OnError { Continue, Stop };
    int runScript(const QString &server, const QString &database, const QString &login, const QString &encoding,
                  const QString &path, OnError onError);
    // What a batch gave, in the server's order: errors (severity above 10) go to the error stream
    // as printError writes them, the rest to the output.
    void printItems(const localdb::BatchResult &result, const QString &server, int firstLine);
    // A line within a procedure is that procedure's own; other lines count from the script's
    // first line of the batch (firstLine).
    void printError(const localdb::ServerMessage &m, const QString &server, int firstLine);

    QTextStream &m_out;
    QTextStream &m_err;
};
