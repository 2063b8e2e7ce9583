#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariantList>

// One result set of the query window as a table: the rows arrive in chunks (appendRows) and are
// handed to the view a page at a time through canFetchMore/fetchMore, so a view of a million
// rows lays out only what it has been shown. Rows are kept as values, shared with the chunks that
// brought them, never joined into text.
//
// Shown as text: NULL as "(null)", a nameless column as "(No column name)", dates as
// "yyyy-MM-dd hh:mm:ss.zzz", binary values in hexadecimal with "0x", bits as 1 and 0. The
// vertical header numbers the rows from 1.
class ResultTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kFetchRows = 1000;

    explicit ResultTableModel(const QStringList &columns, QObject *parent = nullptr);

    // Keeps the rows; the first page is shown at once, the rest as the view asks for it.
    void appendRows(const QList<QVariantList> &rows);
    qsizetype receivedRows() const { return m_rows.size(); }
    // The row's values, as received (a null QVariant is NULL).
    const QVariantList &rowValues(int row) const { return m_rows.at(row); }

    static QString displayText(const QVariant &value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Hands every row received so far to the view at once (the user asked for the end).
    void fetchAll();

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_shown = 0;
};
