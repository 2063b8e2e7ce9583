#pragma once

#include "core/mainwindow/KOVRACommandId.h"
#include "core/model/KOVRAContextMenu.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Which actions the database tree offers for its selected node, decided from the node's context
// menu record: the items of its popup menu and the lines of the extra panel's "Item" bar. No
// widgets; the main window builds menus and panels from these answers.

// The keys of the popup items whose visibility depends on the node ("mnuPopupGetLatest" ...
// "mnuRefreshNode", separators included) that are shown for this record. "mnuRefreshNode" is shown
// when the mouse was over a node. "&New", its separator and "Refresh Database &Tree" are always
// shown and are not listed.
QSet<QString> VisiblePopupItems(const KOVRAContextMenu &menu, bool mouseOverNode);

// One line of the extra panel.
struct ExtraPanelLine
{
    QString key;
    QString text;
    QString iconKey; // "" for none
    CommandId command = CommandId::None; // the command the line runs; None for a text line
};

// The "Item" bar's object lines for the record, in panel order (without "Refresh from here").
QList<ExtraPanelLine> ItemBarLines(const KOVRAContextMenu &menu);

// What the extra panel reads of the selected node's object.
struct PanelObjectState
{
    bool editable = false;
    bool inVSS = false;
    bool inSQL = false;
    bool checkedOutByMe = false;
};

// With the same node still selected: whether the "Item" bar built earlier (its line keys) may
// stand without a rebuild. True for a node without object or a non-editable object, and while
// the lines still agree with the object's state; false when the state moved on (an object added
// to one side, checked out or in since).
bool ItemBarStillMatches(const std::optional<PanelObjectState> &object, const QStringList &lineKeys);
