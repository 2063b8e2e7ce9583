#include "core/query/ResultTableModel.h"

#include <QDateTime>

ResultTableModel::ResultTableModel(const QStringList &columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(columns)
{}

void ResultTableModel::appendRows(const QList<QVariantList> &rows)
{
    m_rows.append(rows);
    if (m_shown < kFetchRows)
        fetchMore(QModelIndex());
}

QString ResultTableModel::displayText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("(null)");
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

int ResultTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int ResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ResultTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const QVariantList &row = m_rows.at(index.row());
    return displayText(index.column() < row.size() ? row.at(index.column()) : QVariant());
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= m_columns.size())
        return {};
    const QString &name = m_columns.at(section);
    return name.isEmpty() ? QStringLiteral("(No column name)") : name;
}

bool ResultTableModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_shown < m_rows.size();
}

void ResultTableModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    const int n = int(qMin<qsizetype>(kFetchRows, m_rows.size() - m_shown));
    if (n <= 0)
        return;
    beginInsertRows(QModelIndex(), m_shown, m_shown + n - 1);
    m_shown += n;
    endInsertRows();
}

void ResultTableModel::fetchAll()
{
    if (m_shown >= m_rows.size())
        return;
    beginInsertRows(QModelIndex(), m_shown, int(m_rows.size()) - 1);
    m_shown = int(m_rows.size());
    endInsertRows();
}
