#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class BusyPointer;
class JobRunner;
class KOVRADatabase;
class KOVRAProject;
class KOVRAVSS;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The project wizard: five pages on which the user enters or changes one project's name and
// working folder, SQL Server and login, database, version store and login, and version-store
// project. A page is validated when the user leaves it with Next; Finished validates every page
// and only then writes the fields into the project record. The wizard stores nothing itself.
class frmProjectDetails : public QDialog
{
    Q_OBJECT
public:
    // The file pickers, replaceable so that no real file dialog is needed in tests.
    // caption, the starting file (or folder) and the name filter; "" when the user cancelled.
    using OpenFileDialog = std::function<QString(QWidget *parent, const QString &caption, const QString &startFile,
                                                 const QString &filter)>;
    // caption and the starting folder; the chosen folder, "" when the user cancelled.
    using FolderDialog = std::function<QString(QWidget *parent, const QString &caption, const QString &startFolder)>;
    // The version-store project picker on an open connection; "" when the user cancelled.
    using ProjectPicker = std::function<QString(QWidget *parent, const QString &currentFolder, KOVRAVSS &connection)>;

    // database answers whether another stored project has a name already.
    explicit frmProjectDetails(const KOVRADatabase &database, QWidget *parent = nullptr);
    ~frmProjectDetails() override;

    // A new project record (Sequence -1) when Finished succeeded, nullptr when the user cancelled.
    std::shared_ptr<KOVRAProject> newProject();
    // Edits prjToEdit itself. Returns it, updated, when Finished succeeded; nullptr when the user
    // cancelled, and then the record is unchanged.
    std::shared_ptr<KOVRAProject> EditProject(const std::shared_ptr<KOVRAProject> &prjToEdit);

    void setOpenFileDialog(OpenFileDialog dialog) { m_openFileDialog = std::move(dialog); }
    void setFolderDialog(FolderDialog dialog) { m_folderDialog = std::move(dialog); }
    void setProjectPicker(ProjectPicker picker) { m_projectPicker = std::move(picker); }

    static constexpr int kPageCount = 5;

    // True from Next or Finished until their validation has ended (a live test may be running).
    bool isChecking() const;

public slots:
    void reject() override;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    // Widgets (frmProjectDetailsPages.cpp).
    void buildPages();
    QGroupBox *newPage(int page, const QString &caption, const QString &explanation);
    QLineEdit *newLineEdit(const char *objectName);
    QToolButton *newBrowseButton(const char *objectName);
    void connectChangeTracking();

    // Navigation, transfer and pickers.
    void ResetWizard();
    void FillFromProject();
    void ShowStep(int lStep, bool bSetFocus);
    void writeRecord();
    std::shared_ptr<KOVRAProject> run();
    void cmdNextClick();
    void cmdBackClick();
    void cmdFinishedClick();
    void useWindowsAuthChanged(bool checked);
    void applyWindowsAuthState();
    void cmdSQLServerClick();
    void cmdVSSIniFileClick();
    void cmdWFBrowseClick();
    void cmdVSSProjectClick();
    void showServerList(bool shown);

    // Validation and live checks (frmProjectDetailsChecks.cpp). A validation checks pages page to
    // last in turn, the live tests as jobs, and calls valid when every page passed; it stops at the
    // first invalid page, which it shows with its message.
    void validatePages(int page, int last, std::function<void()> valid);
    bool checkFields(int page);
    void checkLive(int page, std::function<void(bool passed)> done);
    bool invalid(int page, const QString &message, QWidget *field);
    // done(accepted): the test passed, or the user chose to continue anyway.
    void CheckSQLConnection(std::function<void(bool)> done);
    void CheckVSSConnection(bool bInteractive, std::function<void(bool)> done);
    void FillDatabaseList(std::function<void()> done);
    // Runs one live test as a job; failed gets the error's text. A stopped test ends the validation.
    template <typename T>
    void runCheck(std::function<T()> work, std::function<void(T)> passed, std::function<void(const QString &)> failed);
    // A login test the user may overrule: when it passes, keep() takes the login into the fields;
    // when it fails, the user is asked whether to continue anyway (what: "database", "project").
    void runLoginCheck(std::function<bool()> test, const QString &what, std::function<void()> keep,
                       std::function<void(bool)> done);
    void setChecking(bool checking);
    QWidget *serverField() const;

    const KOVRADatabase &m_database;
    JobRunner *m_checks;
    std::unique_ptr<BusyPointer> m_busy;
    std::shared_ptr<KOVRAProject> m_project;
    bool m_cancelled = true;
    bool m_editing = false;
    bool m_changed = false;
    QString m_oldName;
    int m_currentPage = 1;
    bool m_serverListShown = false;
    std::array<QWidget *, kPageCount + 1> m_firstField{};

    OpenFileDialog m_openFileDialog;
    FolderDialog m_folderDialog;
    ProjectPicker m_projectPicker;

    QStackedWidget *m_pages = nullptr;
    std::array<QGroupBox *, kPageCount + 1> m_fraStep{};
    // Page 1
    QLineEdit *m_txtProjectName = nullptr;
    QLineEdit *m_txtWorkingFolder = nullptr;
    QToolButton *m_cmdWFBrowse = nullptr;
    // Page 2
    QLabel *m_lblSQLServer = nullptr;
    QLineEdit *m_txtSQLServer = nullptr;
    QComboBox *m_cboSQLServer = nullptr;
    QToolButton *m_cmdSQLServer = nullptr;
    QCheckBox *m_chkUseWindowsAuth = nullptr;
    QLabel *m_lblSQLUserName = nullptr;
    QLineEdit *m_txtSQLUsername = nullptr;
    QLabel *m_lblSQLPassword = nullptr;
    QLineEdit *m_txtSQLPassword = nullptr;
    // Page 3
    QComboBox *m_cboSQLDatabase = nullptr;
    QCheckBox *m_chkSQLStorePassword = nullptr;
    QLabel *m_lblSQLServerErrorLabel = nullptr;
    QLabel *m_lblSQLServerError = nullptr;
    QLabel *m_imgSqlServerError = nullptr;
    QLabel *m_imgSqlServerInfo = nullptr;
    // Page 4
    QLineEdit *m_txtVSSIniFile = nullptr;
    QToolButton *m_cmdVSSIniFile = nullptr;
    QLineEdit *m_txtVSSUserName = nullptr;
    QLineEdit *m_txtVSSPassword = nullptr;
    // Page 5
    QLineEdit *m_txtVSSProject = nullptr;
    QToolButton *m_cmdVSSProject = nullptr;
    QCheckBox *m_chkVSSStorePassword = nullptr;
    QLabel *m_lblVSSErrorLabel = nullptr;
    QLabel *m_lblVSSError = nullptr;
    QLabel *m_imgVSSError = nullptr;
    // Buttons
    QPushButton *m_cmdBack = nullptr;
    QPushButton *m_cmdNext = nullptr;
    QPushButton *m_cmdFinished = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
