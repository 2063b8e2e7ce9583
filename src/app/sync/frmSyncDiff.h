#pragma once

#include "core/sync/LineDiff.h"

#include <QDialog>
#include <QStringList>

class KOVRAMainServices;
class KOVRAObjectSource;
class QTableView;
struct SyncRow;

// The two texts of one object side by side, SQL Server's on the left and the version store's on
// the right, with the lines that differ marked: changed lines in both columns, lines only one side
// holds against an empty cell on the other. A line differing only in its line break is marked too.
class frmSyncDiff : public QDialog
{
    Q_OBJECT
public:
    frmSyncDiff(KOVRAMainServices &services, const QString &objectName, const QString &sqlText, const QString &vssText,
                QWidget *parent = nullptr);

    // Reads the row's object's texts from both sides and shows them modally.
    static void ShowDifferences(KOVRAMainServices &services, KOVRAObjectSource &objects, const SyncRow &row,
                                QWidget *parent);

    QTableView *view() const { return m_view; }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QTableView *m_view;
};
