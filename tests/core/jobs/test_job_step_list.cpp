#include "core/jobs/JobRunner.h"
#include "core/jobs/JobStepList.h"
#include "core/jobs/JobStepReporter.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
JobStepState threeSteps()
{
    JobStepState state;
    state.addStep(QStringLiteral("A"), QStringLiteral("Find A"));
    state.addStep(QStringLiteral("B"), QStringLiteral("Find B"));
    state.addStep(QStringLiteral("C"), QStringLiteral("Write"));
    return state;
}
} // namespace

TEST(JobStepList, ShowsNumberedLinesNotStartedWithTheirKeysAndImages)
{
    JobStepList list;
    list.show(threeSteps());
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Step"));
    EXPECT_EQ(list.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Status"));
    EXPECT_EQ(list.data(list.index(1, 1)).toString(), QStringLiteral("Step 2 - Find B"));
    EXPECT_EQ(list.data(list.index(1, 2)).toString(), QStringLiteral("Not Started"));
    EXPECT_EQ(list.data(list.index(2, 0), JobStepList::StepKeyRole).toString(), QStringLiteral("C"));
    EXPECT_EQ(JobStepImage(list.data(list.index(0, 0), JobStepList::StepImageRole).toInt()), JobStepImage::None);
    EXPECT_EQ(list.CurrentRow(), -1);
}

TEST(JobStepList, AnnouncesOnlyWhatChanged)
{
    JobStepList list;
    list.show(threeSteps());
    QSignalSpy changed(&list, &JobStepList::dataChanged);
    QSignalSpy reset(&list, &JobStepList::modelReset);
    QSignalSpy bar(&list, &JobStepList::barChanged);
    QSignalSpy current(&list, &JobStepList::currentRowChanged);

    JobStepState state = threeSteps();
    state.setLine(1, QStringLiteral("Progress: 50%"), JobStepImage::Running);
    state.current = 1;
    state.barMaximum = 4;
    state.barValue = 2;
    state.barCaption = QStringLiteral("50%");
    list.show(state);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(bar.size(), 1);
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current[0][0].toInt(), 1);
    EXPECT_EQ(list.StepStatus(1), QStringLiteral("Progress: 50%"));
    EXPECT_EQ(list.StepImageOf(1), JobStepImage::Running);
    EXPECT_EQ(list.BarText(), QStringLiteral("50%"));
    EXPECT_EQ(list.state().percent(), 50);

    // The same state again announces nothing; another set of lines is a reset.
    list.show(state);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(bar.size(), 1);
    JobStepState other;
    other.addStep(QStringLiteral("X"), QStringLiteral("Other"));
    list.show(other);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(list.rowCount(), 1);
}

TEST(JobStepList, AStatusOutsideTheListChangesNothingAndTheBarNeverPassesItsEnds)
{
    JobStepState state = threeSteps();
    const JobStepState before = state;
    for (int row : {-1, 3})
        state.setLine(row, QStringLiteral("Completed"), JobStepImage::Completed);
    EXPECT_EQ(state, before);
    struct Case
    {
        qint32 value, maximum;
        int percent;
    };
    for (const Case &c : {Case{0, 0, 0}, Case{5, 4, 100}, Case{-1, 4, 0}, Case{1, 3, 33}, Case{3, 3, 100}}) {
        state.barValue = c.value;
        state.barMaximum = c.maximum;
        EXPECT_EQ(state.percent(), c.percent) << c.value << "/" << c.maximum;
    }
}

TEST(JobStepList, AJobsReportsReachTheListOnTheWindowsThreadWithoutRepeats)
{
    JobRunner runner;
    JobStepList list;
    list.show(threeSteps());
    int reports = 0;
    QObject::connect(&runner, &JobRunner::progressed, &list, [&](const JobProgress &progress) {
        ++reports;
        ASSERT_TRUE(progress.steps.has_value());
        EXPECT_EQ(progress.step, progress.steps->current + 1);
        list.show(*progress.steps);
    });
    bool done = false;
    runner.start(
        [initial = threeSteps()](JobContext &context) {
            JobStepReporter reporter(context, initial);
            for (int row = 0; row < 3; ++row) {
                reporter.state().current = row;
                reporter.state().setLine(row, QStringLiteral("Initialising"), JobStepImage::Running);
                reporter.publish();
                // Unchanged: not reported again.
                reporter.publish();
                reporter.state().setLine(row, QStringLiteral("Completed"), JobStepImage::Completed);
                reporter.publish();
            }
            return 0;
        },
        [&done](int) { done = true; }, [](const JobError &) {});
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    EXPECT_EQ(reports, 6);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list.StepStatus(row), QStringLiteral("Completed")) << row;
        EXPECT_EQ(list.StepImageOf(row), JobStepImage::Completed) << row;
    }
    EXPECT_EQ(list.CurrentRow(), 2);
}
