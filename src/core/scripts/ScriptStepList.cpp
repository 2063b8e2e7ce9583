#include "core/scripts/ScriptStepList.h"

#include <QLocale>

ScriptStepList::ScriptStepList(QObject *parent) : QAbstractTableModel(parent)
{}

void ScriptStepList::ClearSteps()
{
    beginResetModel();
    m_lines.clear();
    m_current = 0;
    endResetModel();
}

void ScriptStepList::AddStep(const QString &key, const QString &text)
{
    const int row = int(m_lines.size());
    beginInsertRows(QModelIndex(), row, row);
    m_lines << Line{key, QStringLiteral("Step %1 - %2").arg(row + 1).arg(text), QStringLiteral("Not Started"),
                    StepImage::None};
    endInsertRows();
}

void ScriptStepList::NextStep()
{
    if (m_current > 0 && m_current <= m_lines.size())
        setLine(m_current - 1, QStringLiteral("Completed"), StepImage::Completed);
    ++m_current;
    if (m_current <= m_lines.size()) {
        setLine(m_current - 1, QStringLiteral("Initialising"), StepImage::Running);
        emit currentRowChanged(m_current - 1);
    }
    m_barValue = 0;
    m_barText.clear();
    emit barChanged();
    yield();
}

void ScriptStepList::SetStepMax(qint32 maximum)
{
    m_barMaximum = maximum > 0 ? maximum : 1;
    emit barChanged();
}

void ScriptStepList::SetStepProgress(qint32 current)
{
    QString percent = QStringLiteral("0%");
    if (m_barMaximum >= 1 && current >= 1)
        percent = QLocale().toString(double(current) / m_barMaximum * 100, 'f', 0) + QLatin1Char('%');
    m_barText = percent;
    if (m_current > 0 && m_current <= m_lines.size())
        setLine(m_current - 1, QStringLiteral("Progress: ") + percent, m_lines[m_current - 1].image);
    if (current <= m_barMaximum)
        m_barValue = current;
    emit barChanged();
    yield();
}

void ScriptStepList::MarkNothingFound()
{
    if (m_current > 0 && m_current <= m_lines.size()) {
        setLine(m_current - 1, QStringLiteral("No Objects Found!"), StepImage::NothingFound);
        emit currentRowChanged(m_current - 1);
    }
}

void ScriptStepList::setLine(int row, const QString &status, StepImage image)
{
    m_lines[row].status = status;
    m_lines[row].image = image;
    emit dataChanged(index(row, 0), index(row, 2));
}

void ScriptStepList::yield()
{
    if (m_yield)
        m_yield();
}

int ScriptStepList::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int ScriptStepList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ScriptStepList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line &line = m_lines.at(index.row());
    if (role == StepImageRole && index.column() == 0)
        return int(line.image);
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

QVariant ScriptStepList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"", "Step", "Status"};
    return section >= 0 && section < 3 ? QString::fromLatin1(titles[section]) : QVariant();
}
