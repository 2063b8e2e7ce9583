#pragma once

#include "core/database/KOVRADatabaseEvents.h"
#include "core/docgen/DocGenObject.h"
#include "core/docgen/DocGenScanner.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>

class DocGenModule;
class DocGenProject;
class DocGenStepSink;
class KOVRADatabase;

// Runs one documentation run without blocking the thread that owns the object model.
//
// The model is only touched on that thread: the kinds' reloads (GETOBJECTS steps, which give the
// event loop a turn on their progress events) and the reading of descriptions and field lines,
// done in slices of a few objects that each return to the event loop. The reference search
// (FINDOBJECTS steps) and the writer (START to END) run on a worker thread over the snapshot
// read before; their step reports reach the sink on the owner's thread through queued calls.
// Cancel() is honoured at the next progress event, slice or file; a cancelled run writes nothing.
class DocGenDriver : public QObject, private KOVRADatabaseEvents
{
    Q_OBJECT
public:
    enum class Outcome { Generated, Failed, Cancelled };

    // module nullptr: the complete document. The sink is used on this object's thread only.
    DocGenDriver(KOVRADatabase &database, DocGenProject &settings, DocGenModule *module, DocGenStepSink &sink,
                 QObject *parent = nullptr);
    ~DocGenDriver() override;

    // The run's kinds (the database object's editable kinds); errors reach the caller.
    const QList<DocGenKind> &Kinds();
    // Starts the run; Finished is emitted exactly once, later.
    void Start();
    void Cancel() { m_cancel = true; }
    bool CancelRequested() const { return m_cancel; }

signals:
    // After each change of the sink's state, so that a window can repaint.
    void Changed();
    void Finished(DocGenDriver::Outcome outcome, const QString &description);

private:
    using Stage = std::function<bool()>; // one slice on the owner's thread; true when the stage is done
    void runNext();
    void finish(Outcome outcome, const QString &description);
    void runOnWorker(std::function<void(DocGenStepSink &)> work);
    void addDetailStages(const std::function<QList<DocGenObjectPtr>()> &objects, bool useCurrentStep);

    void RetrieveStatusChange(const QString &ObjectType, const QString &ObjectDisplayName, qint32 CurrentItemNumber,
                              qint32 TotalItems, bool &Cancel) override;
    void AddingStatusChange(const QString &, const QString &, qint32, qint32, bool &Cancel) override
    {
        Cancel = Cancel || m_cancel;
    }
    void CompletedCurrentStatus(const QString &, const QString &) override {}

    KOVRADatabase &m_database;
    DocGenProject &m_settings;
    DocGenModule *m_module;
    DocGenStepSink &m_sink;
    QList<DocGenKind> m_kinds;
    bool m_kindsRead = false;
    DocGenUsedObjects m_used;
    QList<Stage> m_stages;
    std::atomic<bool> m_cancel{false};
    bool m_finished = false;
    bool m_listening = false;
    QThread *m_worker = nullptr;
    QString m_workerError;
    bool m_workerCancelled = false;
    QElapsedTimer m_sinceTurn;
};
