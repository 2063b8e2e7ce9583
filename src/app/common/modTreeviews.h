#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Gives a tree the program's look and, with bClearNodes, empties it. Indentation is in twips.
// labelEdit 0 lets the user edit node texts, 1 only the program. style 7 shows lines, plus/minus
// signs, pictures and text; lineStyle 1 also draws lines between the root nodes. pathSeparator and
// singleSel are kept as properties of the tree ("pathSeparator", "singleSel") for its owner.
void SetupTreeView(QTreeWidget *tvw, bool checkboxes, bool fullRowSelect, bool hideSelection, bool hotTracking,
                   double indentation, int labelEdit, const QString &pathSeparator, bool singleSel, int style,
                   bool bClearNodes, int lineStyle);

// The system's standard tree: every caller uses these values.
void SetupStandardTreeView(QTreeWidget *tvw);

// Removes every child of node (with their descendants); node itself stays.
void RemoveChildNodes(QTreeWidget *tvw, QTreeWidgetItem *node);
