#include "app/editors/PermissionCellDelegate.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace {
constexpr int kIconSize = 16;
}

void PermissionCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    if (index.column() == 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The background and the selection come from the style, the image is drawn on its own so that
    // it stands in the middle of the cell.
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (icon.isNull())
        return;
    const QRect target(option.rect.center().x() - kIconSize / 2 + 1, option.rect.center().y() - kIconSize / 2 + 1,
                       kIconSize, kIconSize);
    const QIcon::Mode mode = option.state & QStyle::State_Enabled ? QIcon::Normal : QIcon::Disabled;
    icon.paint(painter, target, Qt::AlignCenter, mode);
}

QSize PermissionCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    return hint.expandedTo(QSize(kIconSize + 4, kIconSize + 4));
}
