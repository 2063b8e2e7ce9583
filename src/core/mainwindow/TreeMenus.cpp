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
        int command;
    } table[] = {
        {m.Edit, "mnuPopupEditItem", QStringLiteral("Edit ") + m.DisplayName, "EDIT", 2},
        {m.Rename, "mnuPopupRenameItem", QStringLiteral("Rename ") + m.DisplayName, "RENAME", 43},
        {m.Delete, "mnuPopupDeleteItem", QStringLiteral("Delete ") + m.DisplayName, "DELETE", 3},
        {m.GetLatestVersion, "mnuPopupGetLatest", QStringLiteral("Get Latest Version"), "VSS:GETLATESTVERSION", 6},
        {m.CheckIn, "mnuPopupCheckIn", QStringLiteral("Check In"), "VSS:CHECKIN", 7},
        {m.CheckOut, "mnuPopupCheckOut", QStringLiteral("Check Out"), "VSS:CHECKOUT", 8},
        {m.UndoCheckout, "mnuPopupUndoCheckOut", QStringLiteral("Undo Check Out"), "VSS:UNDOCHECKOUT", 9},
        {m.EditPermissions, "mnuPopupEditPermission", QStringLiteral("Permissions"), "PERMISSIONS", 33},
        {m.AddToVSS, "mnuPopupAddToVSS", QStringLiteral("Add object to VSS"), "SYNC:ADDVSS", 18},
        {m.AddToSQL, "mnuPopupAddToSQL", QStringLiteral("Add object to SQL"), "SYNC:ADDSQL", 19},
        {m.DeleteFromVSS, "mnuPopupDeleteFromVSS", QStringLiteral("Remove object to VSS"), "SYNC:REMOVEVSS", 22},
        {m.DeleteFromSQL, "mnuPopupDeleteFromSQL", QStringLiteral("Remove object to SQL"), "SYNC:REMOVESQL", 23},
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
