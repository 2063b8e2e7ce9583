// Synchronisation of a versioned object: making one side match the other, and reading the text
// of either side.

#include "core/model/KOVRAObjectVSS.h"

#include "core/common/SqlQuoting.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/connections/StoreErrorNotices.h"
#include "platform/base/KovraError.h"

namespace {
const QString kSource = QStringLiteral("KOVRAObjectVSS");
constexpr SyncLocation kStore = SyncLocation::VersionStore;
constexpr SyncLocation kServer = SyncLocation::SQLServer;

[[noreturn]] void fail(const QString &description)
{
    throw KovraError(KovraError::kGeneric, kSource, description);
}
// "Could not add the item dbo.P to SQL", two line breaks, "Error Description: " and the error.
QString syncFailure(const QString &start, const QString &owner, const QString &name, const QString &preposition,
                    SyncLocation location, const QString &description)
{
    return start + (owner.isEmpty() ? QString() : owner + QLatin1Char('.')) + name + preposition +
           (location == kServer ? QStringLiteral("SQL") : QStringLiteral("VSS")) +
           QStringLiteral("\r\n\r\nError Description: ") + description;
}
} // namespace

OperationOutcome KOVRAObjectVSS::SyncRemove(SyncLocation removeLocation)
{
    OperationOutcome outcome;
    if (removeLocation == kStore) {
        outcome.done = removeScriptItem(outcome.notices);
    } else if (removeLocation == kServer && sql().ConnectionOpen()) {
        executeFirstChange(DropScript());
        outcome.done = true;
    }
    return outcome;
}

OperationOutcome KOVRAObjectVSS::SyncAdd(SyncLocation addLocation)
{
    OperationOutcome outcome;
    if (addLocation != kStore && addLocation != kServer)
        return outcome;
    OperationNotices &notices = outcome.notices;
    try {
        if (addLocation == kStore) {
            const QString text = sql().GetObjectText(m_dbid);
            if (text.isEmpty())
                fail(QStringLiteral("SQL Server returned no text for the object."));
            // A refusal of the store is told as the store's own, not as a failed synchronisation.
            if (!NotedOr(notices, false, [&] { return vss().AddItem(ScriptItemName(), text); }))
                return outcome;
            m_inVSS = true;
            outcome.done = true;
            return outcome;
        }
        // A failed read is told as the store's own, then as the object not added.
        const QString text = NotedOr(notices, QString(), [&] { return vss().ItemContent(ScriptItemName()); });
        if (text.isEmpty())
            fail(QStringLiteral("The version store returned no text for the item."));
        execute(text);
        m_inSQL = true;
        const QString id = sql().GetObjectID(m_name, m_owner);
        if (!IsValidDBID(id))
            fail(QStringLiteral("The object was created, but it could not be located in the database as ") +
                 qualifiedName(m_owner, m_name) + QStringLiteral("."));
        // The object takes the new id only together with its script item; while the store refuses
        // the rename, the next refresh finds the object by name and renames the item then. The
        // description item follows the script item: left under the old id it would no longer be
        // found, and the user's description would be lost to them.
        const QString oldItem = ScriptItemName();
        if (NotedOr(notices, false, [&] { return vss().RenameItem(oldItem, id + m_kind->vssExt); })) {
            m_dbid = id;
            m_description.SetVSSItemName(oldItem);
            m_description.Rename(ScriptItemName(), outcome.notices);
        }
        outcome.done = true;
    } catch (const KovraError &e) {
        notices.append(OperationNotice{syncFailure(QStringLiteral("Could not add the item "), m_owner, m_name,
                                                   QStringLiteral(" to "), addLocation, e.description()),
                                       NoticeIcon::Critical, QStringLiteral("Item not added")});
    }
    return outcome;
}

OperationOutcome KOVRAObjectVSS::SyncChange(SyncLocation chngLocation)
{
    OperationOutcome outcome;
    if (chngLocation != kStore && chngLocation != kServer)
        return outcome;
    OperationNotices &notices = outcome.notices;
    try {
        if (chngLocation == kStore) {
            const QString text = sql().GetObjectText(m_dbid);
            if (text.isEmpty())
                fail(QStringLiteral("SQL Server returned no text for the object."));
            // Told as the store's own refusal, not as a failed synchronisation.
            outcome.done = NotedOr(notices, false, [&] {
                return vss().ChangeItemContent(ScriptItemName(), text, QStringLiteral("Synchronization"));
            });
            return outcome;
        }
        const QString text = NotedOr(notices, QString(), [&] { return vss().ItemContent(ScriptItemName()); });
        const QString alterText = ReplaceFirstKeyword(text, QStringLiteral("CREATE"), QStringLiteral("ALTER"));
        if (alterText.isEmpty())
            fail(QStringLiteral("The stored text holds no CREATE statement to change the object with."));
        execute(alterText);
        outcome.done = true;
    } catch (const KovraError &e) {
        notices.append(OperationNotice{syncFailure(QStringLiteral("Could not change the item "), m_owner, m_name,
                                                   QStringLiteral(" in "), chngLocation, e.description()),
                                       NoticeIcon::Critical, QStringLiteral("Item not changed")});
    }
    return outcome;
}

QString KOVRAObjectVSS::GetContent(SyncLocation getContentLocation, qint32 VersionNumber, bool GetAlterContent)
{
    QString text;
    if (getContentLocation == kStore)
        text = vss().ItemContent(ScriptItemName(), {}, VersionNumber);
    else if (getContentLocation == kServer)
        text = sql().GetObjectText(m_dbid);
    else
        return QString();
    if (GetAlterContent)
        text = ReplaceFirstKeyword(text, QStringLiteral("CREATE"), QStringLiteral("ALTER"));
    return text;
}
