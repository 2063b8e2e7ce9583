#include "core/jobs/JobStepState.h"

#include <algorithm>

void JobStepState::addStep(const QString &key, const QString &text)
{
    lines << JobStepLine{key, QStringLiteral("Step %1 - %2").arg(lines.size() + 1).arg(text),
                         QStringLiteral("Not Started"), JobStepImage::None};
}

void JobStepState::setLine(int row, const QString &status, JobStepImage image)
{
    if (row < 0 || row >= lines.size())
        return;
    lines[row].status = status;
    lines[row].image = image;
}

int JobStepState::percent() const
{
    if (barMaximum <= 0)
        return 0;
    return int(std::clamp<qint64>(qint64(barValue) * 100 / barMaximum, 0, 100));
}
