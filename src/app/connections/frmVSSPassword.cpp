#include "app/connections/frmVSSPassword.h"

#include <QLineEdit>

frmVSSPassword::frmVSSPassword(QWidget *parent) : LoginPromptDialog(parent, 11)
{
    setObjectName(QStringLiteral("frmVSSPassword"));
    m_txtIniFile = addLockedField(QStringLiteral("txtIniFile"), QStringLiteral("Ini File:"));
    finishLayout();
}

bool frmVSSPassword::GetUserNameAndPassword(const QString &strIniFile, QString &strUsername, QString &strPassword)
{
    m_txtIniFile->setText(strIniFile);
    return LoginPromptDialog::GetUserNameAndPassword(strUsername, strPassword);
}
