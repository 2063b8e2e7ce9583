#pragma once

#include "core/common/UserInterface.h"
#include "core/model/ObjectStoreJob.h"

#include <QDialog>

class JobRunner;
class KOVRADatabase;
class QPushButton;
class QStandardItemModel;
class QTreeView;

// Lists the objects whose version-store items are deleted and undeletes the ones the user checks.
// The dialog stays open for further undeletions until Close.
class frmUndelete : public QDialog
{
    Q_OBJECT
public:
    explicit frmUndelete(QWidget *parent = nullptr);

    // Shows the dialog modally; true when any undeletion of this showing brought an object back.
    bool ShowDeletedItems(KOVRADatabase *sdbCurrent);

    // The key ("I" + id) and the item type of a row.
    static constexpr int KeyRole = Qt::UserRole + 1;
    static constexpr int TagRole = Qt::UserRole + 2;

    // The summary after an undeletion of `checked` rows; "" when none was checked.
    struct Summary
    {
        QString text;
        QString title;
        Msg::Style icon = Msg::NoIcon;
    };
    static Summary UndeleteSummary(int checked, int succeeded, int failed);

    // Whether the checked objects are being undeleted (a job); the list and the button wait.
    bool isUndeleting() const;
    // Whether the list is being read (a job); the list and the button wait. A first read that fails
    // is told and closes the dialog.
    bool isLoading() const;

protected:
    // Close and Esc while objects are undeleted stop the job after the object it works on; the
    // dialog closes once the job has told what it did. While the list is read they drop the read
    // and close at once.
    void reject() override;

private:
    void SetupUndeleteList();
    void LoadDeletedItems();
    void cmdUndeleteClick();
    // Enables the list and the button when no job runs.
    void updateCommands();
    void closeNow();

    KOVRADatabase *m_db = nullptr;
    QStandardItemModel *m_model;
    QTreeView *m_lvwDeletedItems;
    QPushButton *m_cmdUndelete;
    QPushButton *m_cmdClose;
    bool m_undeleted = false;
    JobRunner *m_runner; // the undeletion
    JobRunner *m_loader; // the list's read
    // What undeleting each row needs, by row; read with the list.
    QList<std::optional<ObjectOperationSubject>> m_subjects;
    bool m_loaded = false;
    bool m_closeWhenDone = false;
};
