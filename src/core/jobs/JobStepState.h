#pragma once

#include <QList>
#include <QString>

// The picture at the front of a step line; each window draws its own for each.
enum class JobStepImage {
    None,
    Running,      // the step being run
    Completed,    // a step that ended
    NothingFound, // a search step that found nothing
};

struct JobStepLine
{
    QString key;
    QString text;   // "Step <n> - <what it does>"
    QString status; // "Not Started", "Progress: 42%", "Completed", ...
    JobStepImage image = JobStepImage::None;

    bool operator==(const JobStepLine &) const = default;
};

// What a step list shows, as a value: its lines, the running line and the progress bar. A job keeps
// one on its worker thread, changes it as its steps go and reports a copy whenever it changed; the
// window's JobStepList shows the copies.
struct JobStepState
{
    QList<JobStepLine> lines;
    int current = -1; // 0-based running line, -1 when none runs
    qint32 barValue = 0;
    qint32 barMaximum = 1;
    QString barCaption;

    // Appends "Step <n> - <text>", "Not Started".
    void addStep(const QString &key, const QString &text);
    // The line's status and image; a row outside the list changes nothing.
    void setLine(int row, const QString &status, JobStepImage image);
    // The bar's fill in percent, 0-100.
    int percent() const;

    bool operator==(const JobStepState &) const = default;
};
