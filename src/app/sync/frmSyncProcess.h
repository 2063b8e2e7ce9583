#pragma once

#include "core/sync/SyncProblem.h"
#include "core/sync/SyncStepSink.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <exception>
#include <memory>

class KOVRADatabase;
class KOVRAMainServices;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class SyncProcess;

// The modal window of one synchronisation run: a step list (reload, then compare, per editable
// kind), a progress bar and Cancel. The run goes in slices on the window's timer, so the window
// stays responsive; during a kind's reload, which is one call into the model, pending input is
// let through at the model's progress events so that Cancel is seen there too.
//
// The window has no close box: it closes itself when the run has completed, was cancelled, or
// failed.
class frmSyncProcess : public QDialog, private SyncStepSink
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
    // completed is recorded as "Synchronization" in the project's history. True only when the
    // results window applied at least one change.
    static bool StartSync(KOVRAMainServices &services);

    // Shows the window modally and runs the steps. An error of a step closes the window first and
    // is reported afterwards.
    Outcome RunSteps();
    const SyncProblems &Problems() const;

    QTreeView *stepList() const { return m_lvwSteps; }
    QStandardItemModel *steps() const { return m_steps; }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void reject() override;

private:
    void InitStepList();
    void tmrTimer();
    void finish(Outcome outcome);

    void SetStepStatus(int step, const QString &status, SyncStepImage image) override;
    void SetProgress(qint32 value, qint32 maximum, const QString &text) override;
    bool CancelRequested() override;

    KOVRADatabase *m_database;
    std::unique_ptr<SyncProcess> m_run;
    Outcome m_outcome = Outcome::Completed;
    bool m_cancelRequested = false;
    bool m_finished = false;
    std::exception_ptr m_error;
    QElapsedTimer m_sinceEvents;
    QTimer m_tmr;
    QProgressBar *m_pbrCurrent;
    QTreeView *m_lvwSteps;
    QStandardItemModel *m_steps;
    QPushButton *m_cmdCancel;
};
