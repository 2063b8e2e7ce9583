#include "app/common/modListViews.h"

#include <QHeaderView>
#include <QTreeWidget>

void SetupListView(QTreeWidget *lvw, bool checkboxes, bool flatScrollBar, bool fullRowSelect, bool gridLines,
                   bool hideSelection, bool hotTracking, int labelEdit, bool multiSelect, int view, bool bClearItems,
                   bool hideColumnHeaders)
{
    lvw->setProperty("checkboxes", checkboxes);
    lvw->setProperty("flatScrollBar", flatScrollBar);
    lvw->setAllColumnsShowFocus(fullRowSelect);
    lvw->setSelectionBehavior(fullRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    lvw->setProperty("gridLines", gridLines);
    if (gridLines)
        lvw->setStyleSheet(QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(midlight); "
                                          "border-right: 1px solid palette(midlight); }"));
    lvw->setProperty("hideSelection", hideSelection);
    if (hideSelection) {
        QPalette pal = lvw->palette();
        pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Inactive, QPalette::Base));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Inactive, QPalette::Text));
        lvw->setPalette(pal);
    }
    lvw->setMouseTracking(hotTracking);
    lvw->setEditTriggers(labelEdit == 0 ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                        : QAbstractItemView::NoEditTriggers);
    lvw->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    lvw->setProperty("view", view);
    lvw->setRootIsDecorated(false);
    lvw->setItemsExpandable(false);
    lvw->setUniformRowHeights(true);
    lvw->header()->setVisible(!hideColumnHeaders);
    if (bClearItems)
        lvw->clear();
}
