#include "app/scripts/CustomObjectListModel.h"

#include <algorithm>

CustomObjectListModel::CustomObjectListModel(IconLookup icons, QObject *parent)
    : QAbstractTableModel(parent), m_icons(std::move(icons))
{}

void CustomObjectListModel::setEntries(const QList<CustomListEntry> &entries, bool showOwnerInName)
{
    beginResetModel();
    m_lines.clear();
    for (const CustomListEntry &entry : entries) {
        const QString text = showOwnerInName ? entry.owner + QLatin1Char('.') + entry.name : entry.name;
        m_lines << Line{entry, text, false};
    }
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [](const Line &a, const Line &b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
    endResetModel();
}

QList<std::pair<QString, QString>> CustomObjectListModel::checkedLines() const
{
    QList<std::pair<QString, QString>> lines;
    for (const Line &line : m_lines)
        if (line.checked)
            lines.append({line.entry.tag, line.entry.key});
    return lines;
}

bool CustomObjectListModel::anyChecked() const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [](const Line &line) { return line.checked; });
}

void CustomObjectListModel::setChecked(int row, bool checked)
{
    if (row < 0 || row >= m_lines.size() || m_lines[row].checked == checked)
        return;
    m_lines[row].checked = checked;
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void CustomObjectListModel::setAllChecked(bool checked)
{
    for (int row = 0; row < m_lines.size(); ++row)
        setChecked(row, checked);
}

int CustomObjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

int CustomObjectListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant CustomObjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line &line = m_lines.at(index.row());
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
            return line.text;
        case Qt::CheckStateRole:
            return line.checked ? Qt::Checked : Qt::Unchecked;
        case Qt::DecorationRole:
            return m_icons ? m_icons(line.entry.iconKey) : QIcon();
        default:
            return {};
        }
    }
    return role == Qt::DisplayRole ? QVariant(line.entry.typeName) : QVariant();
}

bool CustomObjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags CustomObjectListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant CustomObjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QStringLiteral("Object Name") : QStringLiteral("Object Type");
}
