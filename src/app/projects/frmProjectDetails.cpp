#include "app/projects/frmProjectDetails.h"

#include "app/common/modDialogs.h"
#include "app/connections/frmVSSProjectBrowser.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/jobs/JobRunner.h"
#include "core/projects/KOVRAProject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {
constexpr int kHelpContext = 22;
const QString kWindowsAuthenticationName = QStringLiteral("(Windows authentication)");
} // namespace

frmProjectDetails::frmProjectDetails(const KOVRADatabase &database, QWidget *parent)
    : QDialog(parent), m_database(database), m_checks(new JobRunner(this))
{
    setObjectName(QStringLiteral("frmProjectDetails"));
    setModal(true);
    buildPages();
    connectChangeTracking();

    m_openFileDialog = [](QWidget *owner, const QString &caption, const QString &startFile, const QString &filter) {
        return QFileDialog::getOpenFileName(owner, caption, startFile, filter);
    };
    m_folderDialog = [](QWidget *owner, const QString &caption, const QString &startFolder) {
        return QFileDialog::getExistingDirectory(owner, caption, startFolder);
    };
    m_projectPicker = [](QWidget *owner, const QString &currentFolder, KOVRAVSS &connection) {
        frmVSSProjectBrowser picker(owner);
        return picker.GetFolder(currentFolder, connection);
    };
    ShowHelpOnF1InDialog(this, kHelpContext);
}

frmProjectDetails::~frmProjectDetails() = default;

std::shared_ptr<KOVRAProject> frmProjectDetails::newProject()
{
    m_project = std::make_shared<KOVRAProject>();
    m_editing = false;
    m_cancelled = true;
    ResetWizard();
    return run();
}

std::shared_ptr<KOVRAProject> frmProjectDetails::EditProject(const std::shared_ptr<KOVRAProject> &prjToEdit)
{
    m_project = prjToEdit;
    m_editing = true;
    m_cancelled = true;
    ResetWizard();
    FillFromProject();
    return run();
}

std::shared_ptr<KOVRAProject> frmProjectDetails::run()
{
    exec();
    m_checks->abandon();
    std::shared_ptr<KOVRAProject> result = m_cancelled ? nullptr : m_project;
    m_project.reset();
    return result;
}

void frmProjectDetails::ResetWizard()
{
    m_firstField = {nullptr, m_txtProjectName, m_txtSQLServer, m_cboSQLDatabase, m_txtVSSIniFile, m_txtVSSProject};
    ShowStep(1, false);
    for (QLineEdit *edit : {m_txtProjectName, m_txtWorkingFolder, m_txtSQLServer, m_txtSQLUsername, m_txtSQLPassword,
                            m_txtVSSIniFile, m_txtVSSUserName, m_txtVSSPassword, m_txtVSSProject})
        edit->clear();
    m_cboSQLDatabase->clear();
    m_cboSQLDatabase->setEditText(QString());
    for (QCheckBox *box : {m_chkUseWindowsAuth, m_chkSQLStorePassword, m_chkVSSStorePassword})
        box->setChecked(false);
    applyWindowsAuthState();
    for (QWidget *w : {static_cast<QWidget *>(m_lblSQLServerErrorLabel), static_cast<QWidget *>(m_lblSQLServerError),
                       static_cast<QWidget *>(m_imgSqlServerError), static_cast<QWidget *>(m_imgSqlServerInfo),
                       static_cast<QWidget *>(m_lblVSSErrorLabel), static_cast<QWidget *>(m_lblVSSError),
                       static_cast<QWidget *>(m_imgVSSError)})
        w->hide();
    setWindowTitle(QStringLiteral("Project Wizard - New Project"));
    showServerList(false);
    m_cmdSQLServer->setVisible(m_project->SQL()->SQLDMOInstalled());
    if (!m_editing)
        m_project->SetSequence(-1);
    m_changed = false;
    m_oldName.clear();
}

void frmProjectDetails::FillFromProject()
{
    const KOVRAProject &prj = *m_project;
    const KOVRASQL &sql = *prj.SQL();
    const KOVRAVSS &vss = *prj.VSS();
    m_oldName = prj.Name();
    m_txtProjectName->setText(prj.Name());
    m_txtWorkingFolder->setText(vss.GeneralWorkingFolder());
    m_txtSQLServer->setText(sql.Server());
    m_chkUseWindowsAuth->setChecked(sql.UseWinNTAuth());
    m_txtSQLUsername->setText(sql.UserName());
    m_txtSQLPassword->setText(sql.Password());
    m_chkSQLStorePassword->setChecked(sql.StorePassword());
    m_cboSQLDatabase->setEditText(sql.Database());
    m_txtVSSIniFile->setText(vss.IniFile());
    m_txtVSSUserName->setText(vss.UserName());
    m_txtVSSPassword->setText(vss.Password());
    m_txtVSSProject->setText(vss.Project());
    m_chkVSSStorePassword->setChecked(vss.StorePassword());
    setWindowTitle(QStringLiteral("Project Wizard - Project Details"));
    m_changed = false;
}

void frmProjectDetails::ShowStep(int lStep, bool bSetFocus)
{
    m_currentPage = lStep;
    m_pages->setCurrentWidget(m_fraStep[lStep]);
    if (bSetFocus && m_firstField[lStep])
        m_firstField[lStep]->setFocus();
    m_cmdBack->setEnabled(lStep >= 2);
    m_cmdNext->setEnabled(lStep < kPageCount);
    m_cmdNext->setDefault(m_cmdNext->isEnabled());
    m_cmdFinished->setDefault(!m_cmdNext->isEnabled());
}

void frmProjectDetails::writeRecord()
{
    KOVRAProject &prj = *m_project;
    KOVRASQL &sql = *prj.SQL();
    KOVRAVSS &vss = *prj.VSS();
    const bool winAuth = m_chkUseWindowsAuth->isChecked();
    prj.SetName(m_txtProjectName->text());
    sql.SetServer(m_txtSQLServer->text());
    sql.SetUseWinNTAuth(winAuth);
    sql.SetUserName(winAuth ? QString() : m_txtSQLUsername->text());
    sql.SetPassword(winAuth ? QString() : m_txtSQLPassword->text());
    sql.SetStorePassword(!winAuth && m_chkSQLStorePassword->isChecked());
    sql.SetDatabase(m_cboSQLDatabase->currentText());
    vss.SetIniFile(m_txtVSSIniFile->text());
    vss.SetUserName(m_txtVSSUserName->text());
    vss.SetPassword(m_txtVSSPassword->text());
    vss.SetProject(m_txtVSSProject->text());
    vss.SetStorePassword(m_chkVSSStorePassword->isChecked());
    vss.SetGeneralWorkingFolder(m_txtWorkingFolder->text());
}

void frmProjectDetails::cmdNextClick()
{
    if (isChecking())
        return;
    const int page = m_currentPage;
    validatePages(page, page, [this, page] {
        if (page < kPageCount)
            ShowStep(page + 1, true);
    });
}

void frmProjectDetails::cmdBackClick()
{
    if (m_currentPage > 1)
        ShowStep(m_currentPage - 1, true);
}

void frmProjectDetails::cmdFinishedClick()
{
    if (isChecking())
        return;
    validatePages(1, kPageCount, [this] {
        writeRecord();
        m_changed = false;
        m_cancelled = false;
        accept();
    });
}

void frmProjectDetails::reject()
{
    // Cancel (or Esc) while a live test runs stops the test; the wizard stays on its page.
    if (m_checks->isRunning()) {
        m_checks->abandon();
        return;
    }
    if (m_changed && UserInterface::current().MsgBox(
                         QStringLiteral("Are you sure you want to exit without saving the changes made?"),
                         Msg::YesNo | Msg::Question, QStringLiteral("Discard Changes?")) != Msg::Yes)
        return;
    QDialog::reject();
}

void frmProjectDetails::applyWindowsAuthState()
{
    const bool login = !m_chkUseWindowsAuth->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_txtSQLUsername), static_cast<QWidget *>(m_txtSQLPassword),
                       static_cast<QWidget *>(m_lblSQLUserName), static_cast<QWidget *>(m_lblSQLPassword)})
        w->setEnabled(login);
    m_chkSQLStorePassword->setVisible(login);
}

void frmProjectDetails::useWindowsAuthChanged(bool checked)
{
    applyWindowsAuthState();
    m_changed = true;
    if (!checked) {
        if (m_txtSQLUsername->text() == kWindowsAuthenticationName)
            m_txtSQLUsername->clear();
        m_txtSQLUsername->setFocus();
    }
}

void frmProjectDetails::showServerList(bool shown)
{
    m_serverListShown = shown;
    m_cboSQLServer->setVisible(shown);
    m_txtSQLServer->setVisible(!shown);
    QWidget *field = shown ? static_cast<QWidget *>(m_cboSQLServer) : static_cast<QWidget *>(m_txtSQLServer);
    m_lblSQLServer->setBuddy(field);
    m_firstField[2] = field;
}

void frmProjectDetails::cmdSQLServerClick()
{
    const KOVRASQL &sql = *m_project->SQL();
    if (!sql.SQLDMOInstalled())
        return;
    BusyPointer busy;
    const QStringList servers = KOVRASQL::ServerNames();
    if (servers.isEmpty()) {
        m_txtSQLServer->setFocus();
        return;
    }
    const QString current = m_serverListShown ? m_cboSQLServer->currentText() : m_txtSQLServer->text();
    m_cboSQLServer->clear();
    m_cboSQLServer->addItems(servers);
    m_cboSQLServer->setEditText(current);
    showServerList(true);
    m_cboSQLServer->setFocus();
}

void frmProjectDetails::cmdVSSIniFileClick()
{
    const QString start = m_txtVSSIniFile->text().isEmpty() ? QStringLiteral("srcsafe.ini") : m_txtVSSIniFile->text();
    const QString chosen =
        m_openFileDialog(this, QStringLiteral("Select the Microsoft Visual SourceSafe Database File (srcsafe.ini)"),
                         start, QStringLiteral("Microsoft Visual SourceSafe Database Files (srcsafe.ini)"));
    if (!chosen.isEmpty())
        m_txtVSSIniFile->setText(chosen);
    m_txtVSSUserName->setFocus();
}

void frmProjectDetails::cmdWFBrowseClick()
{
    const QString chosen = m_folderDialog(
        this, QStringLiteral("Select the Working Folder (the filename will be ignored)"), m_txtWorkingFolder->text());
    if (!chosen.isEmpty())
        m_txtWorkingFolder->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
    m_txtWorkingFolder->setFocus();
}

void frmProjectDetails::keyReleaseEvent(QKeyEvent *event)
{
    ShowHelpOnF1(event, kHelpContext);
    QDialog::keyReleaseEvent(event);
}
