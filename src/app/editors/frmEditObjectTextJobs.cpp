// Check Out and Undo Check Out of the object text editor as jobs: the store's work runs on a store
// connection of the job's own, and the object's state, the text and the tree node follow on the
// window's thread.

#include "app/editors/frmEditObjectText.h"

#include "core/common/Guard.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRAVSS.h"
#include "core/jobs/JobRunner.h"
#include "core/objects/KOVRAVersionedItem.h"

void frmEditObjectText::startCheckOut()
{
    if (m_object->IsNew())
        return;
    startStoreJob(
        QStringLiteral("Checking Out Item"), QStringLiteral("Could not check out"),
        [](KOVRAVSS &store, const QString &item) { return store.CheckOutOrThrow(item); },
        [this] {
            m_object->AfterCheckOut();
            return true;
        });
}

void frmEditObjectText::startUndoCheckout()
{
    if (m_object->IsNew())
        return;
    if (!undoConfirmed(Prompt::Ask))
        return;
    startStoreJob(
        QStringLiteral("Undoing Check Out of Item"), QStringLiteral("Could not undo check out"),
        [](KOVRAVSS &store, const QString &item) { return store.UndoCheckoutOrThrow(item); },
        [this] { return m_object->AfterUndoCheckout(); });
}

void frmEditObjectText::startStoreJob(const QString &statusText, const QString &errorTitle,
                                      std::function<bool(KOVRAVSS &, const QString &)> storeStep,
                                      std::function<bool()> after)
{
    if (m_storeJobRunning)
        return;
    if (!m_storeJob)
        m_storeJob = new JobRunner(this);
    SetStatusText(statusText);
    setStoreJobRunning(true);
    m_storeJob->start(
        [login = m_object->StoreLogin(), item = m_object->ScriptItemName(),
         storeStep = std::move(storeStep)](JobContext &context) {
            KOVRAVSS store;
            store.OpenOwnConnection(login);
            // The last point at which stopping leaves the item as it was.
            context.checkCancelled();
            return storeStep(store, item);
        },
        [this, after = std::move(after)](bool done) {
            setStoreJobRunning(false);
            // The object reads its state again in any case, as the command did on the window.
            Guard([&] {
                if (after() && done) {
                    LoadText();
                    refreshObjectNode();
                }
            });
            SetStatusText(QString());
        },
        [this, errorTitle](const JobError &error) {
            setStoreJobRunning(false);
            SetStatusText(QString());
            if (error.code != JobErrorCode::Cancelled)
                UserInterface::current().MsgBox(error.text, Msg::Critical, errorTitle);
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
