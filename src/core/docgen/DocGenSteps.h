#pragma once

#include "core/docgen/DocGenObject.h"
#include "core/docgen/DocGenStepSink.h"
#include "core/jobs/JobStepState.h"

#include <QList>
#include <QString>

// The step list of one documentation run and its progress bar, without any widget: the progress
// window shows it through an item model and repaints after each change.
class DocGenSteps : public DocGenStepSink
{
public:
    enum class Image { None, Arrow, Tick };
    enum class RunKind { Complete, Module };

    struct Line
    {
        QString Key;
        QString Text; // "Step " number " - " step text
        Image Picture = Image::None;
        QString Status;
    };

    // The lines of a run over the kinds (key, text), in list order.
    void Build(const QList<DocGenKind> &kinds, RunKind run, bool includeModuleSummary);
    void AddStep(const QString &strKey, const QString &strText);

    void NextStep() override;
    void SetDocStepMax(qint32 lMax) override;
    void SetDocStepProgress(qint32 lCurrent, const QString &strText) override;

    const QList<Line> &Lines() const { return m_lines; }
    qint32 CurrentStep() const { return m_current; } // 0 before the first step, then 1-based
    qint32 BarMax() const { return m_barMax; }
    qint32 BarPosition() const { return m_barPosition; }
    const QString &BarCaption() const { return m_barCaption; }

    // The list as any job's step list shows it (an arrow is the running picture, a tick the
    // completed one), and back: a run's worker reports the one, the window takes it with the other.
    JobStepState State() const;
    void SetState(const JobStepState &state);

    // "0%" unless max >= 1 and current >= 1; else current / max * 100, rounded, and "%".
    static QString PercentText(qint32 current, qint32 max);

private:
    QList<Line> m_lines;
    qint32 m_current = 0;
    qint32 m_barMax = 0;
    qint32 m_barPosition = 0;
    QString m_barCaption;
};
