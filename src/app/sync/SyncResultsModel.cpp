#include "app/sync/SyncResultsModel.h"

#include "app/sync/SyncImages.h"

#include <QBrush>

SyncResultsModel::SyncResultsModel(const SyncProblems &problems, const QString &databaseName, const QString &vssProject,
                                   QObject *parent)
    : QAbstractTableModel(parent), m_rows(problems), m_databaseName(databaseName), m_vssProject(vssProject)
{}

int SyncResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.count();
}

int SyncResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SyncResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.count())
        return QVariant();
    const SyncRow &row = m_rows.row(index.row());
    const int column = index.column();
    const bool sqlSide = column == SQLName || column == SQLType;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case SQLName:
            return row.sqlName;
        case SQLType:
            return row.sqlKind;
        case VSSName:
            return row.vssName;
        case VSSType:
            return row.vssKind;
        default:
            return QVariant();
        }
    case ImageKeyRole:
        return column == Arrow ? QVariant(row.imageKey) : QVariant();
    case Qt::ForegroundRole:
        if (column == Arrow)
            return QVariant();
        return QBrush(fromWindowsColour(sqlSide ? row.sqlColour : row.vssColour));
    case Qt::BackgroundRole:
        if (column == Arrow)
            return QBrush(fromWindowsColour(SyncColours::GridBackground));
        return QBrush(fromWindowsColour(sqlSide ? SyncColours::SQLBackground : SyncColours::VSSBackground));
    case Qt::ToolTipRole:
        if (column == Arrow)
            return ActionCodeText(row.action());
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant SyncResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case SQLName:
        return QStringLiteral("Objects in '%1' Database").arg(m_databaseName);
    case SQLType:
    case VSSType:
        return QStringLiteral("Objects Type");
    case VSSName:
        return QStringLiteral("Objects in VSS Project '%1'").arg(m_vssProject);
    default:
        return QString();
    }
}

void SyncResultsModel::click(int row, SyncClickButton button)
{
    m_rows.Click(row, button);
    refresh();
}

void SyncResultsModel::setAllDirections(SyncDirection direction)
{
    m_rows.SetAllDirections(direction);
    refresh();
}

void SyncResultsModel::removeRowAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.RemoveRow(row);
    endRemoveRows();
}

void SyncResultsModel::refresh()
{
    m_rows.RefreshArrows();
    if (m_rows.count() > 0)
        emit dataChanged(index(0, 0), index(m_rows.count() - 1, ColumnCount - 1));
}
