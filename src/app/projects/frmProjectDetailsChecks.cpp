// The checks behind Next and Finished: one validation per page, the live tests of the SQL Server
// login and database and of the version-store login, and the filling of the database list. They
// read the fields and test with connections of their own; the record itself is not changed.
//
// The live tests run as jobs: the wizard stays live meanwhile, with its fields and Back, Next and
// Finished disabled, and Cancel (or Esc) stops the test and leaves the wizard on its page. A
// validation runs page after page; each live test continues it when its answer comes back.

#include "app/projects/frmProjectDetails.h"
#include "core/common/UserInterface.h"
#include "core/common/modFSO.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/jobs/JobRunner.h"
#include "core/projects/KOVRAProject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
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
    return UserInterface::current().MsgBox(prompt, Msg::YesNo | Msg::Critical, kInvalidData) == Msg::Yes;
}
} // namespace

QWidget *frmProjectDetails::serverField() const
{
    return m_serverListShown ? static_cast<QWidget *>(m_cboSQLServer) : static_cast<QWidget *>(m_txtSQLServer);
}

bool frmProjectDetails::invalid(int page, const QString &message, QWidget *field)
{
    if (!message.isEmpty())
        UserInterface::current().MsgBox(message, Msg::OKOnly | Msg::Exclamation, kInvalidData);
    ShowStep(page, false);
    field->setFocus();
    return false;
}

void frmProjectDetails::validatePages(int page, int last, std::function<void()> valid)
{
    if (!m_busy)
        m_busy = std::make_unique<BusyPointer>();
    for (; page <= last; ++page) {
        if (!checkFields(page)) {
            m_busy.reset();
            return;
        }
        if (page >= 2) {
            checkLive(page, [this, page, last, valid](bool passed) {
                if (passed)
                    validatePages(page + 1, last, valid);
                else
                    m_busy.reset();
            });
            return;
        }
    }
    m_busy.reset();
    valid();
}

bool frmProjectDetails::checkFields(int page)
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
        return true;
    }
    case 3:
        if (isBlank(m_cboSQLDatabase->currentText()))
            return invalid(3, QStringLiteral("No Database specified!"), m_cboSQLDatabase);
        return true;
    case 4:
        if (isBlank(m_txtVSSIniFile->text()))
            return invalid(4, QStringLiteral("No Ini File specified!"), m_txtVSSIniFile);
        if (!FileExists(m_txtVSSIniFile->text()))
            return invalid(4, QStringLiteral("The specified Ini File does not exist!"), m_txtVSSIniFile);
        if (isBlank(m_txtVSSUserName->text()))
            return invalid(4, QStringLiteral("No Username specified!"), m_txtVSSUserName);
        return true;
    case 5:
        if (isBlank(m_txtVSSProject->text()))
            return invalid(5, QStringLiteral("No Project specified!"), m_txtVSSProject);
        return true;
    default:
        return true;
    }
}

void frmProjectDetails::checkLive(int page, std::function<void(bool)> done)
{
    switch (page) {
    case 2:
        // The list's outcome shows on page 3; page 2 is valid whatever it is.
        FillDatabaseList([done] { done(true); });
        return;
    case 3:
        CheckSQLConnection([this, done](bool accepted) {
            if (!accepted)
                invalid(3, QString(), m_cboSQLDatabase);
            done(accepted);
        });
        return;
    case 4:
        // The outcome shows on page 5; page 4 is valid whatever it is.
        CheckVSSConnection(false, [done](bool) { done(true); });
        return;
    case 5:
        CheckVSSConnection(true, [this, done](bool accepted) {
            if (!accepted)
                invalid(5, QString(), m_txtVSSProject);
            done(accepted);
        });
        return;
    default:
        done(true);
    }
}

template <typename T>
void frmProjectDetails::runCheck(std::function<T()> work, std::function<void(T)> passed,
                                 std::function<void(const QString &)> failed)
{
    setChecking(true);
    m_checks->start([work = std::move(work)](JobContext &) { return work(); },
                    [this, passed = std::move(passed)](T result) {
                        setChecking(false);
                        passed(std::move(result));
                    },
                    [this, failed = std::move(failed)](const JobError &error) {
                        setChecking(false);
                        // A stopped test ends the validation on the page it was on.
                        if (error.code == JobErrorCode::Cancelled)
                            m_busy.reset();
                        else
                            failed(error.text);
                    });
}

void frmProjectDetails::runLoginCheck(std::function<bool()> test, const QString &what, std::function<void()> keep,
                                      std::function<void(bool)> done)
{
    runCheck<bool>(
        std::move(test),
        [keep, done](bool) {
            keep();
            done(true);
        },
        [what, keep, done](const QString &failure) {
            const bool accepted = continueAnyway(what, failure);
            if (accepted)
                keep();
            done(accepted);
        });
}

void frmProjectDetails::setChecking(bool checking)
{
    m_pages->setEnabled(!checking);
    if (checking) {
        for (QPushButton *button : {m_cmdBack, m_cmdNext, m_cmdFinished})
            button->setEnabled(false);
    } else {
        m_cmdFinished->setEnabled(true);
        ShowStep(m_currentPage, false);
    }
}

bool frmProjectDetails::isChecking() const
{
    return m_checks->isRunning() || m_busy != nullptr;
}

void frmProjectDetails::CheckSQLConnection(std::function<void(bool)> done)
{
    const QString server = m_txtSQLServer->text();
    const QString database = m_cboSQLDatabase->currentText();
    const bool winAuth = m_chkUseWindowsAuth->isChecked();
    const QString user = m_txtSQLUsername->text();
    const QString password = m_txtSQLPassword->text();

    // The test with the login's final password; the fields take the login the user confirmed.
    const auto finalCheck = [this, server, database, winAuth, done](const QString &user, const QString &password) {
        const auto keep = [this, user, password] {
            m_txtSQLUsername->setText(user);
            m_txtSQLPassword->setText(password);
        };
        runLoginCheck(
            [=] {
                KOVRASQL::ValidSQLDMOConnectionString(
                    {.server = server, .database = database, .login = user, .password = password, .trusted = winAuth});
                return true;
            },
            QStringLiteral("database"), keep, done);
    };

    // A login without a saved password is tried with the empty one first; when that fails, the
    // user is asked for the password.
    if (winAuth || m_chkSQLStorePassword->isChecked() || !password.isEmpty()) {
        finalCheck(user, password);
        return;
    }
    runCheck<bool>(
        [server, user] {
            KOVRASQL::ValidSQLDMOConnectionString({.server = server, .login = user});
            return true;
        },
        [finalCheck, user, password](bool) { finalCheck(user, password); },
        [finalCheck, server, database, user, password, done](const QString &) {
            QString typedUser = user;
            QString typedPassword = password;
            if (UserInterface::current().GetSQLUserNameAndPassword(server, database, typedUser, typedPassword))
                finalCheck(typedUser, typedPassword);
            else
                done(continueAnyway(QStringLiteral("database"), kPasswordNotEntered));
        });
}

void frmProjectDetails::CheckVSSConnection(bool bInteractive, std::function<void(bool)> done)
{
    const QString iniFile = m_txtVSSIniFile->text();
    QString user = m_txtVSSUserName->text();
    // Passwords are used exactly as typed: a blank may be part of one.
    QString password = m_txtVSSPassword->text();
    const auto test = [iniFile](const QString &user, const QString &password) {
        return std::function<bool()>([=] {
            KOVRAVSS::TestConnection(iniFile, user, password, QString());
            return true;
        });
    };

    if (!bInteractive) {
        for (QLabel *w : {m_lblVSSErrorLabel, m_lblVSSError, m_imgVSSError})
            w->hide();
        runCheck<bool>(test(user, password), [done](bool) { done(true); },
                       [this, done](const QString &failure) {
                           m_lblVSSError->setText(failure);
                           for (QLabel *w : {m_lblVSSErrorLabel, m_lblVSSError, m_imgVSSError})
                               w->show();
                           done(false);
                       });
        return;
    }

    // Without a saved or typed password the user is asked for one at once, rather than trying a
    // login with an empty password first.
    if (!m_chkVSSStorePassword->isChecked() && password.isEmpty() &&
        !UserInterface::current().GetVSSUserNameAndPassword(iniFile, user, password)) {
        done(continueAnyway(QStringLiteral("project"), kPasswordNotEntered));
        return;
    }
    const auto keep = [this, user, password] {
        m_txtVSSUserName->setText(user);
        m_txtVSSPassword->setText(password);
    };
    runLoginCheck(test(user, password), QStringLiteral("project"), keep, done);
}

void frmProjectDetails::FillDatabaseList(std::function<void()> done)
{
    for (QLabel *w : {m_lblSQLServerErrorLabel, m_lblSQLServerError, m_imgSqlServerError, m_imgSqlServerInfo})
        w->hide();
    const QString typed = m_cboSQLDatabase->currentText();
    m_cboSQLDatabase->clear();

    const QString server = m_txtSQLServer->text();
    const QString user = m_txtSQLUsername->text();
    const QString password = m_txtSQLPassword->text();
    const bool winAuth = m_chkUseWindowsAuth->isChecked();
    const bool listed = m_project->SQL()->SQLDMOInstalled();
    // The login is checked first; a failure of the list itself is shown in the same place.
    runCheck<QStringList>(
        [=] {
            KOVRASQL::ValidSQLDMOConnectionString(
                {.server = server, .login = user, .password = password, .trusted = winAuth});
            return listed ? KOVRASQL::DatabaseNames(server, user, password, winAuth) : QStringList();
        },
        [this, typed, listed, done](const QStringList &databases) {
            m_cboSQLDatabase->addItems(databases);
            if (!listed) {
                m_lblSQLServerErrorLabel->setText(QStringLiteral(
                    "NOTE: The database list could not be generated because the Microsoft SQLDMO component is "
                    "not installed on your machine. It is recommended that you install the Microsoft SQL "
                    "Server Client components."));
                for (QLabel *w : {m_lblSQLServerErrorLabel, m_imgSqlServerInfo})
                    w->show();
            }
            m_cboSQLDatabase->setEditText(typed);
            done();
        },
        [this, typed, done](const QString &failure) {
            m_lblSQLServerErrorLabel->setText(
                QStringLiteral("The Database list could not be filled due to the following error:"));
            m_lblSQLServerError->setText(failure);
            for (QLabel *w : {m_lblSQLServerErrorLabel, m_lblSQLServerError, m_imgSqlServerError})
                w->show();
            m_cboSQLDatabase->setEditText(typed);
            done();
        });
}

void frmProjectDetails::cmdVSSProjectClick()
{
    if (isChecking())
        return;
    // The store is opened as a job; the picker follows on the opened connection.
    auto connection = std::make_shared<KOVRAVSS>();
    const std::optional<KOVRAVSS::Login> login = connection->PrepareLogin({.iniFile = m_txtVSSIniFile->text(),
                                                                           .userName = m_txtVSSUserName->text(),
                                                                           .password = m_txtVSSPassword->text(),
                                                                           .project = QStringLiteral("$/"),
                                                                           .generalWorkingFolder = QString(),
                                                                           .ignorePasswordSetFlag = true});
    if (!login)
        return;
    // The window leaves the connection alone until the job hands it back opened.
    runCheck<bool>(
        [connection, login = *login] {
            connection->OpenOwnConnection(login);
            return true;
        },
        [this, connection](bool) {
            const QString chosen = m_projectPicker(this, m_txtVSSProject->text(), *connection);
            connection->CloseConnection();
            if (!chosen.isEmpty())
                m_txtVSSProject->setText(chosen);
            m_chkVSSStorePassword->setFocus();
        },
        [](const QString &failure) {
            UserInterface::current().MsgBox(failure, Msg::Exclamation,
                                            QStringLiteral("Cannot connect to Visual SourceSafe Database"));
        });
}
