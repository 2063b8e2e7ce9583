#pragma once

#include "core/jobs/JobError.h"
#include "core/sync/SyncProblem.h"

#include <QDialog>
#include <optional>

class JobRunner;
class JobStepList;
class KOVRADatabase;
class KOVRAMainServices;
class QProgressBar;
class QPushButton;
class QTreeView;

// The modal window of one synchronisation run: a step list (reload, then compare, per editable
// kind), a progress bar and Cancel. The run is a job on a database connection and a store
// connection of its own (SyncCompareJob), so the window stays live throughout; Cancel and Esc stop
// it at its next check, and the window closes once it has stopped.
//
// The window has no close box: it closes itself when the run has completed, was cancelled, or
// failed.
class frmSyncProcess : public QDialog
{
    Q_OBJECT
public:
    enum class Outcome {
        Completed,
        Cancelled,
        Failed,
    };

    frmSyncProcess(KOVRAMainServices &services, QWidget *parent = nullptr);
    ~frmSyncProcess() override;

    // Runs one synchronisation over the main window's current database: the compare, then the
    // results window when anything differs, else "Everything is in Sync". Only a run that
    // completed is recorded as "Synchronization" in the project's history: the compare job writes
    // the entry as its last step, and what writing it met is told after the results. True only
    // when the results window applied at least one change.
    static bool StartSync(KOVRAMainServices &services);

    // Before RunSteps: a run that completes writes the history's entry for comment, on a store
    // connection of the job's own, once the compare is done; no stop reaches the write.
    void RecordInHistory(const QString &comment) { m_historyComment = comment; }
    // What writing the entry met: its notices, then the error that kept it from being written.
    const OperationNotices &HistoryNotices() const { return m_historyNotices; }
    const std::optional<JobError> &HistoryError() const { return m_historyError; }

    // Shows the window modally and runs the steps. An error of a step closes the window first and
    // is reported afterwards.
    Outcome RunSteps();
    // The problems of a completed run, with the objects they were found among.
    const SyncProblems &Problems() const { return m_problems; }
    bool isRunning() const;

    QTreeView *stepList() const { return m_lvwSteps; }
    JobStepList *steps() const { return m_steps; }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void startRun();
    void finish(Outcome outcome);
    void showBar();

    KOVRADatabase *m_database;
    JobRunner *m_job;
    SyncProblems m_problems;
    Outcome m_outcome = Outcome::Completed;
    bool m_finished = false;
    std::optional<JobError> m_error;
    QString m_historyComment; // "": the run writes no history entry
    OperationNotices m_historyNotices;
    std::optional<JobError> m_historyError;
    // What the job hands back: the compare's problems and what writing the history's entry met.
    struct CompareRun
    {
        SyncProblems problems;
        OperationNotices historyNotices;
        std::optional<JobError> historyError;
    };
    QProgressBar *m_pbrCurrent;
    QTreeView *m_lvwSteps;
    JobStepList *m_steps;
    QPushButton *m_cmdCancel;
};
