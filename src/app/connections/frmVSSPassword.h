#pragma once

#include "app/connections/LoginPromptDialog.h"

// Asks for the user name and password of a version store when none is stored.
class frmVSSPassword : public LoginPromptDialog
{
    Q_OBJECT
public:
    explicit frmVSSPassword(QWidget *parent = nullptr);

    bool GetUserNameAndPassword(const QString &strIniFile, QString &strUsername, QString &strPassword);

private:
    QLineEdit *m_txtIniFile;
};
