// The editing cycle of a versioned object: check-out, undo check-out, the syntax test and the
// check-in of a changed or a new object, with the helpers the identity operations share.

#include "core/model/KOVRAObjectVSS.h"

#include "core/common/SqlQuoting.h"
#include "core/common/UserInterface.h"
#include "core/common/modFSO.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/model/KOVRAOuterItem.h"
#include "core/model/ObjectCheckIn.h"
#include "platform/base/Clock.h"
#include "platform/base/KovraError.h"
#include "platform/base/RandomSource.h"

namespace {
const QString kSource = QStringLiteral("KOVRAObjectVSS");
const QString kCheckInTitle = QStringLiteral("Could not Check In Item");
} // namespace

// ---- Shared helpers --------------------------------------------------------------------------

void KOVRAObjectVSS::execute(const QString &statement)
{
    KOVRASQL &db = sql();
    if (!db.ConnectionOpen())
        throw KovraError(KovraError::kGeneric, kSource, QStringLiteral("The connection to SQL Server is not open."));
    db.ExecuteSQL(statement);
}

void KOVRAObjectVSS::executeFirstChange(const QString &statement)
{
    if (!m_job) {
        execute(statement);
        return;
    }
    KOVRASQL &db = sql();
    if (!db.ConnectionOpen() || !db.DBConn())
        throw KovraError(KovraError::kGeneric, kSource, QStringLiteral("The connection to SQL Server is not open."));
    ExecuteInterruptibly(db, statement, *m_job);
}

QString KOVRAObjectVSS::StripODBCErrorPrefix(const QString &text)
{
    return ObjectCheckIn::stripDriverPrefix(text);
}

QString KOVRAObjectVSS::GetParseKeywordList() const
{
    return ObjectCheckIn::parseKeywordList(*m_kind);
}

QString KOVRAObjectVSS::throwAwayName() const
{
    return QStringLiteral("[sptmp_") + Clock::current().now().toString(QStringLiteral("yyyyMMddHHmmss")) +
           QLatin1Char('_') + QString::number(RandomSource::current().between(1, 2001)) + QLatin1Char(']');
}

QString KOVRAObjectVSS::keepInWorkingFile(const QString &text)
{
    try {
        const QString path = vss().GetItemFileName(ScriptItemName());
        OverwriteTextFile(path, text);
        return path;
    } catch (const KovraError &) {
        return QString();
    }
}

// ---- Check-out -------------------------------------------------------------------------------

OperationOutcome KOVRAObjectVSS::CheckOut()
{
    OperationOutcome outcome;
    if (m_isNew)
        return outcome;
    // The state is read again also after a refused check-out: another user may hold the item now.
    try {
        outcome.done = vss().CheckOut(ScriptItemName());
    } catch (const StoreItemError &) {
        // The refusal is the error the caller tells; an error that ends the call carries nothing
        // with it, so a store error the state read then meets is not handed on. The window's
        // check-out runs as a job (RunStoreJob), which hands both back.
        (void)AfterCheckOut();
        throw;
    }
    outcome.notices = AfterCheckOut();
    return outcome;
}

OperationOutcome KOVRAObjectVSS::UndoCheckout()
{
    if (m_isNew || !vss().UndoCheckout(ScriptItemName()))
        return OperationOutcome();
    return AfterUndoCheckout();
}

KOVRAVSS::Login KOVRAObjectVSS::StoreLogin() const
{
    return vss().CurrentLogin();
}

OperationNotices KOVRAObjectVSS::AfterCheckOut()
{
    OperationNotices notices;
    RefreshState(notices);
    return notices;
}

OperationOutcome KOVRAObjectVSS::AfterUndoCheckout()
{
    OperationOutcome outcome = GetLatestVersion();
    RefreshState(outcome.notices);
    return outcome;
}

// ---- Syntax test -----------------------------------------------------------------------------

ObjectCheckInSubject KOVRAObjectVSS::CheckInSubject() const
{
    return ObjectCheckInSubject{m_kind, m_owner, m_name, m_isNew ? QString() : ScriptItemName(), throwAwayName(),
                                  m_isNew};
}

OperationNotices KOVRAObjectVSS::AfterCheckIn()
{
    OperationNotices notices;
    RefreshState(notices);
    return notices;
}

OperationOutcome KOVRAObjectVSS::TestItem(const QString &strContent)
{
    OperationOutcome outcome;
    outcome.done = ObjectCheckIn(CheckInSubject(), sql(), vss(), outcome.notices).test(strContent);
    return outcome;
}

// ---- Check-in --------------------------------------------------------------------------------

OperationOutcome KOVRAObjectVSS::CheckIn(const QString &strContent, const QString &strComment)
{
    if (m_isNew)
        return checkInNew(strContent, strComment);
    OperationOutcome outcome;
    outcome.done =
        ObjectCheckIn(CheckInSubject(), sql(), vss(), outcome.notices).checkInExisting(strContent, strComment);
    if (outcome.done)
        RefreshState(outcome.notices);
    return outcome;
}

OperationOutcome KOVRAObjectVSS::checkInNew(const QString &strContent, const QString &strComment)
{
    OperationOutcome outcome;
    const std::optional<CreatedObject> created =
        ObjectCheckIn(CheckInSubject(), sql(), vss(), outcome.notices).checkInNew(strContent, strComment);
    if (!created)
        return outcome;
    OperationOutcome after = AfterCheckInNew(*created, strContent);
    after.notices = outcome.notices + after.notices;
    return after;
}

OperationOutcome KOVRAObjectVSS::AfterCheckInNew(const CreatedObject &created, const QString &strContent)
{
    OperationOutcome outcome;
    m_dbid = created.id;
    m_name = created.name;
    m_owner = created.owner;
    m_isNew = false;
    m_inSQL = true;

    m_inVSS = created.stored;

    if (m_inVSS) {
        deleteTempFile();
        RefreshState(outcome.notices);
    } else {
        // The object exists in the database only. Its text goes to the working file the object
        // uses from now on, unless that file belongs to an item of the same name (then the
        // temporary file keeps it).
        QString path;
        if (!FileExists(vss().GetItemFileName(ScriptItemName())))
            path = keepInWorkingFile(strContent);
        if (!path.isEmpty()) {
            deleteTempFile();
        } else if (!m_tempFile.isEmpty()) {
            path = m_tempFile;
            try {
                OverwriteTextFile(path, strContent);
            } catch (const KovraError &) {
                // The editor's own copy of the text is all that is left; it is not deleted.
            }
            m_tempFile.clear();
            m_tempFileCreated = false;
        }
        outcome.notices.append(OperationNotice{
            QStringLiteral("The ") + m_kind->objectDisplayName + QLatin1Char(' ') + qualifiedName(m_owner, m_name) +
                QStringLiteral(" was created in the database, but the version store did not add it.\r\n\r\nIts text "
                               "is kept in the file ") +
                path + QStringLiteral(". Add it to the version store with Add to VSS."),
            NoticeIcon::Exclamation, kCheckInTitle});
    }
    if (m_outerItem)
        m_outerItem->NewItemCreated_Event();
    outcome.done = m_inVSS;
    return outcome;
}
