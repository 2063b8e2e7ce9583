#pragma once

#include "core/jobs/JobStepState.h"

#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>

// Draws a JobStepList's line images in its first column, each window with its own pictures. Every
// step grid has rows of one height (kRowHeight, or more where a window's font needs it), whatever
// its window's font and pictures.
class JobStepImageDelegate : public QStyledItemDelegate
{
public:
    static constexpr int kRowHeight = 20;

    using Pictures = std::function<QIcon(JobStepImage)>;
    JobStepImageDelegate(Pictures pictures, QObject *parent) : QStyledItemDelegate(parent), m_pictures(std::move(pictures))
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    Pictures m_pictures;
};
