#include "app/common/modDialogs.h"

#include "core/common/Guard.h"
#include "core/common/UserInterface.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>

QDialogButtonBox *AddOKCancelButtons(QDialog *dialog, std::function<void()> onOK)
{
    auto *buttons = new QDialogButtonBox(dialog);
    auto *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    QObject::connect(ok, &QPushButton::clicked, dialog, [onOK = std::move(onOK)] { Guard(onOK); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return buttons;
}

void ShowHelpOnF1(const QKeyEvent *event, int contextId)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier)
        UserInterface::current().ShowHelp(contextId);
}
