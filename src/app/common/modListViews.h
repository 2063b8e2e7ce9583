#pragma once

class QTreeWidget;

// Gives a report list (one row per item, in columns) the program's look and, with bClearItems,
// empties it. Column headers are never touched, except that hideColumnHeaders hides the header
// row. labelEdit 0 lets the user edit item texts; view 3 is the report view, the only one used.
void SetupListView(QTreeWidget *lvw, bool checkboxes, bool flatScrollBar, bool fullRowSelect, bool gridLines,
                   bool hideSelection, bool hotTracking, int labelEdit, bool multiSelect, int view, bool bClearItems,
                   bool hideColumnHeaders);
