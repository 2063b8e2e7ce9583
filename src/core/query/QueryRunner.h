#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "core/query/QueryCancel.h"
#include "core/query/QueryText.h"
#include "platform/dataaccess/Recordset.h"

#include <memory>

enum class QueryMode {
    Parse,   // check each batch's syntax on the server without running it
    Execute, // run each batch and send back its result sets and row counts
};

// What a whole run came to.
struct QueryOutcome
{
    int resultSets = 0;     // result sets with rows (one grid each)
    qint64 rows = 0;        // rows of those result sets together
    bool failed = false;    // a batch failed, or the connection could not be opened
    bool cancelled = false; // the user stopped the run
    qint64 elapsedMs = 0;
};

// Runs the batches of one query text on a connection of its own, opened at the start and closed
// at the end, and reports as it goes: each result set with rows (its columns, then its rows in
// chunks as the server reads them, a small first one so the first rows show at once; at most
// kChunkRows each where the provider returns the rows with the batch), each message line (row counts, the server's
// informational messages, errors with their editor line), then the outcome. A failed batch is reported and the next one
// still runs. The connection text is never reported: connection failures carry only the server's description.
//
// run() blocks until the run ends; the query window calls it on a worker thread (QueryExecution).
class QueryRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr int kChunkRows = 5000;

    QueryRunner(QueryMode mode, QString connectionString, QString text,
                std::shared_ptr<QueryCancel> cancel = std::make_shared<QueryCancel>());

    void run();

    // Any thread. The run stops before the next batch, result set or chunk of rows, and the
    // embedded server stops the statement it is running at its next step or loop round. The ODBC
    // provider cannot interrupt a running statement: the run then stops when it returns.
    void cancel() { m_cancel->cancel(); }
    bool isCancelled() const { return m_cancel->isCancelled(); }

signals:
    void resultStarted(int result, const QStringList &columns);
    void rowsArrived(int result, const QList<QVariantList> &rows);
    void messageAdded(const QString &text);
    void finished(const QueryOutcome &outcome);

private:
    // Reports what a batch gave, in the server's order: row counts, messages and errors (with
    // their editor line), and the result sets not streamed already.
    void emitSteps(Recordset &rs, const QueryBatch &batch, QueryOutcome &outcome);
    void emitTable(Recordset &rs, QueryOutcome &outcome);

    QueryMode m_mode;
    QString m_connectionString;
    QString m_text;
    std::shared_ptr<QueryCancel> m_cancel;
};
