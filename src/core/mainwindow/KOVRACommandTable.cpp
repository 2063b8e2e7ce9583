#include "core/mainwindow/KOVRACommandTable.h"

#include "core/common/modShortcutKeys.h"
#include "kovra_build_config.h"

#include <QHash>
#include <QUrl>

namespace {

using P = CommandPlacement;

constexpr int kKeyF4 = 115;

QString websiteCaption()
{
    return QStringLiteral("&Visit ") + QUrl(QStringLiteral(KOVRA_WEB_SITE)).host();
}

CommandItem menu(const char *name, const char *parent, const char *caption, CommandId command = CommandId::None, const char *icon = "")
{
    CommandItem item;
    item.placement = P::MainMenu;
    item.key = QLatin1String(name);
    item.parent = QLatin1String(parent);
    item.caption = QLatin1String(caption);
    item.command = command;
    item.iconKey = QLatin1String(icon);
    return item;
}

CommandItem hidden(CommandItem item)
{
    item.hidden = true;
    return item;
}

CommandItem checkable(CommandItem item)
{
    item.checkable = true;
    return item;
}

CommandItem other(P placement, const char *key, const char *parent, const char *caption, const char *help, CommandId command,
                  const char *icon)
{
    CommandItem item;
    item.placement = placement;
    item.key = QLatin1String(key);
    item.parent = QLatin1String(parent);
    item.caption = QLatin1String(caption);
    item.helpText = QLatin1String(help);
    item.command = command;
    item.iconKey = QLatin1String(icon);
    return item;
}

CommandItem popup(const char *key, const char *caption, const char *help, CommandId command, const char *icon)
{
    return other(P::Popup, key, "", caption, help, command, icon);
}

CommandItem tool(const char *key, const char *parent, const char *caption, const char *help, CommandId command,
                 const char *icon)
{
    return other(P::Toolbar, key, parent, caption, help, command, icon);
}

QList<CommandItem> buildItems()
{
    QList<CommandItem> items = {
        // ---- Main menu ----
        menu("mnuFile", "", "&File"),
        menu("mnuNew", "mnuFile", "&New", CommandId::None, "NEW"),
        menu("mnuNewSpacer_1", "mnuFile", "-"),
        menu("mnuMostRecent", "mnuFile", "Recent &Projects", CommandId::None, "PROJECT"),
        menu("mnuProjectBrowser", "mnuFile", "Open Project &Browser", CommandId::ProjectBrowser),
        menu("mnuNewSpacer_2", "mnuFile", "-"),
        menu("mnuExit", "mnuFile", "E&xit", CommandId::Exit),

        menu("mnuEdit", "", "&Edit"),
        menu("mnuUndo", "mnuEdit", "&Undo", CommandId::Undo, "EDIT:UNDO"),
        menu("mnuRedo", "mnuEdit", "&Redo", CommandId::Redo, "EDIT:REDO"),
        menu("mnuEditSpacer1", "mnuEdit", "-"),
        menu("mnuCut", "mnuEdit", "Cu&t", CommandId::Cut, "EDIT:CUT"),
        menu("mnuCopy", "mnuEdit", "&Copy", CommandId::Copy, "EDIT:COPY"),
        menu("mnuPaste", "mnuEdit", "&Paste", CommandId::Paste, "EDIT:PASTE"),
        menu("mnuEditSpacer2", "mnuEdit", "-"),
        menu("mnuFind", "mnuEdit", "&Find", CommandId::Find, "SEARCH:FIND"),
        hidden(menu("mnuFindNext", "mnuEdit", "Find &Next")),
        hidden(menu("mnuFindPrevious", "mnuEdit", "Find Pre&vious")),
        menu("mnuReplace", "mnuEdit", "R&eplace", CommandId::Replace),
        menu("mnuEditSpacer3", "mnuEdit", "-"),
        checkable(menu("mnuDragSub", "mnuEdit", "D&rag Subnodes", CommandId::DragSubnodes)),
        menu("mnuEditSpacer4", "mnuEdit", "-"),
        menu("mnuOpenFile", "mnuEdit", "&Load Text", CommandId::LoadText, "EDIT:OPENFILE"),
        menu("mnuSaveFile", "mnuEdit", "&Save Text", CommandId::SaveText, "EDIT:SAVEFILE"),
        menu("mnuEditSpacer5", "mnuEdit", "-"),
        menu("mnuTestSQL", "mnuEdit", "Test S&QL", CommandId::TestSQL, "EDIT:TEST"),
        menu("mnuEditSpacer6", "mnuEdit", "-"),
        menu("mnuGetLatest", "mnuEdit", "&Get Latest Version", CommandId::GetLatestVersion, "VSS:GETLATESTVERSION"),
        menu("mnuCheckOut", "mnuEdit", "Check &Out", CommandId::CheckOut, "VSS:CHECKOUT"),
        menu("mnuCheckIn", "mnuEdit", "Check &In", CommandId::CheckIn, "VSS:CHECKIN"),
        menu("mnuUndoCheckOut", "mnuEdit", "U&ndo Check Out", CommandId::UndoCheckOut, "VSS:UNDOCHECKOUT"),
        menu("mnuHistory", "mnuEdit", "&History", CommandId::History, "VSS:HISTORY"),
        menu("mnuEditSpacer7", "mnuEdit", "-"),
        menu("mnuPermissions", "mnuEdit", "Per&missions", CommandId::Permissions, "PERMISSIONS"),
        menu("mnuDescription", "mnuEdit", "&Description", CommandId::Description, "DESCRIPTION"),

        menu("mnuView", "", "&View"),
        menu("mnuToolbars", "mnuView", "Tool&bars", CommandId::None, "VIEW:TOOLBAR"),
        checkable(menu("mnuToolbarDBT", "mnuToolbars", "&General", CommandId::ToggleDatabaseTreeToolbar)),
        checkable(menu("mnuToolbarEdit", "mnuToolbars", "&Edit", CommandId::ToggleEditToolbar)),
        checkable(menu("mnuDBT", "mnuView", "Database &Tree", CommandId::ToggleDatabaseTree)),
        checkable(menu("mnuDBTContext", "mnuView", "Database Tree Context Panel", CommandId::ToggleExtraPanel)),
        menu("mnuViewSpacer1", "mnuView", "-"),
        menu("mnuRefreshDBT", "mnuView", "&Refresh Database Tree", CommandId::RefreshDatabaseTree, "REFRESH"),

        menu("mnuTools", "", "&Tools"),
        menu("mnuQuery", "mnuTools", "&SQL Query Window", CommandId::SQLQueryWindow, "SQLQUERY"),
        menu("mnuSync", "mnuTools", "S&ynchronize SQL and VSS", CommandId::Synchronise, "SYNC"),
        menu("mnuToolsSpacer1", "mnuTools", "-"),
        menu("mnuDocGen", "mnuTools", "Auto&Doc", CommandId::DocumentationGenerator),
        menu("mnuScript", "mnuTools", "Script &Generator", CommandId::ScriptGenerator),
        menu("mnuUndelete", "mnuTools", "&Undelete Items", CommandId::Undelete),
        menu("mnuToolsSpacer2", "mnuTools", "-"),
        menu("mnuOptions", "mnuTools", "&Options", CommandId::Options),

        menu("mnuWindows", "", "&Window", CommandId::RebuildWindowMenu),
        menu("mnuWindowTileHor", "mnuWindows", "&Tile Horizontally", CommandId::TileHorizontally),
        menu("mnuWindowTileVer", "mnuWindows", "Tile &Vertically", CommandId::TileVertically),
        menu("mnuWindowCascade", "mnuWindows", "&Cascade", CommandId::Cascade),
        menu("mnuWindowMaxAll", "mnuWindows", "Maximise &All", CommandId::MaximiseAll),
        menu("mnuWindowMinAll", "mnuWindows", "Mini&mise All", CommandId::MinimiseAll),
        menu("mnuWindowSpacer1", "mnuWindows", "-"),
        menu("mnuWindowNext", "mnuWindows", "&Next Window", CommandId::NextWindow),
        menu("mnuWindowPrevious", "mnuWindows", "&Previous Window", CommandId::PreviousWindow),

        menu("mnuHelp", "", "&Help"),
        menu("mnuHelpContents", "mnuHelp", "&Contents", CommandId::Help, "HELP"),
        menu("mnuHelpSpacer1", "mnuHelp", "-"),
        menu("mnuBugMenu", "mnuHelp", "Report a &Bug", CommandId::None, "MAIL:BUG"),
        menu("mnuBug1", "mnuBugMenu", "&Critical Bug", CommandId::ReportCriticalBug),
        menu("mnuBug2", "mnuBugMenu", "&Moderate Bug", CommandId::ReportModerateBug),
        menu("mnuBug3", "mnuBugMenu", "&Minor Bug", CommandId::ReportMinorBug),
        menu("mnuFeatureMenu", "mnuHelp", "&Feature Request", CommandId::None, "MAIL:FEATURE"),
        menu("mnuFeature1", "mnuFeatureMenu", "&Must have Feature", CommandId::RequestMustHaveFeature),
        menu("mnuFeature2", "mnuFeatureMenu", "&Should have Feature", CommandId::RequestShouldHaveFeature),
        menu("mnuFeature3", "mnuFeatureMenu", "&Nice to have Feature", CommandId::RequestNiceToHaveFeature),
        menu("mnuHelpSpacer2", "mnuHelp", "-"),
        menu("mnuVisitWebsite", "mnuHelp", "", CommandId::VisitWebsite),
        menu("mnuHelpSpacer3", "mnuHelp", "-"),
        menu("mnuAbout", "mnuHelp", "&About", CommandId::About),

        // ---- Tree popup menu ----
        popup("mnuPopupGetLatest", "Get Latest Version", "Get Latest Version", CommandId::GetLatestVersion, "VSS:GETLATESTVERSION"),
        popup("mnuPopupCheckIn", "Check In", "Check In", CommandId::CheckIn, "VSS:CHECKIN"),
        popup("mnuPopupCheckOut", "Check out", "Check out", CommandId::CheckOut, "VSS:CHECKOUT"),
        popup("mnuPopupUndoCheckout", "Undo Check out", "Undo Check out", CommandId::UndoCheckOut, "VSS:UNDOCHECKOUT"),
        popup("mnuSpacer_1", "-", "", CommandId::None, ""),
        popup("mnuNewItem", "&New", "New Object", CommandId::NewObject, "NEW"),
        popup("mnuSpacer_2", "-", "", CommandId::None, ""),
        popup("mnuEditItem", "&Edit", "Edit Item", CommandId::EditObject, "EDIT"),
        popup("mnuRenameItem", "Rena&me", "Rename Item", CommandId::RenameObject, "RENAME"),
        popup("mnuDeleteItem", "&Delete", "Delete Item", CommandId::DeleteObject, "DELETE"),
        popup("mnuSpacer_3", "-", "", CommandId::None, ""),
        popup("mnuPopupEditPermission", "Edit &Permissions", "Edit Item Permissions", CommandId::Permissions, "PERMISSIONS"),
        popup("mnuSpacer_4", "-", "", CommandId::None, ""),
        popup("mnuVSSAdd", "&Add to VSS", "Add object to VSS", CommandId::AddToVSS, "SYNC:ADDVSS"),
        popup("mnuSQLAdd", "&Add to SQL", "Add object to SQL", CommandId::AddToSQL, "SYNC:ADDSQL"),
        popup("mnuVSSRemove", "&Delete from VSS", "Remove object to VSS", CommandId::DeleteFromVSS, "SYNC:REMOVEVSS"),
        popup("mnuSQLRemove", "&Delete from SQL", "Remove object to SQL", CommandId::DeleteFromSQL, "SYNC:REMOVESQL"),
        popup("mnuSpacer_5", "-", "", CommandId::None, ""),
        popup("mnuRefreshNode", "&Refresh from here", "Refresh from here", CommandId::RefreshFromHere, ""),
        popup("mnuRefresh", "Refresh Database &Tree", "Refresh Database Tree", CommandId::RefreshDatabaseTree, "REFRESH"),

        // ---- Toolbars ----
        tool("DBTBAR", "", "Database Tree Toolbar", "Database Tree Toolbar", CommandId::None, ""),
        tool("DBTBAR:NEWITEM", "DBTBAR", "New", "New Object", CommandId::NewObject, "NEW"),
        tool("DBTBAR:SPACER1", "DBTBAR", "-", "", CommandId::None, ""),
        tool("DBTBAR:REFRESH", "DBTBAR", "Refresh", "Refresh Database Tree", CommandId::RefreshDatabaseTree, "REFRESH"),
        tool("DBTBAR:SYNC", "DBTBAR", "Synchronize", "Synchronize SQL and VSS", CommandId::Synchronise, "SYNC"),
        tool("EDITBAR", "", "Edit", "Edit Toolbar", CommandId::None, ""),
        tool("EDITBAR:UNDO", "EDITBAR", "Undo", "Undo", CommandId::Undo, "EDIT:UNDO"),
        tool("EDITBAR:REDO", "EDITBAR", "Redo", "Redo", CommandId::Redo, "EDIT:REDO"),
        tool("EDITBAR:SPACER1", "EDITBAR", "-", "", CommandId::None, ""),
        tool("EDITBAR:CUT", "EDITBAR", "Cut", "Cut", CommandId::Cut, "EDIT:CUT"),
        tool("EDITBAR:COPY", "EDITBAR", "Copy", "Copy", CommandId::Copy, "EDIT:COPY"),
        tool("EDITBAR:PASTE", "EDITBAR", "Paste", "Paste", CommandId::Paste, "EDIT:PASTE"),
        tool("EDITBAR:FIND", "EDITBAR", "Find", "Find", CommandId::Find, "SEARCH:FIND"),
        tool("EDITBAR:SPACER2", "EDITBAR", "-", "", CommandId::None, ""),
        tool("EDITBAR:TEST", "EDITBAR", "Test SQL", "Test SQL", CommandId::TestSQL, "EDIT:TEST"),
        tool("EDITBAR:SPACER3", "EDITBAR", "-", "", CommandId::None, ""),
        tool("EDITBAR:OPENFILE", "EDITBAR", "Open", "Open", CommandId::LoadText, "EDIT:OPENFILE"),
        tool("EDITBAR:SAVEFILE", "EDITBAR", "Save", "Save", CommandId::SaveText, "EDIT:SAVEFILE"),
        tool("EDITBAR:SPACER4", "EDITBAR", "-", "", CommandId::None, ""),
        tool("EDITBAR:GETLATEST", "EDITBAR", "Get Latest Version", "Get Latest Version", CommandId::GetLatestVersion, "VSS:GETLATESTVERSION"),
        tool("EDITBAR:CHECKOUT", "EDITBAR", "Check Out", "Check Out", CommandId::CheckOut, "VSS:CHECKOUT"),
        tool("EDITBAR:CHECKIN", "EDITBAR", "Check In", "Check In", CommandId::CheckIn, "VSS:CHECKIN"),
        tool("EDITBAR:UNDOCHECKOUT", "EDITBAR", "Undo Check Out", "Undo Check Out", CommandId::UndoCheckOut, "VSS:UNDOCHECKOUT"),
        tool("EDITBAR:HISTORY", "EDITBAR", "History", "History", CommandId::History, "VSS:HISTORY"),
        tool("EDITBAR:SPACER5", "EDITBAR", "-", "", CommandId::None, ""),
        tool("EDITBAR:PERMISSIONS", "EDITBAR", "Permissions", "Permissions", CommandId::Permissions, "PERMISSIONS"),
        tool("EDITBAR:DESCRIPTION", "EDITBAR", "Description", "Description", CommandId::Description, "DESCRIPTION"),
    };
    // The menu items whose captions show a shortcut text. Exit does not, although Alt+F4 runs it;
    // Load and Save get theirs with the captions the active editor window supplies.
    static const char *const withShortcut[] = {
        "mnuUndo",       "mnuRedo",    "mnuCut",          "mnuCopy",           "mnuPaste",
        "mnuFind",       "mnuReplace", "mnuDragSub",      "mnuTestSQL",        "mnuGetLatest",
        "mnuCheckOut",   "mnuCheckIn", "mnuUndoCheckOut", "mnuPermissions",    "mnuDescription",
        "mnuRefreshDBT", "mnuQuery",   "mnuWindowNext",   "mnuWindowPrevious", "mnuHelpContents"};
    for (CommandItem &item : items) {
        if (item.key == QLatin1String("mnuVisitWebsite"))
            item.caption = websiteCaption();
        if (item.key == QLatin1String("mnuNew"))
            item.shortcutOf = CommandId::NewObject;
        for (const char *name : withShortcut)
            if (item.key == QLatin1String(name))
                item.shortcutOf = item.command;
    }
    return items;
}

} // namespace

const QList<ShortcutEntry> &KOVRACommandTable::Shortcuts()
{
    static const QList<ShortcutEntry> rows = {
        {CommandId::NewObject, 78, 2, false},   {CommandId::Undo, 90, 2, false},  {CommandId::Redo, 90, 3, false}, {CommandId::Cut, 88, 2, false},  {CommandId::Copy, 67, 2, false},
        {CommandId::Paste, 86, 2, false},  {CommandId::GetLatestVersion, 71, 2, false},   {CommandId::CheckOut, 79, 2, false},  {CommandId::CheckIn, 73, 2, false},   {CommandId::UndoCheckOut, 85, 2, false},
        {CommandId::Permissions, 77, 2, false},  {CommandId::Description, 68, 2, false},  {CommandId::RefreshDatabaseTree, 82, 2, false}, {CommandId::NextWindow, 117, 2, false}, {CommandId::PreviousWindow, 117, 3, false},
        {CommandId::Exit, 115, 4, false}, {CommandId::LoadText, 76, 2, false},   {CommandId::SaveText, 83, 2, false},  {CommandId::TestSQL, 84, 2, false},  {CommandId::Find, 70, 2, false},
        {CommandId::FindNext, 114, 0, false}, {CommandId::FindPrevious, 114, 1, false}, {CommandId::Replace, 72, 2, false}, {CommandId::Help, 112, 0, true},  {CommandId::SQLQueryWindow, 81, 2, true},
        {CommandId::DragSubnodes, 68, 6, true},
    };
    return rows;
}

const QList<CommandItem> &KOVRACommandTable::Items()
{
    static const QList<CommandItem> items = buildItems();
    return items;
}

QList<CommandItem> KOVRACommandTable::ItemsOf(CommandPlacement placement)
{
    QList<CommandItem> result;
    for (const CommandItem &item : Items())
        if (item.placement == placement)
            result.append(item);
    return result;
}

const CommandItem *KOVRACommandTable::Find(CommandPlacement placement, const QString &key)
{
    for (const CommandItem &item : Items())
        if (item.placement == placement && item.key == key)
            return &item;
    return nullptr;
}

QString KOVRACommandTable::CommandIconKey(CommandId command)
{
    // Commands whose items name no icon of the object model's registry get one of the program's
    // own, so that no item is blank.
    static const QHash<CommandId, QString> own = {
        {CommandId::NewObject, QStringLiteral("NEW")},
        {CommandId::EditObject, QStringLiteral("EDIT")},
        {CommandId::DeleteObject, QStringLiteral("DELETE")},
        {CommandId::RefreshFromHere, QStringLiteral("REFRESH")},
        {CommandId::TileHorizontally, QStringLiteral("WINDOW:TILEHOR")},
        {CommandId::TileVertically, QStringLiteral("WINDOW:TILEVER")},
        {CommandId::Cascade, QStringLiteral("WINDOW:CASCADE")},
        {CommandId::MaximiseAll, QStringLiteral("WINDOW:MAXALL")},
        {CommandId::MinimiseAll, QStringLiteral("WINDOW:MINALL")},
        {CommandId::NextWindow, QStringLiteral("WINDOW:NEXT")},
        {CommandId::PreviousWindow, QStringLiteral("WINDOW:PREVIOUS")},
        {CommandId::BringWindowToFront, QStringLiteral("WINDOW")},
        {CommandId::Exit, QStringLiteral("APP:EXIT")},
        {CommandId::OpenRecentProject, QStringLiteral("PROJECT")},
        {CommandId::ToggleDatabaseTree, QStringLiteral("VIEW:DBT")},
        {CommandId::ToggleDatabaseTreeToolbar, QStringLiteral("VIEW:TOOLBAR")},
        {CommandId::ToggleEditToolbar, QStringLiteral("VIEW:TOOLBAR")},
        {CommandId::ProjectBrowser, QStringLiteral("PROJECT:BROWSER")},
        {CommandId::Options, QStringLiteral("APP:OPTIONS")},
        {CommandId::RenameObject, QStringLiteral("RENAME")},
        {CommandId::About, QStringLiteral("APP:ABOUT")},
        {CommandId::ReportCriticalBug, QStringLiteral("MAIL:BUG")},
        {CommandId::ReportModerateBug, QStringLiteral("MAIL:BUG")},
        {CommandId::ReportMinorBug, QStringLiteral("MAIL:BUG")},
        {CommandId::RequestMustHaveFeature, QStringLiteral("MAIL:FEATURE")},
        {CommandId::RequestShouldHaveFeature, QStringLiteral("MAIL:FEATURE")},
        {CommandId::RequestNiceToHaveFeature, QStringLiteral("MAIL:FEATURE")},
        {CommandId::VisitWebsite, QStringLiteral("WEB")},
        {CommandId::SQLQueryWindow, QStringLiteral("SQLQUERY")},
        {CommandId::FindNext, QStringLiteral("SEARCH:FIND")},
        {CommandId::FindPrevious, QStringLiteral("SEARCH:FIND")},
        {CommandId::Replace, QStringLiteral("SEARCH:REPLACE")},
        {CommandId::Undelete, QStringLiteral("UNDELETE")},
        {CommandId::Help, QStringLiteral("HELP")},
        {CommandId::DocumentationGenerator, QStringLiteral("DOCGEN")},
        {CommandId::ScriptGenerator, QStringLiteral("SCRIPTGEN")},
        {CommandId::ToggleExtraPanel, QStringLiteral("VIEW:EXTRAPANEL")},
        {CommandId::DragSubnodes, QStringLiteral("DRAGSUB")},
    };
    for (const CommandItem &item : Items())
        if (item.command == command && !item.iconKey.isEmpty())
            return item.iconKey;
    return own.value(command, QStringLiteral("APP"));
}

int KOVRACommandTable::FindShortcut(const QList<ShortcutEntry> &rows, int keyCode, int shift, bool catchAltF4)
{
    if (keyCode == kKeyF4 && (shift == ShiftBits::Ctrl || (shift == ShiftBits::Alt && catchAltF4)))
        return -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].KeyCode == keyCode && rows[i].Shift == shift)
            return i;
    return -1;
}

QString KOVRACommandTable::GetMenuCaption(const QList<ShortcutEntry> &rows, CommandId command, const QString &caption)
{
    for (const ShortcutEntry &row : rows)
        if (row.CommandId == command)
            return caption + QLatin1Char('\t') + GetShortcutText(row.KeyCode, row.Shift);
    return caption;
}

int KOVRACommandTable::EntryNumber(const QString &itemKey)
{
    if (itemKey.isEmpty())
        return 0;
    bool ok = false;
    const int n = itemKey.mid(itemKey.lastIndexOf(QLatin1Char(':')) + 1).toInt(&ok);
    return ok ? n : 0;
}
