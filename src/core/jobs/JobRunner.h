#pragma once

#include "core/common/UserInterface.h"
#include "core/jobs/JobContext.h"
#include "core/jobs/JobError.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// Runs one job at a time on a worker thread and hands its outcome to the thread that owns the
// runner (a window's), by queued calls: the window never waits on the job.
//
// A job is a function of a JobContext that returns its typed result or throws: a KovraError, a
// JobCancelled (from JobContext::checkCancelled) or anything else. Exactly one of onResult and
// onError is called for every run that is not replaced, on the owner's thread, and then finished
// is emitted (unless the calls destroyed the runner); while the run lasts isRunning() is true, so
// a window keeps the commands that would collide with it disabled until the work has really
// stopped.
//
// A job's work never reaches the message port itself: the message boxes model code asks for on the
// worker are recorded there (MessageRecorder) and told, in order, on the owner's thread when the
// run ends, before onResult or onError. A job hands what it has to tell back in its result, for the
// window to show; only what model code still asked to show on the worker is told here.
//
// cancel() returns at once: it sets the flag the job checks and stops the command running on
// every connection the job attached. Progress reported after it is dropped. The run then ends at
// its next check with JobErrorCode::Cancelled, or with its result when it had already completed.
// Starting another run while one lasts, or destroying the runner, cancels the old run and drops
// everything it still sends (stale reports never reach the owner).
class JobRunner : public QObject
{
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const JobError &)>;

    explicit JobRunner(QObject *parent = nullptr);
    ~JobRunner() override;

    // Work: T(JobContext &); OnResult: void(T) (void() when T is void).
    template <typename Work, typename OnResult>
    void start(Work work, OnResult onResult, ErrorHandler onError)
    {
        using T = std::invoke_result_t<Work &, JobContext &>;
        if constexpr (std::is_void_v<T>) {
            startRun([work = std::move(work)](JobContext &context) mutable { work(context); }, std::move(onResult),
                     std::move(onError));
        } else {
            auto result = std::make_shared<std::optional<T>>();
            startRun([work = std::move(work), result](JobContext &context) mutable { result->emplace(work(context)); },
                     [onResult = std::move(onResult), result]() mutable { onResult(std::move(**result)); },
                     std::move(onError));
        }
    }

    void cancel();
    // For a job that changes nothing (a check, a read): ends the run for the owner at once, with
    // onError(JobErrorCode::Cancelled) and finished, without waiting for the work's next check. The
    // work is cancelled and stops in the background; nothing it still sends arrives.
    void abandon();
    bool isRunning() const { return m_running; }
    bool isCancelling() const;

    // For the end of the process, once every runner is gone (their runs cancelled): waits up to
    // timeoutMs for the runs still going in the background; true when none is left. A run that is
    // still going then waits where cancel cannot reach (a lock of another connection, a driver
    // call): the process ends without it, as nothing it still sends has anyone to reach.
    static bool waitForRunsToEnd(int timeoutMs);

    // Reached only through queued calls posted by the run numbered generation.
    void deliverProgress(quint64 generation, const JobProgress &progress);
    void deliverEnd(quint64 generation, const std::optional<JobError> &error, const QList<ToldMessage> &told = {});

signals:
    void progressed(const JobProgress &progress);
    void started();
    // After onResult or onError returned, unless they started the next run.
    void finished();

private:
    void startRun(std::function<void(JobContext &)> run, std::function<void()> deliver, ErrorHandler onError);
    void forget();

    std::shared_ptr<JobShared> m_shared;
    quint64 m_generation = 0;
    bool m_running = false;
    std::function<void()> m_deliver;
    ErrorHandler m_onError;
};
