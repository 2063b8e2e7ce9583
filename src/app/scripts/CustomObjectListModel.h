#pragma once

#include "core/scripts/ObjectSearchTypes.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <functional>

// The custom list of the script wizard: one checkable line per object, columns "Object Name" and
// "Object Type", sorted by the first column. The name reads owner.name when the owner is to be
// shown.
class CustomObjectListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using IconLookup = std::function<QIcon(const QString &key)>;

    CustomObjectListModel(IconLookup icons, QObject *parent = nullptr);

    // Replaces the lines; every line starts unchecked.
    void setEntries(const QList<CustomListEntry> &entries, bool showOwnerInName);
    // (tag, key) of the checked lines in display order.
    QList<std::pair<QString, QString>> checkedLines() const;
    bool anyChecked() const;
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);
    int count() const { return int(m_lines.size()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Line
    {
        CustomListEntry entry;
        QString text;
        bool checked = false;
    };
    IconLookup m_icons;
    QList<Line> m_lines;
};
