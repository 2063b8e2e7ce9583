#pragma once

#include "core/jobs/JobStepState.h"

#include <QAbstractTableModel>

// The step list of any job as a table model (columns "", "Step", "Status") with its progress bar:
// the synchronisation, script and documentation windows show their runs through it. Column 0
// answers the line's JobStepImage (as int) under StepImageRole; the window's view turns it into
// its own picture.
class JobStepList : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int StepImageRole = Qt::UserRole + 1;
    static constexpr int StepKeyRole = Qt::UserRole + 2;

    explicit JobStepList(QObject *parent = nullptr);

    // Shows state: rows that changed are announced one by one, a different set of lines as a reset.
    void show(const JobStepState &state);
    const JobStepState &state() const { return m_state; }

    int CurrentRow() const { return m_state.current; }
    QString StepKey(int row) const { return m_state.lines.value(row).key; }
    QString StepText(int row) const { return m_state.lines.value(row).text; }
    QString StepStatus(int row) const { return m_state.lines.value(row).status; }
    JobStepImage StepImageOf(int row) const { return m_state.lines.value(row).image; }
    int BarMaximum() const { return m_state.barMaximum; }
    int BarValue() const { return m_state.barValue; }
    QString BarText() const { return m_state.barCaption; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void barChanged();
    // The running line changed: the view scrolls it into view.
    void currentRowChanged(int row);

private:
    JobStepState m_state;
};
