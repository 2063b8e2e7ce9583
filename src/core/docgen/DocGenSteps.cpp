#include "core/docgen/DocGenSteps.h"

#include <cmath>

void DocGenSteps::Build(const QList<DocGenKind> &kinds, RunKind run, bool includeModuleSummary)
{
    m_lines.clear();
    m_current = 0;
    for (const auto &kind : kinds)
        AddStep(QStringLiteral("GETOBJECTS-") + kind.Key, QStringLiteral("Find all ") + kind.Text);
    if (run == RunKind::Module) {
        for (const auto &kind : kinds)
            AddStep(QStringLiteral("FINDOBJECTS-") + kind.Key,
                    QStringLiteral("Find all ") + kind.Text + QStringLiteral(" used in Module "));
    }
    AddStep(QStringLiteral("START"), QStringLiteral("Initialise Microsoft Word"));
    if (run == RunKind::Complete) {
        for (const auto &kind : kinds)
            AddStep(QStringLiteral("ADDOBJECTS-") + kind.Key,
                    QStringLiteral("Generate documentation for all ") + kind.Text);
    } else {
        if (includeModuleSummary) {
            for (const auto &kind : kinds)
                AddStep(QStringLiteral("ADDOBJECTS-") + kind.Key,
                        QStringLiteral("Generate summary for all ") + kind.Text);
        }
        AddStep(QStringLiteral("FILES"), QStringLiteral("Document all objects found in module"));
    }
    AddStep(QStringLiteral("END"), QStringLiteral("Save Document"));
}

void DocGenSteps::AddStep(const QString &strKey, const QString &strText)
{
    m_lines << Line{strKey, QStringLiteral("Step %1 - %2").arg(m_lines.size() + 1).arg(strText), Image::None,
                    QStringLiteral("Not Started")};
}

void DocGenSteps::NextStep()
{
    if (m_current > 0 && m_current <= m_lines.size()) {
        m_lines[m_current - 1].Status = QStringLiteral("Completed");
        m_lines[m_current - 1].Picture = Image::Tick;
    }
    ++m_current;
    if (m_current < m_lines.size())
        m_lines[m_current - 1].Status = QStringLiteral("Initialising");
    m_barPosition = 0;
    m_barCaption.clear();
}

void DocGenSteps::SetDocStepMax(qint32 lMax)
{
    m_barMax = lMax;
    if (m_current > 0 && m_current < m_lines.size())
        m_lines[m_current - 1].Picture = Image::Arrow;
}

QString DocGenSteps::PercentText(qint32 current, qint32 max)
{
    if (max < 1 || current < 1)
        return QStringLiteral("0%");
    return QString::number(std::lround(double(current) / double(max) * 100.0)) + QLatin1Char('%');
}

void DocGenSteps::SetDocStepProgress(qint32 lCurrent, const QString &strText)
{
    const QString percent = PercentText(lCurrent, m_barMax);
    m_barCaption = strText.isEmpty() ? percent : strText + QStringLiteral(": ") + percent;
    if (m_current > 0 && m_current <= m_lines.size())
        m_lines[m_current - 1].Status = QStringLiteral("Progress: ") + percent;
    if (lCurrent <= m_barMax)
        m_barPosition = lCurrent;
}

JobStepState DocGenSteps::State() const
{
    JobStepState state;
    for (const Line &line : m_lines) {
        const JobStepImage image = line.Picture == Image::Arrow  ? JobStepImage::Running
                                   : line.Picture == Image::Tick ? JobStepImage::Completed
                                                                 : JobStepImage::None;
        state.lines << JobStepLine{line.Key, line.Text, line.Status, image};
    }
    state.current = m_current - 1;
    state.barValue = m_barPosition;
    state.barMaximum = m_barMax;
    state.barCaption = m_barCaption;
    return state;
}

void DocGenSteps::SetState(const JobStepState &state)
{
    m_lines.clear();
    for (const JobStepLine &line : state.lines) {
        const Image picture = line.image == JobStepImage::Running     ? Image::Arrow
                              : line.image == JobStepImage::Completed ? Image::Tick
                                                                      : Image::None;
        m_lines << Line{line.key, line.text, picture, line.status};
    }
    m_current = state.current + 1;
    m_barPosition = state.barValue;
    m_barMax = state.barMaximum;
    m_barCaption = state.barCaption;
}
