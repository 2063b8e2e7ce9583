#pragma once

#include "app/common/KOVRAChildWindow.h"
#include "app/editors/SQLTextEditor.h"
#include "core/query/QueryRunner.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

class KOVRADatabase;
class KOVRAMainServices;
class QAction;
class QLabel;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;

class multiGrid;

// The SQL query window: free SQL in an editor above, the results of parsing or executing it
// (the selection, or the whole text without one) in a results pane below that is hidden until
// the first run. It edits no database object and offers no version-control command; its text
// lives in the window and in the ".sql" files the user opens and saves. It keeps no work file of
// its own, so two query windows never share a file.
//
// Runs go to a worker (multiGrid); the window stays usable while they run, shows the elapsed
// time and the rows received in its status bar, and Cancel stops the run. Alt+X executes; every
// other key press and release goes first to the main window's shortcuts with help context 56.
class frmSQLQuery : public QWidget, public KOVRAChildWindow
{
    Q_OBJECT
public:
    // Whether a successful save is confirmed with a message.
    enum class SaveConfirmation { Show, Silent };

    static constexpr int kHelpContext = 56;

    explicit frmSQLQuery(KOVRAMainServices &services, QWidget *parent = nullptr);
    ~frmSQLQuery() override;

    // Opens the window on the database object and shows it in the main window.
    void OpenSQLQuery(KOVRADatabase *sdbCurrent);

    QWidget *widget() override { return this; }
    ChildFormType FormType() const override { return ChildFormType::SQLQuery; }
    QString ObjectTag() const override { return QString(); }
    QString ObjectKey() const override { return QString(); }
    QString CurrentIcon() const override { return QStringLiteral("SQLQUERY"); }

    bool CanOpenFile() const override { return true; }
    bool CanSaveFile() const override { return true; }
    bool CanCut() const override { return m_txtSQL->CanCut(); }
    bool CanCopy() const override { return m_txtSQL->CanCopy(); }
    bool CanPaste() const override { return m_txtSQL->CanPaste(); }
    bool CanUndo() const override { return m_txtSQL->CanUndo(); }
    bool CanRedo() const override { return m_txtSQL->CanRedo(); }
    bool CanFind() const override { return true; }
    bool CanReplace() const override { return true; }

    QString OpenFileText() const override { return QStringLiteral("Open"); }
    QString SaveFileText() const override { return QStringLiteral("Save"); }

    void RefreshCaption() override;
    bool CloseItem(CloseMode mode = CloseMode::AskToSave) override;
    bool QueryClose() override;
    void CancelClose() override { m_closeConfirmed = false; }

    void OpenText() override;
    void SaveText() override { SaveText(SaveConfirmation::Show); }
    // False when no file was chosen or the file could not be written.
    bool SaveText(SaveConfirmation confirmation);
    void CutText() override;
    void CopyText() override;
    void PasteText() override;
    void Undo() override;
    void Redo() override;
    void Find() override;
    void FindNext() override;
    void FindPrevious() override;
    void Replace() override;
    void SetFocusOfChild() override;

    void ParseQueryText();
    void ExecuteQueryText();
    void CancelQuery();
    void ShowResultsPanel(bool bShow);

    SQLTextEditor *Editor() const { return m_txtSQL; }
    multiGrid *Results() const { return m_grdResults; }
    QString FileName() const { return m_fileName; }
    QString StatusText() const;

protected:
    // The file dialogs; "" when the user cancels.
    virtual QString ChooseOpenFileName(const QString &strDefault);
    virtual QString ChooseSaveFileName(const QString &strDefault);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void InitQueryWindow();
    void RestoreWindowSize();
    void SetStatusText(const QString &text);
    bool QuerySaveChanges();
    // True when the key was used here or by the main window's shortcuts.
    bool previewKey(QKeyEvent *event);
    void runStarted();
    void runFinished(const QueryOutcome &outcome);
    void showRunFigures(qint64 elapsedMs);
    void runQueryText(QueryMode mode);
    QString queryText() const;

    KOVRAMainServices &m_services;
    KOVRADatabase *m_database = nullptr;
    QString m_caption;
    bool m_loading = false;
    QString m_fileName;
    bool m_splitterPlaced = false;
    bool m_editorHasFocus = false;
    bool m_closeConfirmed = false;
    bool m_closeReported = false;

    QToolBar *m_tbrQuery;
    QAction *m_actParse;
    QAction *m_actExecute;
    QAction *m_actCancel;
    QAction *m_actPanel;
    QSplitter *m_splitter;
    SQLTextEditor *m_txtSQL;
    multiGrid *m_grdResults;
    QToolButton *m_cmdSplit;
    QStatusBar *m_picStatusBar;
    QLabel *m_status;
    QLabel *m_figures;
    QLabel *m_caret;
    QTimer *m_runTimer;
    QElapsedTimer m_runClock;
    qint64 m_runRows = 0;
    bool m_keyFromEditor = false;
};

// The route of the main window's "new SQL query window" command.
KOVRAChildWindow *OpenSQLQueryWindow(KOVRAMainServices &services);
