#pragma once

// The geometry rules of the two splitters of the main window, in pixels. Pure functions, so that
// the splitter widgets only forward mouse events and move widgets.
namespace SplitterLayout {

// Limits of a two-pane splitter: a value of 0 or less means no limit.
struct PaneLimits
{
    int minFirst = 8;
    int minSecond = 8;
    int maxFirst = -1;
    int maxSecond = -1;
};

// Keeps the bar position within the panes' limits, applied in this order: the second pane's
// maximum, the first pane's maximum, the second pane's minimum, the first pane's minimum (which
// therefore wins over every other limit). extent is the container's height (horizontal bar) or
// width; the second pane's room is extent - position - barSize.
int ClampPosition(int position, int extent, int barSize, const PaneLimits &limits);

// The bar position that keeps a proportion (0 to 1) of the extent, rounded to the nearest whole
// number with halves to the even number.
int ProportionalPosition(double proportion, int extent);

// Which side of its host window a side panel is aligned to.
enum class Alignment { Top = 1, Bottom = 2, Left = 3, Right = 4 };

// The hit-test code of the grab band at the panel's inner edge (15 bottom, 12 top, 11 right,
// 10 left border) when the client point (x, y) lies in it; 0 otherwise.
int HitTest(Alignment alignment, int clientWidth, int clientHeight, int x, int y, int splitSize);

// A drag of a side panel's inner edge, along the axis of its alignment. Coordinates are along that
// axis (x for left/right panels, y for top/bottom), in one coordinate system.
class SidePanelDrag
{
public:
    struct Limits
    {
        int splitSize = 4;
        int minSize = 16;
        int maxSize = 0x7FFFFFFF;
        // The extent of the child-window area, or -1 when there is none (the room check is then
        // skipped).
        int clientExtent = -1;
    };

    // fixedEdge: the panel's outer edge (left for a left panel); innerEdge: its current inner edge.
    SidePanelDrag(Alignment alignment, int fixedEdge, int innerEdge, int cursor, const Limits &limits);

    // Follows the cursor: the bar moves by the cursor's movement since the last point at which it
    // moved freely; a move past a limit places the bar at the limit (size limits) or leaves it
    // where it was (room for the child-window area), and does not take the cursor as the new point.
    void Move(int cursor);
    // The bar's far edge: where the panel's inner edge goes when the drag ends.
    int FarEdge() const { return m_far; }
    // The panel's size the bar stands for.
    int Size() const;

private:
    int direction() const; // +1 when the panel grows towards larger coordinates
    Alignment m_alignment;
    int m_fixed;
    int m_inner;
    int m_far;
    int m_lastCursor;
    Limits m_limits;
};

} // namespace SplitterLayout
