#include "core/jobs/JobRunner.h"

#include "core/jobs/JobShared.h"
#include "platform/base/KovraError.h"

#include <QPointer>
#include <QRunnable>
#include <QThreadPool>

namespace {
// Jobs mostly wait on servers and files, so more of them may run than there are cores. The pool
// is destroyed at exit, after waiting for the runs still going (a run whose runner is gone only
// finishes its work); the program's end waits for them only briefly (waitForRunsToEnd).
QThreadPool &jobPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(32);
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

std::optional<JobError> runCaught(const std::function<void(JobContext &)> &run, JobContext &context,
                                  const JobShared &shared)
{
    try {
        run(context);
        return std::nullopt;
    } catch (const JobCancelled &) {
        return JobError::cancelled();
    } catch (const KovraError &e) {
        if (shared.isCancelled() && JobError::isCancelledCommand(e))
            return JobError::cancelled();
        return JobError::fromKovraError(e);
    } catch (const std::exception &e) {
        return JobError::internal(e);
    }
}
} // namespace

JobRunner::JobRunner(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<JobError>();
    qRegisterMetaType<JobProgress>();
}

JobRunner::~JobRunner()
{
    forget();
}

void JobRunner::forget()
{
    if (!m_shared)
        return;
    m_shared->release();
    m_shared->cancel();
    m_shared.reset();
}

bool JobRunner::isCancelling() const
{
    return m_running && m_shared && m_shared->isCancelled();
}

void JobRunner::startRun(std::function<void(JobContext &)> run, std::function<void()> deliver, ErrorHandler onError)
{
    forget();
    const quint64 generation = ++m_generation;
    m_shared = std::make_shared<JobShared>(this, generation);
    m_deliver = std::move(deliver);
    m_onError = std::move(onError);
    m_running = true;
    emit started();

    auto shared = m_shared;
    jobPool().start(QRunnable::create([run = std::move(run), shared] {
        JobContext context(shared);
        std::optional<JobError> error;
        QList<ToldMessage> told;
        {
            const MessageRecorder recorder;
            error = runCaught(run, context, *shared);
            told = recorder.messages();
        }
        shared->postToOwner([error, told](JobRunner *owner, quint64 generation) {
            QMetaObject::invokeMethod(
                owner, [owner, generation, error, told] { owner->deliverEnd(generation, error, told); },
                Qt::QueuedConnection);
        });
    }));
}

bool JobRunner::waitForRunsToEnd(int timeoutMs)
{
    return jobPool().waitForDone(timeoutMs);
}

void JobRunner::cancel()
{
    if (m_running && m_shared)
        m_shared->cancel();
}

void JobRunner::abandon()
{
    if (!m_running)
        return;
    forget();
    deliverEnd(m_generation, JobError::cancelled());
}

void JobRunner::deliverProgress(quint64 generation, const JobProgress &progress)
{
    if (!m_running || generation != m_generation || !m_shared || m_shared->isCancelled())
        return;
    emit progressed(progress);
}

void JobRunner::deliverEnd(quint64 generation, const std::optional<JobError> &error, const QList<ToldMessage> &told)
{
    if (!m_running || generation != m_generation)
        return;
    m_running = false;
    m_shared.reset();
    // Taken before the calls, which may start the next run.
    std::function<void()> deliver = std::move(m_deliver);
    ErrorHandler onError = std::move(m_onError);
    // The calls may end the owner, and the runner with it.
    const QPointer<JobRunner> alive(this);
    // What the work told while it ran comes first, as it would have had the work run here.
    TellAll(told);
    if (!alive)
        return;
    if (error) {
        if (onError)
            onError(*error);
    } else if (deliver) {
        deliver();
    }
    // A run the calls started goes on: the window stays busy.
    if (alive && !m_running)
        emit finished();
}
