#include "core/sync/SyncProcess.h"

#include "core/database/KOVRADatabaseEvents.h"
#include "core/database/KOVRAObjectSource.h"
#include "core/objects/KOVRAVersionedCollection.h"
#include "core/sync/SyncStepSink.h"

#include <QElapsedTimer>
#include <cmath>

QString SyncStep::key() const
{
    return (kind == Kind::Reload ? QStringLiteral("SQLVSS") : QStringLiteral("COMP")) + collectionType;
}

SyncProcess::SyncProcess(KOVRAObjectSource &database, SyncStepSink &sink)
    : m_database(database), m_sink(sink), m_steps(BuildSyncSteps(database))
{
    m_database.AddEventListener(this);
    if (m_steps.isEmpty())
        m_state = State::Completed;
}

SyncProcess::~SyncProcess()
{
    m_database.RemoveEventListener(this);
}

QList<SyncStep> SyncProcess::BuildSyncSteps(const KOVRAObjectSource &database)
{
    QList<SyncStep> steps;
    for (const auto &kind : database.GetItemsForSyncronisation()) {
        steps.append({SyncStep::Kind::Reload, kind->Key(),
                        QStringLiteral("Find ") + kind->Text() + QStringLiteral(" in SQL and VSS")});
        steps.append({SyncStep::Kind::Compare, kind->Key(),
                      QStringLiteral("Compare ") + kind->Text() + QStringLiteral(" content")});
    }
    return steps;
}

void SyncProcess::RunToEnd()
{
    while (RunSlice(1000)) {
    }
}

bool SyncProcess::RunSlice(qint64 budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    while (m_state == State::Running) {
        if (m_sink.CancelRequested()) {
            m_state = State::Cancelled;
            break;
        }
        const SyncStep &step = m_steps.at(m_step);
        if (!m_stepStarted) {
            beginStep();
            if (step.kind == SyncStep::Kind::Reload) {
                // One call: its progress events keep the window informed and let Cancel through.
                m_collection = m_database.GetObjectObjects(step.collectionType, m_notices);
                if (m_sink.CancelRequested()) {
                    m_state = State::Cancelled;
                    break;
                }
                completeStep();
                break;
            }
            continue;
        }
        if (m_next < m_items.size()) {
            compareObject(*m_items.at(m_next));
            ++m_next;
            UpdateStepProgress(m_barValue + 1, qint32(m_items.size()), m_step);
        } else {
            completeStep();
        }
        if (clock.elapsed() >= budgetMs)
            break;
    }
    return m_state == State::Running;
}

void SyncProcess::beginStep()
{
    const SyncStep &step = m_steps.at(m_step);
    m_stepStarted = true;
    m_sink.SetStepStatus(m_step, QStringLiteral("Processing"), SyncStepImage::Running);
    if (step.kind != SyncStep::Kind::Compare)
        return;
    m_items.clear();
    m_next = 0;
    if (auto versioned = std::dynamic_pointer_cast<KOVRAVersionedCollection>(m_collection)) {
        m_items.reserve(versioned->Count());
        for (const auto &item : *versioned)
            m_items.append(item);
        m_texts.read(*versioned, m_items);
    }
    m_barValue = 0;
    if (!m_items.isEmpty())
        m_barMaximum = qint32(m_items.size());
    m_sink.SetProgress(m_barValue, m_barMaximum, QString());
}

void SyncProcess::completeStep()
{
    m_sink.SetStepStatus(m_step, QStringLiteral("Completed"), SyncStepImage::Completed);
    if (m_steps.at(m_step).kind == SyncStep::Kind::Compare) {
        m_items.clear();
        m_texts.clear();
        m_collection.reset();
    }
    m_stepStarted = false;
    if (++m_step >= m_steps.size())
        m_state = State::Completed;
}

void SyncProcess::compareObject(KOVRAVersionedItem &item)
{
    SyncProblem problem;
    if (item.InSQL() && item.InVSS()) {
        if (!m_texts.differ(item, m_notices))
            return;
        problem.textsDiffer = true;
    } else if (!item.InSQL() && !item.InVSS()) {
        return;
    }
    problem.inSQL = item.InSQL();
    problem.inVSS = item.InVSS();
    problem.DBID = item.DBID();
    problem.ObjectType = item.ObjectType();
    problem.displayName = item.Owner().isEmpty() ? item.Name() : item.Owner() + QLatin1Char('.') + item.Name();
    problem.kindDisplayName = item.ObjectDisplayName();
    m_problems.append(problem);
}

void SyncProcess::UpdateStepProgress(qint32 current, qint32 total, int step)
{
    if (total != 0 && m_barMaximum != total)
        m_barMaximum = total;
    if (current < 1 || current > total) {
        m_sink.SetProgress(m_barValue, m_barMaximum, QString());
        return;
    }
    m_barValue = current;
    // Halves round to even.
    const QString percent = QString::number(qint64(std::nearbyint(double(current) / total * 100.0))) + QLatin1Char('%');
    m_sink.SetProgress(m_barValue, m_barMaximum, percent);
    m_sink.SetStepStatus(step, QStringLiteral("Progress: ") + percent, SyncStepImage::Running);
}

void SyncProcess::RetrieveStatusChange(const QString &, const QString &, qint32 CurrentItemNumber, qint32 TotalItems,
                                       bool &Cancel)
{
    UpdateStepProgress(CurrentItemNumber, TotalItems, m_step);
    if (m_sink.CancelRequested())
        Cancel = true;
}
