#include "app/common/KOVRAMainServices.h"
#include "app/common/modDialogs.h"
#include "app/scripts/CustomObjectListModel.h"
#include "app/scripts/frmScriptCreator.h"
#include "core/common/UserInterface.h"
#include "core/database/KOVRADatabase.h"
#include "core/jobs/JobRunner.h"
#include "core/jobs/JobStepList.h"
#include "core/scripts/ScriptObjectSearch.h"
#include "core/scripts/ScriptSearchJob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <QWizardPage>

namespace {
const QString kNothingFound = QStringLiteral("No Objects Found to Script");
}

ScriptTimeFrame frmScriptCreator::timeFrame() const
{
    return {m_dtpFrom->dateTime(), m_dtpUntil->dateTime(), m_chkUntil->isChecked()};
}

OtherDatabaseLogin frmScriptCreator::otherLogin() const
{
    const bool windowsAuth = m_chkUseWindowsAuth->isChecked();
    return {m_txtSQLServer->text(), windowsAuth ? QString() : m_txtSQLUsername->text(),
            windowsAuth ? QString() : m_txtSQLPassword->text(), windowsAuth, m_cboSQLDatabase->currentText()};
}

void frmScriptCreator::RunSearch()
{
    const ScriptType type = GetSelectedType();
    if (type == ScriptType::Custom && m_customListFilled) {
        ShowPage(fraCustom, m_lvwItems);
        return;
    }
    if (m_job->isRunning())
        return;
    m_idle = false;
    m_interrupt = false;
    m_steps->show(JobStepState());
    QWizardPage *progress = page(fraProgress);
    switch (type) {
    case ScriptType::TimeFrame:
        progress->setTitle(QStringLiteral("Creating object list for time frame ..."));
        break;
    case ScriptType::CompareDatabase:
        progress->setTitle(QStringLiteral("Comparing to the specified database ..."));
        break;
    case ScriptType::AllObjects:
        progress->setTitle(QStringLiteral("Finding all objects that need to be scripted ..."));
        break;
    case ScriptType::Custom:
        progress->setTitle(QStringLiteral("Finding relevant information ..."));
        break;
    case ScriptType::None:
        progress->setTitle(QString());
        break;
    }
    ShowPage(fraProgress, button(QWizard::CancelButton));
    m_scriptCreator->ObjectsToScript().Clear();
    const ScriptSearchJob::Input input{type, timeFrame(), otherLogin(), OwnObjectModel::LoginsOf(m_database)};
    m_job->start([input](JobContext &context) { return ScriptSearchJob::Run(context, input); },
                 [this, type](const ScriptSearchJob::Result &result) { searchEnded(type, result); },
                 [this, type](const JobError &error) { searchFailed(type, error); });
}

void frmScriptCreator::showInputPage(ScriptType type)
{
    // A search that failed leaves the user on the page of its input, with every button working.
    if (type == ScriptType::TimeFrame)
        ShowPage(fraVSS, m_dtpFrom);
    else if (type == ScriptType::CompareDatabase)
        ShowPage(fraAnotherDB, m_cboSQLDatabase);
    else
        ShowPage(fraStart, m_optType[int(type)]);
}

void frmScriptCreator::searchFailed(ScriptType type, const JobError &error)
{
    m_idle = true;
    // An interrupt or a stop closes the window; an error is told and the search can be tried again.
    if (m_interrupt || !TellJobError(error)) {
        closeAfterInterrupt();
        return;
    }
    showInputPage(type);
}

void frmScriptCreator::searchEnded(ScriptType type, const ScriptSearchJob::Result &result)
{
    // What the search met comes first, as the search met it, then the error that stopped it.
    TellNotices(result.notices);
    if (result.error) {
        searchFailed(type, *result.error);
        return;
    }
    m_idle = true;
    m_steps->show(result.steps);
    if (m_interrupt || result.outcome == ScriptObjectSearch::Outcome::Cancelled) {
        closeAfterInterrupt();
        return;
    }
    m_scriptCreator->ObjectsToScript() = result.objects;
    m_searchSource = result.source;
    UserInterface &ui = UserInterface::current();
    const bool compare = type == ScriptType::CompareDatabase;
    using Outcome = ScriptObjectSearch::Outcome;
    switch (result.outcome) {
    case Outcome::Found:
        if (type == ScriptType::Custom) {
            m_customModel->setEntries(result.entries, m_database.ShowOwnerNameInName());
            m_customListFilled = true;
            ShowPage(fraCustom, m_lvwItems);
        } else {
            ShowPage(fraFinish, m_cmdCreateFile);
        }
        return;
    case Outcome::NothingFound:
        if (compare) {
            ui.MsgBox(QStringLiteral("No objects to be scripted were found for the specified database! The current "
                                     "project and the specified database are identical."),
                      Msg::Exclamation, kNothingFound);
            ShowPage(fraAnotherDB, m_txtSQLPassword, m_cboSQLServer);
        } else {
            ui.MsgBox(QStringLiteral("No objects to be scripted were found for the specified time frame!"),
                      Msg::Exclamation, kNothingFound);
            ShowPage(fraVSS, m_dtpFrom);
        }
        return;
    case Outcome::ConnectionFailed:
        ui.MsgBox(QStringLiteral("Could not connect to specified database! The error was: \n") +
                      (result.connectionError ? result.connectionError->text : QString()),
                  Msg::Exclamation, QStringLiteral("Invalid Connection"));
        ShowPage(fraAnotherDB, m_cboSQLDatabase);
        return;
    case Outcome::Cancelled:
        return;
    }
}
