#pragma once

#include <QList>

// The geometry of a status bar's panels, in pixels of the bar's client area. Pure functions, so
// that the bar widget only measures texts and paints.
namespace StatusBarLayout {

// A panel's edges. right is the coordinate at which the panel ends (the last panel's right edge
// is the area's right edge).
struct Box
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Box &) const = default;
};

// What a bar does when its panels are wider than its area.
enum class Overflow {
    Keep,   // the panels keep their widths; those past the right edge are cut (ClipToClient)
    Shrink, // the panels give up width so that the last one ends at the right edge (see LayoutPanels)
};

struct PanelMetrics
{
    int minWidth = 64;
    int idealWidth = 0; // measured text width + 12, never below minWidth
    bool spring = false;
    bool fitToContents = false;
    bool hasIcon = false;
    int contentWidth = 0; // measured text width + 12 (0: the panel shows no text)
};

// The ideal width of a panel whose text measures textWidth pixels.
int IdealWidth(int textWidth, int minWidth);

// Lays the panels across the client rectangle (0, 0, clientWidth, clientHeight) moved right by
// leftOffset and down by topOffset. A panel is as wide as its ideal width when it fits its
// contents, else its minimum width, plus the icon size when it has an icon; with two panels or
// more the last adds half the area's height as room for a size grip. The spring panel (the last
// with the spring flag, else the last panel) takes the spare width, so that the last panel ends at
// the area's right edge. When the panels are wider than the area, Overflow::Keep adjusts nothing;
// Overflow::Shrink takes the excess first from the blank room of the panels, in proportion to it:
// panels that fit their contents down to their text, the others down to twice the bar's height
// (a text of their own then shows elided); then, when that is not enough, from the panels that fit
// their contents, in proportion to what each has above the bar's height, down to that height
// (their texts show elided). Every panel but the last ends one pixel short of its neighbour.
QList<Box> LayoutPanels(const QList<PanelMetrics> &panels, int clientWidth, int clientHeight, int iconSize = 0,
                        int leftOffset = 0, int topOffset = 0, Overflow overflow = Overflow::Keep);

// How many panels are drawn when the client area is clientWidth wide: a panel whose right edge
// lies beyond it is cut to clientWidth - 1 (in boxes) and is the last one drawn.
int ClipToClient(QList<Box> &boxes, int clientWidth);

} // namespace StatusBarLayout
