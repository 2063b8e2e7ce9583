// The operations that change a versioned object's identity or bring back an older state: delete,
// rename, rollback and undelete, with the history and the permission list they use.
//
// SQL Server cannot rename these objects in place and the store names the script item after the
// object id, so rename, a renaming rollback and undelete create the object anew, look up its id,
// rename the script item and only then drop the object they replace. When one side has changed
// and the other refuses, the user is told what each side holds.

#include "core/model/KOVRAObjectVSS.h"

#include "core/common/SqlQuoting.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/connections/StoreErrorNotices.h"
#include "core/model/KOVRAPermissions.h"
#include "platform/base/KovraError.h"

namespace {
const QString kSource = QStringLiteral("KOVRAObjectVSS");
const QString kRenameAborted = QStringLiteral("Rename Aborted");
const QString kRenamed = QStringLiteral("Item Successfully Renamed");
const QString kPermissionsNotCopied =
    QStringLiteral("WARNING: The permissions of the Old Item could not be transfered to the New Item!");

const QString kCouldNotRollback = QStringLiteral("Could not Rollback Item");

QString withDetail(const QString &text, const QString &detail)
{
    return detail.isEmpty() ? text : text + QStringLiteral("\r\n\r\n") + detail;
}

// Ends an operation that has changed nothing yet with the message the user reads, after what it
// had noted.
[[noreturn]] void refuse(const QString &text, const QString &title, NoticeIcon icon,
                         const OperationNotices &before = {})
{
    throw OperationError(kSource, text, title, icon, before);
}

void note(OperationOutcome &outcome, const QString &text, NoticeIcon icon, const QString &title)
{
    outcome.notices.append(OperationNotice{text, icon, title});
}
} // namespace

std::shared_ptr<KOVRAPermissions> KOVRAObjectVSS::GetPermissions(bool bOnlyShowSetPermissions, qint32 ListFilter)
{
    if (!m_kind->hasPermissions || m_isNew || !m_inSQL)
        return std::make_shared<KOVRAPermissions>();
    return KOVRAPermissions::ReadFor(m_sql, m_dbid, m_kind->permissionMode, bOnlyShowSetPermissions, ListFilter);
}

std::shared_ptr<KOVRAPermissions> KOVRAObjectVSS::PermissionsToRead(bool bOnlyShowSetPermissions, qint32 ListFilter)
{
    if (!m_kind->hasPermissions || m_isNew || !m_inSQL)
        return std::make_shared<KOVRAPermissions>();
    return KOVRAPermissions::PrepareFor(m_sql, m_dbid, m_kind->permissionMode, bOnlyShowSetPermissions, ListFilter);
}

QList<std::shared_ptr<KOVRAHistoryData>> KOVRAObjectVSS::History()
{
    return vss().GetItemHistory(ScriptItemName(), false);
}

void KOVRAObjectVSS::RefreshCheckedOutBy()
{
    if (m_inVSS)
        m_checkedOutBy = vss().CheckedOutBy(ScriptItemName());
}

bool KOVRAObjectVSS::transferPermissions(KOVRAPermissions &permissions, const QString &newId, QString &failure)
{
    permissions.SetDatabaseID(newId);
    try {
        return permissions.Save();
    } catch (const KovraError &e) {
        // The object is renamed on both sides already: the rename stands, the user learns which
        // statement failed.
        failure = StripODBCErrorPrefix(e.description());
        return false;
    }
}

QString KOVRAObjectVSS::dropReplaced(const QString &dropSql)
{
    try {
        execute(dropSql);
        return QString();
    } catch (const KovraError &e) {
        return StripODBCErrorPrefix(e.description());
    }
}

// ---- Delete ----------------------------------------------------------------------------------

bool KOVRAObjectVSS::removeScriptItem(OperationNotices &notices)
{
    try {
        const KOVRAVSS::Removal removal = vss().RemoveItem(ScriptItemName());
        if (removal.workingCopyFailure)
            notices.append(StoreErrorNotice(*removal.workingCopyFailure));
        return true;
    } catch (const StoreItemError &e) {
        notices.append(StoreErrorNotice(e));
        return false;
    }
}

OperationOutcome KOVRAObjectVSS::DeleteItem()
{
    executeFirstChange(DropScript());
    m_inSQL = false;
    OperationOutcome outcome;
    if (removeScriptItem(outcome.notices)) {
        m_inVSS = false;
        outcome.done = true;
        return outcome;
    }
    note(outcome,
         QStringLiteral("The object ") + qualifiedName(m_owner, m_name) +
             QStringLiteral(" was dropped from the database, but its item is still in the version store. It can be "
                            "added to SQL Server again from there."),
         NoticeIcon::Exclamation, QStringLiteral("Item not deleted"));
    return outcome;
}

// ---- Rename ----------------------------------------------------------------------------------

OperationOutcome KOVRAObjectVSS::RenameItem(const QString &NewName)
{
    const QString sameName = QStringLiteral("Cannot rename a Item! The New name is the same as the old Name");
    if (m_isNew)
        refuse(QStringLiteral("Cannot rename a New Item!"), kRenameAborted, NoticeIcon::Critical);
    if (IsCheckedOut())
        refuse(QStringLiteral("Cannot rename a Item! It is currently Checkd Out by ") + m_checkedOutBy, kRenameAborted,
               NoticeIcon::Critical);
    if (!(m_inVSS && m_inSQL))
        refuse(QStringLiteral("Cannot rename a Item! It is currently out of Sync"), kRenameAborted,
               NoticeIcon::Critical);
    if (NewName.compare(m_name, Qt::CaseInsensitive) == 0)
        refuse(sameName, kRenameAborted, NoticeIcon::Critical);

    OperationOutcome outcome;
    const QString oldText =
        NotedOr(outcome.notices, QString(), [&] { return vss().ItemContent(ScriptItemName(), {}, -1); });
    QString written;
    const QString newText = ReplaceObjectNameInSQL(m_kind->parse, oldText, qualifiedName(m_owner, NewName), written);
    const QString writtenName = KOVRASQL::ExtractOwnerAndItemName(written).value(1);
    if (writtenName.compare(NewName, Qt::CaseInsensitive) == 0)
        refuse(sameName, kRenameAborted, NoticeIcon::Critical, outcome.notices);
    try {
        if (newText.isEmpty())
            throw KovraError(KovraError::kGeneric, kSource,
                             QStringLiteral("The stored text holds no ") + GetParseKeywordList() +
                                 QStringLiteral(" to create the object from."));
        executeFirstChange(newText);
    } catch (const KovraError &e) {
        // Nothing was created: the rename ends here with the server's reason.
        refuse(StripODBCErrorPrefix(e.description()), QStringLiteral("Could not Rename Item"), NoticeIcon::Critical,
               outcome.notices);
    }
    // The names are the object's names as they are, while GetObjectID reads a name in brackets
    // as a quoted one: quoted here, a new name the user typed with brackets ("[P2]") finds the
    // object just created under that very name instead of leaving it behind unfound.
    const QString newId = sql().GetObjectID(QuoteName(NewName), QuoteName(m_owner));
    if (!IsValidDBID(newId)) {
        note(outcome,
             QStringLiteral("Cannot rename a Item! After creating the New object, it could not be located in the "
                            "database!"),
             NoticeIcon::Critical, kRenameAborted);
        return outcome;
    }
    std::shared_ptr<KOVRAPermissions> permissions;
    if (m_kind->hasPermissions)
        permissions = GetPermissions(true, 0);

    const QString oldItem = ScriptItemName();
    const QString newItem = newId + m_kind->vssExt;
    const QString oldQualified = qualifiedName(m_owner, m_name);
    const QString newQualified = qualifiedName(m_owner, NewName);
    if (!NotedOr(outcome.notices, false, [&] {
            return vss().RenameItemWithNewContent(oldItem, newItem, newText,
                                                  QStringLiteral("Item renamed from [") + m_name +
                                                      QStringLiteral("] to [") + NewName + QLatin1Char(']'));
        })) {
        note(outcome,
             QStringLiteral("The object was created in the database as ") + newQualified +
                 QStringLiteral(", but the version store did not rename its item ") + oldItem +
                 QStringLiteral(".\r\n\r\nThe database now holds both ") + oldQualified + QStringLiteral(" and ") +
                 newQualified + QStringLiteral("; the version store still holds ") + oldQualified +
                 QStringLiteral(" unchanged. Drop ") + newQualified + QStringLiteral(" or try the rename again."),
             NoticeIcon::Exclamation, QStringLiteral("Could not Rename Item"));
        return outcome;
    }
    const QString dropFailure = dropReplaced(DropScript());
    m_dbid = newId;
    m_name = NewName;
    m_description.SetVSSItemName(oldItem);
    m_description.Rename(newItem, outcome.notices);
    if (!dropFailure.isEmpty())
        note(outcome,
             QStringLiteral("The item was renamed to ") + newQualified + QStringLiteral(", but the old object ") +
                 oldQualified + QStringLiteral(" could not be dropped and is still in the database:\r\n\r\n") +
                 dropFailure,
             NoticeIcon::Exclamation, kRenamed);

    const QString done =
        QStringLiteral("Item was successfully renamed from [") + writtenName + QStringLiteral("] to [") + m_name + ']';
    QString failure;
    if (!permissions || transferPermissions(*permissions, newId, failure))
        note(outcome, done, NoticeIcon::Information, kRenamed);
    else
        note(outcome, withDetail(kPermissionsNotCopied, failure), NoticeIcon::Exclamation, kRenamed);
    outcome.done = true;
    return outcome;
}

// ---- Rollback --------------------------------------------------------------------------------

OperationOutcome KOVRAObjectVSS::Rollback(qint32 RollbackToVersion)
{
    RefreshCheckedOutBy();
    if (!m_checkedOutBy.isEmpty())
        refuse(QStringLiteral("The item is currently checkedout by '") + m_checkedOutBy +
                   QStringLiteral("'. In order to rollback an item it must be checked in!"),
               QStringLiteral("Rollback Unsuccessful"), NoticeIcon::Exclamation);
    OperationOutcome outcome;
    const QString item = ScriptItemName();
    const QString current = NotedOr(outcome.notices, QString(), [&] { return vss().ItemContent(item); });
    const QString old =
        NotedOr(outcome.notices, QString(), [&] { return vss().ItemContent(item, {}, RollbackToVersion); });
    if (CompareSQLText(current, old, /*bTrimStart=*/false, /*bTrimEnd=*/false))
        refuse(QStringLiteral("The current version and the selected version are identical!"),
               QStringLiteral("Rollback not Requred"), NoticeIcon::Exclamation, outcome.notices);
    const QString version = QString::number(RollbackToVersion);
    const QString written = GetObjectNameFromSQL(m_kind->parse, old);
    // A version that cannot be read (or holds no definition) must not become the latest one.
    if (written.isEmpty())
        refuse(QStringLiteral("Version ") + version + QStringLiteral(" holds no ") + GetParseKeywordList() +
                   QStringLiteral(" to roll back to."),
               kCouldNotRollback, NoticeIcon::Critical, outcome.notices);
    const QStringList parts = KOVRASQL::ExtractOwnerAndItemName(written);
    const QString oldName = parts.value(1);
    const QString comment = QStringLiteral("Rollback to version: ") + version;

    if (oldName.compare(m_name, Qt::CaseInsensitive) == 0) {
        execute(ReplaceFirstKeyword(old, QStringLiteral("CREATE"), QStringLiteral("ALTER")));
        bool stored = false;
        try {
            if (vss().CheckOut(item))
                stored = vss().CheckIn(item, old, comment);
        } catch (const StoreItemError &e) {
            outcome.notices.append(StoreErrorNotice(e));
        }
        if (!stored) {
            const QString path = keepInWorkingFile(old);
            note(outcome,
                 QStringLiteral("The database now runs version ") + version + QStringLiteral(" of ") +
                     qualifiedName(m_owner, m_name) +
                     QStringLiteral(", but the version store did not take it and still holds the latest version as "
                                    "before.") +
                     (path.isEmpty() ? QString()
                                     : QStringLiteral("\r\n\r\nThe text of version ") + version +
                                           QStringLiteral(" is kept in the working file ") + path + QLatin1Char('.')),
                 NoticeIcon::Exclamation, kCouldNotRollback);
        }
        outcome.done = stored;
        return outcome;
    }

    try {
        execute(old);
    } catch (const KovraError &e) {
        // Nothing was created: the rollback ends here with the server's reason.
        refuse(StripODBCErrorPrefix(e.description()), kCouldNotRollback, NoticeIcon::Critical, outcome.notices);
    }
    const QString newId = sql().GetObjectID(oldName, m_owner);
    if (!IsValidDBID(newId)) {
        // What the old text created is dropped again by the name it was written with, so the
        // database is as before.
        const QString cleanup = dropReplaced(dropStatement(parts.value(0), oldName));
        note(outcome,
             withDetail(QStringLiteral("Cannot rollback the Item! After creating the old version, it could not be "
                                       "located in the database!"),
                        cleanup.isEmpty() ? QString()
                                          : QStringLiteral("The object created from version ") + version +
                                                QStringLiteral(" could not be dropped again: ") + cleanup),
             NoticeIcon::Critical, QStringLiteral("Rollback Aborted"));
        return outcome;
    }
    std::shared_ptr<KOVRAPermissions> permissions;
    if (m_kind->hasPermissions && m_inSQL)
        permissions = GetPermissions(true, 0);
    const QString newItem = newId + m_kind->vssExt;
    const QString currentQualified = qualifiedName(m_owner, m_name);
    const QString oldQualified = qualifiedName(m_owner, oldName);
    if (!NotedOr(outcome.notices, false, [&] {
            return vss().RenameItemWithNewContent(item, newItem, old,
                                                  comment + QStringLiteral(". NOTE: Item renamed from [") + m_name +
                                                      QStringLiteral("] to [") + oldName + QLatin1Char(']'));
        })) {
        note(outcome,
             QStringLiteral("Version ") + version + QStringLiteral(" was created in the database as ") + oldQualified +
                 QStringLiteral(", but the version store did not take it.\r\n\r\nThe database now holds both ") +
                 currentQualified + QStringLiteral(" and ") + oldQualified +
                 QStringLiteral("; the version store still holds ") + currentQualified + QStringLiteral(" unchanged."),
             NoticeIcon::Exclamation, kCouldNotRollback);
        return outcome;
    }
    m_description.SetVSSItemName(item);
    m_description.Rename(newItem, outcome.notices);
    const QString dropFailure = dropReplaced(DropScript());
    m_dbid = newId;
    m_name = oldName;
    if (!dropFailure.isEmpty())
        note(outcome,
             QStringLiteral("The item was rolled back to ") + oldQualified + QStringLiteral(", but ") +
                 currentQualified + QStringLiteral(" could not be dropped and is still in the database:\r\n\r\n") +
                 dropFailure,
             NoticeIcon::Exclamation, kCouldNotRollback);
    QString failure;
    if (permissions && !transferPermissions(*permissions, newId, failure))
        note(outcome, withDetail(kPermissionsNotCopied, failure), NoticeIcon::Exclamation,
             QStringLiteral("Problem Coping Object Permissions"));
    outcome.done = true;
    return outcome;
}

// ---- Undelete --------------------------------------------------------------------------------

OperationOutcome KOVRAObjectVSS::UnDelete()
{
    OperationOutcome outcome;
    const QString item = ScriptItemName();
    const QString text = NotedOr(outcome.notices, QString(), [&] {
        return vss().ItemContent(item, {.IfCheckedOutUseIt = true, .bDeleted = true});
    });
    try {
        if (text.isEmpty())
            throw KovraError(KovraError::kGeneric, kSource,
                             QStringLiteral("The version store returned no text for the item."));
        execute(text);
    } catch (const KovraError &e) {
        // Nothing was created: the undelete ends here with the reason.
        refuse(StripODBCErrorPrefix(e.description()), QStringLiteral("Could not Undelete Item"), NoticeIcon::Critical,
               outcome.notices);
    }
    const QString newId = sql().GetObjectID(m_name, m_owner);
    if (!IsValidDBID(newId)) {
        note(outcome,
             QStringLiteral("Cannot undelete the Item! After creating the object, it could not be located in the "
                            "database!"),
             NoticeIcon::Critical, QStringLiteral("Undelete Aborted"));
        return outcome;
    }
    if (!NotedOr(outcome.notices, false,
                 [&] { return vss().RenameItem(item, newId + m_kind->vssExt, {.ItemIsDeleted = true}); })) {
        note(outcome,
             QStringLiteral("Cannot undelete the Item! There was a problem renaming the VSS file!") +
                 QStringLiteral("\r\n\r\nThe object ") + qualifiedName(m_owner, m_name) +
                 QStringLiteral(" was created in the database again, while the version store still holds its item ") +
                 item + QStringLiteral(" as deleted."),
             NoticeIcon::Critical, QStringLiteral("Undelete Aborted"));
        return outcome;
    }
    m_dbid = newId;
    // Deleting left the description item alone; it follows the script item to the new id, where
    // the object looks for it from now on.
    m_description.SetVSSItemName(item);
    m_description.Rename(ScriptItemName(), outcome.notices);
    outcome.done = true;
    return outcome;
}
