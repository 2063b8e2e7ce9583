#include "core/query/QueryRunner.h"

#include "core/connections/KOVRASQL.h"
#include "core/query/QueryText.h"
#include "platform/dataaccess/Connection.h"

#include <QElapsedTimer>

namespace {
// Informational records of a failed command (PRINT before the error) carry this SQLSTATE.
const QString kInformational = QStringLiteral("01000");
} // namespace

QueryRunner::QueryRunner(QueryMode mode, QString connectionString, QString text, std::shared_ptr<QueryCancel> cancel)
    : m_mode(mode), m_connectionString(std::move(connectionString)), m_text(std::move(text)),
      m_cancel(std::move(cancel))
{}

void QueryRunner::run()
{
    QElapsedTimer timer;
    timer.start();
    QueryOutcome outcome;
    const auto finish = [&] {
        outcome.cancelled = isCancelled();
        outcome.elapsedMs = timer.elapsed();
        emit finished(outcome);
    };

    Connection conn;
    try {
        conn.Open(m_connectionString);
    } catch (const KovraError &e) {
        outcome.failed = true;
        emit messageAdded(KOVRASQL::FormatSQLError(e.description()));
        finish();
        return;
    }
    m_cancel->attach(&conn);

    // Both providers hand the rows of each result set over while they read them; a result set a
    // provider returns whole with the batch's record set goes out with the Rows steps below.
    int streaming = -1;
    const RowSink sink = [&](const QStringList &columns, QList<QVariantList> &rows, bool first) {
        if (isCancelled())
            return false;
        if (first) {
            streaming = outcome.resultSets++;
            emit resultStarted(streaming, columns);
        }
        outcome.rows += rows.size();
        emit rowsArrived(streaming, rows);
        return !isCancelled();
    };

    for (const QueryBatch &batch : QueryBatches(m_text)) {
        if (isCancelled())
            break;
        Recordset rs;
        try {
            if (m_mode == QueryMode::Parse) {
                conn.ParseOnly(batch.text);
                continue;
            }
            rs = conn.Execute(batch.text, sink);
        } catch (const KovraError &e) {
            if (isCancelled())
                break;
            outcome.failed = true;
            Recordset failed = conn.FailedPart();
            if (!failed.Steps().isEmpty()) {
                emitSteps(failed, batch, outcome);
                continue;
            }
            for (const KovraError &record : conn.Errors())
                if (record.sqlState() == kInformational && record.description() != e.description())
                    emit messageAdded(KOVRASQL::FormatSQLError(record.description()));
            emit messageAdded(BatchErrorMessage(e, batch));
            continue;
        }
        emitSteps(rs, batch, outcome);
    }
    m_cancel->detach();
    finish();
}

void QueryRunner::emitSteps(Recordset &rs, const QueryBatch &batch, QueryOutcome &outcome)
{
    for (const ResultStep &step : rs.Steps()) {
        if (isCancelled())
            break;
        switch (step.kind) {
        case ResultStep::Kind::Count:
            emit messageAdded(RowCountMessage(step.value));
            break;
        case ResultStep::Kind::Message: {
            const KovraError &message = rs.Messages().at(step.value);
            emit messageAdded(message.sqlState() == kInformational ? KOVRASQL::FormatSQLError(message.description())
                                                                   : BatchErrorMessage(message, batch));
            break;
        }
        case ResultStep::Kind::Rows:
            emitTable(rs, outcome);
            break;
        }
    }
}

void QueryRunner::emitTable(Recordset &rs, QueryOutcome &outcome)
{
    // Tables come in the order of their steps: the record set stands on this one.
    const ResultTable *table = rs.currentTable();
    const qsizetype n = !table ? 0 : table->streamed ? table->streamedRows : table->rows.size();
    if (n > 0 && !table->streamed) {
        const int result = outcome.resultSets++;
        emit resultStarted(result, table->columns);
        for (qsizetype i = 0; i < n && !isCancelled(); i += kChunkRows) {
            emit rowsArrived(result, table->rows.mid(i, kChunkRows));
            outcome.rows += qMin<qsizetype>(kChunkRows, n - i);
        }
    }
    if (!table || table->countShown)
        emit messageAdded(RowCountMessage(n));
    rs.NextRecordset();
}
