// Check Out, Undo Check Out, Get Latest Version and Check In of the object text editor as jobs: the store's and the
// database's work runs on connections of the job's own, and the object's state, the text and the tree node follow on
// the window's thread.

#include "app/editors/frmEditObjectText.h"

#include "app/common/modDialogs.h"
#include "app/editors/frmComment.h"

#include "app/common/Guard.h"
#include "core/common/UserInterface.h"
#include "core/common/modParser.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/database/KOVRADatabase.h"
#include "core/jobs/JobRunner.h"
#include "core/model/ObjectCheckIn.h"
#include "core/model/ObjectStoreJob.h"
#include "core/objects/KOVRAVersionedItem.h"
#include "platform/base/KovraError.h"

#include <utility>

void frmEditObjectText::startCheckOut()
{
    if (m_object->IsNew())
        return;
    startStoreJob(QStringLiteral("Checking Out Item"), QStringLiteral("Could not check out"), StoreJobStep::CheckOut);
}

void frmEditObjectText::startUndoCheckout()
{
    if (m_object->IsNew() || m_storeJobRunning)
        return;
    if (m_txtSQL->IsModified()) {
        if (discardConfirmed())
            startUndoJob(AfterJob::Stay);
        return;
    }
    // Whether to ask depends on the store's text, read as a job; the text cannot change meanwhile.
    if (!m_storeJob)
        m_storeJob = new JobRunner(this);
    SetStatusText(QStringLiteral("Undoing Check Out of Item"));
    setStoreJobRunning(true);
    m_storeJob->start(
        [subject = m_object->Object().JobSubject()](JobContext &context) {
            return RunContentJob(context, subject, ContentSides{.sqlServer = false, .versionStore = true});
        },
        [this](const ObjectContents &contents) {
            setStoreJobRunning(false);
            TellNotices(contents.notices);
            Guard([&] {
                const bool differs = !CompareSQLText(m_txtSQL->Text(), contents.versionStore,
                                                     /*bTrimStart=*/false, /*bTrimEnd=*/false);
                if (!differs || discardConfirmed())
                    startUndoJob(AfterJob::Stay);
            });
            if (!m_storeJobRunning)
                SetStatusText(QString());
        },
        [this](const JobError &error) {
            setStoreJobRunning(false);
            SetStatusText(QString());
            TellJobError(error);
        });
}

bool frmEditObjectText::discardConfirmed()
{
    return UserInterface::current().MsgBox(QStringLiteral("Are you sure you want to discard the changes made?"),
                                           Msg::YesNo | Msg::Question, QStringLiteral("Undo Checkout?")) == Msg::Yes;
}

void frmEditObjectText::startUndoJob(AfterJob after)
{
    startStoreJob(QStringLiteral("Undoing Check Out of Item"), QStringLiteral("Could not undo check out"),
                  StoreJobStep::UndoCheckout, after);
}

void frmEditObjectText::startGetLatest()
{
    if (m_object->IsNew())
        return;
    startStoreJob(QStringLiteral("Getting Latest Version"), QStringLiteral("Could not get latest version"),
                  StoreJobStep::GetLatest);
}

void frmEditObjectText::startStoreJob(const QString &statusText, const QString &errorTitle, StoreJobStep step,
                                      AfterJob after, std::function<void()> then)
{
    if (m_storeJobRunning)
        return;
    if (!m_storeJob)
        m_storeJob = new JobRunner(this);
    const StoreJobSubject subject = m_object->Object().JobSubject();
    SetStatusText(statusText);
    setStoreJobRunning(true);
    m_storeJob->start(
        [subject, step](JobContext &context) { return RunStoreJob(context, subject, step); },
        [this, step, after, then = std::move(then)](const StoreJobResult &result) {
            setStoreJobRunning(false);
            bool closes = false;
            // The object takes the state the job read; only when that failed does it read it here.
            Guard([&] {
                bool latest = true;
                if (step == StoreJobStep::CheckOut) {
                    TellNotices(result.notices);
                    if (result.state)
                        m_object->Object().ApplyState(*result.state);
                    else
                        TellNotices(m_object->AfterCheckOut());
                } else {
                    if (result.latestError)
                        UserInterface::current().MsgBox(result.latestError->text, Msg::Critical,
                                                        QStringLiteral("Could not get latest version"));
                    TellNotices(result.notices);
                    if (result.state)
                        m_object->Object().ApplyState(*result.state);
                    else if (step == StoreJobStep::UndoCheckout)
                        TellNotices(m_object->AfterUndoCheckout().notices);
                    else
                        TellNotices(m_object->AfterCheckOut()); // reads the state again, as a get-latest does
                    latest = !result.latestError;
                }
                if (latest && result.done) {
                    LoadText(QString(), WorkingCopy::AsItStands);
                    refreshObjectNode(result.state);
                    closes = after == AfterJob::Close;
                }
            });
            SetStatusText(QString());
            if (then)
                Guard(then);
            // An undo chosen on closing the window closes it once done; a failed one keeps it open.
            if (closes) {
                m_closeConfirmed = true;
                unload();
            }
        },
        [this, errorTitle](const JobError &error) {
            setStoreJobRunning(false);
            SetStatusText(QString());
            TellJobError(error, errorTitle, JobErrorWording::DescriptionOnly);
        });
}

void frmEditObjectText::setStoreJobRunning(bool running)
{
    m_storeJobRunning = running;
    if (running) {
        m_flagsBeforeJob = m_flags;
        m_flags = EditorStateFlags();
    } else {
        m_flags = m_flagsBeforeJob;
    }
    m_txtSQL->SetLocked(m_flags.readOnly);
}

void frmEditObjectText::startCheckIn()
{
    if (m_storeJobRunning)
        return;
    SetStatusText(QStringLiteral("Checking In Item"));
    // The syntax test comes before the comment is asked for, as CheckInItem does.
    startTextJob(m_database->ShowCommentPrompt() ? TextJob::TestBeforeComment : TextJob::CheckIn, QString());
}

void frmEditObjectText::startTestItem()
{
    if (!m_storeJobRunning)
        startTextJob(TextJob::SyntaxTest, QString());
}

void frmEditObjectText::startTextJob(TextJob job, const QString &comment)
{
    if (!m_storeJob)
        m_storeJob = new JobRunner(this);
    const std::shared_ptr<KOVRASQL> sql = m_object->ActiveDBConnection();
    if (!sql || !sql->ConnectionOpen())
        throw KovraError(KovraError::kGeneric, QStringLiteral("KOVRAObjectVSS"),
                         QStringLiteral("The connection to SQL Server is not open."));
    setStoreJobRunning(true);
    m_storeJob->start(
        [database = sql->CurrentLogin(), store = m_object->StoreLogin(), subject = m_object->CheckInSubject(),
         step = job == TextJob::CheckIn ? CheckInStep::CheckIn : CheckInStep::Test, text = m_txtSQL->Text(), comment](
            JobContext &context) { return RunCheckInJob(context, database, store, subject, step, text, comment); },
        [this, job, text = m_txtSQL->Text()](const CheckInJobResult &result) {
            setStoreJobRunning(false);
            TellNotices(result.notices);
            Guard([&] { textJobEnded(job, result, text); });
        },
        [this, job](const JobError &error) {
            setStoreJobRunning(false);
            m_closeAfterCheckIn = false;
            SetStatusText(QString());
            TellJobError(error, job == TextJob::CheckIn ? QStringLiteral("Could not Check In Item")
                                                        : QStringLiteral("Syntax Error"));
        });
}

void frmEditObjectText::textJobEnded(TextJob job, const CheckInJobResult &result, const QString &text)
{
    // Taken at once, so that an error below leaves the window open and closable.
    const bool closeAfter = std::exchange(m_closeAfterCheckIn, false);
    bool done = result.done;
    switch (job) {
    case TextJob::SyntaxTest:
        if (done)
            UserInterface::current().MsgBox(QStringLiteral("Syntax is OK"), Msg::OKOnly | Msg::Information,
                                            QStringLiteral("Syntax OK"));
        break;
    case TextJob::TestBeforeComment: {
        QString comment;
        if (done && frmComment::GetComment(comment)) {
            startTextJob(TextJob::CheckIn, comment);
            m_closeAfterCheckIn = closeAfter;
            return;
        }
        break;
    }
    case TextJob::CheckIn:
        if (result.created) {
            const OperationOutcome created = m_object->AfterCheckInNew(*result.created, text);
            TellNotices(created.notices);
            done = created.done;
        } else if (done && result.state)
            m_object->Object().ApplyState(*result.state);
        else if (done)
            TellNotices(m_object->AfterCheckIn());
        if (done)
            afterCheckedIn(result.created ? std::nullopt : result.state);
        break;
    }
    SetStatusText(QString());
    // A check-in chosen on closing the window closes it once done.
    if (closeAfter && job == TextJob::CheckIn && done) {
        m_closeConfirmed = true;
        unload();
    }
}
