#include "core/docgen/DocGenDriver.h"

#include "core/database/KOVRADatabase.h"
#include "core/docgen/DocGenHtmlWriter.h"
#include "core/docgen/DocGenModelReader.h"
#include "core/docgen/DocGenProject.h"
#include "core/docgen/DocGenStepSink.h"
#include "core/docgen/DocGenSteps.h"
#include "core/docgen/DocGenWordWriter.h"
#include "platform/base/KovraError.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

constexpr int kObjectsPerSlice = 25;
constexpr int kTurnIntervalMs = 30;

// The worker's sink: forwards each report to the owner's sink through a queued call. Progress
// reports that would show the same percentage and text as the last one are dropped, so a run of
// thousands of rows does not flood the event queue. The calls hold only the owner's sink and run
// only while the driver lives (it is their context), never this object, which ends with the worker.
class QueuedSink : public DocGenStepSink
{
public:
    QueuedSink(DocGenDriver *driver, DocGenStepSink &target, const std::atomic<bool> &cancel,
               std::function<void()> changed)
        : m_driver(driver), m_target(target), m_cancel(cancel), m_changed(std::move(changed))
    {}
    void NextStep() override
    {
        m_lastShown.clear();
        post([&target = m_target] { target.NextStep(); });
    }
    void SetDocStepMax(qint32 lMax) override
    {
        m_max = lMax;
        m_lastShown.clear();
        post([&target = m_target, lMax] { target.SetDocStepMax(lMax); });
    }
    void SetDocStepProgress(qint32 lCurrent, const QString &strText) override
    {
        const QString shown = DocGenSteps::PercentText(lCurrent, m_max) + QLatin1Char('|') + strText;
        if (shown == m_lastShown && lCurrent <= m_max)
            return;
        m_lastShown = shown;
        post([&target = m_target, lCurrent, strText] { target.SetDocStepProgress(lCurrent, strText); });
    }
    bool Cancelled() const override { return m_cancel; }

private:
    void post(std::function<void()> call)
    {
        QMetaObject::invokeMethod(
            m_driver,
            [call = std::move(call), changed = m_changed] {
                call();
                changed();
            },
            Qt::QueuedConnection);
    }
    DocGenDriver *m_driver;
    DocGenStepSink &m_target;
    const std::atomic<bool> &m_cancel;
    std::function<void()> m_changed;
    qint32 m_max = 0;
    QString m_lastShown;
};

} // namespace

DocGenDriver::DocGenDriver(KOVRADatabase &database, DocGenProject &settings, DocGenModule *module, DocGenStepSink &sink,
                           QObject *parent)
    : QObject(parent), m_database(database), m_settings(settings), m_module(module), m_sink(sink)
{}

DocGenDriver::~DocGenDriver()
{
    m_cancel = true;
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
    if (m_listening)
        m_database.RemoveEventListener(this);
}

const QList<DocGenKind> &DocGenDriver::Kinds()
{
    if (!m_kindsRead) {
        m_kinds = DocGenModelReader::Kinds(m_database);
        m_kindsRead = true;
    }
    return m_kinds;
}

void DocGenDriver::Start()
{
    Kinds();
    m_stages.clear();
    const bool word = m_settings.DocumentType == QLatin1String("WORD");
    if (!word && m_settings.DocumentType != QLatin1String("HTML")) {
        m_stages << [this] {
            throw KovraError(KovraError::kGeneric, QStringLiteral("DocGenDriver"),
                             QStringLiteral("The output type \"%1\" is not available.").arg(m_settings.DocumentType));
            return true;
        };
    }
    for (int i = 0; i < m_kinds.size(); ++i) {
        m_stages << [this, i] {
            m_sink.NextStep();
            emit Changed();
            DocGenModelReader::LoadObjects(m_database, m_kinds[i], i);
            if (m_cancel)
                throw DocGenCancelled();
            return true;
        };
        if (!m_module)
            addDetailStages([this, i] { return m_kinds[i].Objects; }, true);
    }
    if (m_module) {
        m_stages << [this] {
            runOnWorker(
                [this](DocGenStepSink &sink) { m_used = DocGenScanner::SearchModule(*m_module, m_kinds, sink); });
            return true;
        };
        addDetailStages(
            [this] {
                QList<DocGenObjectPtr> objects;
                for (const auto &kind : std::as_const(m_used))
                    objects << kind;
                return objects;
            },
            false);
        m_stages << [this, word] {
            runOnWorker([this, word](DocGenStepSink &sink) {
                if (word) {
                    DocGenWordWriter writer(m_settings, sink);
                    writer.WriteDocument(writer.BuildModule(*m_module, m_kinds, m_used));
                } else {
                    DocGenHtmlWriter writer(m_settings, sink);
                    writer.WritePage(writer.BuildModule(*m_module, m_kinds, m_used));
                }
            });
            return true;
        };
    } else {
        m_stages << [this, word] {
            runOnWorker([this, word](DocGenStepSink &sink) {
                if (word) {
                    DocGenWordWriter writer(m_settings, sink);
                    writer.WriteDocument(writer.BuildAll(m_kinds));
                } else {
                    DocGenHtmlWriter writer(m_settings, sink);
                    writer.WritePage(writer.BuildAll(m_kinds));
                }
            });
            return true;
        };
    }
    m_database.AddEventListener(this);
    m_listening = true;
    m_sinceTurn.start();
    QTimer::singleShot(0, this, &DocGenDriver::runNext);
}

void DocGenDriver::addDetailStages(const std::function<QList<DocGenObjectPtr>()> &objects, bool useCurrentStep)
{
    // One stage that reads the details of a list fixed when it starts, a slice per call.
    auto list = std::make_shared<QList<DocGenObjectPtr>>();
    auto next = std::make_shared<qsizetype>(-1);
    m_stages << [this, objects, list, next, useCurrentStep] {
        if (*next < 0) {
            *list = objects();
            *next = 0;
            if (useCurrentStep || !list->isEmpty())
                m_sink.SetDocStepMax(qint32(list->size()));
        }
        const qsizetype end = std::min(list->size(), *next + kObjectsPerSlice);
        for (; *next < end; ++*next)
            DocGenModelReader::LoadDetails(*(*list)[*next], m_settings.IncludeOwnerNames);
        if (!list->isEmpty()) {
            m_sink.SetDocStepProgress(qint32(*next), QString());
            emit Changed();
        }
        if (m_cancel)
            throw DocGenCancelled();
        return *next >= list->size();
    };
}

void DocGenDriver::runNext()
{
    if (m_finished || m_worker)
        return;
    if (m_stages.isEmpty()) {
        finish(Outcome::Generated, QString());
        return;
    }
    try {
        if (m_cancel)
            throw DocGenCancelled();
        const bool done = m_stages.first()();
        if (m_finished)
            return;
        if (done)
            m_stages.removeFirst();
    } catch (const DocGenCancelled &) {
        finish(Outcome::Cancelled, QString());
        return;
    } catch (const KovraError &error) {
        finish(Outcome::Failed, error.description());
        return;
    } catch (const std::exception &error) {
        finish(Outcome::Failed, QString::fromLocal8Bit(error.what()));
        return;
    }
    if (!m_worker)
        QTimer::singleShot(0, this, &DocGenDriver::runNext);
}

void DocGenDriver::runOnWorker(std::function<void(DocGenStepSink &)> work)
{
    m_workerError.clear();
    m_workerCancelled = false;
    auto sink = std::make_shared<QueuedSink>(this, m_sink, m_cancel, [this] { emit Changed(); });
    m_worker = QThread::create([this, work = std::move(work), sink] {
        try {
            work(*sink);
        } catch (const DocGenCancelled &) {
            m_workerCancelled = true;
        } catch (const KovraError &error) {
            m_workerError = error.description();
        } catch (const std::exception &error) {
            m_workerError = QString::fromLocal8Bit(error.what());
            if (m_workerError.isEmpty())
                m_workerError = QStringLiteral("Unknown error");
        }
    });
    connect(m_worker, &QThread::finished, this, [this] {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
        if (m_workerCancelled || m_cancel)
            finish(Outcome::Cancelled, QString());
        else if (!m_workerError.isEmpty())
            finish(Outcome::Failed, m_workerError);
        else
            QTimer::singleShot(0, this, &DocGenDriver::runNext);
    });
    m_worker->start();
}

void DocGenDriver::finish(Outcome outcome, const QString &description)
{
    if (m_finished)
        return;
    m_finished = true;
    m_stages.clear();
    if (m_listening) {
        m_database.RemoveEventListener(this);
        m_listening = false;
    }
    emit Finished(outcome, description);
}

void DocGenDriver::RetrieveStatusChange(const QString &, const QString &, qint32 CurrentItemNumber, qint32 TotalItems,
                                        bool &Cancel)
{
    if (CurrentItemNumber == 0)
        m_sink.SetDocStepMax(TotalItems);
    m_sink.SetDocStepProgress(CurrentItemNumber, QString());
    emit Changed();
    if (m_sinceTurn.elapsed() >= kTurnIntervalMs) {
        QCoreApplication::processEvents();
        m_sinceTurn.restart();
    }
    Cancel = Cancel || m_cancel;
}
