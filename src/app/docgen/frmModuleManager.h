#pragma once

#include <QDialog>

class DocGenProject;
class QListView;
class QStringListModel;

// The module manager ("Module Manager ..."): lists the modules of a settings object and adds,
// edits and removes them, in memory only.
class frmModuleManager : public QDialog
{
    Q_OBJECT
public:
    // Shows the manager; answers the name of the module last added or edited, "" when none was
    // (or a removal came after it).
    static QString ModuleManager(DocGenProject &currProject, QWidget *parent = nullptr);

    explicit frmModuleManager(DocGenProject &project, QWidget *parent = nullptr);
    const QString &LastModule() const { return m_lastModule; }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void RefreshList();
    void cmdAddClick();
    void cmdEditClick();
    void cmdRemoveClick();
    int selectedRow() const;
    void selectRow(int row);

    DocGenProject &m_project;
    QString m_lastModule;
    QStringListModel *m_model;
    QListView *m_lstModules;
};
