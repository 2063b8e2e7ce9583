#include "core/model/ObjectCheckIn.h"

#include "core/common/SqlQuoting.h"
#include "core/common/modFSO.h"
#include "core/common/modParser.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/jobs/JobContext.h"
#include "core/jobs/JobError.h"
#include "platform/base/KovraError.h"
#include "platform/dataaccess/Connection.h"
#include "platform/versionstore/VssDatabase.h"

#include <optional>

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

ObjectCheckIn::ObjectCheckIn(Subject subject, KOVRASQL &sql, KOVRAVSS &vss, OperationNotices &notices,
                             const JobContext *job)
    : m_subject(std::move(subject)), m_sql(sql), m_vss(vss), m_notices(notices), m_job(job)
{}

QString ObjectCheckIn::stripDriverPrefix(const QString &text)
{
    return text.startsWith(kDriverPrefix, Qt::CaseSensitive) ? text.mid(kDriverPrefix.size()) : text;
}

QString ObjectCheckIn::serverMessage(const KovraError &error)
{
    return withLine(stripDriverPrefix(error.description()), error.line());
}

QString ObjectCheckIn::parseKeywordList(const KOVRAObjectVSS::KindConstants &kind)
{
    QStringList phrases;
    for (const QStringList &row : kind.parse)
        phrases << QLatin1Char('"') + row.join(QLatin1Char(' ')).toUpper() + QLatin1Char('"');
    if (phrases.size() < 2)
        return phrases.join(QString());
    const QString last = phrases.takeLast();
    return phrases.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

void ObjectCheckIn::execute(const QString &statement, Interruptible interruptible)
{
    if (!m_sql.ConnectionOpen() || !m_sql.DBConn())
        throw KovraError(KovraError::kGeneric, kSource, QStringLiteral("The connection to SQL Server is not open."));
    if (!m_job || interruptible == Interruptible::No) {
        m_sql.ExecuteSQL(statement);
        return;
    }
    ExecuteInterruptibly(m_sql, statement, *m_job);
}

void ExecuteInterruptibly(KOVRASQL &sql, const QString &statement, const JobContext &job)
{
    job.checkCancelled();
    try {
        AttachedConnection attached(job, *sql.DBConn());
        sql.ExecuteSQL(statement);
    } catch (const KovraError &) {
        // A command the cancel stopped did nothing.
        job.checkCancelled();
        throw;
    }
}

QString ObjectCheckIn::keepInWorkingFile(const QString &text)
{
    try {
        const QString path = m_vss.GetItemFileName(m_subject.itemName);
        OverwriteTextFile(path, text);
        return path;
    } catch (const KovraError &) {
        return QString();
    }
}

bool ObjectCheckIn::test(const QString &content)
{
    const KOVRAObjectVSS::KindConstants &kind = *m_subject.kind;
    const QString &t = m_subject.throwAwayName;
    QString written;
    const QString renamed = ReplaceObjectNameInSQL(kind.parse, content, t, written);
    if (renamed.isEmpty()) {
        note(QStringLiteral("The ") + parseKeywordList(kind) + QStringLiteral(" could not be found!"),
             NoticeIcon::Critical, kSyntaxTitle);
        return false;
    }
    // A creation the server refuses leaves nothing behind; only a created throw-away object is
    // dropped (a name that happened to be taken already is never dropped). A created one is always
    // dropped, cancelled or not.
    try {
        execute(renamed, Interruptible::Yes);
        execute(kind.dropSQL1 + t + kind.dropSQL2 + t, Interruptible::No);
    } catch (const KovraError &e) {
        note(serverMessage(e), NoticeIcon::Critical, kSyntaxTitle);
        return false;
    }
    if (m_subject.isNew)
        return true;
    const QStringList parts = KOVRASQL::ExtractOwnerAndItemName(written);
    if (!parts.value(0).isEmpty() && parts.value(0).compare(m_subject.owner, Qt::CaseInsensitive) != 0) {
        note(QStringLiteral("The Owner of the object cannot be changed!"), NoticeIcon::Critical, kSyntaxTitle);
        return false;
    }
    if (parts.value(1).compare(m_subject.name, Qt::CaseInsensitive) != 0) {
        note(QStringLiteral("The Name of the object cannot be changed!"), NoticeIcon::Critical, kSyntaxTitle);
        return false;
    }
    return true;
}

bool ObjectCheckIn::checkInExisting(const QString &content, const QString &comment)
{
    if (!test(content))
        return false;
    const QString &owner = m_subject.owner;
    const QString &name = m_subject.name;
    // Another owner's object is named with its owner, so that the text alters that object and
    // not one of the connection's user.
    QString text = content;
    if (owner.toLower() != m_sql.DatabaseUserName().toLower()) {
        QString written;
        const QString qualified =
            ReplaceObjectNameInSQL(m_subject.kind->parse, text, KOVRAObjectVSS::qualifiedName(owner, name), written);
        if (!qualified.isEmpty() && KOVRASQL::ExtractOwnerAndItemName(written).value(0).isEmpty())
            text = qualified;
    }
    const QString alterText = ReplaceFirstKeyword(text, QStringLiteral("CREATE"), QStringLiteral("ALTER"));

    try {
        execute(alterText, Interruptible::Yes);
    } catch (const KovraError &e) {
        note(serverMessage(e), NoticeIcon::Critical, kCheckInTitle);
        return false;
    }
    // From here on the database runs the new text: the store's check-in follows, cancelled or not.
    bool stored = false;
    try {
        stored = m_vss.CheckIn(m_subject.itemName, text, comment);
    } catch (const KovraError &e) {
        note(e.description(), NoticeIcon::Critical, QStringLiteral("Could not check in"));
    }
    if (!stored) {
        // The database runs the new text already; the store still holds the previous version.
        const QString path = keepInWorkingFile(text);
        note(QStringLiteral("The database now runs the new text of ") + KOVRAObjectVSS::qualifiedName(owner, name) +
                 QStringLiteral(", but the version store did not take it and still holds the previous version (is "
                                "the item still checked out to you?).") +
                 (path.isEmpty() ? QString()
                                 : QStringLiteral("\r\n\r\nThe new text is kept in the working file ") + path +
                                       QStringLiteral(".")),
             NoticeIcon::Exclamation, kCheckInTitle);
    }
    return stored;
}

std::optional<CreatedObject> ObjectCheckIn::checkInNew(const QString &content, const QString &comment)
{
    const KOVRAObjectVSS::KindConstants &kind = *m_subject.kind;
    if (!test(content))
        return std::nullopt;
    const QString written = GetObjectNameFromSQL(kind.parse, content);
    const QStringList parts = KOVRASQL::ExtractOwnerAndItemName(written);
    if (written.isEmpty() || parts.value(1).isEmpty()) {
        note(QStringLiteral("Item Name could not be extracted from ") + kind.objectDisplayName +
                 QStringLiteral(" content!"),
             NoticeIcon::Critical, kCheckInTitle);
        return std::nullopt;
    }
    CreatedObject created{QString(), parts.value(1), parts.value(0), false};
    if (!m_sql.GetObjectID(created.name, created.owner).isEmpty()) {
        note(QStringLiteral("Item Name specified ('") + written + QStringLiteral("') already exists in the database!"),
             NoticeIcon::Critical, kCheckInTitle);
        return std::nullopt;
    }
    try {
        execute(content, Interruptible::Yes);
    } catch (const KovraError &e) {
        note(serverMessage(e), NoticeIcon::Critical, kCheckInTitle);
        return std::nullopt;
    }
    // From here on the object exists: the store's add follows, cancelled or not.
    created.id = m_sql.GetObjectID(created.name, created.owner);
    if (!IsValidDBID(created.id)) {
        note(QStringLiteral("Item Name could not be added to the Database! After creating the object, it could not be "
                            "located in the database!"),
             NoticeIcon::Critical, kCheckInTitle);
        return std::nullopt;
    }
    if (created.owner.isEmpty())
        created.owner = m_sql.GetObjectOwnerName(created.id);
    try {
        created.stored = m_vss.AddItem(created.id + kind.vssExt, content, comment);
    } catch (const KovraError &e) {
        note(e.description(), NoticeIcon::Critical, QStringLiteral("Could not add Item"));
    }
    return created;
}

CheckInJobResult RunCheckInJob(JobContext &context, const KOVRASQL::Login &database, const KOVRAVSS::Login &store,
                               const ObjectCheckInSubject &subject, CheckInStep step, const QString &content,
                               const QString &comment)
{
    KOVRASQL sql;
    sql.AdoptConnection(database, KOVRASQL::OpenLogin(database));
    context.checkCancelled();
    KOVRAVSS vss;
    vss.AdoptConnection(store, KOVRAVSS::OpenLogin(store));
    context.checkCancelled();
    CheckInJobResult result;
    ObjectCheckIn checkIn(subject, sql, vss, result.notices, &context);
    if (step == CheckInStep::Test) {
        result.done = checkIn.test(content);
    } else if (subject.isNew) {
        result.created = checkIn.checkInNew(content, comment);
        result.done = result.created && result.created->stored;
    } else {
        result.done = checkIn.checkInExisting(content, comment);
        if (result.done) {
            // The store took the text: what follows only reads, and a failure leaves the reading
            // to the window. What the read meets (a store error) follows the check-in's notices.
            try {
                result.state =
                    KOVRAObjectVSS::ReadState(*subject.kind, subject.itemName.chopped(subject.kind->vssExt.size()), sql,
                                              vss, KOVRAObjectVSS::StateRead::WithDescription, result.notices);
            } catch (const KovraError &) {
                result.state.reset();
            }
        }
    }
    return result;
}
