#pragma once

#include "core/mainwindow/KOVRACommandId.h"

#include <QList>
#include <QString>

// The vocabulary of the main window's senders: every menu item, popup item and toolbar button,
// with its key, caption, command number and icon key, and the keyboard shortcut table. The main
// window builds its menus, popup menu, toolbars and shortcut lookup from these tables alone.
//
// Command numbers are those of core/mainwindow/KOVRACommandId.h; this layer keeps them as int so that
// it stays free of the window layer.

// One row of the shortcut table. Shift is the modifier mask that must match exactly: 1 Shift,
// 2 Ctrl, 4 Alt, summed; KeyCode is a virtual key code (65-90 letters, 112-123 F1-F12).
struct ShortcutEntry
{
    ::CommandId CommandId = ::CommandId::None;
    int KeyCode = 0;
    int Shift = 0;
    bool OnKeyUp = false; // false: runs on the key-down event; true: on the key-up event
};

// Where an item of the command table is shown.
enum class CommandPlacement {
    MainMenu,
    Popup,
    Toolbar,
};

// One item of a menu, the tree popup or a toolbar. Items are listed in display order; an item
// with a parent key stands in that item's submenu (or drop-down), "" at the top level.
struct CommandItem
{
    CommandPlacement placement = CommandPlacement::MainMenu;
    QString key; // main-menu items: their menu name ("mnuUndo"); others: the item key
    QString parent;
    QString caption; // "-" for a separator
    QString helpText;
    CommandId command = CommandId::None; // None: no command (separator, submenu, toolbar source)
    QString iconKey; // "" when the item shows no icon
    bool hidden = false;
    bool checkable = false;
    CommandId shortcutOf = CommandId::None; // main menu: the command whose shortcut text the caption shows

    bool isSeparator() const { return caption == QLatin1String("-"); }
};

class KOVRACommandTable
{
public:
    // The 26 shortcut rows in lookup order; the first row whose key code and mask both match runs.
    static const QList<ShortcutEntry> &Shortcuts();
    // Every item of the main menu, the tree popup and the two toolbars, each placement in display
    // order. Run-time entries (New, Recent Projects, the window list) are not in it.
    static const QList<CommandItem> &Items();
    static QList<CommandItem> ItemsOf(CommandPlacement placement);
    // The item of that placement with that key (case-sensitive); nullptr when none.
    static const CommandItem *Find(CommandPlacement placement, const QString &key);

    // The icon key every command shows where its item names none; never "".
    static QString CommandIconKey(CommandId command);

    // The row of the shortcut table that a key combination runs, or -1 (0-based rows). Ctrl+F4 is
    // never a shortcut; Alt+F4 is none while an editor control holds the focus (catchAltF4), so
    // the editor's own handling receives it.
    static int FindShortcut(const QList<ShortcutEntry> &rows, int keyCode, int shift, bool catchAltF4);

    // The caption followed by a tab and the shortcut text of the first row that runs the command;
    // the caption unchanged when no row does ("Redo\tShift+Ctrl+Z").
    static QString GetMenuCaption(const QList<ShortcutEntry> &rows, CommandId command, const QString &caption);

    // The entry number an item key carries: the whole number after its last ":" (the whole key
    // when it has none); 0 when that text is not a number.
    static int EntryNumber(const QString &itemKey);
};
