#include "app/connections/LoginPromptDialog.h"

#include "app/common/modDialogs.h"
#include "app/common/modGlobal.h"
#include "core/common/UserInterface.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMaxUserNameLength = 30;
}

LoginPromptDialog::LoginPromptDialog(QWidget *parent, int helpContext)
    : QDialog(parent), m_form(new QFormLayout), m_txtUserName(new QLineEdit(this)), m_txtPwd(new QLineEdit(this)),
      m_helpContext(helpContext)
{
    setWindowTitle(QStringLiteral("Connect to Database ..."));
    setModal(true);
    m_txtUserName->setObjectName(QStringLiteral("txtUserName"));
    m_txtPwd->setObjectName(QStringLiteral("txtPwd"));
    m_txtPwd->setEchoMode(QLineEdit::Password);
    // SQL Server accepts passwords of up to 128 characters; a shorter limit would lock users out.
    m_txtPwd->setMaxLength(128);
    SelectAllOnFocus(m_txtUserName);
    SelectAllOnFocus(m_txtPwd);
    ShowHelpOnF1InDialog(this, m_helpContext);
}

QLineEdit *LoginPromptDialog::addLockedField(const QString &objectName, const QString &label)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    edit->setPalette(pal);
    m_form->addRow(label, edit);
    return edit;
}

void LoginPromptDialog::finishLayout()
{
    auto *userLabel = new QLabel(QStringLiteral("&User Name:"), this);
    userLabel->setBuddy(m_txtUserName);
    auto *pwdLabel = new QLabel(QStringLiteral("&Password:"), this);
    pwdLabel->setBuddy(m_txtPwd);
    m_form->addRow(userLabel, m_txtUserName);
    m_form->addRow(pwdLabel, m_txtPwd);

    QDialogButtonBox *buttons = AddOKCancelButtons(this, [this] { cmdOKClick(); });
    auto *ok = buttons->findChild<QPushButton *>(QStringLiteral("cmdOK"));
    auto *cancel = buttons->findChild<QPushButton *>(QStringLiteral("cmdCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(buttons);
    // The tab order runs password, OK, Cancel, user name: the window opens in the password.
    setTabOrder(m_txtPwd, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, m_txtUserName);
    resize(360, sizeHint().height());
}

bool LoginPromptDialog::GetUserNameAndPassword(QString &userName, QString &password)
{
    // Typing is limited to 30 characters; a longer name handed in is still shown whole.
    m_txtUserName->setMaxLength(std::max<int>(kMaxUserNameLength, userName.size()));
    m_txtUserName->setText(userName);
    m_txtPwd->clear();
    m_cancelled = true;
    m_txtPwd->setFocus();
    exec();
    if (m_cancelled)
        return false;
    userName = m_acceptedUser;
    password = m_acceptedPassword;
    return true;
}

void LoginPromptDialog::cmdOKClick()
{
    if (m_txtUserName->text().isEmpty()) {
        UserInterface::current().MsgBox(QStringLiteral("User Name is missing"), Msg::Exclamation,
                                        QStringLiteral("Invalid Data"));
        m_txtUserName->setFocus();
        return;
    }
    m_cancelled = false;
    m_acceptedUser = m_txtUserName->text();
    m_acceptedPassword = m_txtPwd->text();
    accept();
}

void LoginPromptDialog::keyReleaseEvent(QKeyEvent *event)
{
    ShowHelpOnF1(event, m_helpContext);
    QDialog::keyReleaseEvent(event);
}
