#include "core/jobs/JobStepList.h"

JobStepList::JobStepList(QObject *parent) : QAbstractTableModel(parent)
{}

void JobStepList::show(const JobStepState &state)
{
    const JobStepState old = m_state;
    bool sameLines = old.lines.size() == state.lines.size();
    for (int row = 0; sameLines && row < state.lines.size(); ++row)
        sameLines = old.lines.at(row).key == state.lines.at(row).key && old.lines.at(row).text == state.lines.at(row).text;
    if (!sameLines) {
        beginResetModel();
        m_state = state;
        endResetModel();
    } else {
        m_state = state;
        for (int row = 0; row < state.lines.size(); ++row)
            if (!(old.lines.at(row) == state.lines.at(row)))
                emit dataChanged(index(row, 0), index(row, 2));
    }
    if (old.barValue != state.barValue || old.barMaximum != state.barMaximum || old.barCaption != state.barCaption)
        emit barChanged();
    if (old.current != state.current && state.current >= 0)
        emit currentRowChanged(state.current);
}

int JobStepList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_state.lines.size());
}

int JobStepList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant JobStepList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_state.lines.size())
        return {};
    const JobStepLine &line = m_state.lines.at(index.row());
    if (index.column() == 0 && role == StepImageRole)
        return int(line.image);
    if (index.column() == 0 && role == StepKeyRole)
        return line.key;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 1:
        return line.text;
    case 2:
        return line.status;
    default:
        return {};
    }
}

QVariant JobStepList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"", "Step", "Status"};
    return section >= 0 && section < 3 ? QString::fromLatin1(titles[section]) : QVariant();
}
