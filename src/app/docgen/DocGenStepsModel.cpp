#include "app/docgen/DocGenStepsModel.h"

#include <QApplication>
#include <QStyle>

DocGenStepsModel::DocGenStepsModel(const DocGenSteps &steps, QObject *parent)
    : QAbstractTableModel(parent), m_steps(steps), m_arrow(QApplication::style()->standardIcon(QStyle::SP_ArrowRight)),
      m_tick(QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton))
{}

int DocGenStepsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_steps.Lines().size());
}

int DocGenStepsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant DocGenStepsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_steps.Lines().size())
        return {};
    const DocGenSteps::Line &line = m_steps.Lines()[index.row()];
    if (role == Qt::DecorationRole && index.column() == 0) {
        switch (line.Picture) {
        case DocGenSteps::Image::Arrow:
            return m_arrow;
        case DocGenSteps::Image::Tick:
            return m_tick;
        case DocGenSteps::Image::None:
            return {};
        }
    }
    if (role == Qt::DisplayRole) {
        if (index.column() == 1)
            return line.Text;
        if (index.column() == 2)
            return line.Status;
    }
    return {};
}

QVariant DocGenStepsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 1:
        return QStringLiteral("Step");
    case 2:
        return QStringLiteral("Status");
    default:
        return QString();
    }
}

void DocGenStepsModel::Reset()
{
    beginResetModel();
    endResetModel();
}

void DocGenStepsModel::Refresh()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 2));
}
