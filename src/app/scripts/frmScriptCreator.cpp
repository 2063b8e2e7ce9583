#include "app/scripts/frmScriptCreator.h"

#include "app/common/CommandIcons.h"
#include "app/common/Guard.h"
#include "app/common/KOVRAMainServices.h"
#include "app/common/modDialogs.h"
#include "app/scripts/CustomObjectListModel.h"
#include "core/common/UserInterface.h"
#include "core/common/modFSO.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/jobs/JobRunner.h"
#include "core/jobs/JobStepList.h"
#include "core/scripts/ScriptObjectSearch.h"
#include "core/scripts/ScriptSearchJob.h"
#include "platform/base/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {
const QString kInvalidData = QStringLiteral("Invalid Data");
constexpr int kHelpContext = 62;
} // namespace

frmScriptCreator::frmScriptCreator(KOVRAMainServices &services, QWidget *parent)
    : QWizard(parent), m_services(services), m_database(*services.Database())
{
    setObjectName(QStringLiteral("frmScriptCreator"));
    setWindowTitle(QStringLiteral("Script Generation ..."));
    setWindowIcon(services.Icon(QStringLiteral("STOREDPROCEDURES")));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint));
    setWizardStyle(QWizard::ClassicStyle);
    setFixedSize(640, 430);
    m_steps = new JobStepList(this);
    m_job = new JobRunner(this);
    m_serverJob = new JobRunner(this);
    connect(m_job, &JobRunner::progressed, this, [this](const JobProgress &progress) {
        if (progress.steps)
            m_steps->show(*progress.steps);
    });
    buildPages();
    for (QLineEdit *box : {m_txtSQLServer, m_txtSQLUsername, m_txtSQLPassword, m_txtFileLocation})
        box->installEventFilter(this);
    InitWizard();
    Guard([this] { LoadScriptSettings(); });
}

frmScriptCreator::~frmScriptCreator() = default;

void frmScriptCreator::StartScriptGenerator(KOVRAMainServices &services)
{
    frmScriptCreator wizard(services);
    wizard.exec();
}

void frmScriptCreator::InitWizard()
{
    m_scriptCreator = std::make_unique<ScriptCreator>();
    m_customListFilled = false;
    m_databasesLoaded = false;
    m_idle = true;
    restart();
    ShowPage(fraStart, m_optType[1]);
}

// ---- Pages and buttons ---------------------------------------------------------------------------

int frmScriptCreator::nextId() const
{
    // Pages change only through ShowPage, which leads the wizard from its start page to the page.
    return m_jumping && m_jumpTo != fraStart ? int(m_jumpTo) : -1;
}

bool frmScriptCreator::validateCurrentPage()
{
    return m_jumping;
}

void frmScriptCreator::ShowPage(Page page, QWidget *focus, QWidget *otherFocus)
{
    BusyPointer busy;
    if (currentId() != int(page)) {
        restart();
        if (page != fraStart) {
            m_jumping = true;
            m_jumpTo = page;
            next();
            m_jumping = false;
        }
    }
    m_currentPage = page;
    // A written script belongs to the destination page it was written from: once the user leaves
    // that page, the next arrival there offers Finished again.
    if (page != fraFinish)
        m_written = false;
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
    button(QWizard::CancelButton)->setIcon(CommandIcon(DialogCommand::Cancel));
    updateButtons();
    if (focus && focus->isEnabled() && focus->isVisibleTo(this))
        focus->setFocus();
    else if (otherFocus && otherFocus->isVisibleTo(this))
        otherFocus->setFocus();
}

void frmScriptCreator::updateButtons()
{
    const bool busy = !m_idle || m_waiting > 0;
    m_cmdBack->setEnabled(!busy && m_currentPage != fraProgress && m_currentPage != fraStart);
    m_cmdNext->setEnabled(!busy && m_currentPage != fraProgress && m_currentPage != fraFinish);
    m_cmdFinished->setEnabled(!busy && m_currentPage == fraFinish && !m_written);
    m_cmdFinished->setDefault(m_cmdFinished->isEnabled());
    m_cmdNext->setDefault(!m_cmdFinished->isEnabled());
    const ScriptType type = GetSelectedType();
    m_chkDropObjectsFirst->setVisible(type == ScriptType::AllObjects || type == ScriptType::Custom);
}

ScriptType frmScriptCreator::GetSelectedType() const
{
    for (int i = 1; i <= 4; ++i)
        if (m_optType[i]->isChecked())
            return ScriptType(i);
    return ScriptType::None;
}

void frmScriptCreator::EnableFinish()
{
    m_written = false;
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancel"));
    button(QWizard::CancelButton)->setIcon(CommandIcon(DialogCommand::Cancel));
    updateButtons();
}

void frmScriptCreator::chkUntilClick()
{
    m_dtpUntil->setEnabled(!m_chkUntil->isChecked());
    m_lblUntil->setEnabled(!m_chkUntil->isChecked());
}

bool frmScriptCreator::invalid(const ScriptWizardChecks::Result &check)
{
    if (check.ok())
        return false;
    UserInterface::current().MsgBox(check.message, Msg::Exclamation, kInvalidData);
    if (QWidget *field = fieldWidget(check.field))
        field->setFocus();
    return true;
}

QWidget *frmScriptCreator::fieldWidget(ScriptWizardChecks::Field field) const
{
    using F = ScriptWizardChecks::Field;
    switch (field) {
    case F::TypeOptions:
        return m_optType[1];
    case F::FromDate:
        return m_dtpFrom;
    case F::UntilDate:
        return m_dtpUntil;
    case F::Server:
        return serverField();
    case F::UserName:
        return m_txtSQLUsername;
    case F::Database:
        return m_cboSQLDatabase;
    case F::CustomList:
        return m_lvwItems;
    case F::SaveAsButton:
        return m_cmdCreateFile;
    case F::None:
        break;
    }
    return nullptr;
}

// ---- Settings -------------------------------------------------------------------------------------

QString frmScriptCreator::settingsPath() const
{
    return ScriptCreator::SettingsFilePath(m_database.UserFolder(), m_database.Project()->Name());
}

void frmScriptCreator::LoadScriptSettings()
{
    QDir().mkpath(m_database.UserFolder());
    const QString path = settingsPath();
    if (m_scriptCreator->LoadDocumentSettings(path) == ScriptCreator::FileState::Unreadable) {
        m_settingsReadable = false;
        UserInterface::current().MsgBox(
            QStringLiteral("The script generator settings file\n%1\nis not a settings file this program can read. "
                           "It is left as it is, and the choices made now will not be saved.")
                .arg(QDir::toNativeSeparators(path)),
            Msg::Exclamation, QStringLiteral("Settings Not Loaded"));
    }
    const ScriptCreator &c = *m_scriptCreator;
    for (int i = 1; i <= 4; ++i)
        m_optType[i]->setChecked(int(c.OptionSelected()) == i);
    if (c.OptionSelected() == ScriptType::None)
        for (int i = 1; i <= 4; ++i) {
            m_optType[i]->setAutoExclusive(false);
            m_optType[i]->setChecked(false);
            m_optType[i]->setAutoExclusive(true);
        }

    const KOVRASQL &other = *c.SQLConnection();
    m_txtSQLServer->setText(other.Server());
    m_txtSQLUsername->setText(other.UseWinNTAuth() ? QString() : other.UserName());
    m_chkUseWindowsAuth->setChecked(other.UseWinNTAuth());
    chkUseWindowsAuthClick();
    m_cboSQLDatabase->setCurrentText(other.Database());
    m_txtSQLPassword->clear();

    QDateTime from = ScriptCreator::DateFromSetting(c.VSSStart());
    QDateTime until = ScriptCreator::DateFromSetting(c.VSSEnd());
    if (c.VSSStart().isEmpty() || c.VSSEnd().isEmpty()) {
        QString earliest;
        QString latest;
        if (const auto &vss = m_database.Project()->VSS(); vss && vss->ConnectionOpen())
            vss->GetDate(earliest, latest);
        if (c.VSSStart().isEmpty())
            from = KOVRAVSS::DateFromText(earliest);
        if (c.VSSEnd().isEmpty())
            until = KOVRAVSS::DateFromText(latest);
    }
    const QDateTime now = Clock::current().now();
    m_dtpFrom->setDateTime(from.isValid() ? from : now);
    m_dtpUntil->setDateTime(until.isValid() ? until : now);
    m_chkUntil->setChecked(c.VSSIsToday());
    chkUntilClick();
    m_txtFileLocation->setText(c.FileName());
    m_chkDropObjectsFirst->setChecked(c.DropObjects());
    m_chkCreatePermission->setChecked(c.CreatePermission());
    updateButtons();
}

void frmScriptCreator::SaveScriptSettings()
{
    ScriptCreator &c = *m_scriptCreator;
    c.SetOptionSelected(GetSelectedType());
    KOVRASQL &other = *c.SQLConnection();
    other.SetServer(m_txtSQLServer->text());
    other.SetDatabase(m_cboSQLDatabase->currentText());
    other.SetUseWinNTAuth(m_chkUseWindowsAuth->isChecked());
    other.SetUserName(m_chkUseWindowsAuth->isChecked() ? QString() : m_txtSQLUsername->text());
    c.SetVSSStart(ScriptCreator::DateToSetting(m_dtpFrom->dateTime()));
    c.SetVSSEnd(ScriptCreator::DateToSetting(m_dtpUntil->dateTime()));
    c.SetVSSIsToday(m_chkUntil->isChecked());
    c.SetFileName(m_txtFileLocation->text());
    c.SetCreatePermission(m_chkCreatePermission->isChecked());
    c.SetDropObjects(m_chkDropObjectsFirst->isChecked());
    if (m_settingsReadable)
        Guard([&] { c.SaveDocumentSettings(settingsPath()); });
}

// ---- Next and Back ----------------------------------------------------------------------------------

void frmScriptCreator::cmdNextClick()
{
    if (!m_cmdNext->isEnabled())
        return;
    using namespace ScriptWizardChecks;
    switch (m_currentPage) {
    case fraStart:
        if (invalid(StartPage(GetSelectedType())))
            return;
        if (GetSelectedType() == ScriptType::TimeFrame)
            ShowPage(fraVSS, m_dtpFrom);
        else if (GetSelectedType() == ScriptType::CompareDatabase)
            ShowPage(fraAnotherDB, serverField());
        else
            RunSearch();
        return;
    case fraVSS:
        if (!invalid(TimeFrame(m_dtpFrom->dateTime(), m_dtpUntil->dateTime(), m_chkUntil->isChecked(),
                               Clock::current().now())))
            RunSearch();
        return;
    case fraAnotherDB:
        if (!invalid(OtherDatabasePage(otherLogin())))
            checkOtherDatabaseAndSearch();
        return;
    case fraCustom:
        if (invalid(CustomPage(m_customModel->anyChecked())))
            return;
        Guard([&] {
            // The custom list's objects are those its search found.
            ScriptStepList unused;
            KOVRAObjectSource &source = m_searchSource ? *m_searchSource : static_cast<KOVRAObjectSource &>(m_database);
            ScriptObjectSearch(source, *m_scriptCreator, unused).BuildCustomObjectList(m_customModel->checkedLines());
            ShowPage(fraFinish, m_cmdCreateFile);
        });
        return;
    case fraProgress:
    case fraFinish:
        return;
    }
}

void frmScriptCreator::cmdBackClick()
{
    if (!m_cmdBack->isEnabled())
        return;
    const ScriptType type = GetSelectedType();
    QRadioButton *selected = m_optType[qBound(1, int(type), 4)];
    switch (m_currentPage) {
    case fraVSS:
    case fraAnotherDB:
    case fraCustom:
        ShowPage(fraStart, selected);
        return;
    case fraFinish:
        if (type == ScriptType::TimeFrame)
            ShowPage(fraVSS, m_dtpFrom);
        else if (type == ScriptType::CompareDatabase)
            ShowPage(fraAnotherDB, serverField());
        else if (type == ScriptType::Custom)
            ShowPage(fraCustom, m_lvwItems);
        else
            ShowPage(fraStart, selected);
        return;
    case fraStart:
    case fraProgress:
        return;
    }
}

// ---- Custom list ----------------------------------------------------------------------------------

void frmScriptCreator::customListMenu(const QPoint &at)
{
    m_mPopupMenu->popup(m_lvwItems->viewport()->mapToGlobal(at));
}

void frmScriptCreator::mPopupMenu_Click(int ItemNumber)
{
    const QModelIndexList selected = m_lvwItems->selectionModel()->selectedRows();
    switch (ItemNumber) {
    case 1:
    case 4:
        m_customModel->setAllChecked(ItemNumber == 1);
        break;
    case 2:
    case 3:
        for (const QModelIndex &index : selected)
            m_customModel->setChecked(index.row(), ItemNumber == 2);
        break;
    default:
        break;
    }
}

// ---- Destination page and closing -------------------------------------------------------------------

void frmScriptCreator::cmdCreateFileClick()
{
    const QString caption = QStringLiteral("Save Script As ...");
    const QString filter = QStringLiteral("Script Files (*.sql);;All Files (*)");
    const QString chosen = m_saveFileDialog
                               ? m_saveFileDialog(this, caption, m_txtFileLocation->text(), filter)
                               : QFileDialog::getSaveFileName(this, caption, m_txtFileLocation->text(), filter, nullptr,
                                                              QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty()) {
        m_txtFileLocation->setText(chosen);
        EnableFinish();
    }
}

void frmScriptCreator::cmdFinishedClick()
{
    if (!m_cmdFinished->isEnabled())
        return;
    const QString fileName = m_txtFileLocation->text();
    if (invalid(ScriptWizardChecks::DestinationPage(fileName)))
        return;
    if (FileExists(fileName) &&
        UserInterface::current().MsgBox(
            QStringLiteral("The specified Script file name already exists. Would you like to overwrite the file?"),
            Msg::YesNo | Msg::Question, QStringLiteral("Overwrite File?")) != Msg::Yes) {
        m_cmdCreateFile->setFocus();
        return;
    }
    if (m_job->isRunning())
        return;
    SaveScriptSettings();
    m_idle = false;
    m_interrupt = false;
    page(fraProgress)->setTitle(QStringLiteral("Writing the script file ..."));
    ShowPage(fraProgress, button(QWizard::CancelButton));
    const ScriptSearchJob::WriteInput input{GetSelectedType(),
                                            m_scriptCreator->DropObjects(),
                                            m_scriptCreator->CreatePermission(),
                                            m_scriptCreator->ObjectsToScript(),
                                            Clock::current().now(),
                                            fileName};
    m_job->start([input](JobContext &context) { return ScriptSearchJob::Write(context, input); },
                 [this](const ScriptSearchJob::WriteResult &result) {
                     m_steps->show(result.steps);
                     // What the writer met comes before the run's own end: its error or its success.
                     TellNotices(result.notices);
                     if (result.error && !m_interrupt)
                         TellJobError(*result.error);
                     writeEnded(result.written && !result.error);
                 },
                 [this](const JobError &error) {
                     if (!m_interrupt)
                         TellJobError(error);
                     writeEnded(false);
                 });
}

void frmScriptCreator::writeEnded(bool written)
{
    m_idle = true;
    if (m_interrupt) {
        closeAfterInterrupt();
        return;
    }
    ShowPage(fraFinish, button(QWizard::CancelButton));
    if (!written)
        return;
    m_written = true;
    updateButtons();
    setButtonText(QWizard::CancelButton, QStringLiteral("Close"));
    button(QWizard::CancelButton)->setIcon(CommandIcon(DialogCommand::Close));
    button(QWizard::CancelButton)->setFocus();
    UserInterface::current().MsgBox(QStringLiteral("Script was successfully generated!"), Msg::Information,
                                    QStringLiteral("Operation Successful"));
}

void frmScriptCreator::accept()
{
    // The wizard closes only through Cancel or Close.
}

void frmScriptCreator::reject()
{
    if (!m_idle) {
        // The running job stops at its next check and then closes the window.
        if (m_interrupt)
            return;
        if (UserInterface::current().MsgBox(QStringLiteral("Are you sure you want to interrupt the process now?"),
                                            Msg::YesNo | Msg::Question, QStringLiteral("Are you sure?")) == Msg::Yes) {
            // The answer may come after the job ended on its own.
            m_interrupt = true;
            if (m_job->isRunning())
                m_job->cancel();
            else
                closeAfterInterrupt();
        } else {
            SaveScriptSettings();
        }
        return;
    }
    closeAfterInterrupt();
}

void frmScriptCreator::closeAfterInterrupt()
{
    BusyPointer busy;
    SaveScriptSettings();
    m_scriptCreator->SQLConnection()->CloseConnection();
    QWizard::reject();
}

bool frmScriptCreator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QWizard::eventFilter(watched, event);
}

void frmScriptCreator::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 &&
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        UserInterface::current().ShowHelp(kHelpContext);
        return;
    }
    QWizard::keyReleaseEvent(event);
}
