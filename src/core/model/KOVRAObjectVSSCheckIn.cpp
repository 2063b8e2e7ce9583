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


void showMessage(const CheckInMessage &message)
{
    UserInterface::current().MsgBox(message.text, Msg::OKOnly | message.icon, message.title);
}
} // namespace

// ---- Shared helpers --------------------------------------------------------------------------

void KOVRAObjectVSS::execute(const QString &statement)
{
    KOVRASQL &db = sql();
    if (!db.ConnectionOpen())
        throw KovraError(KovraError::kGeneric, kSource, QStringLiteral("The connection to SQL Server is not open."));
    db.ExecuteSQL(statement);
}

void KOVRAObjectVSS::tell(const QString &text, Msg::Style icon, const QString &title)
{
    UserInterface::current().MsgBox(text, Msg::OKOnly | icon, title);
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

bool KOVRAObjectVSS::CheckOut()
{
    if (m_isNew)
        return false;
    // The state is read again also after a refused check-out: another user may hold the item now.
    bool done = false;
    try {
        done = vss().CheckOut(ScriptItemName());
    } catch (const StoreItemError &) {
        AfterCheckOut();
        throw;
    }
    AfterCheckOut();
    return done;
}

bool KOVRAObjectVSS::UndoCheckout()
{
    if (m_isNew)
        return false;
    if (!vss().UndoCheckout(ScriptItemName()))
        return false;
    return AfterUndoCheckout();
}

KOVRAVSS::Login KOVRAObjectVSS::StoreLogin() const
{
    return vss().CurrentLogin();
}

void KOVRAObjectVSS::AfterCheckOut()
{
    RefreshState();
}

bool KOVRAObjectVSS::AfterUndoCheckout()
{
    const bool done = GetLatestVersion();
    RefreshState();
    return done;
}

// ---- Syntax test -----------------------------------------------------------------------------

ObjectCheckInSubject KOVRAObjectVSS::CheckInSubject() const
{
    return ObjectCheckInSubject{m_kind, m_owner, m_name, m_isNew ? QString() : ScriptItemName(), throwAwayName(),
                                  m_isNew};
}

void KOVRAObjectVSS::AfterCheckIn()
{
    RefreshState();
}

bool KOVRAObjectVSS::TestItem(const QString &strContent)
{
    return ObjectCheckIn(CheckInSubject(), sql(), vss(), showMessage).test(strContent);
}

// ---- Check-in --------------------------------------------------------------------------------

bool KOVRAObjectVSS::CheckIn(const QString &strContent, const QString &strComment)
{
    if (m_isNew)
        return checkInNew(strContent, strComment);
    const bool stored =
        ObjectCheckIn(CheckInSubject(), sql(), vss(), showMessage).checkInExisting(strContent, strComment);
    if (stored)
        RefreshState();
    return stored;
}

bool KOVRAObjectVSS::checkInNew(const QString &strContent, const QString &strComment)
{
    const std::optional<CreatedObject> created =
        ObjectCheckIn(CheckInSubject(), sql(), vss(), showMessage).checkInNew(strContent, strComment);
    return created && AfterCheckInNew(*created, strContent);
}

bool KOVRAObjectVSS::AfterCheckInNew(const CreatedObject &created, const QString &strContent)
{
    m_dbid = created.id;
    m_name = created.name;
    m_owner = created.owner;
    m_isNew = false;
    m_inSQL = true;

    m_inVSS = created.stored;

    if (m_inVSS) {
        deleteTempFile();
        RefreshState();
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
        tell(QStringLiteral("The ") + m_kind->objectDisplayName + QLatin1Char(' ') + qualifiedName(m_owner, m_name) +
                 QStringLiteral(" was created in the database, but the version store did not add it.\r\n\r\nIts text "
                                "is kept in the file ") +
                 path + QStringLiteral(". Add it to the version store with Add to VSS."),
             Msg::Exclamation, kCheckInTitle);
    }
    if (m_outerItem)
        m_outerItem->NewItemCreated_Event();
    return m_inVSS;
}
