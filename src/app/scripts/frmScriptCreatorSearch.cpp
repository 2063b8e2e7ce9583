#include "app/common/KOVRAMainServices.h"
#include "app/scripts/CustomObjectListModel.h"
#include "app/scripts/frmScriptCreator.h"
#include "core/common/Guard.h"
#include "core/common/UserInterface.h"
#include "core/database/KOVRADatabase.h"
#include "core/scripts/ScriptObjectSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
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

void frmScriptCreator::yieldToEventLoop()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void frmScriptCreator::RunSearch()
{
    const ScriptType type = GetSelectedType();
    if (type == ScriptType::Custom && m_customListFilled) {
        ShowPage(fraCustom, m_lvwItems);
        return;
    }
    m_idle = false;
    m_steps.ResetCancel();
    m_steps.ClearSteps();
    QWizardPage *progress = page(fraProgress);
    progress->setTitle(QString());
    ShowPage(fraProgress, button(QWizard::CancelButton));

    using Outcome = ScriptObjectSearch::Outcome;
    Outcome outcome = Outcome::Cancelled;
    QString connectionError;
    QList<CustomListEntry> customEntries;
    const bool ok = Guard([&] {
        ScriptObjectSearch search(m_database, *m_scriptCreator, m_steps);
        switch (type) {
        case ScriptType::TimeFrame:
            progress->setTitle(QStringLiteral("Creating object list for time frame ..."));
            outcome = search.FindTimeFrameObjects(timeFrame());
            break;
        case ScriptType::CompareDatabase:
            progress->setTitle(QStringLiteral("Comparing to the specified database ..."));
            outcome = search.FindChangedObjects(otherLogin());
            connectionError = search.error();
            break;
        case ScriptType::AllObjects:
            progress->setTitle(QStringLiteral("Finding all objects that need to be scripted ..."));
            outcome = search.FindAllObjects();
            break;
        case ScriptType::Custom:
            progress->setTitle(QStringLiteral("Finding relevant information ..."));
            outcome = search.FindCustomListObjects(customEntries);
            break;
        case ScriptType::None:
            break;
        }
    });
    // The other connection is closed on every way out, an error included.
    m_scriptCreator->SQLConnection()->CloseConnection();
    m_idle = true;
    if (m_steps.Cancelled()) {
        closeAfterInterrupt();
        return;
    }
    UserInterface &ui = UserInterface::current();
    // A search that failed leaves the user on the page of its input, with every button working.
    const bool compare = type == ScriptType::CompareDatabase;
    if (!ok) {
        if (type == ScriptType::TimeFrame)
            ShowPage(fraVSS, m_dtpFrom);
        else if (compare)
            ShowPage(fraAnotherDB, m_cboSQLDatabase);
        else
            ShowPage(fraStart, m_optType[int(type)]);
        return;
    }
    switch (outcome) {
    case Outcome::Found:
        if (type == ScriptType::Custom) {
            m_customModel->setEntries(customEntries, m_database.ShowOwnerNameInName());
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
        ui.MsgBox(QStringLiteral("Could not connect to specified database! The error was: \n") + connectionError,
                  Msg::Exclamation, QStringLiteral("Invalid Connection"));
        ShowPage(fraAnotherDB, m_cboSQLDatabase);
        return;
    case Outcome::Cancelled:
        return;
    }
}
