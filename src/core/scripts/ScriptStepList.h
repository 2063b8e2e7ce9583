#pragma once

#include "core/scripts/ScriptStepSink.h"

#include <QAbstractTableModel>
#include <QList>
#include <functional>

// The step list of the script generator as a table model (columns "", "Step", "Status") with its
// progress bar values. Every progress report calls the yield hook, through which the wizard lets
// the event loop run so that the window repaints and its Cancel button works.
class ScriptStepList : public QAbstractTableModel, public ScriptStepSink
{
    Q_OBJECT
public:
    enum class StepImage { None, Running, Completed, NothingFound };
    // Column 0 answers the line's StepImage (as int) under this role.
    static constexpr int StepImageRole = Qt::UserRole + 1;

    explicit ScriptStepList(QObject *parent = nullptr);

    void SetYieldHook(std::function<void()> hook) { m_yield = std::move(hook); }
    void RequestCancel() { m_cancel = true; }
    void ResetCancel() { m_cancel = false; }

    void ClearSteps() override;
    void AddStep(const QString &key, const QString &text) override;
    void NextStep() override;
    void SetStepMax(qint32 maximum) override;
    void SetStepProgress(qint32 current) override;
    void MarkNothingFound() override;
    bool Cancelled() const override { return m_cancel; }

    // 0-based row of the running line, -1 when none.
    int CurrentRow() const { return m_current - 1; }
    QString StepKey(int row) const { return m_lines.value(row).key; }
    QString StepText(int row) const { return m_lines.value(row).text; }
    QString StepStatus(int row) const { return m_lines.value(row).status; }
    StepImage StepImageOf(int row) const { return m_lines.value(row).image; }
    int BarMaximum() const { return m_barMaximum; }
    int BarValue() const { return m_barValue; }
    QString BarText() const { return m_barText; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void barChanged();
    // The running line changed: the view scrolls it into view and selects it.
    void currentRowChanged(int row);

private:
    struct Line
    {
        QString key;
        QString text;
        QString status;
        StepImage image = StepImage::None;
    };
    void setLine(int row, const QString &status, StepImage image);
    void yield();

    QList<Line> m_lines;
    int m_current = 0; // 1-based number of the running line, 0 none
    int m_barMaximum = 1;
    int m_barValue = 0;
    QString m_barText;
    bool m_cancel = false;
    std::function<void()> m_yield;
};
