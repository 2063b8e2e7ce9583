#pragma once

#include <QDialog>

class DocGenProject;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class QWidget;

// The module dialog ("New Module ..." / "Edit Module ..."): a module's descriptive fields, its
// primary module path and its source files. OK stores the module in the settings object (in
// memory only) after its checks; Cancel asks before it discards changes.
class frmModuleMaint : public QDialog
{
    Q_OBJECT
public:
    // True when a module was appended to the list.
    static bool NewModule(DocGenProject &currProject, QWidget *parent = nullptr);
    // True when the module at the 1-based position was stored.
    static bool EditModule(DocGenProject &currProject, qint32 Index, QWidget *parent = nullptr);

    // moduleIndex -1: a new module.
    frmModuleMaint(DocGenProject &project, qint32 moduleIndex, QWidget *parent = nullptr);

    // Adds the files not listed yet (compared without regard to case); what the file picker does.
    void AddFiles(const QStringList &fileNames);
    // Marks the rows whose files are missing and shows the notice; true when some file is missing.
    bool CheckFiles();
    bool Stored() const { return !m_cancelled; }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    // Cancel, Esc and the close box: asks before changes are discarded.
    void reject() override;

private:
    void LoadModule();
    void cmdSaveClick();
    void cmdBrowseClick();
    void cmdAddClick();
    void cmdRemoveClick();
    bool confirmDiscard();
    QStringList fileNames() const;

    DocGenProject &m_project;
    qint32 m_moduleIndex;
    bool m_dirty = false;
    bool m_cancelled = true;

    QLineEdit *m_txtName;
    QLineEdit *m_txtProject;
    QLineEdit *m_txtCreatedBy;
    QLineEdit *m_txtCreatedOn;
    QPlainTextEdit *m_txtDevelopedBy;
    QPlainTextEdit *m_txtDescription;
    QLineEdit *m_txtPath;
    QPushButton *m_cmdBrowse;
    QStandardItemModel *m_files;
    QTreeView *m_lvwFiles;
    QPushButton *m_cmdAdd;
    QPushButton *m_cmdRemove;
    QWidget *m_fraError;
    QLabel *m_lblError;
};
