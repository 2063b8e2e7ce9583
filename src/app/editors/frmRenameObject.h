#pragma once

#include <QDialog>

class KOVRADatabase;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the new name of the object selected in the database tree. The name is shown between
// its owner and the closing bracket; the rename itself is the caller's.
class frmRenameObject : public QDialog
{
    Q_OBJECT
public:
    explicit frmRenameObject(QWidget *parent = nullptr);

    // Shows the dialog modally with the old name in the box. Answers the accepted new name
    // (trimmed), "" when the user cancelled.
    QString RenameItem(KOVRADatabase *sdbCurrent, const QString &strOldName, const QString &strOwner);

    // Why the name cannot be taken ("New Name is missing!", ...), "" when it can. The name is
    // expected trimmed.
    static QString CheckNewName(const QString &newName, const QString &oldName);

private:
    void LayoutRenameDialog();
    void cmdRenameClick();

    QLabel *m_lblOldName;
    QLabel *m_lblOwner;
    QLineEdit *m_txtNewName;
    QPushButton *m_cmdRename;
    QPushButton *m_cmdCancel;
    KOVRADatabase *m_db = nullptr;
    QString m_oldName;
    QString m_owner;
    QString m_newName;
    bool m_cancelled = true;
};
