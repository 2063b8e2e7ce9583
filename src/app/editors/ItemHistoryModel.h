#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include <memory>

class KOVRAHistoryData;

// The rows of the history window: one per listed version or label of an item, newest first, in
// the columns "Version", "User", "Action", "Date" and "Comment". A label row shows no version
// number but the label image. Each row keeps its record's index in the history it was filled
// from and a key ("I_" + version number + "True" or "False" for the label flag) that survives a
// reload.
class ItemHistoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ItemHistoryModel(QObject *parent = nullptr);

    // Lists the records from index 1 on (index 0 holds nothing), leaving out labels unless
    // showLabels.
    void setHistory(const QList<std::shared_ptr<KOVRAHistoryData>> &history, bool showLabels);
    void setLabelIcon(const QIcon &icon) { m_labelIcon = icon; }

    const KOVRAHistoryData &record(int row) const;
    QString key(int row) const;
    // The row with that key, or -1.
    int rowOfKey(const QString &key) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<std::shared_ptr<KOVRAHistoryData>> m_rows;
    QIcon m_labelIcon;
};
