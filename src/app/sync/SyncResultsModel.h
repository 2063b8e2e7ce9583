#pragma once

#include "core/sync/SyncResultRows.h"

#include <QAbstractTableModel>

// The result grid's rows as a table: the SQL Server name and kind, the arrow column, the
// store's name and kind. The arrow column's image key is in ImageKeyRole; the cells carry their
// side's background and the text colour that previews the row's action.
class SyncResultsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        SQLName = 0,
        SQLType = 1,
        Arrow = 2,
        VSSName = 3,
        VSSType = 4,
        ColumnCount = 5,
    };
    static constexpr int ImageKeyRole = Qt::UserRole + 1;

    SyncResultsModel(const SyncProblems &problems, const QString &databaseName, const QString &vssProject,
                     QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    SyncResultRows &rows() { return m_rows; }
    const SyncResultRows &rows() const { return m_rows; }

    // Changes the direction of a row (or, with the right button, of its block).
    void click(int row, SyncClickButton button);
    void setAllDirections(SyncDirection direction);
    // Removes a row whose action succeeded.
    void removeRowAt(int row);
    // Recomputes blocks and previews and tells the view.
    void refresh();

private:
    SyncResultRows m_rows;
    QString m_databaseName;
    QString m_vssProject;
};
