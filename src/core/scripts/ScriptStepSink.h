#pragma once

#include <QString>

// Where the searches and the script writer report their steps and progress, and learn that the
// user asked them to stop. The wizard's step list implements it; tests record it.
class ScriptStepSink
{
public:
    virtual ~ScriptStepSink() = default;

    // Empties the step list; no step runs.
    virtual void ClearSteps() = 0;
    // Appends a step line "Step <n> - <text>" with the status "Not Started".
    virtual void AddStep(const QString &key, const QString &text) = 0;
    // Completes the running step (when one runs) and starts the next line; the bar goes to 0.
    virtual void NextStep() = 0;
    // The bar's range becomes 0..maximum (0..1 when maximum is not above 0).
    virtual void SetStepMax(qint32 maximum) = 0;
    // The bar and the running line show current of the maximum as a percentage.
    virtual void SetStepProgress(qint32 current) = 0;
    // The running line ends with "No Objects Found!".
    virtual void MarkNothingFound() = 0;
    // True once the user asked to interrupt; the work stops at its next test.
    virtual bool Cancelled() const = 0;
};
