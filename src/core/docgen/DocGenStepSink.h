#pragma once

#include <QString>

// Where a documentation run reports its steps: the progress window's step list, or a test's
// recorder. Writers and the scanner call it from whatever thread they run on; an implementation
// that is not thread-safe is wrapped (DocGenDriver does so for its worker).
class DocGenStepSink
{
public:
    virtual ~DocGenStepSink() = default;
    // Ends the current step and makes the next one current.
    virtual void NextStep() = 0;
    // The current step's progress range becomes 0..lMax.
    virtual void SetDocStepMax(qint32 lMax) = 0;
    // Progress lCurrent of the current step, with an optional text shown on the bar.
    virtual void SetDocStepProgress(qint32 lCurrent, const QString &strText) = 0;
    // True once the user asked to stop; long loops test it and stop with DocGenCancelled.
    virtual bool Cancelled() const { return false; }
};

// Thrown by a run's code when the sink reports a cancel: the run ends without writing anything.
struct DocGenCancelled
{
};

inline void ThrowIfCancelled(const DocGenStepSink &sink)
{
    if (sink.Cancelled())
        throw DocGenCancelled();
}
