#pragma once

#include "core/editors/ObjectTextEditorRules.h"

#include <QDialog>

class KOVRADatabase;
class QButtonGroup;
class QVBoxLayout;

// Asks what to do with a changed object text when its editor closes. The user's preset close
// action is taken without a question when the settings say not to ask and the preset fits the
// object; otherwise the dialog offers the actions that fit a new or an existing object, with the
// valid preset selected.
class frmEditObjectTextSavePrompt : public QDialog
{
    Q_OBJECT
public:
    // The close action chosen; Cancel when the user cancelled or closed the dialog.
    static CloseAction ChangesMade(const KOVRADatabase &msdbCurrent, bool bIsNewObject);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    explicit frmEditObjectTextSavePrompt(QWidget *parent);
    void SetupActions(bool isNew, CloseAction preset);
    void cmdOKClick();

    QVBoxLayout *m_options;
    QButtonGroup *m_group;
    CloseAction m_result = CloseAction::Cancel;
};
