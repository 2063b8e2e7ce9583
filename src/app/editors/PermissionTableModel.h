#pragma once

#include "core/editors/PermissionEditorState.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <functional>

// The permission editor's grid as an item model over its state: column 0 the grantee's name with
// the role or user image, the right columns a state (PermissionStateRole) and the image of that
// state (Qt::DecorationRole), no text.
class PermissionTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int PermissionStateRole = Qt::UserRole + 1;
    // Column widths in pixels.
    static constexpr int kNameWidth = 215;
    static constexpr int kRightWidth = 55;

    using IconSource = std::function<QIcon(const QString &key)>;

    PermissionTableModel(PermissionEditorState &state, IconSource icons, QObject *parent = nullptr);

    // Takes the images anew and shows the state as it now is (after a load).
    void reload();
    // Shows a change of one cell.
    void cellChanged(int row, int col);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The image key of a cell state ("PERMISSION:NONE", ...).
    static QString stateIconKey(PermissionCellState state);

private:
    PermissionEditorState &m_state;
    IconSource m_iconSource;
    QIcon m_stateIcons[4];
    QIcon m_roleIcon;
    QIcon m_userIcon;
};
