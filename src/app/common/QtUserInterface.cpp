#include "app/common/QtUserInterface.h"

#include "app/common/CommandIcons.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>

namespace {
// A message box sizes itself to its text only, and the window system then cuts a longer title
// ("Rollbac...ccessful"). A spacer as wide as the title bar needs (the title in the title bar's
// font, the window's icon and its buttons) keeps the whole title readable.
void widenToTitle(QMessageBox &box)
{
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 5 * bar + 24;
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
} // namespace

QWidget *QtUserInterface::parentWindow()
{
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

Msg::Result QtUserInterface::MsgBox(const QString &prompt, Msg::Styles style, const QString &title)
{
    QMessageBox box(parentWindow());
    box.setText(prompt);
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("KOVRA") : title);
    switch (style.toInt() & Msg::kIconMask) {
    case Msg::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case Msg::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Msg::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Msg::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Choice
    {
        QMessageBox::StandardButton button;
        Msg::Result result;
        DialogCommand command;
    };
    const Choice ok{QMessageBox::Ok, Msg::OK, DialogCommand::OK};
    const Choice cancel{QMessageBox::Cancel, Msg::Cancel, DialogCommand::Cancel};
    const Choice yes{QMessageBox::Yes, Msg::Yes, DialogCommand::Yes};
    const Choice no{QMessageBox::No, Msg::No, DialogCommand::No};
    const Choice retry{QMessageBox::Retry, Msg::Retry, DialogCommand::Retry};
    QList<Choice> choices;
    switch (style.toInt() & Msg::kButtonsMask) {
    case Msg::OKCancel:
        choices = {ok, cancel};
        break;
    case Msg::AbortRetryIgnore:
        choices = {{QMessageBox::Abort, Msg::Abort, DialogCommand::Abort},
                   retry,
                   {QMessageBox::Ignore, Msg::Ignore, DialogCommand::Ignore}};
        break;
    case Msg::YesNoCancel:
        choices = {yes, no, cancel};
        break;
    case Msg::YesNo:
        choices = {yes, no};
        break;
    case Msg::RetryCancel:
        choices = {retry, cancel};
        break;
    default:
        choices = {ok};
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice &c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    for (const Choice &c : choices)
        box.button(c.button)->setIcon(CommandIcon(c.command));
    const int defaultIndex = (style.toInt() & Msg::kDefaultButtonMask) >> 8;
    if (defaultIndex < choices.size())
        box.setDefaultButton(choices[defaultIndex].button);

    widenToTitle(box);

    // The hourglass must not hide the pointer while the user answers.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int pressed = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    for (const Choice &c : choices)
        if (c.button == pressed)
            return c.result;
    // Closed by its frame or Esc: the cancel answer where there is one.
    for (const Choice &c : choices)
        if (c.result == Msg::Cancel || c.result == Msg::No)
            return c.result;
    return choices.first().result;
}

bool QtUserInterface::InputBox(const QString &prompt, const QString &title, QString &text)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parentWindow(), title, prompt, QLineEdit::Normal, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

bool QtUserInterface::genericLogin(const QString &title, const QString &place, QString &user, QString &password)
{
    QDialog dialog(parentWindow());
    dialog.setWindowTitle(title);
    auto *form = new QFormLayout(&dialog);
    auto *placeEdit = new QLineEdit(place, &dialog);
    placeEdit->setReadOnly(true);
    auto *userEdit = new QLineEdit(user, &dialog);
    auto *passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Connect to:"), placeEdit);
    form->addRow(QStringLiteral("&User Name:"), userEdit);
    form->addRow(QStringLiteral("&Password:"), passwordEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setIcon(CommandIcon(DialogCommand::OK));
    buttons->button(QDialogButtonBox::Cancel)->setIcon(CommandIcon(DialogCommand::Cancel));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    passwordEdit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = userEdit->text();
    password = passwordEdit->text();
    return true;
}

bool QtUserInterface::GetSQLUserNameAndPassword(const QString &server, const QString &database, QString &userName,
                                                QString &password)
{
    if (m_sqlLogin)
        return m_sqlLogin(server, database, userName, password);
    return genericLogin(QStringLiteral("Connect to Database ..."), server + QLatin1Char('/') + database, userName,
                        password);
}

bool QtUserInterface::GetVSSUserNameAndPassword(const QString &iniFile, QString &userName, QString &password)
{
    if (m_vssLogin)
        return m_vssLogin(iniFile, QString(), userName, password);
    return genericLogin(QStringLiteral("Connect to Database ..."), iniFile, userName, password);
}

void QtUserInterface::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void QtUserInterface::ShowHelp(int contextId)
{
    if (m_help)
        m_help(contextId);
}

bool QtUserInterface::CanOpenUrls()
{
    // Qt hands links to xdg-open on a Linux desktop; without it nothing can open them.
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

bool QtUserInterface::OpenUrl(const QString &url)
{
    return QDesktopServices::openUrl(QUrl(url));
}
