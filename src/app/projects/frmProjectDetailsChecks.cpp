// The checks behind Next and Finished: one validation per page, the live tests of the SQL Server
// login and database and of the version-store login, and the filling of the database list. They
// read the fields and use the record's connection objects only to test and to list; the record
// itself is not changed.

#include "app/projects/frmProjectDetails.h"
#include "core/common/UserInterface.h"
#include "core/common/modFSO.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/projects/KOVRAProject.h"
#include "platform/base/KovraError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
const QString kInvalidData = QStringLiteral("Invalid Data");
const QString kPasswordNotEntered = QStringLiteral("Password was not entered!");

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// The continue-anyway question after a failed live test; true when the user accepts.
bool continueAnyway(const QString &what, const QString &failure)
{
    const QString prompt =
        QStringLiteral("Could not connect to the specified %1. Would you like to continue anyway?").arg(what) +
        QStringLiteral("\nThe following error occured:\n") + failure;
    return UserInterface::current().MsgBox(prompt, Msg::YesNo + Msg::Critical, kInvalidData) == Msg::Yes;
}
} // namespace

QWidget *frmProjectDetails::serverField() const
{
    return m_serverListShown ? static_cast<QWidget *>(m_cboSQLServer) : static_cast<QWidget *>(m_txtSQLServer);
}

bool frmProjectDetails::invalid(int page, const QString &message, QWidget *field)
{
    if (!message.isEmpty())
        UserInterface::current().MsgBox(message, Msg::OKOnly + Msg::Exclamation, kInvalidData);
    ShowStep(page, false);
    field->setFocus();
    return false;
}

bool frmProjectDetails::ValidateStep(int page)
{
    switch (page) {
    case 1:
        if (isBlank(m_txtProjectName->text()))
            return invalid(1, QStringLiteral("No Project Name specified!"), m_txtProjectName);
        if (m_database.ProjectNameExists(m_txtProjectName->text(), m_oldName))
            return invalid(1, QStringLiteral("The specified Project Name already exists!"), m_txtProjectName);
        if (isBlank(m_txtWorkingFolder->text()))
            return invalid(1, QStringLiteral("No Working Folder specified!"), m_txtWorkingFolder);
        if (!FolderExists(m_txtWorkingFolder->text()))
            return invalid(1, QStringLiteral("The specified Working Folder does not exist!"), m_txtWorkingFolder);
        return true;
    case 2: {
        const QString server = m_serverListShown ? m_cboSQLServer->currentText() : m_txtSQLServer->text();
        if (isBlank(server))
            return invalid(2, QStringLiteral("No SQL Server specified!"), serverField());
        if (!m_chkUseWindowsAuth->isChecked() && isBlank(m_txtSQLUsername->text()))
            return invalid(2, QStringLiteral("No Username specified!"), m_txtSQLUsername);
        FillDatabaseList();
        return true;
    }
    case 3:
        if (isBlank(m_cboSQLDatabase->currentText()))
            return invalid(3, QStringLiteral("No Database specified!"), m_cboSQLDatabase);
        if (!CheckSQLConnection())
            return invalid(3, QString(), m_cboSQLDatabase);
        return true;
    case 4:
        if (isBlank(m_txtVSSIniFile->text()))
            return invalid(4, QStringLiteral("No Ini File specified!"), m_txtVSSIniFile);
        if (!FileExists(m_txtVSSIniFile->text()))
            return invalid(4, QStringLiteral("The specified Ini File does not exist!"), m_txtVSSIniFile);
        if (isBlank(m_txtVSSUserName->text()))
            return invalid(4, QStringLiteral("No Username specified!"), m_txtVSSUserName);
        // The outcome shows on page 5; page 4 is valid whatever it is.
        CheckVSSConnection(false);
        return true;
    case 5:
        if (isBlank(m_txtVSSProject->text()))
            return invalid(5, QStringLiteral("No Project specified!"), m_txtVSSProject);
        if (!CheckVSSConnection(true))
            return invalid(5, QString(), m_txtVSSProject);
        return true;
    default:
        return true;
    }
}

bool frmProjectDetails::CheckSQLConnection()
{
    const KOVRASQL &sql = *m_project->SQL();
    const QString server = m_txtSQLServer->text();
    const QString database = m_cboSQLDatabase->currentText();
    const bool winAuth = m_chkUseWindowsAuth->isChecked();
    QString user = m_txtSQLUsername->text();
    QString password = m_txtSQLPassword->text();
    QString failure;
    bool promptCancelled = false;

    // A login without a saved password is tried with the empty one first; when that fails, the
    // user is asked for the password.
    if (!winAuth && !m_chkSQLStorePassword->isChecked() && password.isEmpty()) {
        failure = sql.ValidSQLDMOConnectionString(server, user, QString(), QString(), false);
        if (!failure.isEmpty() &&
            !UserInterface::current().GetSQLUserNameAndPassword(server, database, user, password)) {
            failure = kPasswordNotEntered;
            promptCancelled = true;
        }
    }
    if (!promptCancelled)
        failure = sql.ValidSQLDMOConnectionString(server, user, password, database, winAuth);

    const bool accepted = failure.isEmpty() || continueAnyway(QStringLiteral("database"), failure);
    if (accepted && !promptCancelled) {
        m_txtSQLUsername->setText(user);
        m_txtSQLPassword->setText(password);
    }
    return accepted;
}

bool frmProjectDetails::CheckVSSConnection(bool bInteractive)
{
    KOVRAVSS &vss = *m_project->VSS();
    const QString iniFile = m_txtVSSIniFile->text();
    QString user = m_txtVSSUserName->text();
    // Passwords are used exactly as typed: a blank may be part of one.
    QString password = m_txtVSSPassword->text();

    if (!bInteractive) {
        for (QLabel *w : {m_lblVSSErrorLabel, m_lblVSSError, m_imgVSSError})
            w->hide();
        const QString failure = vss.TestConnection(iniFile, user, password, QString());
        if (failure.isEmpty())
            return true;
        m_lblVSSError->setText(failure);
        for (QLabel *w : {m_lblVSSErrorLabel, m_lblVSSError, m_imgVSSError})
            w->show();
        return false;
    }

    // Without a saved or typed password the user is asked for one at once, rather than trying a
    // login with an empty password first.
    QString failure;
    bool promptCancelled = false;
    if (!m_chkVSSStorePassword->isChecked() && password.isEmpty() &&
        !UserInterface::current().GetVSSUserNameAndPassword(iniFile, user, password)) {
        failure = kPasswordNotEntered;
        promptCancelled = true;
    }
    if (!promptCancelled)
        failure = vss.TestConnection(iniFile, user, password, QString());

    const bool accepted = failure.isEmpty() || continueAnyway(QStringLiteral("project"), failure);
    if (accepted && !promptCancelled) {
        m_txtVSSUserName->setText(user);
        m_txtVSSPassword->setText(password);
    }
    return accepted;
}

void frmProjectDetails::FillDatabaseList()
{
    BusyPointer busy;
    const KOVRASQL &sql = *m_project->SQL();
    for (QLabel *w : {m_lblSQLServerErrorLabel, m_lblSQLServerError, m_imgSqlServerError, m_imgSqlServerInfo})
        w->hide();
    const QString typed = m_cboSQLDatabase->currentText();
    m_cboSQLDatabase->clear();

    const QString server = m_txtSQLServer->text();
    const QString user = m_txtSQLUsername->text();
    const QString password = m_txtSQLPassword->text();
    const bool winAuth = m_chkUseWindowsAuth->isChecked();
    QString failure = sql.ValidSQLDMOConnectionString(server, user, password, QString(), winAuth);
    if (failure.isEmpty() && sql.SQLDMOInstalled()) {
        // The login was just accepted; a failure of the list itself is shown in the same place.
        try {
            m_cboSQLDatabase->addItems(sql.FindDatabases(server, user, password, winAuth).mid(1));
        } catch (const KovraError &e) {
            failure = e.description();
        }
    }
    if (!failure.isEmpty()) {
        m_lblSQLServerErrorLabel->setText(
            QStringLiteral("The Database list could not be filled due to the following error:"));
        m_lblSQLServerError->setText(failure);
        for (QLabel *w : {m_lblSQLServerErrorLabel, m_lblSQLServerError, m_imgSqlServerError})
            w->show();
    } else if (!sql.SQLDMOInstalled()) {
        m_lblSQLServerErrorLabel->setText(
            QStringLiteral("NOTE: The database list could not be generated because the Microsoft SQLDMO component is "
                           "not installed on your machine. It is recommended that you install the Microsoft SQL "
                           "Server Client components."));
        for (QLabel *w : {m_lblSQLServerErrorLabel, m_imgSqlServerInfo})
            w->show();
    }
    m_cboSQLDatabase->setEditText(typed);
}
