#include "core/docgen/DocGenDriver.h"

#include "core/database/KOVRADatabase.h"
#include "core/database/KOVRADatabaseEvents.h"
#include "core/database/OwnObjectModel.h"
#include "core/docgen/DocGenHtmlWriter.h"
#include "core/docgen/DocGenModelReader.h"
#include "core/docgen/DocGenProject.h"
#include "core/docgen/DocGenScanner.h"
#include "core/docgen/DocGenSteps.h"
#include "core/docgen/DocGenWordWriter.h"
#include "core/jobs/HandedBackError.h"
#include "core/jobs/JobRunner.h"
#include "core/jobs/JobStepReporter.h"
#include "platform/base/KovraError.h"

#include <QSemaphore>

namespace {

// The worker's step list: the run's own copy of the window's, published after every change (only
// when what it shows changed, so a run of thousands of rows does not flood the window).
class ReportingSteps : public DocGenStepSink
{
public:
    ReportingSteps(const JobContext &context, DocGenSteps steps)
        : m_steps(std::move(steps)), m_reporter(context, m_steps.State())
    {}
    void NextStep() override
    {
        m_steps.NextStep();
        publish();
    }
    void SetDocStepMax(qint32 lMax) override
    {
        m_steps.SetDocStepMax(lMax);
        publish();
    }
    void SetDocStepProgress(qint32 lCurrent, const QString &strText) override
    {
        m_steps.SetDocStepProgress(lCurrent, strText);
        publish();
    }
    bool Cancelled() const override { return m_reporter.cancelled(); }

private:
    void publish()
    {
        m_reporter.state() = m_steps.State();
        m_reporter.publish();
    }
    DocGenSteps m_steps;
    JobStepReporter m_reporter;
};

// The reload's progress events as the step's bar; a cancel stops the reload.
class ReloadProgress : public KOVRADatabaseEvents
{
public:
    explicit ReloadProgress(DocGenStepSink &sink) : m_sink(sink) {}
    void RetrieveStatusChange(const QString &, const QString &, qint32 CurrentItemNumber, qint32 TotalItems,
                              bool &Cancel) override
    {
        if (CurrentItemNumber == 0)
            m_sink.SetDocStepMax(TotalItems);
        m_sink.SetDocStepProgress(CurrentItemNumber, QString());
        Cancel = Cancel || m_sink.Cancelled();
    }
    void AddingStatusChange(const QString &, const QString &, qint32, qint32, bool &Cancel) override
    {
        Cancel = Cancel || m_sink.Cancelled();
    }
    void CompletedCurrentStatus(const QString &, const QString &) override {}

private:
    DocGenStepSink &m_sink;
};

// Reads the details of objects, with the step's bar (set up even for an empty list when the step
// is the current kind's).
void loadDetails(const QList<DocGenObjectPtr> &objects, bool useCurrentStep, bool includeOwnerNames,
                 DocGenStepSink &sink)
{
    if (useCurrentStep || !objects.isEmpty())
        sink.SetDocStepMax(qint32(objects.size()));
    qint32 done = 0;
    for (const auto &object : objects) {
        ThrowIfCancelled(sink);
        DocGenModelReader::LoadDetails(*object, includeOwnerNames);
        sink.SetDocStepProgress(++done, QString());
    }
    ThrowIfCancelled(sink);
}

struct RunInput
{
    OwnObjectModel::Logins logins;
    QList<DocGenKind> kinds;
    DocGenSteps steps;
    const DocGenProject *settings;
    DocGenModule *module;
};

// How a run ended, with what it met on its way: an error that stopped it and a cancel come back
// with the notices met before them.
struct RunEnd
{
    OperationNotices notices;
    std::optional<JobError> error;
    bool cancelled = false;
};

void run(const JobContext &context, RunInput input, OperationNotices &notices)
{
    const DocGenProject &settings = *input.settings;
    const bool word = settings.DocumentType == QLatin1String("WORD");
    if (!word && settings.DocumentType != QLatin1String("HTML"))
        throw KovraError(KovraError::kGeneric, QStringLiteral("DocGenDriver"),
                         QStringLiteral("The output type \"%1\" is not available.").arg(settings.DocumentType));
    OwnObjectModel model(input.logins);
    std::optional<AttachedConnection> attached;
    if (model.DBConn())
        attached.emplace(context, *model.DBConn());
    ReportingSteps sink(context, std::move(input.steps));
    ReloadProgress progress(sink);
    model.AddEventListener(&progress);
    QList<DocGenKind> &kinds = input.kinds;
    for (int i = 0; i < kinds.size(); ++i) {
        ThrowIfCancelled(sink);
        sink.NextStep();
        DocGenModelReader::LoadObjects(model, kinds[i], i, notices);
        ThrowIfCancelled(sink);
        if (!input.module)
            loadDetails(kinds[i].Objects, true, settings.IncludeOwnerNames, sink);
    }
    model.RemoveEventListener(&progress);
    if (input.module) {
        const DocGenUsedObjects used = DocGenScanner::SearchModule(*input.module, kinds, sink);
        QList<DocGenObjectPtr> objects;
        for (const auto &kind : used)
            objects << kind;
        loadDetails(objects, false, settings.IncludeOwnerNames, sink);
        if (word) {
            DocGenWordWriter writer(settings, sink);
            writer.WriteDocument(writer.BuildModule(*input.module, kinds, used));
        } else {
            DocGenHtmlWriter writer(settings, sink);
            writer.WritePage(writer.BuildModule(*input.module, kinds, used));
        }
    } else if (word) {
        DocGenWordWriter writer(settings, sink);
        writer.WriteDocument(writer.BuildAll(kinds));
    } else {
        DocGenHtmlWriter writer(settings, sink);
        writer.WritePage(writer.BuildAll(kinds));
    }
}

} // namespace

DocGenDriver::DocGenDriver(KOVRADatabase &database, DocGenProject &settings, DocGenModule *module, DocGenSteps &steps,
                           QObject *parent)
    : QObject(parent), m_database(database), m_settings(settings), m_module(module), m_steps(steps),
      m_job(new JobRunner(this))
{
    connect(m_job, &JobRunner::progressed, this, [this](const JobProgress &progress) {
        if (!progress.steps)
            return;
        m_steps.SetState(*progress.steps);
        emit Changed();
    });
}

DocGenDriver::~DocGenDriver()
{
    if (m_job->isRunning()) {
        m_job->cancel();
        // The worker reads the caller's settings and module: they must outlive its use of them.
        // It stops at its next check, so this wait is short.
        m_workerDone->acquire();
    }
}

const QList<DocGenKind> &DocGenDriver::Kinds()
{
    if (!m_kindsRead) {
        m_kinds = DocGenModelReader::Kinds(m_database);
        m_kindsRead = true;
    }
    return m_kinds;
}

bool DocGenDriver::isRunning() const
{
    return m_job->isRunning();
}

void DocGenDriver::Start()
{
    RunInput input{OwnObjectModel::LoginsOf(m_database), Kinds(), m_steps, &m_settings, m_module};
    m_workerDone = std::make_shared<QSemaphore>();
    m_job->start(
        [input = std::move(input), done = m_workerDone](JobContext &context) mutable {
            struct Release
            {
                QSemaphore &semaphore;
                ~Release() { semaphore.release(); }
            } release{*done};
            RunEnd end;
            try {
                // A command the cancel stopped ends the run as cancelled, with what it had met.
                end.cancelled =
                    stoppedByCancel(context, end.error, [&] { run(context, std::move(input), end.notices); });
            } catch (const DocGenCancelled &) {
                end.cancelled = true;
            }
            return end;
        },
        [this](const RunEnd &end) {
            if (end.cancelled)
                finish(Outcome::Cancelled, std::nullopt, end.notices);
            else if (end.error)
                finish(Outcome::Failed, end.error, end.notices);
            else
                finish(Outcome::Generated, std::nullopt, end.notices);
        },
        [this](const JobError &error) {
            if (error.code == JobErrorCode::Cancelled)
                finish(Outcome::Cancelled);
            else
                finish(Outcome::Failed, error);
        });
}

void DocGenDriver::Cancel()
{
    m_cancelled = true;
    m_job->cancel();
}

void DocGenDriver::finish(Outcome outcome, const std::optional<JobError> &error, const OperationNotices &notices)
{
    if (m_finished)
        return;
    m_finished = true;
    emit Finished(outcome, error, notices);
}
