#include "app/editors/PermissionTableModel.h"

PermissionTableModel::PermissionTableModel(PermissionEditorState &state, IconSource icons, QObject *parent)
    : QAbstractTableModel(parent), m_state(state), m_iconSource(std::move(icons))
{}

QString PermissionTableModel::stateIconKey(PermissionCellState state)
{
    switch (state) {
    case PermissionCellState::Grant:
        return QStringLiteral("PERMISSION:GRANT");
    case PermissionCellState::Deny:
        return QStringLiteral("PERMISSION:DENY");
    case PermissionCellState::Owner:
        return QStringLiteral("PERMISSION:OWNER");
    case PermissionCellState::None:
        break;
    }
    return QStringLiteral("PERMISSION:NONE");
}

void PermissionTableModel::reload()
{
    beginResetModel();
    for (int s = 0; s < 4; ++s)
        m_stateIcons[s] = m_iconSource(stateIconKey(static_cast<PermissionCellState>(s)));
    m_roleIcon = m_iconSource(QStringLiteral("PERMISSION:ROLE"));
    m_userIcon = m_iconSource(QStringLiteral("PERMISSION:USER"));
    endResetModel();
}

void PermissionTableModel::cellChanged(int row, int col)
{
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, {Qt::DecorationRole, PermissionStateRole});
}

int PermissionTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_state.rowCount();
}

int PermissionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_state.columnCount();
}

QVariant PermissionTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int row = index.row();
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return m_state.granteeName(row);
        case Qt::DecorationRole:
            return m_state.isRole(row) ? m_roleIcon : m_userIcon;
        default:
            return QVariant();
        }
    }
    const PermissionCellState state = m_state.cellState(row, index.column());
    switch (role) {
    case PermissionStateRole:
        return static_cast<int>(state);
    case Qt::DecorationRole:
        return m_stateIcons[static_cast<int>(state)];
    case Qt::ToolTipRole:
        return stateIconKey(state).mid(QStringLiteral("PERMISSION:").size()).toLower();
    default:
        return QVariant();
    }
}

QVariant PermissionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_state.columnHeader(section);
    if (role == Qt::TextAlignmentRole && section > 0)
        return int(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags PermissionTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
