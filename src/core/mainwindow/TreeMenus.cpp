#include "core/mainwindow/TreeMenus.h"

QSet<QString> VisiblePopupItems(const KOVRAContextMenu &m, bool mouseOverNode)
{
    QSet<QString> shown;
    auto show = [&shown](bool when, const char *key) {
        if (when)
            shown.insert(QLatin1String(key));
    };
    show(m.GetLatestVersion, "mnuPopupGetLatest");
    show(m.CheckIn, "mnuPopupCheckIn");
    show(m.CheckOut, "mnuPopupCheckOut");
    show(m.UndoCheckout, "mnuPopupUndoCheckout");
    show(m.GetLatestVersion || m.CheckIn || m.CheckOut || m.UndoCheckout, "mnuSpacer_1");
    show(m.Edit, "mnuEditItem");
    show(m.Rename, "mnuRenameItem");
    show(m.Delete, "mnuDeleteItem");
    show(m.Edit || m.Delete, "mnuSpacer_3");
    show(m.EditPermissions, "mnuPopupEditPermission");
    show(m.EditPermissions, "mnuSpacer_4");
    show(m.AddToVSS, "mnuVSSAdd");
    show(m.AddToSQL, "mnuSQLAdd");
    show(m.DeleteFromVSS, "mnuVSSRemove");
    show(m.DeleteFromSQL, "mnuSQLRemove");
    show(m.AddToVSS || m.AddToSQL || m.DeleteFromVSS || m.DeleteFromSQL, "mnuSpacer_5");
    show(mouseOverNode, "mnuRefreshNode");
    return shown;
}

QList<ExtraPanelLine> ItemBarLines(const KOVRAContextMenu &m)
{
    const struct
    {
        bool shown;
        const char *key;
        QString text;
        const char *icon;
        CommandId command;
    } table[] = {
        {m.Edit, "mnuPopupEditItem", QStringLiteral("Edit ") + m.DisplayName, "EDIT", CommandId::EditObject},
        {m.Rename, "mnuPopupRenameItem", QStringLiteral("Rename ") + m.DisplayName, "RENAME", CommandId::RenameObject},
        {m.Delete, "mnuPopupDeleteItem", QStringLiteral("Delete ") + m.DisplayName, "DELETE", CommandId::DeleteObject},
        {m.GetLatestVersion, "mnuPopupGetLatest", QStringLiteral("Get Latest Version"), "VSS:GETLATESTVERSION", CommandId::GetLatestVersion},
        {m.CheckIn, "mnuPopupCheckIn", QStringLiteral("Check In"), "VSS:CHECKIN", CommandId::CheckIn},
        {m.CheckOut, "mnuPopupCheckOut", QStringLiteral("Check Out"), "VSS:CHECKOUT", CommandId::CheckOut},
        {m.UndoCheckout, "mnuPopupUndoCheckOut", QStringLiteral("Undo Check Out"), "VSS:UNDOCHECKOUT", CommandId::UndoCheckOut},
        {m.EditPermissions, "mnuPopupEditPermission", QStringLiteral("Permissions"), "PERMISSIONS", CommandId::Permissions},
        {m.AddToVSS, "mnuPopupAddToVSS", QStringLiteral("Add object to VSS"), "SYNC:ADDVSS", CommandId::AddToVSS},
        {m.AddToSQL, "mnuPopupAddToSQL", QStringLiteral("Add object to SQL"), "SYNC:ADDSQL", CommandId::AddToSQL},
        {m.DeleteFromVSS, "mnuPopupDeleteFromVSS", QStringLiteral("Remove object to VSS"), "SYNC:REMOVEVSS", CommandId::DeleteFromVSS},
        {m.DeleteFromSQL, "mnuPopupDeleteFromSQL", QStringLiteral("Remove object to SQL"), "SYNC:REMOVESQL", CommandId::DeleteFromSQL},
    };
    QList<ExtraPanelLine> lines;
    for (const auto &row : table)
        if (row.shown)
            lines.append({QLatin1String(row.key), row.text, QLatin1String(row.icon), row.command});
    return lines;
}

bool ItemBarStillMatches(const std::optional<PanelObjectState> &object, const QStringList &lineKeys)
{
    if (!object || !object->editable)
        return true;
    auto has = [&lineKeys](const char *key) { return lineKeys.contains(QLatin1String(key)); };
    return (has("mnuPopupAddToVSS") && !object->inVSS) || (has("mnuPopupAddToSQL") && !object->inSQL) ||
           (has("mnuPopupCheckIn") && object->checkedOutByMe) || (has("mnuPopupCheckOut") && !object->checkedOutByMe);
}
