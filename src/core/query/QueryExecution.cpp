#include "core/query/QueryExecution.h"

#include <QThread>

QueryExecution::QueryExecution(QObject *parent) : QObject(parent)
{}

QueryExecution::~QueryExecution()
{
    if (m_cancel)
        m_cancel->cancel();
}

void QueryExecution::start(QueryMode mode, const QString &connectionString, const QString &text)
{
    if (m_running)
        cancel();
    m_cancel = std::make_shared<QueryCancel>();
    const quint64 generation = ++m_generation;
    m_running = true;
    m_timer.start();

    auto *thread = new QThread;
    auto *runner = new QueryRunner(mode, connectionString, text, m_cancel);
    runner->moveToThread(thread);
    connect(thread, &QThread::started, runner, &QueryRunner::run);
    connect(runner, &QueryRunner::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, runner, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    // Reports of a run that was cancelled or replaced are dropped: only the current generation
    // reaches the owner.
    const auto current = [this, generation] { return m_running && generation == m_generation; };
    connect(runner, &QueryRunner::resultStarted, this, [this, current](int result, const QStringList &columns) {
        if (current())
            emit resultStarted(result, columns);
    });
    connect(runner, &QueryRunner::rowsArrived, this, [this, current](int result, const QList<QVariantList> &rows) {
        if (current())
            emit rowsArrived(result, rows);
    });
    connect(runner, &QueryRunner::messageAdded, this, [this, current](const QString &text) {
        if (current())
            emit messageAdded(text);
    });
    connect(runner, &QueryRunner::finished, this, [this, current](QueryOutcome outcome) {
        if (!current())
            return;
        m_running = false;
        outcome.elapsedMs = m_timer.elapsed();
        emit finished(outcome);
    });
    thread->start();
}

void QueryExecution::cancel()
{
    if (!m_running)
        return;
    m_cancel->cancel();
    m_running = false;
    ++m_generation;
    QueryOutcome outcome;
    outcome.cancelled = true;
    outcome.elapsedMs = m_timer.elapsed();
    emit finished(outcome);
}
