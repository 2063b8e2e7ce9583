#pragma once

#include "app/common/KOVRAChildWindow.h"
#include "core/editors/PermissionEditorState.h"

#include <QWidget>

#include <memory>
#include <optional>

class JobRunner;
class KOVRADatabase;
class KOVRAMainServices;
class KOVRAPermissions;
class PermissionTableModel;
class QTableView;

// What the permission editor does with unsaved changes when it closes (the user's setting).
enum class PermissionCloseSetting : qint16 {
    Ask = 0,
    Discard = 1,
    Save = 2,
};

// The editor window in which the user sets which roles and users hold which rights on one database
// object: a grid of grantees by rights, each right cell stepped through none, grant and deny by a
// click or by Enter or Space, with undo and redo. Nothing reaches the database before a save, and a
// save writes only the cells that changed, in one transaction.
class frmEditObjectPermissions : public QWidget, public KOVRAChildWindow
{
    Q_OBJECT
public:
    // What a save does after the statements took effect.
    enum class AfterSave {
        ReportAndReload, // the success message, then the grid is read again from the database
        Quiet,           // nothing more (a save while closing)
    };

    explicit frmEditObjectPermissions(KOVRAMainServices &main, QWidget *parent = nullptr);
    ~frmEditObjectPermissions() override;

    // Keeps the database object and the object and shows the window in the main window, its grid
    // disabled while the object's permissions are read as a job on a connection of its own. When
    // the read fails the window closes and the error is told; closing the window meanwhile drops
    // the read. Errors of a read that needs no server reach the caller; the window is then not
    // shown.
    void EditObjectPermissions(KOVRADatabase *sdbCurrent, std::shared_ptr<KOVRAObjectItem> objToOpen);

    // Save as the user starts it: the changed cells are written as a job with a connection of its own, the window
    // staying live meanwhile with its grid and its save, undo and redo disabled. The outcome shows
    // when the job ends (the success message and the grid read again, or the error after the
    // rollback; the window then keeps its changes and its undo list). An object no longer in the
    // database is left alone and the window stays changed. Closing the window by force, or destroying it, cancels the
    // save: the transaction is rolled back and no permission changes.
    void startSave();
    bool isSaving() const { return m_savingNow; }
    // Whether the grid is being read (at the opening or by Load) as a job: the grid, save, undo and
    // redo wait.
    bool isLoading() const { return m_loadingNow; }

    // KOVRAChildWindow
    QWidget *widget() override { return this; }
    ChildFormType FormType() const override { return ChildFormType::PermissionEditor; }
    QString ObjectTag() const override;
    QString ObjectKey() const override;
    std::shared_ptr<KOVRAObjectItem> CurrentObject() const override { return m_object; }
    QString CurrentIcon() const override { return QStringLiteral("PERMISSIONS"); }
    bool CanSaveFile() const override { return m_state.Changed() && !m_savingNow && !m_loadingNow; }
    bool HasUnsavedChanges() const override { return m_state.Changed(); }
    bool CanCopy() const override;
    bool CanUndo() const override { return m_state.CanUndo() && !m_savingNow && !m_loadingNow; }
    bool CanRedo() const override { return m_state.CanRedo() && !m_savingNow && !m_loadingNow; }
    QString OpenFileText() const override { return QStringLiteral("Load"); }
    QString SaveFileText() const override { return QStringLiteral("Save Permissions"); }
    void RefreshCaption() override;
    bool CloseItem(CloseMode mode = CloseMode::AskToSave) override;
    bool QueryClose() override;
    void CancelClose() override { m_closeConfirmed = false; }
    // Saves with the success message and the reload; errors are reported to the user.
    void SaveText() override;
    void CopyText() override;
    void Undo() override;
    void Redo() override;
    // Reads the permissions again; unsaved changes are dropped without a question. The read runs as
    // a job on a connection of its own while the window stays live; closing the window drops it.
    void GetLatestVersion() override;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void LoadPermissions();
    void showPermissions(std::shared_ptr<KOVRAPermissions> permissions);
    // Decides what happens to unsaved changes before a close; false keeps the window open (for
    // now, when a save started: the window closes itself once it is done).
    bool QuerySaveChanges();
    // The save a close asked for, as a job; false.
    bool startSaveOnClose();
    void startSaveJob(AfterSave after);
    void CyclePermission(int row, int col);
    void showUndoRecord(const std::optional<PermissionUndoRecord> &record);
    void storeWindowSize();
    // The window the main window shows: the frame around this widget when there is one.
    QWidget *outerWindow();

    KOVRAMainServices &m_main;
    KOVRADatabase *m_db = nullptr;
    std::shared_ptr<KOVRAObjectItem> m_object;
    std::shared_ptr<KOVRAPermissions> m_permissions;
    PermissionEditorState m_state;
    PermissionTableModel *m_model;
    QTableView *m_grid;
    // After the statements of a save took effect (changed: there were any). reread: the grid's new
    // state as a save job read it; without it the window reads it.
    void afterSaved(bool changed, AfterSave after, std::shared_ptr<KOVRAPermissions> reread = nullptr);
    // What a save job hands back: changed unset when the object is gone from the database (nothing
    // was done).
    struct SavedPermissions
    {
        std::optional<bool> changed;
        std::shared_ptr<KOVRAPermissions> reread;
    };
    void setSaving(bool saving);
    // The list to read the grid's state into: the same object and list settings as the grid's.
    std::shared_ptr<KOVRAPermissions> listToReadAgain() const;
    void startLoad();
    enum class ReadKind {
        First, // the window's opening read: a failure closes the window
        Again, // Load: a failure leaves the grid as it was
    };
    // Reads the list (configured, not read) as a job and shows it; a list with nothing to ask the
    // server is read at once by the object (LoadPermissions).
    void startRead(std::shared_ptr<KOVRAPermissions> list, ReadKind kind);
    void setLoading(bool loading);

    JobRunner *m_saving;
    bool m_savingNow = false;
    bool m_closeAfterSave = false; // the running save was chosen on closing the window
    JobRunner *m_loading = nullptr;
    bool m_loadingNow = false;
    bool m_closeConfirmed = false;
    bool m_closed = false;
};
