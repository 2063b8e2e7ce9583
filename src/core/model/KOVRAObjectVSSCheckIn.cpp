// The editing cycle of a versioned object: check-out, undo check-out, the syntax test and the
// check-in of a changed or a new object, with the helpers the identity operations share.

#include "core/model/KOVRAObjectVSS.h"

#include "core/common/SqlQuoting.h"
#include "core/common/UserInterface.h"
#include "core/common/modFSO.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/model/KOVRAOuterItem.h"
#include "platform/base/Clock.h"
#include "platform/base/KovraError.h"
#include "platform/base/RandomSource.h"

namespace {
const QString kSource = QStringLiteral("KOVRAObjectVSS");
const QString kDriverPrefix = QStringLiteral("[Microsoft][ODBC SQL Server Driver][SQL Server]");
const QString kCheckInTitle = QStringLiteral("Could not Check In Item");
const QString kSyntaxTitle = QStringLiteral("Syntax Error");

// The server's message followed by the line of the object's text it points at, where the server
// reports one (the text sent keeps the object's lines: only words in it change).
QString withLine(const QString &message, qint32 line)
{
    return line > 0 ? message + QStringLiteral("\r\n\r\nLine %1").arg(line) : message;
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
    return text.startsWith(kDriverPrefix, Qt::CaseSensitive) ? text.mid(kDriverPrefix.size()) : text;
}

QString KOVRAObjectVSS::GetParseKeywordList() const
{
    QStringList phrases;
    for (const QStringList &row : m_kind->parse)
        phrases << QLatin1Char('"') + row.join(QLatin1Char(' ')).toUpper() + QLatin1Char('"');
    if (phrases.size() < 2)
        return phrases.join(QString());
    const QString last = phrases.takeLast();
    return phrases.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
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
    const bool done = vss().CheckOut(ScriptItemName(), false);
    AfterCheckOut();
    return done;
}

bool KOVRAObjectVSS::UndoCheckout()
{
    if (m_isNew)
        return false;
    if (!vss().UndoCheckout(ScriptItemName(), false))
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

bool KOVRAObjectVSS::TestItem(const QString &strContent)
{
    const QString t = throwAwayName();
    QString written;
    const QString renamed = ReplaceObjectNameInSQL(m_kind->parse, strContent, t, written);
    if (renamed.isEmpty()) {
        tell(QStringLiteral("The ") + GetParseKeywordList() + QStringLiteral(" could not be found!"), Msg::Critical,
             kSyntaxTitle);
        return false;
    }
    // A creation the server refuses leaves nothing behind; only a created throw-away object is
    // dropped (a name that happened to be taken already is never dropped).
    try {
        execute(renamed);
        execute(m_kind->dropSQL1 + t + m_kind->dropSQL2 + t);
    } catch (const KovraError &e) {
        tell(withLine(StripODBCErrorPrefix(e.description()), e.line()), Msg::Critical, kSyntaxTitle);
        return false;
    }
    if (m_isNew)
        return true;
    const QStringList parts = KOVRASQL::ExtractOwnerAndItemName(written);
    if (!parts.value(0).isEmpty() && parts.value(0).compare(m_owner, Qt::CaseInsensitive) != 0) {
        tell(QStringLiteral("The Owner of the object cannot be changed!"), Msg::Critical, kSyntaxTitle);
        return false;
    }
    if (parts.value(1).compare(m_name, Qt::CaseInsensitive) != 0) {
        tell(QStringLiteral("The Name of the object cannot be changed!"), Msg::Critical, kSyntaxTitle);
        return false;
    }
    return true;
}

// ---- Check-in --------------------------------------------------------------------------------

bool KOVRAObjectVSS::CheckIn(const QString &strContent, const QString &strComment)
{
    if (m_isNew)
        return checkInNew(strContent, strComment);
    if (!TestItem(strContent))
        return false;

    // Another owner's object is named with its owner, so that the text alters that object and
    // not one of the connection's user.
    QString text = strContent;
    if (m_owner.toLower() != sql().DatabaseUserName().toLower()) {
        QString written;
        const QString qualified = ReplaceObjectNameInSQL(m_kind->parse, text, qualifiedName(m_owner, m_name), written);
        if (!qualified.isEmpty() && KOVRASQL::ExtractOwnerAndItemName(written).value(0).isEmpty())
            text = qualified;
    }
    const QString alterText = ReplaceFirstKeyword(text, QStringLiteral("CREATE"), QStringLiteral("ALTER"));

    bool databaseChanged = false;
    bool stored = false;
    try {
        execute(alterText);
        databaseChanged = true;
        stored = vss().CheckIn(ScriptItemName(), text, strComment, false);
        if (stored)
            RefreshState();
    } catch (const KovraError &e) {
        tell(withLine(StripODBCErrorPrefix(e.description()), e.line()), Msg::Critical, kCheckInTitle);
        if (!databaseChanged || stored)
            return false;
    }
    if (!stored) {
        // The database runs the new text already; the store still holds the previous version.
        const QString path = keepInWorkingFile(text);
        tell(QStringLiteral("The database now runs the new text of ") + qualifiedName(m_owner, m_name) +
                 QStringLiteral(", but the version store did not take it and still holds the previous version (is "
                                "the item still checked out to you?).") +
                 (path.isEmpty() ? QString()
                                 : QStringLiteral("\r\n\r\nThe new text is kept in the working file ") + path +
                                       QStringLiteral(".")),
             Msg::Exclamation, kCheckInTitle);
    }
    return stored;
}

bool KOVRAObjectVSS::checkInNew(const QString &strContent, const QString &strComment)
{
    if (!TestItem(strContent))
        return false;
    const QString written = GetObjectNameFromSQL(m_kind->parse, strContent);
    const QStringList parts = KOVRASQL::ExtractOwnerAndItemName(written);
    if (written.isEmpty() || parts.value(1).isEmpty()) {
        tell(QStringLiteral("Item Name could not be extracted from ") + m_kind->objectDisplayName +
                 QStringLiteral(" content!"),
             Msg::Critical, kCheckInTitle);
        return false;
    }
    const QString owner = parts.value(0);
    const QString name = parts.value(1);
    if (!sql().GetObjectID(name, owner).isEmpty()) {
        tell(QStringLiteral("Item Name specified ('") + written + QStringLiteral("') already exists in the database!"),
             Msg::Critical, kCheckInTitle);
        return false;
    }
    try {
        execute(strContent);
    } catch (const KovraError &e) {
        tell(withLine(StripODBCErrorPrefix(e.description()), e.line()), Msg::Critical, kCheckInTitle);
        return false;
    }
    const QString id = sql().GetObjectID(name, owner);
    if (!IsValidDBID(id)) {
        tell(QStringLiteral("Item Name could not be added to the Database! After creating the object, it could not be "
                            "located in the database!"),
             Msg::Critical, kCheckInTitle);
        return false;
    }
    m_dbid = id;
    m_name = name;
    m_owner = owner.isEmpty() ? sql().GetObjectOwnerName(id) : owner;
    m_isNew = false;
    m_inSQL = true;

    m_inVSS = vss().AddItem(ScriptItemName(), strContent, false, strComment);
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
