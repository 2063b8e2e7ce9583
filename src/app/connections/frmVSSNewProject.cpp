#include "app/connections/frmVSSNewProject.h"

#include "app/common/modDialogs.h"
#include "app/common/modGlobal.h"
#include "core/common/UserInterface.h"
#include "kovra_build_config.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kHelpContext = 10;
}

frmVSSNewProject::frmVSSNewProject(QWidget *parent) : QDialog(parent), m_txtVSSProject(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmVSSNewProject"));
    setWindowTitle(QStringLiteral("New Project"));
    setModal(true);
    m_txtVSSProject->setObjectName(QStringLiteral("txtVSSProject"));
    SelectAllOnFocus(m_txtVSSProject);

    auto *label = new QLabel(QStringLiteral("&Project Name:"), this);
    label->setBuddy(m_txtVSSProject);
    auto *form = new QFormLayout;
    form->addRow(label, m_txtVSSProject);

    QDialogButtonBox *buttons = AddOKCancelButtons(this, [this] { cmdOKClick(); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(340, sizeHint().height());
    ShowHelpOnF1InDialog(this, kHelpContext);
}

QString frmVSSNewProject::NewVSSProjectName()
{
    m_acceptedName.clear();
    m_txtVSSProject->clear();
    m_txtVSSProject->setFocus();
    exec();
    return m_acceptedName;
}

void frmVSSNewProject::cmdOKClick()
{
    if (m_txtVSSProject->text().trimmed().isEmpty()) {
        UserInterface::current().MsgBox(QStringLiteral("No Project Name specified!"), Msg::OKOnly,
                                        QStringLiteral(KOVRA_PRODUCT_NAME));
        m_txtVSSProject->setFocus();
        return;
    }
    m_acceptedName = m_txtVSSProject->text();
    accept();
}

void frmVSSNewProject::keyReleaseEvent(QKeyEvent *event)
{
    ShowHelpOnF1(event, kHelpContext);
    QDialog::keyReleaseEvent(event);
}
