#pragma once

#include "core/jobs/JobStepState.h"
#include "core/scripts/ScriptStepSink.h"

#include <functional>

// The step list of the script generator with its progress bar values, as a JobStepState: the
// search or the writer changes it on the thread it runs on, and the wizard shows copies of it
// through a JobStepList. After every progress report (NextStep, SetStepProgress) the change hook
// runs: a job publishes the list to the wizard there, a test acts in the middle of a run.
class ScriptStepList : public ScriptStepSink
{
public:
    using StepImage = JobStepImage;

    void SetYieldHook(std::function<void()> hook) { m_yield = std::move(hook); }
    // A second source of the cancel, asked by Cancelled() (a job's cancel flag).
    void SetCancelCheck(std::function<bool()> check) { m_cancelCheck = std::move(check); }
    void RequestCancel() { m_cancel = true; }
    void ResetCancel() { m_cancel = false; }

    void ClearSteps() override;
    void AddStep(const QString &key, const QString &text) override;
    void NextStep() override;
    void SetStepMax(qint32 maximum) override;
    void SetStepProgress(qint32 current) override;
    void MarkNothingFound() override;
    bool Cancelled() const override { return m_cancel || (m_cancelCheck && m_cancelCheck()); }

    const JobStepState &State() const { return m_state; }
    void SetState(const JobStepState &state) { m_state = state; }

    int rowCount() const { return int(m_state.lines.size()); }
    // 0-based row of the running line, -1 when none.
    int CurrentRow() const { return m_state.current; }
    QString StepKey(int row) const { return m_state.lines.value(row).key; }
    QString StepText(int row) const { return m_state.lines.value(row).text; }
    QString StepStatus(int row) const { return m_state.lines.value(row).status; }
    StepImage StepImageOf(int row) const { return m_state.lines.value(row).image; }
    int BarMaximum() const { return m_state.barMaximum; }
    int BarValue() const { return m_state.barValue; }
    QString BarText() const { return m_state.barCaption; }

private:
    void yield();

    JobStepState m_state;
    bool m_cancel = false;
    std::function<void()> m_yield;
    std::function<bool()> m_cancelCheck;
};
