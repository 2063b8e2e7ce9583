#pragma once

#include "core/common/OperationNotice.h"
#include "core/docgen/DocGenObject.h"
#include "core/jobs/JobError.h"

#include <QObject>
#include <memory>
#include <optional>

class DocGenModule;
class DocGenProject;
class DocGenSteps;
class JobRunner;
class KOVRADatabase;
class QSemaphore;

// Runs one documentation run as a job, without blocking the thread that owns the window: the
// kinds' reloads (GETOBJECTS steps), the reading of descriptions and field lines, the reference
// search (FINDOBJECTS steps) and the writer (START to END) all run on a worker, on an object model
// with a database connection and a store connection of its own. The worker keeps its own copy of
// the step list and reports it; the driver shows each report in the caller's step list and emits
// Changed. Cancel() is honoured at the next progress event, object or file; a cancelled run
// writes nothing.
class DocGenDriver : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Generated, Failed, Cancelled };

    // module nullptr: the complete document. settings and module are read by the worker while the
    // run lasts; the caller leaves them alone until Finished.
    DocGenDriver(KOVRADatabase &database, DocGenProject &settings, DocGenModule *module, DocGenSteps &steps,
                 QObject *parent = nullptr);
    // Cancels a run still going and waits for its worker to let go of settings and module.
    ~DocGenDriver() override;

    // The run's kinds (the database object's editable kinds); errors reach the caller.
    const QList<DocGenKind> &Kinds();
    // Starts the run; Finished is emitted exactly once, later.
    void Start();
    void Cancel();
    bool CancelRequested() const { return m_cancelled; }
    bool isRunning() const;

signals:
    // After each change of the step list, so that a window can repaint.
    void Changed();
    // The error is the one that ended a Failed run (none for the other outcomes); the window words it.
    // notices are what the run met on its way (what the store refused while a kind was reloaded),
    // in the order met, for every outcome; the window tells them first.
    void Finished(DocGenDriver::Outcome outcome, const std::optional<JobError> &error, const OperationNotices &notices);

private:
    void finish(Outcome outcome, const std::optional<JobError> &error = std::nullopt,
                const OperationNotices &notices = {});

    KOVRADatabase &m_database;
    DocGenProject &m_settings;
    DocGenModule *m_module;
    DocGenSteps &m_steps;
    QList<DocGenKind> m_kinds;
    bool m_kindsRead = false;
    bool m_cancelled = false;
    bool m_finished = false;
    JobRunner *m_job;
    // Released by the worker when it no longer touches settings or module.
    std::shared_ptr<QSemaphore> m_workerDone;
};
