#pragma once

#include <QDialog>
#include <functional>

class KOVRAVSS;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The version-store project picker. It shows the project tree of an open connection, loads each
// level only when it is expanded, opens with the path of the current project expanded and its
// deepest existing level selected, and can create sub-projects.
//
// A node's key is the project's path from the root with every level followed by "/" ("$/",
// "$/Sales/", "$/Sales/Procedures/"); the chosen key is handed to the connection unchanged.
class frmVSSProjectBrowser : public QDialog
{
    Q_OBJECT
public:
    // Asks for the name of a new sub-project; "" cancels.
    using NewProjectPrompt = std::function<QString(QWidget *parent)>;

    explicit frmVSSProjectBrowser(QWidget *parent = nullptr);

    // Shows the picker modally on svConnection's tree with strCurrentFolder ("" or a key, the final
    // "/" optional) as the current project. Returns the chosen key, "" when the user cancelled.
    // An error of the connection while a level loads reaches the caller.
    QString GetFolder(const QString &strCurrentFolder, KOVRAVSS &svConnection);

    // Replaces the new-project prompt (the frmVSSNewProject window by default).
    void setNewProjectPrompt(NewProjectPrompt prompt) { m_newProjectPrompt = std::move(prompt); }

    static QString keyOf(const QTreeWidgetItem *node);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    // Replaces the children of node by its sub-projects. A child whose key begins strSelectPath is
    // expanded, selected and loaded in turn; every other child gets a placeholder.
    void LoadVSSChildren(QTreeWidgetItem *node, const QString &strSelectPath);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &key, const QString &text);
    QTreeWidgetItem *selectedNode() const;
    bool requireSelection();
    void nodeExpanded(QTreeWidgetItem *node);
    void treeMenuRequested(const QPoint &pos);
    void newProjectClick();
    void cmdOKClick();

    QTreeWidget *m_tvwVSSProjects;
    QToolButton *m_cmdNewProject;
    QMenu *m_mnuPopup;
    KOVRAVSS *m_connection = nullptr;
    QString m_currentFolder;
    QString m_acceptedKey;
    bool m_cancelled = true;
    bool m_loading = false;
    NewProjectPrompt m_newProjectPrompt;
};
