#pragma once

#include "core/jobs/JobStepState.h"

#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>

// Draws a JobStepList's line images in its first column, each window with its own pictures.
class JobStepImageDelegate : public QStyledItemDelegate
{
public:
    using Pictures = std::function<QIcon(JobStepImage)>;
    JobStepImageDelegate(Pictures pictures, QObject *parent) : QStyledItemDelegate(parent), m_pictures(std::move(pictures))
    {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    Pictures m_pictures;
};
