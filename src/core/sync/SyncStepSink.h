#pragma once

#include <QString>
#include <QtGlobal>

// The image a step line shows.
enum class SyncStepImage {
    None,
    Running,   // the step being run
    Completed, // a completed step
};

// What a synchronisation run reports to its window. Calls are synchronous, on the thread that
// runs the steps; steps are numbered from 0.
class SyncStepSink
{
public:
    virtual ~SyncStepSink() = default;
    virtual void SetStepStatus(int step, const QString &status, SyncStepImage image) = 0;
    // The progress bar: value of maximum, with the text shown on the bar ("42%").
    virtual void SetProgress(qint32 value, qint32 maximum, const QString &text) = 0;
    // Asked between objects and at every progress event of a reload. The window may let pending
    // input through here, so that a press of its Cancel button is seen during a long reload.
    virtual bool CancelRequested() = 0;
};
