#pragma once

#include "core/query/QueryRunner.h"

#include <QElapsedTimer>
#include <QObject>

#include <memory>

// Runs one query at a time on a worker thread of its own (a QueryRunner with its own connection)
// and hands its reports to the owner's thread by queued signals, so the owner never waits on the
// server.
//
// cancel() returns at once: it tells the runner to stop (see QueryRunner::cancel), ignores
// everything the run still sends and reports the run as finished and cancelled. The worker thread
// ends on its own when the command it may still be waiting on comes back, and then deletes itself;
// destroying the execution cancels the run the same way.
class QueryExecution : public QObject
{
    Q_OBJECT
public:
    explicit QueryExecution(QObject *parent = nullptr);
    ~QueryExecution() override;

    // Starts a run; a run still going is cancelled first.
    void start(QueryMode mode, const QString &connectionString, const QString &text);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void resultStarted(int result, const QStringList &columns);
    void rowsArrived(int result, const QList<QVariantList> &rows);
    void messageAdded(const QString &text);
    void finished(const QueryOutcome &outcome);

private:
    std::shared_ptr<QueryCancel> m_cancel;
    quint64 m_generation = 0;
    bool m_running = false;
    QElapsedTimer m_timer;
};
