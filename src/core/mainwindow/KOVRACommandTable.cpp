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

CommandItem menu(const char *name, const char *parent, const char *caption, int command = 0, const char *icon = "")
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

CommandItem other(P placement, const char *key, const char *parent, const char *caption, const char *help, int command,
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

CommandItem popup(const char *key, const char *caption, const char *help, int command, const char *icon)
{
    return other(P::Popup, key, "", caption, help, command, icon);
}

CommandItem tool(const char *key, const char *parent, const char *caption, const char *help, int command,
                 const char *icon)
{
    return other(P::Toolbar, key, parent, caption, help, command, icon);
}

QList<CommandItem> buildItems()
{
    QList<CommandItem> items = {
        // ---- Main menu ----
        menu("mnuFile", "", "&File"),
        menu("mnuNew", "mnuFile", "&New", 0, "NEW"),
        menu("mnuNewSpacer_1", "mnuFile", "-"),
        menu("mnuMostRecent", "mnuFile", "Recent &Projects", 0, "PROJECT"),
        menu("mnuProjectBrowser", "mnuFile", "Open Project &Browser", 41),
        menu("mnuNewSpacer_2", "mnuFile", "-"),
        menu("mnuExit", "mnuFile", "E&xit", 32),

        menu("mnuEdit", "", "&Edit"),
        menu("mnuUndo", "mnuEdit", "&Undo", 10, "EDIT:UNDO"),
        menu("mnuRedo", "mnuEdit", "&Redo", 11, "EDIT:REDO"),
        menu("mnuEditSpacer1", "mnuEdit", "-"),
        menu("mnuCut", "mnuEdit", "Cu&t", 12, "EDIT:CUT"),
        menu("mnuCopy", "mnuEdit", "&Copy", 13, "EDIT:COPY"),
        menu("mnuPaste", "mnuEdit", "&Paste", 14, "EDIT:PASTE"),
        menu("mnuEditSpacer2", "mnuEdit", "-"),
        menu("mnuFind", "mnuEdit", "&Find", 55, "SEARCH:FIND"),
        hidden(menu("mnuFindNext", "mnuEdit", "Find &Next")),
        hidden(menu("mnuFindPrevious", "mnuEdit", "Find Pre&vious")),
        menu("mnuReplace", "mnuEdit", "R&eplace", 58),
        menu("mnuEditSpacer3", "mnuEdit", "-"),
        checkable(menu("mnuDragSub", "mnuEdit", "D&rag Subnodes", 69)),
        menu("mnuEditSpacer4", "mnuEdit", "-"),
        menu("mnuOpenFile", "mnuEdit", "&Load Text", 4, "EDIT:OPENFILE"),
        menu("mnuSaveFile", "mnuEdit", "&Save Text", 5, "EDIT:SAVEFILE"),
        menu("mnuEditSpacer5", "mnuEdit", "-"),
        menu("mnuTestSQL", "mnuEdit", "Test S&QL", 52, "EDIT:TEST"),
        menu("mnuEditSpacer6", "mnuEdit", "-"),
        menu("mnuGetLatest", "mnuEdit", "&Get Latest Version", 6, "VSS:GETLATESTVERSION"),
        menu("mnuCheckOut", "mnuEdit", "Check &Out", 8, "VSS:CHECKOUT"),
        menu("mnuCheckIn", "mnuEdit", "Check &In", 7, "VSS:CHECKIN"),
        menu("mnuUndoCheckOut", "mnuEdit", "U&ndo Check Out", 9, "VSS:UNDOCHECKOUT"),
        menu("mnuHistory", "mnuEdit", "&History", 54, "VSS:HISTORY"),
        menu("mnuEditSpacer7", "mnuEdit", "-"),
        menu("mnuPermissions", "mnuEdit", "Per&missions", 33, "PERMISSIONS"),
        menu("mnuDescription", "mnuEdit", "&Description", 34, "DESCRIPTION"),

        menu("mnuView", "", "&View"),
        menu("mnuToolbars", "mnuView", "Tool&bars", 0, "VIEW:TOOLBAR"),
        checkable(menu("mnuToolbarDBT", "mnuToolbars", "&General", 38)),
        checkable(menu("mnuToolbarEdit", "mnuToolbars", "&Edit", 39)),
        checkable(menu("mnuDBT", "mnuView", "Database &Tree", 36)),
        checkable(menu("mnuDBTContext", "mnuView", "Database Tree Context Panel", 68)),
        menu("mnuViewSpacer1", "mnuView", "-"),
        menu("mnuRefreshDBT", "mnuView", "&Refresh Database Tree", 16, "REFRESH"),

        menu("mnuTools", "", "&Tools"),
        menu("mnuQuery", "mnuTools", "&SQL Query Window", 53, "SQLQUERY"),
        menu("mnuSync", "mnuTools", "S&ynchronize SQL and VSS", 17, "SYNC"),
        menu("mnuToolsSpacer1", "mnuTools", "-"),
        menu("mnuDocGen", "mnuTools", "Auto&Doc", 61),
        menu("mnuScript", "mnuTools", "Script &Generator", 62),
        menu("mnuUndelete", "mnuTools", "&Undelete Items", 59),
        menu("mnuToolsSpacer2", "mnuTools", "-"),
        menu("mnuOptions", "mnuTools", "&Options", 42),

        menu("mnuWindows", "", "&Window", 40),
        menu("mnuWindowTileHor", "mnuWindows", "&Tile Horizontally", 24),
        menu("mnuWindowTileVer", "mnuWindows", "Tile &Vertically", 25),
        menu("mnuWindowCascade", "mnuWindows", "&Cascade", 26),
        menu("mnuWindowMaxAll", "mnuWindows", "Maximise &All", 27),
        menu("mnuWindowMinAll", "mnuWindows", "Mini&mise All", 28),
        menu("mnuWindowSpacer1", "mnuWindows", "-"),
        menu("mnuWindowNext", "mnuWindows", "&Next Window", 29),
        menu("mnuWindowPrevious", "mnuWindows", "&Previous Window", 30),

        menu("mnuHelp", "", "&Help"),
        menu("mnuHelpContents", "mnuHelp", "&Contents", 60, "HELP"),
        menu("mnuHelpSpacer1", "mnuHelp", "-"),
        menu("mnuBugMenu", "mnuHelp", "Report a &Bug", 0, "MAIL:BUG"),
        menu("mnuBug1", "mnuBugMenu", "&Critical Bug", 45),
        menu("mnuBug2", "mnuBugMenu", "&Moderate Bug", 46),
        menu("mnuBug3", "mnuBugMenu", "&Minor Bug", 47),
        menu("mnuFeatureMenu", "mnuHelp", "&Feature Request", 0, "MAIL:FEATURE"),
        menu("mnuFeature1", "mnuFeatureMenu", "&Must have Feature", 48),
        menu("mnuFeature2", "mnuFeatureMenu", "&Should have Feature", 49),
        menu("mnuFeature3", "mnuFeatureMenu", "&Nice to have Feature", 50),
        menu("mnuHelpSpacer2", "mnuHelp", "-"),
        menu("mnuVisitWebsite", "mnuHelp", "", 51),
        menu("mnuHelpSpacer3", "mnuHelp", "-"),
        menu("mnuAbout", "mnuHelp", "&About", 44),

        // ---- Tree popup menu ----
        popup("mnuPopupGetLatest", "Get Latest Version", "Get Latest Version", 6, "VSS:GETLATESTVERSION"),
        popup("mnuPopupCheckIn", "Check In", "Check In", 7, "VSS:CHECKIN"),
        popup("mnuPopupCheckOut", "Check out", "Check out", 8, "VSS:CHECKOUT"),
        popup("mnuPopupUndoCheckout", "Undo Check out", "Undo Check out", 9, "VSS:UNDOCHECKOUT"),
        popup("mnuSpacer_1", "-", "", 0, ""),
        popup("mnuNewItem", "&New", "New Object", 1, "NEW"),
        popup("mnuSpacer_2", "-", "", 0, ""),
        popup("mnuEditItem", "&Edit", "Edit Item", 2, "EDIT"),
        popup("mnuRenameItem", "Rena&me", "Rename Item", 43, "RENAME"),
        popup("mnuDeleteItem", "&Delete", "Delete Item", 3, "DELETE"),
        popup("mnuSpacer_3", "-", "", 0, ""),
        popup("mnuPopupEditPermission", "Edit &Permissions", "Edit Item Permissions", 33, "PERMISSIONS"),
        popup("mnuSpacer_4", "-", "", 0, ""),
        popup("mnuVSSAdd", "&Add to VSS", "Add object to VSS", 18, "SYNC:ADDVSS"),
        popup("mnuSQLAdd", "&Add to SQL", "Add object to SQL", 19, "SYNC:ADDSQL"),
        popup("mnuVSSRemove", "&Delete from VSS", "Remove object to VSS", 22, "SYNC:REMOVEVSS"),
        popup("mnuSQLRemove", "&Delete from SQL", "Remove object to SQL", 23, "SYNC:REMOVESQL"),
        popup("mnuSpacer_5", "-", "", 0, ""),
        popup("mnuRefreshNode", "&Refresh from here", "Refresh from here", 15, ""),
        popup("mnuRefresh", "Refresh Database &Tree", "Refresh Database Tree", 16, "REFRESH"),

        // ---- Toolbars ----
        tool("DBTBAR", "", "Database Tree Toolbar", "Database Tree Toolbar", 0, ""),
        tool("DBTBAR:NEWITEM", "DBTBAR", "New", "New Object", 1, "NEW"),
        tool("DBTBAR:SPACER1", "DBTBAR", "-", "", 0, ""),
        tool("DBTBAR:REFRESH", "DBTBAR", "Refresh", "Refresh Database Tree", 16, "REFRESH"),
        tool("DBTBAR:SYNC", "DBTBAR", "Synchronize", "Synchronize SQL and VSS", 17, "SYNC"),
        tool("EDITBAR", "", "Edit", "Edit Toolbar", 0, ""),
        tool("EDITBAR:UNDO", "EDITBAR", "Undo", "Undo", 10, "EDIT:UNDO"),
        tool("EDITBAR:REDO", "EDITBAR", "Redo", "Redo", 11, "EDIT:REDO"),
        tool("EDITBAR:SPACER1", "EDITBAR", "-", "", 0, ""),
        tool("EDITBAR:CUT", "EDITBAR", "Cut", "Cut", 12, "EDIT:CUT"),
        tool("EDITBAR:COPY", "EDITBAR", "Copy", "Copy", 13, "EDIT:COPY"),
        tool("EDITBAR:PASTE", "EDITBAR", "Paste", "Paste", 14, "EDIT:PASTE"),
        tool("EDITBAR:FIND", "EDITBAR", "Find", "Find", 55, "SEARCH:FIND"),
        tool("EDITBAR:SPACER2", "EDITBAR", "-", "", 0, ""),
        tool("EDITBAR:TEST", "EDITBAR", "Test SQL", "Test SQL", 52, "EDIT:TEST"),
        tool("EDITBAR:SPACER3", "EDITBAR", "-", "", 0, ""),
        tool("EDITBAR:OPENFILE", "EDITBAR", "Open", "Open", 4, "EDIT:OPENFILE"),
        tool("EDITBAR:SAVEFILE", "EDITBAR", "Save", "Save", 5, "EDIT:SAVEFILE"),
        tool("EDITBAR:SPACER4", "EDITBAR", "-", "", 0, ""),
        tool("EDITBAR:GETLATEST", "EDITBAR", "Get Latest Version", "Get Latest Version", 6, "VSS:GETLATESTVERSION"),
        tool("EDITBAR:CHECKOUT", "EDITBAR", "Check Out", "Check Out", 8, "VSS:CHECKOUT"),
        tool("EDITBAR:CHECKIN", "EDITBAR", "Check In", "Check In", 7, "VSS:CHECKIN"),
        tool("EDITBAR:UNDOCHECKOUT", "EDITBAR", "Undo Check Out", "Undo Check Out", 9, "VSS:UNDOCHECKOUT"),
        tool("EDITBAR:HISTORY", "EDITBAR", "History", "History", 54, "VSS:HISTORY"),
        tool("EDITBAR:SPACER5", "EDITBAR", "-", "", 0, ""),
        tool("EDITBAR:PERMISSIONS", "EDITBAR", "Permissions", "Permissions", 33, "PERMISSIONS"),
        tool("EDITBAR:DESCRIPTION", "EDITBAR", "Description", "Description", 34, "DESCRIPTION"),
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
            item.shortcutOf = 1;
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
        {1, 78, 2, false},   {10, 90, 2, false},  {11, 90, 3, false}, {12, 88, 2, false},  {13, 67, 2, false},
        {14, 86, 2, false},  {6, 71, 2, false},   {8, 79, 2, false},  {7, 73, 2, false},   {9, 85, 2, false},
        {33, 77, 2, false},  {34, 68, 2, false},  {16, 82, 2, false}, {29, 117, 2, false}, {30, 117, 3, false},
        {32, 115, 4, false}, {4, 76, 2, false},   {5, 83, 2, false},  {52, 84, 2, false},  {55, 70, 2, false},
        {56, 114, 0, false}, {57, 114, 1, false}, {58, 72, 2, false}, {60, 112, 0, true},  {53, 81, 2, true},
        {69, 68, 6, true},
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

QString KOVRACommandTable::CommandIconKey(int command)
{
    // Commands whose items name no icon of the object model's registry get one of the program's
    // own, so that no item is blank.
    static const QHash<int, QString> own = {
        {1, QStringLiteral("NEW")},
        {2, QStringLiteral("EDIT")},
        {3, QStringLiteral("DELETE")},
        {15, QStringLiteral("REFRESH")},
        {24, QStringLiteral("WINDOW:TILEHOR")},
        {25, QStringLiteral("WINDOW:TILEVER")},
        {26, QStringLiteral("WINDOW:CASCADE")},
        {27, QStringLiteral("WINDOW:MAXALL")},
        {28, QStringLiteral("WINDOW:MINALL")},
        {29, QStringLiteral("WINDOW:NEXT")},
        {30, QStringLiteral("WINDOW:PREVIOUS")},
        {31, QStringLiteral("WINDOW")},
        {32, QStringLiteral("APP:EXIT")},
        {35, QStringLiteral("PROJECT")},
        {36, QStringLiteral("VIEW:DBT")},
        {38, QStringLiteral("VIEW:TOOLBAR")},
        {39, QStringLiteral("VIEW:TOOLBAR")},
        {41, QStringLiteral("PROJECT:BROWSER")},
        {42, QStringLiteral("APP:OPTIONS")},
        {43, QStringLiteral("RENAME")},
        {44, QStringLiteral("APP:ABOUT")},
        {45, QStringLiteral("MAIL:BUG")},
        {46, QStringLiteral("MAIL:BUG")},
        {47, QStringLiteral("MAIL:BUG")},
        {48, QStringLiteral("MAIL:FEATURE")},
        {49, QStringLiteral("MAIL:FEATURE")},
        {50, QStringLiteral("MAIL:FEATURE")},
        {51, QStringLiteral("WEB")},
        {53, QStringLiteral("SQLQUERY")},
        {56, QStringLiteral("SEARCH:FIND")},
        {57, QStringLiteral("SEARCH:FIND")},
        {58, QStringLiteral("SEARCH:REPLACE")},
        {59, QStringLiteral("UNDELETE")},
        {60, QStringLiteral("HELP")},
        {61, QStringLiteral("DOCGEN")},
        {62, QStringLiteral("SCRIPTGEN")},
        {68, QStringLiteral("VIEW:EXTRAPANEL")},
        {69, QStringLiteral("DRAGSUB")},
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

QString KOVRACommandTable::GetMenuCaption(const QList<ShortcutEntry> &rows, int command, const QString &caption)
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
