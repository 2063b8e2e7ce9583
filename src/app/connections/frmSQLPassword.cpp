#include "app/connections/frmSQLPassword.h"

#include <QLineEdit>

frmSQLPassword::frmSQLPassword(QWidget *parent) : LoginPromptDialog(parent, 11)
{
    setObjectName(QStringLiteral("frmSQLPassword"));
    m_txtServer = addLockedField(QStringLiteral("txtServer"), QStringLiteral("Server:"));
    m_txtDatabase = addLockedField(QStringLiteral("txtDatabase"), QStringLiteral("Database:"));
    finishLayout();
}

bool frmSQLPassword::GetUserNameAndPassword(const QString &strServer, const QString &strDatabase, QString &strUsername,
                                            QString &strPassword)
{
    m_txtServer->setText(strServer);
    m_txtDatabase->setText(strDatabase);
    return LoginPromptDialog::GetUserNameAndPassword(strUsername, strPassword);
}
