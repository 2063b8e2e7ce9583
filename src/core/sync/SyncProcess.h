#pragma once

#include "core/database/KOVRADatabaseEvents.h"
#include "core/sync/SyncProblem.h"
#include "core/sync/SyncTexts.h"

#include <QList>
#include <QString>
#include <memory>

class KOVRAObjectSource;
class KOVRAVersionedItem;
class KOVRAObjectCollection;
class SyncStepSink;

// One step of a run: reload a kind's list from both sides ("SQLVSS"), or compare every object of
// the kind ("COMP").
struct SyncStep
{
    enum class Kind {
        Reload,
        Compare,
    };
    Kind kind = Kind::Reload;
    QString collectionType; // "StoredProcedures", ...
    QString text;           // "Find Stored Procedures in SQL and VSS"

    // The step line's key: "SQLVSS" or "COMP" followed by the collection type.
    QString key() const;
};

// One synchronisation run over the current database object: per editable kind, reload its list,
// then collect every object that exists on one side only or whose texts differ.
//
// The run is a step machine driven by its caller: RunSlice does work until the time budget is
// spent (at least one object, or one whole reload) and returns. The window runs it as a job
// (RunSyncCompare) on an object model of the job's own, off the window's thread.
//
// Errors of the model (a lost connection, a store that fails) leave RunSlice as exceptions; the
// run is then over and its problem list incomplete.
class SyncProcess : private KOVRADatabaseEvents
{
public:
    enum class State {
        Running,
        Completed,
        Cancelled,
    };

    SyncProcess(KOVRAObjectSource &database, SyncStepSink &sink);
    ~SyncProcess() override;
    SyncProcess(const SyncProcess &) = delete;
    SyncProcess &operator=(const SyncProcess &) = delete;

    // Two steps per editable kind, in the database object's order of kinds.
    const QList<SyncStep> &Steps() const { return m_steps; }
    static QList<SyncStep> BuildSyncSteps(const KOVRAObjectSource &database);
    State state() const { return m_state; }
    // Rows in step order and, within a kind, in the collection's order.
    const SyncProblems &Problems() const { return m_problems; }
    // What the run met on its way, in the order met, for the window to tell: what the store refused
    // while a kind's list was reloaded, and a store error met reading an object's text (which then
    // reads as none).
    const OperationNotices &Notices() const { return m_notices; }

    // Runs until budgetMs have passed or the run ended; true while work remains.
    bool RunSlice(qint64 budgetMs);
    // Runs every step at once (benchmarks, tests).
    void RunToEnd();

    // The bar and the running step's line for progress current of total; outside 1..total only the
    // maximum may change.
    void UpdateStepProgress(qint32 current, qint32 total, int step);

private:
    void beginStep();
    void completeStep();
    void compareObject(KOVRAVersionedItem &item);

    void RetrieveStatusChange(const QString &ObjectType, const QString &ObjectDisplayName, qint32 CurrentItemNumber,
                              qint32 TotalItems, bool &Cancel) override;
    void AddingStatusChange(const QString &, const QString &, qint32, qint32, bool &) override {}
    void CompletedCurrentStatus(const QString &, const QString &) override {}

    KOVRAObjectSource &m_database;
    SyncStepSink &m_sink;
    QList<SyncStep> m_steps;
    SyncProblems m_problems;
    OperationNotices m_notices;
    State m_state = State::Running;
    int m_step = 0;
    bool m_stepStarted = false;
    std::shared_ptr<KOVRAObjectCollection> m_collection;
    QList<std::shared_ptr<KOVRAVersionedItem>> m_items; // the compare step's objects
    int m_next = 0;                                     // the next of m_items to compare
    SyncTexts m_texts;                                  // both texts of the compare step's objects
    qint32 m_barMaximum = 0;
    qint32 m_barValue = 0;
};
