#pragma once

class QTreeWidget;

// Who may change an item's or node's text in place.
enum class LabelEdit {
    Automatic = 0, // the user, by clicking a selected item or pressing the edit key
    Manual = 1,    // only the program
};

// The look of a report list; every option is off unless the caller names it.
struct ListViewOptions
{
    bool checkboxes = false;
    bool flatScrollBar = false;
    bool fullRowSelect = false;
    bool gridLines = false;
    bool hideSelection = false;
    bool hotTracking = false;
    LabelEdit labelEdit = LabelEdit::Automatic;
    bool multiSelect = false;
    int view = 3; // the report view, the only one used
    bool bClearItems = false;
    bool hideColumnHeaders = false;
};

// Gives a report list (one row per item, in columns) the program's look and, with bClearItems,
// empties it. Column headers are never touched, except that hideColumnHeaders hides the header
// row.
void SetupListView(QTreeWidget *lvw, const ListViewOptions &options);

// The look of the program's lists of records (projects, errors): whole rows selected, grid lines,
// hot tracking, texts only the program changes; the list is emptied.
inline constexpr ListViewOptions kRecordListView{.fullRowSelect = true,
                                                 .gridLines = true,
                                                 .hotTracking = true,
                                                 .labelEdit = LabelEdit::Manual,
                                                 .view = 3,
                                                 .bClearItems = true};
