#pragma once

#include <QStyledItemDelegate>

// Paints a right cell of the permission grid as its state's image, centred, over the cell's
// background and selection; the name column is painted as usual.
class PermissionCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
