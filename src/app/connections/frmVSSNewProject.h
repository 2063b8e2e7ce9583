#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the name of a new version-store sub-project. The window opens with the focus in the
// name field; OK with a name of blanks only keeps it open.
class frmVSSNewProject : public QDialog
{
    Q_OBJECT
public:
    explicit frmVSSNewProject(QWidget *parent = nullptr);

    // Shows the window modally. Returns the name as typed (blanks kept), "" when cancelled.
    QString NewVSSProjectName();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void cmdOKClick();

    QLineEdit *m_txtVSSProject;
    QString m_acceptedName;
};
