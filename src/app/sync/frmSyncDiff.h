#pragma once

#include "core/sync/LineDiff.h"

#include <QDialog>
#include <QStringList>

class KOVRAMainServices;
class JobRunner;
class KOVRAObjectSource;
class QLabel;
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

    // Shows the row's object's texts modally. The window opens at once with its panes empty and
    // disabled while a job reads the texts from both sides on connections of its own; closing the
    // window drops the read. A failed read closes the window and is told.
    static void ShowDifferences(KOVRAMainServices &services, KOVRAObjectSource &objects, const SyncRow &row,
                                QWidget *parent);

    QTableView *view() const { return m_view; }
    bool isLoading() const;

    void done(int result) override;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    frmSyncDiff(KOVRAMainServices &services, const QString &objectName, QWidget *parent);
    void showTexts(const QString &sqlText, const QString &vssText);
    void layoutColumns();

    QTableView *m_view;
    QLabel *m_lblSummary;
    JobRunner *m_reader = nullptr;
};
