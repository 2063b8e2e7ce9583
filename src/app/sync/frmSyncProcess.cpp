#include "app/sync/frmSyncProcess.h"

#include "app/common/KOVRAMainServices.h"
#include "app/common/modDialogs.h"
#include "app/sync/SyncImages.h"
#include "app/sync/frmSyncResults.h"
#include "core/common/Guard.h"
#include "core/common/UserInterface.h"
#include "core/database/KOVRADatabase.h"
#include "core/sync/SyncProcess.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
constexpr int kHelpContext = 50;
constexpr int kStatusColumn = 2;
// Input is let through at most this often while a reload runs inside one model call.
constexpr qint64 kEventIntervalMs = 50;
// The work of one slice of the run between two visits of the event loop.
constexpr qint64 kSliceMs = 40;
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
    m_steps = new QStandardItemModel(0, 3, this);
    m_lvwSteps->setModel(m_steps);

    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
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

    m_run = std::make_unique<SyncProcess>(*m_database, static_cast<SyncStepSink &>(*this));
    InitStepList();
    m_tmr.setSingleShot(true);
    connect(&m_tmr, &QTimer::timeout, this, &frmSyncProcess::tmrTimer);
}

frmSyncProcess::~frmSyncProcess() = default;

const SyncProblems &frmSyncProcess::Problems() const
{
    return m_run->Problems();
}

void frmSyncProcess::InitStepList()
{
    m_steps->setHorizontalHeaderLabels({QString(), QStringLiteral("Step"), QStringLiteral("Status")});
    const auto &steps = m_run->Steps();
    for (int i = 0; i < steps.size(); ++i) {
        auto *image = new QStandardItem(StepImage(SyncStepImage::None), QString());
        image->setData(steps.at(i).key(), Qt::UserRole);
        auto *text = new QStandardItem(QStringLiteral("Step %1 - %2").arg(i + 1).arg(steps.at(i).text));
        auto *status = new QStandardItem(QStringLiteral("Not Started"));
        m_steps->appendRow({image, text, status});
    }
    // 320, 6090 and 2640 twips.
    m_lvwSteps->setColumnWidth(0, 24);
    m_lvwSteps->setColumnWidth(1, 406);
    m_lvwSteps->header()->setStretchLastSection(true);
}

bool frmSyncProcess::StartSync(KOVRAMainServices &services)
{
    KOVRADatabase *database = services.Database();
    if (!database || !database->Project())
        return false;
    SyncProblems problems;
    {
        frmSyncProcess window(services, QApplication::activeWindow());
        if (window.RunSteps() != Outcome::Completed)
            return false;
        problems = window.Problems();
    }
    bool result = false;
    if (!problems.isEmpty())
        result = frmSyncResults::ShowSyncProblems(services, problems);
    else
        UserInterface::current().MsgBox(QStringLiteral("Everything is in Sync"), Msg::OKOnly | Msg::Information,
                                        QStringLiteral("No Synchronization Needed"));
    database->Project()->ProjectWasSyncronized(QStringLiteral("Synchronization"));
    return result;
}

frmSyncProcess::Outcome frmSyncProcess::RunSteps()
{
    m_tmr.start(100);
    exec();
    if (m_error) {
        // Reported only now that the window has closed.
        const std::exception_ptr error = m_error;
        Guard([error] { std::rethrow_exception(error); }, QStringLiteral("Synchronization Error"));
    }
    return m_outcome;
}

void frmSyncProcess::tmrTimer()
{
    setCursor(Qt::BusyCursor);
    bool more = false;
    try {
        more = m_run->RunSlice(kSliceMs);
    } catch (...) {
        m_error = std::current_exception();
        finish(Outcome::Failed);
        return;
    }
    if (more) {
        m_tmr.start(0);
        return;
    }
    finish(m_run->state() == SyncProcess::State::Completed ? Outcome::Completed : Outcome::Cancelled);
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
    if (m_finished) {
        QDialog::reject();
        return;
    }
    m_cancelRequested = true;
    m_cmdCancel->setEnabled(false);
}

void frmSyncProcess::keyReleaseEvent(QKeyEvent *event)
{
    ShowHelpOnF1(event, kHelpContext);
    QDialog::keyReleaseEvent(event);
}

void frmSyncProcess::SetStepStatus(int step, const QString &status, SyncStepImage image)
{
    if (step < 0 || step >= m_steps->rowCount())
        return;
    if (QStandardItem *item = m_steps->item(step, kStatusColumn); item->text() != status)
        item->setText(status);
    QStandardItem *imageItem = m_steps->item(step, 0);
    if (imageItem->data(Qt::UserRole + 1).toInt() != int(image)) {
        imageItem->setData(int(image), Qt::UserRole + 1);
        imageItem->setIcon(StepImage(image));
    }
}

void frmSyncProcess::SetProgress(qint32 value, qint32 maximum, const QString &text)
{
    if (m_pbrCurrent->maximum() != maximum && maximum > 0)
        m_pbrCurrent->setMaximum(maximum);
    if (value >= m_pbrCurrent->minimum() && value <= m_pbrCurrent->maximum())
        m_pbrCurrent->setValue(value);
    m_pbrCurrent->setFormat(text);
}

bool frmSyncProcess::CancelRequested()
{
    // Between two slices the event loop runs anyway; inside a reload the window lets input and
    // painting through here, at a bounded rate.
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= kEventIntervalMs) {
        m_sinceEvents.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return m_cancelRequested;
}
