#include "app/docgen/frmDocumentGenerationProgress.h"

#include "app/common/modDialogs.h"
#include "app/common/JobStepImageDelegate.h"
#include "core/common/UserInterface.h"
#include "core/docgen/DocGenProject.h"
#include "core/jobs/JobStepList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
constexpr int kHelpContext = 59;
}

frmDocumentGenerationProgress::frmDocumentGenerationProgress(KOVRADatabase &database, DocGenProject &settings,
                                                             DocGenModule *module, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_model(new JobStepList(this)),
      m_driver(std::make_unique<DocGenDriver>(database, settings, module, m_steps)),
      m_pbrCurrent(new QProgressBar(this)), m_lvwSteps(new QTreeView(this)),
      m_cmdCancel(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmDocumentGenerationProgress"));
    setWindowTitle(QStringLiteral("Generating Documentation ..."));
    setModal(true);

    m_pbrCurrent->setObjectName(QStringLiteral("pbrCurrent"));
    m_pbrCurrent->setTextVisible(true);
    m_pbrCurrent->setAlignment(Qt::AlignCenter);
    m_pbrCurrent->setRange(0, 1);
    m_pbrCurrent->setFormat(QString());
    m_pbrCurrent->setValue(0);

    m_lvwSteps->setObjectName(QStringLiteral("lvwSteps"));
    m_lvwSteps->setModel(m_model);
    m_lvwSteps->setItemDelegate(new JobStepImageDelegate(
        [](JobStepImage image) {
            switch (image) {
            case JobStepImage::Running:
                return QApplication::style()->standardIcon(QStyle::SP_ArrowRight);
            case JobStepImage::Completed:
                return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
            case JobStepImage::NothingFound:
            case JobStepImage::None:
                break;
            }
            return QIcon();
        },
        m_lvwSteps));
    m_lvwSteps->setRootIsDecorated(false);
    m_lvwSteps->setFocusPolicy(Qt::NoFocus);
    m_lvwSteps->setSelectionMode(QAbstractItemView::NoSelection);
    m_lvwSteps->setUniformRowHeights(true);
    m_lvwSteps->header()->setStretchLastSection(false);
    m_lvwSteps->header()->resizeSection(0, 24);
    m_lvwSteps->header()->resizeSection(1, 400);
    m_lvwSteps->header()->setSectionResizeMode(2, QHeaderView::Stretch);

    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] {
        m_cmdCancel->setEnabled(false);
        m_driver->Cancel();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Progress:"), this));
    layout->addWidget(m_pbrCurrent);
    layout->addWidget(new QLabel(QStringLiteral("Status:"), this));
    layout->addWidget(m_lvwSteps, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdCancel);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(m_driver.get(), &DocGenDriver::Changed, this, &frmDocumentGenerationProgress::repaintProgress);
    connect(m_driver.get(), &DocGenDriver::Finished, this, &frmDocumentGenerationProgress::runFinished);

    m_steps.Build(m_driver->Kinds(), module ? DocGenSteps::RunKind::Module : DocGenSteps::RunKind::Complete,
                  settings.IncludeModuleSummay);
    m_model->show(m_steps.State());
}

frmDocumentGenerationProgress::~frmDocumentGenerationProgress() = default;

void frmDocumentGenerationProgress::GenerateAll(KOVRADatabase &sdbCurrent, DocGenProject &currProject, QWidget *parent)
{
    frmDocumentGenerationProgress window(sdbCurrent, currProject, nullptr, parent);
    window.exec();
}

void frmDocumentGenerationProgress::GenerateModule(KOVRADatabase &sdbCurrent, DocGenProject &currProject,
                                                   DocGenModule &selectedModule, QWidget *parent)
{
    frmDocumentGenerationProgress window(sdbCurrent, currProject, &selectedModule, parent);
    window.exec();
}

void frmDocumentGenerationProgress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(10, this, [this] {
        UserInterface::current().SetBusy(true);
        m_driver->Start();
    });
}

void frmDocumentGenerationProgress::repaintProgress()
{
    m_model->show(m_steps.State());
    // A range of 0..0 would make the bar a busy indicator; an empty step shows an empty bar.
    const qint32 max = std::max(m_steps.BarMax(), 1);
    m_pbrCurrent->setRange(0, max);
    m_pbrCurrent->setValue(std::min(m_steps.BarPosition(), max));
    m_pbrCurrent->setFormat(m_steps.BarCaption());
    const int current = m_steps.CurrentStep() - 1;
    if (current >= 0 && current < m_model->rowCount())
        m_lvwSteps->scrollTo(m_model->index(current, 1));
}

void frmDocumentGenerationProgress::runFinished(DocGenDriver::Outcome outcome, const std::optional<JobError> &error,
                                                const OperationNotices &notices)
{
    UserInterface::current().SetBusy(false);
    repaintProgress();
    m_mayClose = true;
    // What the run met on its way comes first, then how it ended.
    TellNotices(notices);
    switch (outcome) {
    case DocGenDriver::Outcome::Generated:
        accept();
        UserInterface::current().MsgBox(QStringLiteral("Document has been successfully generated!"),
                                        Msg::OKOnly | Msg::Information, QStringLiteral("Document Generated"));
        break;
    case DocGenDriver::Outcome::Failed:
        UserInterface::current().MsgBox(
            QStringLiteral("An error occured: ") +
                (error && !error->text.isEmpty() ? error->text : QStringLiteral("Unknown error")) +
                QStringLiteral("\n\nDocument could not be generated!"),
            Msg::OKOnly | Msg::Critical, QStringLiteral("Document Generation Aborted"));
        reject();
        break;
    case DocGenDriver::Outcome::Cancelled:
        reject();
        break;
    }
}

void frmDocumentGenerationProgress::closeEvent(QCloseEvent *event)
{
    if (m_mayClose)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void frmDocumentGenerationProgress::keyPressEvent(QKeyEvent *event)
{
    // Esc would close the window while the run goes on; Cancel is the way to stop it.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void frmDocumentGenerationProgress::keyReleaseEvent(QKeyEvent *event)
{
    ShowHelpOnF1(event, kHelpContext);
    QDialog::keyReleaseEvent(event);
}
