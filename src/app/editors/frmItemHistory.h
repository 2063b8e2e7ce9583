#pragma once

#include <QDialog>

#include <memory>

class ItemHistoryModel;
class JobRunner;
struct ObjectOperationResult;
class KOVRAHistoryData;
class KOVRAVersionedItem;
class QFrame;
class QLabel;
class QToolButton;
class QTreeView;

// The modal history of one version-controlled object: its versions and labels newest first, the
// comment of the selected row, and the rollback to an older version. Row 1 is the newest entry;
// only a version row other than row 1 can be rolled back to.
class frmItemHistory : public QDialog
{
    Q_OBJECT
public:
    // Shows the history of the object; true when the user rolled it back (even when the window was
    // closed afterwards without further action).
    static bool ShowHistory(const std::shared_ptr<KOVRAVersionedItem> &historyObject);

    // The window for tests: set up, not shown, its list being loaded (isLoading).
    explicit frmItemHistory(std::shared_ptr<KOVRAVersionedItem> historyObject, QWidget *parent = nullptr);
    bool rolledBack() const { return m_rolledBack; }
    // Whether a rollback runs (a job): the window's commands wait until it has ended.
    bool isRollingBack() const;
    // Whether the list is being read (a job): the list and the commands but Close wait until it has
    // been read. A first read that fails is told and closes the window.
    bool isLoading() const;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    // Esc while a rollback runs stops it if it has not begun; the window stays until it has ended.
    void reject() override;
    // Closing while the list is read drops the read.
    void done(int result) override;

private:
    void SetupHistoryWindow();
    void LoadHistory();
    void RollbackSelectedVersion();
    void showHistory(const QList<std::shared_ptr<KOVRAHistoryData>> &history);
    void showRollback(const ObjectOperationResult &result);
    // Enables the commands that do not collide with a running job.
    void updateCommands();
    void RefreshHistoryDetails();
    void toggleLabels();
    int selectedRow() const;
    void selectRow(int row);

    std::shared_ptr<KOVRAVersionedItem> m_object;
    QList<std::shared_ptr<KOVRAHistoryData>> m_history;
    ItemHistoryModel *m_model;
    QTreeView *m_lvwHistory;
    QToolButton *m_cmdRollback;
    QToolButton *m_cmdLabel;
    QToolButton *m_cmdClose;
    QFrame *m_fraComment;
    QToolButton *m_cmdCommentBar;
    QLabel *m_lblCommentText;
    bool m_showLabels = true;
    bool m_rolledBack = false;
    bool m_commentBarExpanded = true;
    JobRunner *m_runner; // the rollback
    JobRunner *m_loader; // the list's read
    bool m_loaded = false;
};
