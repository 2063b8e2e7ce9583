#pragma once

#include <QDialog>

class QFormLayout;
class QLineEdit;

// The common body of the two login prompts: locked fields that say what the login is for, then
// the user name and the password, OK and Cancel. The window opens with the focus in the password;
// OK with an empty user name keeps it open; an empty password is accepted.
class LoginPromptDialog : public QDialog
{
    Q_OBJECT
public:
    // Shows the window modally. On OK, userName and password receive what was typed and the result
    // is true; otherwise both are left unchanged.
    bool GetUserNameAndPassword(QString &userName, QString &password);

    QLineEdit *userNameField() const { return m_txtUserName; }
    QLineEdit *passwordField() const { return m_txtPwd; }

protected:
    LoginPromptDialog(QWidget *parent, int helpContext);
    // Adds a locked, grey field that Tab skips.
    QLineEdit *addLockedField(const QString &objectName, const QString &label);
    // Call once the locked fields are added.
    void finishLayout();
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void cmdOKClick();

    QFormLayout *m_form;
    QLineEdit *m_txtUserName;
    QLineEdit *m_txtPwd;
    int m_helpContext;
    bool m_cancelled = true;
    QString m_acceptedUser;
    QString m_acceptedPassword;
};
