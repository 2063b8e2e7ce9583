#pragma once

#include "app/connections/LoginPromptDialog.h"

// Asks for the login and password of a SQL Server connection when none is stored.
class frmSQLPassword : public LoginPromptDialog
{
    Q_OBJECT
public:
    explicit frmSQLPassword(QWidget *parent = nullptr);

    bool GetUserNameAndPassword(const QString &strServer, const QString &strDatabase, QString &strUsername,
                                QString &strPassword);

private:
    QLineEdit *m_txtServer;
    QLineEdit *m_txtDatabase;
};
