#include "app/editors/frmEditObjectTextSavePrompt.h"

#include "app/common/modDialogs.h"
#include "core/common/UserInterface.h"
#include "core/database/KOVRADatabase.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
constexpr int kHelpContext = 29;
}

frmEditObjectTextSavePrompt::frmEditObjectTextSavePrompt(QWidget *parent)
    : QDialog(parent), m_options(new QVBoxLayout), m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("frmEditObjectTextSavePrompt"));
    setWindowTitle(QStringLiteral("Action to take ..."));
    setModal(true);
    m_group->setExclusive(true);

    auto *imgQuestion = new QLabel(this);
    imgQuestion->setObjectName(QStringLiteral("imgQuestion"));
    imgQuestion->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto *lblCaption = new QLabel(
        QStringLiteral("Changes have been made do the object. Which of the following actions would you like to take?"),
        this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setWordWrap(true);
    lblCaption->setMinimumWidth(200);

    auto *grid = new QGridLayout(this);
    grid->addWidget(imgQuestion, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblCaption, 0, 1);
    m_options->setContentsMargins(8, 4, 0, 4);
    grid->addLayout(m_options, 1, 1);
    grid->addWidget(AddOKCancelButtons(this, [this] { cmdOKClick(); }), 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

CloseAction frmEditObjectTextSavePrompt::ChangesMade(const KOVRADatabase &msdbCurrent, bool bIsNewObject)
{
    const ClosePresetDecision decision =
        bIsNewObject
            ? DecideClosePreset(true, msdbCurrent.SaveChangesNewDefault(), msdbCurrent.ShowSaveChangesNew())
            : DecideClosePreset(false, msdbCurrent.SaveChangesEditDefault(), msdbCurrent.ShowSaveChangesEdit());
    if (!decision.showDialog)
        return decision.preset;
    frmEditObjectTextSavePrompt dialog(QApplication::activeWindow());
    dialog.SetupActions(bIsNewObject, decision.preset);
    dialog.m_result = CloseAction::Cancel;
    dialog.exec();
    return dialog.m_result;
}

void frmEditObjectTextSavePrompt::SetupActions(bool isNew, CloseAction preset)
{
    for (CloseAction action : OfferedCloseActions(isNew)) {
        auto *opt = new QRadioButton(CloseActionCaption(action), this);
        const int code = static_cast<int>(action);
        opt->setObjectName(QStringLiteral("opt%1").arg(code));
        opt->setProperty("tag", QString::number(code));
        m_group->addButton(opt, code);
        m_options->addWidget(opt);
        if (action == preset)
            opt->setChecked(true);
    }
}

void frmEditObjectTextSavePrompt::cmdOKClick()
{
    if (m_group->checkedId() <= 0) {
        UserInterface::current().MsgBox(QStringLiteral("Nothing has been selected!"), Msg::OKOnly | Msg::Exclamation,
                                        QStringLiteral("Invalid Data"));
        return;
    }
    m_result = static_cast<CloseAction>(m_group->checkedId());
    accept();
}

void frmEditObjectTextSavePrompt::keyReleaseEvent(QKeyEvent *event)
{
    ShowHelpOnF1(event, kHelpContext);
    QDialog::keyReleaseEvent(event);
}
