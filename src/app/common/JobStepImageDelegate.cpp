#include "app/common/JobStepImageDelegate.h"

#include "core/jobs/JobStepList.h"

void JobStepImageDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 0)
        return;
    const QIcon icon = m_pictures(JobStepImage(index.data(JobStepList::StepImageRole).toInt()));
    if (icon.isNull())
        return;
    option->icon = icon;
    option->features |= QStyleOptionViewItem::HasDecoration;
}

QSize JobStepImageDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The text's height with a little room, never less than the common height.
    size.setHeight(qMax(kRowHeight, option.fontMetrics.height() + 4));
    return size;
}
