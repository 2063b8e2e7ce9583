#pragma once

#include "core/docgen/DocGenSteps.h"

#include <QAbstractTableModel>
#include <QIcon>

// The step list of a documentation run as a table: the step's image, "Step" and "Status".
class DocGenStepsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DocGenStepsModel(const DocGenSteps &steps, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The list's lines were rebuilt.
    void Reset();
    // Some line's status or image changed.
    void Refresh();

private:
    const DocGenSteps &m_steps;
    QIcon m_arrow;
    QIcon m_tick;
};
