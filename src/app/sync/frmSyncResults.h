#pragma once

#include "core/sync/SyncProblem.h"

#include <QDialog>
#include <memory>

class KOVRADatabase;
class KOVRAMainServices;
class JobRunner;
class KOVRAObjectSource;
class QProgressBar;
class QPushButton;
class QTableView;
class SyncResultsModel;
struct SyncApplyOutcome;

// The modal window in which the user chooses, object by object, which side is made like the other,
// and applies the choice. Rows whose action succeeded leave the grid; failed rows stay with their
// direction, so Apply again retries them.
//
// Apply runs as a job on the objects' own connections, off the window's thread: the window stays
// live and shows its progress; the grid and the buttons take no input meanwhile, and Cancel stops
// the run between two objects. When it ends, the rows applied leave the grid and the messages the
// objects told are shown in the order told.
class frmSyncResults : public QDialog
{
    Q_OBJECT
public:
    frmSyncResults(KOVRAMainServices &services, const SyncProblems &problems, QWidget *parent = nullptr);
    ~frmSyncResults() override;

    // Shows the problems modally; true when at least one action succeeded.
    static bool ShowSyncProblems(KOVRAMainServices &services, const SyncProblems &problems);

    bool ChangesApplied() const { return m_bChangesApplied; }
    bool Applying() const;
    SyncResultsModel *model() const { return m_model; }
    QTableView *grid() const { return m_grd; }

    // Asks before dropping or removing objects, then applies every chosen action.
    void cmdApplyClick();
    // The side-by-side view of the selected row's two texts.
    void cmdDiffClick();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    KOVRAObjectSource &objects() const;
    void SetupGrid();
    void applied(const SyncApplyOutcome &outcome);
    void finishApply();
    void setApplying(bool applying);
    // False when the user wants to keep the window open although rows remain.
    bool confirmClose();

    KOVRAMainServices &m_services;
    KOVRADatabase *m_database;
    // The objects the problems were found among.
    std::shared_ptr<KOVRAObjectSource> m_objects;
    bool m_bChangesApplied = false;
    bool m_closing = false;
    JobRunner *m_job;
    SyncResultsModel *m_model;
    QTableView *m_grd;
    QPushButton *m_cmdInSQL;
    QPushButton *m_cmdInVSS;
    QPushButton *m_cmdDiff;
    QPushButton *m_cmdApply;
    QPushButton *m_cmdClose;
    QPushButton *m_cmdCancel;
    QProgressBar *m_pbrSync;
};
