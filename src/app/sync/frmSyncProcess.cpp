#include "app/sync/frmSyncProcess.h"

#include "app/common/JobStepImageDelegate.h"
#include "app/common/KOVRAMainServices.h"
#include "app/common/modDialogs.h"
#include "app/sync/SyncImages.h"
#include "app/sync/frmSyncResults.h"
#include "core/common/UserInterface.h"
#include "core/database/KOVRADatabase.h"
#include "core/jobs/JobRunner.h"
#include "core/jobs/JobStepList.h"
#include "core/projects/SyncHistoryJob.h"
#include "core/sync/SyncCompareJob.h"
#include "platform/base/KovraError.h"

#include <QApplication>
#include <QFrame>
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
constexpr int kHelpContext = 50;
constexpr int kStartDelayMs = 100;

QIcon syncPicture(JobStepImage image)
{
    switch (image) {
    case JobStepImage::Running:
        return StepImage(SyncStepImage::Running);
    case JobStepImage::Completed:
        return StepImage(SyncStepImage::Completed);
    case JobStepImage::NothingFound:
    case JobStepImage::None:
        break;
    }
    return StepImage(SyncStepImage::None);
}
} // namespace

frmSyncProcess::frmSyncProcess(KOVRAMainServices &services, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_database(services.Database())
{
    setObjectName(QStringLiteral("frmSyncProcess"));
    setWindowTitle(QStringLiteral("Synchronization Process ..."));
    setWindowIcon(services.Icon(QStringLiteral("SYNC")));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto *layout = new QVBoxLayout(this);
    auto *lblProgress = new QLabel(QStringLiteral("Progress:"), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    m_pbrCurrent = new QProgressBar(this);
    m_pbrCurrent->setObjectName(QStringLiteral("pbrCurrent"));
    m_pbrCurrent->setTextVisible(true);
    m_pbrCurrent->setRange(0, 1);
    m_pbrCurrent->setValue(0);
    m_pbrCurrent->setFormat(QString());
    auto *lblStatus = new QLabel(QStringLiteral("Status:"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    // The step list shows, it takes no input.
    m_lvwSteps = new QTreeView(this);
    m_lvwSteps->setObjectName(QStringLiteral("lvwSteps"));
    m_lvwSteps->setRootIsDecorated(false);
    m_lvwSteps->setUniformRowHeights(true);
    m_lvwSteps->setSelectionMode(QAbstractItemView::NoSelection);
    m_lvwSteps->setFocusPolicy(Qt::NoFocus);
    m_lvwSteps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvwSteps->setItemsExpandable(false);
    m_steps = new JobStepList(this);
    m_lvwSteps->setModel(m_steps);
    m_lvwSteps->setItemDelegate(new JobStepImageDelegate(syncPicture, m_lvwSteps));

    m_cmdCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setAutoDefault(false);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmSyncProcess::reject);

    layout->addWidget(lblProgress);
    layout->addWidget(m_pbrCurrent);
    layout->addWidget(lblStatus);
    // The frame holds the step list over its whole area.
    auto *fraStatus = new QFrame(this);
    fraStatus->setObjectName(QStringLiteral("fraStatus"));
    auto *frameLayout = new QVBoxLayout(fraStatus);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_lvwSteps);
    layout->addWidget(fraStatus, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdCancel);
    layout->addLayout(buttons);
    // 9255 x 5175 twips at 15 twips per pixel, and room for the Cancel button.
    resize(617, 375);

    m_steps->show(SyncCompareJob::InitialSteps(*m_database));
    // 320, 6090 and 2640 twips.
    m_lvwSteps->setColumnWidth(0, 24);
    m_lvwSteps->setColumnWidth(1, 406);
    m_lvwSteps->header()->setStretchLastSection(true);
    connect(m_steps, &JobStepList::barChanged, this, &frmSyncProcess::showBar);

    m_job = new JobRunner(this);
    connect(m_job, &JobRunner::progressed, this, [this](const JobProgress &progress) {
        if (progress.steps)
            m_steps->show(*progress.steps);
    });
}

frmSyncProcess::~frmSyncProcess() = default;

bool frmSyncProcess::isRunning() const
{
    return m_job->isRunning();
}

bool frmSyncProcess::StartSync(KOVRAMainServices &services)
{
    KOVRADatabase *database = services.Database();
    if (!database || !database->Project())
        return false;
    SyncProblems problems;
    OperationNotices historyNotices;
    std::optional<JobError> historyError;
    {
        frmSyncProcess window(services, QApplication::activeWindow());
        window.RecordInHistory(QStringLiteral("Synchronization"));
        if (window.RunSteps() != Outcome::Completed)
            return false;
        problems = window.Problems();
        historyNotices = window.HistoryNotices();
        historyError = window.HistoryError();
    }
    bool result = false;
    if (!problems.isEmpty())
        result = frmSyncResults::ShowSyncProblems(services, problems);
    else
        UserInterface::current().MsgBox(QStringLiteral("Everything is in Sync"), Msg::OKOnly | Msg::Information,
                                        QStringLiteral("No Synchronization Needed"));
    TellOutcome(historyNotices, historyError);
    return result;
}

frmSyncProcess::Outcome frmSyncProcess::RunSteps()
{
    // The run starts a moment after the window is up, as it always has.
    QTimer::singleShot(kStartDelayMs, this, &frmSyncProcess::startRun);
    exec();
    TellNotices(m_problems.notices);
    if (m_error) {
        // Reported only now that the window has closed.
        UserInterface::current().MsgBox(m_error->guardText(), Msg::OKOnly | Msg::Critical,
                                        QStringLiteral("Synchronization Error"));
    }
    return m_outcome;
}

void frmSyncProcess::startRun()
{
    if (m_finished || m_job->isRunning())
        return;
    setCursor(Qt::BusyCursor);
    m_job->start(
        [logins = OwnObjectModel::LoginsOf(*m_database), initial = m_steps->state(),
         comment = m_historyComment](JobContext &context) {
            CompareRun run;
            run.problems = SyncCompareJob::Run(context, logins, initial);
            // The compare has completed, so the run counts as done: its entry is written whatever
            // stop comes now, and a store that refuses it does not undo the results.
            if (!comment.isEmpty()) {
                try {
                    run.historyNotices = SyncHistoryJob::Record(logins.store, comment);
                } catch (const KovraError &error) {
                    run.historyError = JobError::fromKovraError(error);
                }
            }
            return run;
        },
        [this](CompareRun run) {
            m_problems = std::move(run.problems);
            m_historyNotices = std::move(run.historyNotices);
            m_historyError = std::move(run.historyError);
            finish(Outcome::Completed);
        },
        [this](const JobError &error) {
            if (error.code != JobErrorCode::Cancelled)
                m_error = error;
            finish(error.code == JobErrorCode::Cancelled ? Outcome::Cancelled : Outcome::Failed);
        });
}

void frmSyncProcess::finish(Outcome outcome)
{
    m_outcome = outcome;
    m_finished = true;
    unsetCursor();
    done(outcome == Outcome::Completed ? QDialog::Accepted : QDialog::Rejected);
}

void frmSyncProcess::reject()
{
    // Esc and Cancel ask the run to stop; the window closes when the run has seen it.
    if (m_finished || !m_job->isRunning()) {
        m_finished = true;
        m_outcome = Outcome::Cancelled;
        QDialog::reject();
        return;
    }
    m_job->cancel();
    m_cmdCancel->setEnabled(false);
}

void frmSyncProcess::showBar()
{
    m_pbrCurrent->setMaximum(m_steps->BarMaximum());
    m_pbrCurrent->setValue(m_steps->BarValue());
    m_pbrCurrent->setFormat(m_steps->BarText());
}

void frmSyncProcess::keyReleaseEvent(QKeyEvent *event)
{
    ShowHelpOnF1(event, kHelpContext);
    QDialog::keyReleaseEvent(event);
}
