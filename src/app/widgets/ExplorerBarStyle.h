#pragma once

#include <QColor>

class QWidget;

// The colours of the main window's explorer bars (the extra information panel), which other
// windows with such a bar borrow (the history window). A bar is a titled group of clickable
// lines; the bar that shows the selected item is the special one.
struct ExplorerBarColours
{
    QColor titleStart; // the title's gradient, left
    QColor titleEnd;   // the title's gradient, right
    QColor body;       // behind the lines
    QColor titleText;
    QColor titleTextHot; // the title under the pointer
    QColor itemText;
    QColor itemTextHot; // a line under the pointer
};

// The colours of one bar: the special bar in blue, the others in grey.
ExplorerBarColours ExplorerBarColoursFor(bool special);

// Gives an explorer bar control its background: the blue-grey behind its bars.
void InitEBARStyle(QWidget *cebCtrl);
// Styles one bar through its palette: Button and Light carry the title's gradient, Window the
// body, ButtonText and BrightText the title's text, Text and Link the lines' text.
void ApplyEBARStyle(QWidget *cebBar, bool special);
// Gives a bar's title (a label or a button) the title's gradient and text colour.
void ApplyEBARTitleStyle(QWidget *title, bool special);
