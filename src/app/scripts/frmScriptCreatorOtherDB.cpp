#include "app/scripts/BackgroundTask.h"
#include "app/scripts/DropDownComboBox.h"
#include "app/scripts/frmScriptCreator.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRASQL.h"
#include "core/database/KOVRADatabase.h"
#include "platform/base/KovraError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
const QString kWindowsAuthPlaceholder = QStringLiteral("(Windows authentication)");

struct DatabaseList
{
    QString loginError;
    QStringList names;
};

struct OtherServerCheck
{
    QString connectionError;
    bool supportsFunctions = false;
};
} // namespace

QWidget *frmScriptCreator::serverField() const
{
    return m_cboSQLServer->isVisibleTo(const_cast<frmScriptCreator *>(this)) ? static_cast<QWidget *>(m_cboSQLServer)
                                                                             : m_txtSQLServer;
}

void frmScriptCreator::setWaiting(bool waiting)
{
    m_waiting += waiting ? 1 : -1;
    m_lblOtherStatus->setText(m_waiting > 0 ? QStringLiteral("Asking the server ...") : QString());
    m_cmdSQLServer->setEnabled(m_waiting == 0);
    updateButtons();
}

void frmScriptCreator::cmdSQLServerClick()
{
    if (!KOVRASQL().SQLDMOInstalled() || m_waiting > 0)
        return;
    setWaiting(true);
    RunInBackground<QStringList>(
        this, [] { return OtherDatabase::FindServers(); },
        [this](const QStringList &servers, const QString &) {
            setWaiting(false);
            if (servers.isEmpty()) {
                m_txtSQLServer->setFocus();
                return;
            }
            const QString server = m_txtSQLServer->text();
            m_cboSQLServer->clear();
            m_cboSQLServer->addItems(servers);
            m_cboSQLServer->setCurrentText(server);
            m_txtSQLServer->hide();
            m_cboSQLServer->show();
            m_cboSQLServer->setFocus();
        });
}

void frmScriptCreator::chkUseWindowsAuthClick()
{
    const bool login = !m_chkUseWindowsAuth->isChecked();
    m_lblSQLUserName->setEnabled(login);
    m_txtSQLUsername->setEnabled(login);
    m_lblSQLPassword->setEnabled(login);
    m_txtSQLPassword->setEnabled(login);
    // The placeholder is only shown: the settings keep an empty user name for Windows
    // authentication.
    if (login && m_txtSQLUsername->text() == kWindowsAuthPlaceholder)
        m_txtSQLUsername->clear();
    else if (!login && m_txtSQLUsername->text().isEmpty())
        m_txtSQLUsername->setText(kWindowsAuthPlaceholder);
}

void frmScriptCreator::cboSQLDatabaseDropDown()
{
    const OtherDatabaseLogin login = otherLogin();
    if (m_databasesLoaded && (login.server != m_lastServer || m_txtSQLUsername->text() != m_lastUser ||
                              m_txtSQLPassword->text() != m_lastPassword || login.windowsAuth != m_lastWinAuth))
        m_databasesLoaded = false;
    if (m_databasesLoaded) {
        static_cast<DropDownComboBox *>(m_cboSQLDatabase)->openList();
        return;
    }
    if (m_waiting == 0)
        FillDatabaseList();
}

void frmScriptCreator::FillDatabaseList()
{
    const QString text = m_cboSQLDatabase->currentText();
    m_cboSQLDatabase->clear();
    const OtherDatabaseLogin login = otherLogin();
    auto remember = [this, login, text] {
        m_cboSQLDatabase->setCurrentText(text);
        m_lastServer = login.server;
        m_lastUser = m_txtSQLUsername->text();
        m_lastPassword = m_txtSQLPassword->text();
        m_lastWinAuth = login.windowsAuth;
        m_databasesLoaded = true;
    };
    if (login.server.isEmpty() || (!login.windowsAuth && login.user.isEmpty())) {
        remember();
        return;
    }
    m_fraSQLError->hide();
    setWaiting(true);
    RunInBackground<DatabaseList>(
        this,
        [login] {
            DatabaseList list;
            list.loginError = OtherDatabase::CheckLogin(login);
            if (list.loginError.isEmpty())
                list.names = OtherDatabase::FindDatabases(login);
            return list;
        },
        [this, remember](const DatabaseList &list, const QString &failure) {
            setWaiting(false);
            const QString error = failure.isEmpty() ? list.loginError : failure;
            if (error.isEmpty()) {
                m_cboSQLDatabase->addItems(list.names);
            } else {
                m_lblSQLServerErrorLabel->setText(
                    QStringLiteral("The database list could not be filled due to the following error:\n") +
                    KOVRASQL::FormatSQLError(error));
                m_fraSQLError->show();
            }
            remember();
            if (error.isEmpty() && m_cboSQLDatabase->isVisible())
                static_cast<DropDownComboBox *>(m_cboSQLDatabase)->openList();
        });
}

void frmScriptCreator::checkOtherDatabaseAndSearch()
{
    if (m_waiting > 0)
        return;
    const OtherDatabaseLogin login = otherLogin();
    setWaiting(true);
    RunInBackground<OtherServerCheck>(
        this,
        [login] {
            OtherServerCheck check;
            check.connectionError = OtherDatabase::TestConnection(login);
            if (check.connectionError.isEmpty())
                check.supportsFunctions = OtherDatabase::SupportsFunctions(login);
            return check;
        },
        [this](const OtherServerCheck &check, const QString &failure) {
            setWaiting(false);
            otherDatabaseChecked(failure.isEmpty() ? check.connectionError : failure, check.supportsFunctions);
        });
}

void frmScriptCreator::otherDatabaseChecked(const QString &error, bool otherSupportsFunctions)
{
    UserInterface &ui = UserInterface::current();
    if (!error.isEmpty()) {
        ui.MsgBox(QStringLiteral("Could not connect to specified database! The error was: \n") +
                      KOVRASQL::FormatSQLError(error),
                  Msg::Exclamation, QStringLiteral("Invalid Data"));
        m_cboSQLDatabase->setFocus();
        return;
    }
    const auto &projectSql = m_database.Project()->SQL();
    // A project connection that cannot answer gives no reason to warn.
    bool projectSupportsFunctions = false;
    try {
        projectSupportsFunctions = projectSql && projectSql->UserDefinedFunctionsAllowed();
    } catch (const KovraError &) {
    }
    if (projectSupportsFunctions && !otherSupportsFunctions &&
        ui.MsgBox(QStringLiteral("WARNING: The specified SQL Server does not support User Defined Functions! This "
                                 "could cause the script not to work when it is run on the specified database. Are "
                                 "you sure you want to continue?"),
                  Msg::YesNo | Msg::Question, QStringLiteral("Continue anyway?")) != Msg::Yes) {
        m_cboSQLDatabase->setFocus();
        return;
    }
    RunSearch();
}
