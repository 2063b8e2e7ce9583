#include "core/objects/KOVRATrigger.h"

#include "core/common/SqlQuoting.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/StoreErrorNotices.h"
#include "core/model/ObjectFieldLines.h"
#include "platform/dataaccess/Recordset.h"

KOVRAFields KOVRATrigger::GetFields(bool)
{
    return KOVRAFields();
}

KOVRADBTItems KOVRATrigger::GetItemInfo(const ItemInfoOptions &options)
{
    const bool bDisplayOwner = options.bDisplayOwner;
    const bool bOnlyFields = options.bOnlyFields;
    KOVRADBTItems lines;
    const QString dbid = DBID();
    if (bDisplayOwner && !bOnlyFields)
        AppendLine(lines, QStringLiteral("OWNER") + dbid, Owner(), QStringLiteral("OWNER"));
    // Only a plain id reaches the statement; anything else finds no row.
    if (!IsValidDBID(dbid) || !ActiveDBConnection())
        return lines;
    auto rs = ActiveDBConnection()->OpenRecordset(
        QStringLiteral("select ObjectProperty( id, 'ExecIsInsertTrigger') AS 'ISINSERT', ObjectProperty( id, "
                       "'ExecIsUpdateTrigger') AS 'ISUPDATE', ObjectProperty( id, 'ExecIsDeleteTrigger') AS 'ISDELETE' "
                       "from sysobjects where id = ") +
        dbid);
    if (!rs || !rs->IsOpen() || rs->IsEOF())
        return lines;
    for (const char *statement : {"INSERT", "UPDATE", "DELETE"}) {
        const QString word = QLatin1String(statement);
        const QVariant value = rs->Value(QStringLiteral("IS") + word);
        if (!value.isNull() && value.toInt() == 1)
            AppendLine(lines, word + dbid, word, IconName(Object().Icons(), QStringLiteral("TRIGGER:") + word));
    }
    return lines;
}

OperationOutcome KOVRATrigger::CheckIn(const QString &strContent, const QString &strComment)
{
    const bool wasNew = IsNew();
    OperationOutcome done = KOVRAVersionedItem::CheckIn(strContent, strComment);
    // Only a check-in that created the trigger gives it a table; a failed one has no id to read a
    // stored text by.
    if (wasNew && !IsNew())
        readParentTable(strContent, done.notices);
    return done;
}

OperationOutcome KOVRATrigger::AfterCheckInNew(const CreatedObject &created, const QString &strContent)
{
    OperationOutcome done = KOVRAVersionedItem::AfterCheckInNew(created, strContent);
    readParentTable(strContent, done.notices);
    return done;
}

void KOVRATrigger::readParentTable(const QString &strContent, OperationNotices &notices)
{
    if (!ActiveDBConnection())
        return;
    // The text the database took is the one to read when the store did not, or when the store's
    // text cannot be read: it is the text the store was given.
    QString text = strContent;
    if (InVSS())
        text = NotedOr(notices, strContent, [&] { return GetContent(SyncLocation::VersionStore, -1, false); });
    const QString table = KOVRASQL::ExtractTableNameFromTrigger(text, Object().Parse());
    const QStringList parts = KOVRASQL::ExtractOwnerAndItemName(table);
    m_parentTableDBID = table.isEmpty() ? QString() : ActiveDBConnection()->GetObjectID(parts.value(1), parts.value(0));
}
