#pragma once

#include "core/docgen/DocGenDriver.h"
#include "core/docgen/DocGenSteps.h"

#include <QDialog>
#include <memory>

class DocGenModule;
class DocGenProject;
class JobStepList;
class KOVRADatabase;
class QProgressBar;
class QPushButton;
class QTreeView;

// The modal window in which one documentation run takes place: the step list, the current step's
// progress bar, and Cancel. The run starts once the window is on screen and the window closes
// itself when the run ends: after a success it reports "Document has been successfully
// generated!", after a failure "Document Generation Aborted" with the error; a cancelled run
// closes without a message and writes nothing. The user cannot close it otherwise.
class frmDocumentGenerationProgress : public QDialog
{
    Q_OBJECT
public:
    // Each call runs on a new window and returns when it has closed. Errors while the step list
    // is built (reading the kinds) reach the caller.
    static void GenerateAll(KOVRADatabase &sdbCurrent, DocGenProject &currProject, QWidget *parent = nullptr);
    static void GenerateModule(KOVRADatabase &sdbCurrent, DocGenProject &currProject, DocGenModule &selectedModule,
                               QWidget *parent = nullptr);

    frmDocumentGenerationProgress(KOVRADatabase &database, DocGenProject &settings, DocGenModule *module,
                                  QWidget *parent = nullptr);
    ~frmDocumentGenerationProgress() override;

    const DocGenSteps &Steps() const { return m_steps; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void runFinished(DocGenDriver::Outcome outcome, const std::optional<JobError> &error,
                     const OperationNotices &notices);
    void repaintProgress();

    DocGenSteps m_steps;
    JobStepList *m_model;
    std::unique_ptr<DocGenDriver> m_driver;
    QProgressBar *m_pbrCurrent;
    QTreeView *m_lvwSteps;
    QPushButton *m_cmdCancel;
    bool m_started = false;
    bool m_mayClose = false;
};
