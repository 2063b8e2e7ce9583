#pragma once

#include <QStyledItemDelegate>

class SyncResultsModel;

// The arrow column of the result grid: draws each row's image key and changes the row's direction
// when a mouse button is released over it (the right button changes the row's whole block).
class SyncArrowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SyncArrowDelegate(SyncResultsModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    SyncResultsModel *m_model;
};
