#include "core/scripts/ScriptStepList.h"

#include <QLocale>

void ScriptStepList::ClearSteps()
{
    m_state.lines.clear();
    m_state.current = -1;
}

void ScriptStepList::AddStep(const QString &key, const QString &text)
{
    m_state.addStep(key, text);
}

void ScriptStepList::NextStep()
{
    const int running = m_state.current;
    if (running >= 0 && running < rowCount())
        m_state.setLine(running, QStringLiteral("Completed"), StepImage::Completed);
    m_state.current = running < 0 ? 0 : running + 1;
    m_state.setLine(m_state.current, QStringLiteral("Initialising"), StepImage::Running);
    m_state.barValue = 0;
    m_state.barCaption.clear();
    yield();
}

void ScriptStepList::SetStepMax(qint32 maximum)
{
    m_state.barMaximum = maximum > 0 ? maximum : 1;
}

void ScriptStepList::SetStepProgress(qint32 current)
{
    QString percent = QStringLiteral("0%");
    if (m_state.barMaximum >= 1 && current >= 1)
        percent = QLocale().toString(double(current) / m_state.barMaximum * 100, 'f', 0) + QLatin1Char('%');
    m_state.barCaption = percent;
    const int running = m_state.current;
    if (running >= 0 && running < rowCount())
        m_state.setLine(running, QStringLiteral("Progress: ") + percent, m_state.lines[running].image);
    if (current <= m_state.barMaximum)
        m_state.barValue = current;
    yield();
}

void ScriptStepList::MarkNothingFound()
{
    const int running = m_state.current;
    if (running >= 0 && running < rowCount())
        m_state.setLine(running, QStringLiteral("No Objects Found!"), StepImage::NothingFound);
}

void ScriptStepList::yield()
{
    if (m_yield)
        m_yield();
}
