#include "app/editors/ItemHistoryModel.h"

#include "core/connections/KOVRAHistoryData.h"

ItemHistoryModel::ItemHistoryModel(QObject *parent) : QAbstractTableModel(parent)
{}

void ItemHistoryModel::setHistory(const QList<std::shared_ptr<KOVRAHistoryData>> &history, bool showLabels)
{
    beginResetModel();
    m_rows.clear();
    for (qsizetype i = 1; i < history.size(); ++i) {
        if (history[i] && (showLabels || !history[i]->IsLabel()))
            m_rows.append(history[i]);
    }
    endResetModel();
}

const KOVRAHistoryData &ItemHistoryModel::record(int row) const
{
    return *m_rows.at(row);
}

QString ItemHistoryModel::key(int row) const
{
    const KOVRAHistoryData &r = record(row);
    return QStringLiteral("I_") + QString::number(r.VersionNumber()) +
           (r.IsLabel() ? QStringLiteral("True") : QStringLiteral("False"));
}

int ItemHistoryModel::rowOfKey(const QString &k) const
{
    for (int row = 0; row < m_rows.size(); ++row)
        if (key(row) == k)
            return row;
    return -1;
}

int ItemHistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ItemHistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant ItemHistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const KOVRAHistoryData &r = record(index.row());
    if (role == Qt::DecorationRole && index.column() == 0 && r.IsLabel())
        return m_labelIcon;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    switch (index.column()) {
    case 0:
        return r.IsLabel() ? QString() : QString::number(r.VersionNumber());
    case 1:
        return r.UserName();
    case 2:
        return r.Action();
    case 3:
        return r.VersionDate();
    case 4:
        return r.Comment();
    default:
        return QVariant();
    }
}

QVariant ItemHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const QStringList titles{QStringLiteral("Version"), QStringLiteral("User"), QStringLiteral("Action"),
                                    QStringLiteral("Date"), QStringLiteral("Comment")};
    return titles.value(section);
}
