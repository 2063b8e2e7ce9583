#include "core/mainwindow/SplitterLayout.h"
#include "core/mainwindow/StatusBarLayout.h"
#include "core/mainwindow/WindowStepping.h"

#include <gtest/gtest.h>

using namespace StatusBarLayout;
using namespace SplitterLayout;

namespace {
PanelMetrics panel(int minWidth, bool spring = false)
{
    PanelMetrics p;
    p.minWidth = minWidth;
    p.idealWidth = minWidth;
    p.spring = spring;
    return p;
}
} // namespace

TEST(StatusBarLayoutRules, SpareWidthGoesToTheSpringPanel)
{
    struct Case
    {
        const char *name;
        QList<PanelMetrics> panels;
        int width;
        QList<Box> expected;
    } cases[] = {
        {"no spring: the last panel takes the rest",
         {panel(100), panel(100), panel(100)},
         500,
         {{0, 0, 99, 20}, {100, 0, 199, 20}, {200, 0, 500, 20}}},
        {"spring on panel 1",
         {panel(100, true), panel(100), panel(100)},
         500,
         {{0, 0, 289, 20}, {290, 0, 389, 20}, {390, 0, 500, 20}}},
        {"one panel adds no grip room and takes the whole width", {panel(100)}, 500, {{0, 0, 500, 20}}},
        {"panels wider than the bar keep their natural widths",
         {panel(300), panel(300)},
         500,
         {{0, 0, 299, 20}, {300, 0, 610, 20}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LayoutPanels(c.panels, c.width, 20), c.expected) << c.name;
}

TEST(StatusBarLayoutRules, FitToContentsIconsAndOffsets)
{
    PanelMetrics fit = panel(50);
    fit.fitToContents = true;
    fit.idealWidth = IdealWidth(100, 50);
    EXPECT_EQ(fit.idealWidth, 112);
    EXPECT_EQ(IdealWidth(10, 50), 50);
    PanelMetrics withIcon = panel(40);
    withIcon.hasIcon = true;
    const QList<Box> boxes = LayoutPanels({fit, withIcon, panel(10)}, 400, 21, 16, 5, 1);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0], (Box{5, 1, 111, 21})) << "the left offset moves only the first panel's left edge";
    EXPECT_EQ(boxes[1], (Box{112, 1, 167, 21}));
    EXPECT_EQ(boxes[2].right, 400);
}

TEST(StatusBarLayoutRules, PanelsPastTheRightEdgeAreCutAndEndTheDrawing)
{
    QList<Box> boxes = LayoutPanels({panel(300), panel(300), panel(300)}, 500, 20);
    EXPECT_EQ(ClipToClient(boxes, 500), 2);
    EXPECT_EQ(boxes[1].right, 499);
    QList<Box> fitting = LayoutPanels({panel(100), panel(100)}, 500, 20);
    EXPECT_EQ(ClipToClient(fitting, 500), 2);
    EXPECT_EQ(fitting[1].right, 500);
}

// A bar told to shrink: blank room goes first, then the texts of the panels that fit their
// contents are cut, each in proportion to what it has to give; the last panel (with the grip's
// room of half the height) ends at the right edge.
TEST(StatusBarLayoutRules, ShrinkingPanelsGiveUpBlankRoomBeforeText)
{
    const auto fit = [](int minWidth, int textWidth) {
        PanelMetrics p = panel(minWidth);
        p.fitToContents = true;
        p.contentWidth = IdealWidth(textWidth, 0);
        p.idealWidth = IdealWidth(textWidth, minWidth);
        return p;
    };
    const auto widths = [](const QList<Box> &boxes) {
        QList<int> w;
        for (int i = 0; i < boxes.size(); ++i)
            w.append(boxes[i].right - boxes[i].left + (i + 1 < boxes.size() ? 1 : 0));
        return w;
    };
    struct Case
    {
        const char *name;
        QList<PanelMetrics> panels;
        int width;
        QList<int> expected;
    } cases[] = {
        {"room enough: nothing shrinks", {panel(100), fit(125, 50)}, 300, {100, 200}},
        {"blank room of both kinds goes in proportion to it", {panel(300), fit(125, 50)}, 300, {191, 109}},
        {"a name keeps its text while blank room is left", {panel(100), fit(125, 50)}, 150, {58, 92}},
        {"then the names are cut", {panel(100), fit(100, 188), fit(100, 88)}, 250, {40, 130, 80}},
        {"no name is cut below the bar's height", {panel(100), fit(100, 188), fit(100, 88)}, 60, {40, 20, 30}},
    };
    for (const Case &c : cases) {
        const QList<Box> boxes = LayoutPanels(c.panels, c.width, 20, 0, 0, 0, Overflow::Shrink);
        EXPECT_EQ(widths(boxes), c.expected) << c.name;
        if (c.width >= 100)
            EXPECT_EQ(boxes.last().right, c.width) << c.name;
    }
    EXPECT_EQ(widths(LayoutPanels({panel(300), fit(125, 50)}, 300, 20)), (QList<int>{300, 135}))
        << "kept widths unless told to shrink";
}

TEST(SplitterRules, ClampOrderAndProportion)
{
    const PaneLimits defaults;
    EXPECT_EQ(ClampPosition(295, 300, 10, defaults), 282);
    EXPECT_EQ(ClampPosition(2, 300, 10, defaults), 8);
    EXPECT_EQ(ClampPosition(150, 300, 10, defaults), 150);

    PaneLimits limits;
    limits.maxFirst = 100;
    limits.minSecond = 250;
    EXPECT_EQ(ClampPosition(200, 300, 10, limits), 40) << "the second pane's minimum comes after the first's maximum";

    PaneLimits firstWins;
    firstWins.minFirst = 200;
    firstWins.minSecond = 200;
    EXPECT_EQ(ClampPosition(100, 300, 10, firstWins), 200);

    PaneLimits maxSecond;
    maxSecond.maxSecond = 50;
    EXPECT_EQ(ClampPosition(100, 300, 10, maxSecond), 240);

    EXPECT_EQ(ProportionalPosition(0.5, 301), 150);
    EXPECT_EQ(ProportionalPosition(0.5, 303), 152);
    EXPECT_EQ(ProportionalPosition(0.25, 200), 50);
}

TEST(SplitterRules, GrabBandHitTest)
{
    EXPECT_EQ(HitTest(Alignment::Left, 200, 400, 190, 10, 10), 11);
    EXPECT_EQ(HitTest(Alignment::Left, 200, 400, 199, 10, 10), 11);
    EXPECT_EQ(HitTest(Alignment::Left, 200, 400, 189, 10, 10), 0);
    EXPECT_EQ(HitTest(Alignment::Top, 200, 100, 5, 95, 10), 15);
    EXPECT_EQ(HitTest(Alignment::Right, 200, 100, 5, 5, 10), 10);
    EXPECT_EQ(HitTest(Alignment::Bottom, 200, 100, 5, 5, 10), 12);
    EXPECT_EQ(HitTest(Alignment(7), 200, 100, 5, 5, 10), 0);
}

TEST(SplitterRules, SidePanelDragHoldsAtLimitsUntilTheCursorComesBack)
{
    SidePanelDrag::Limits limits;
    limits.splitSize = 10;
    limits.clientExtent = 300;
    // A left panel from 0 to 200, grabbed at x 195.
    SidePanelDrag drag(Alignment::Left, 0, 200, 195, limits);
    drag.Move(100);
    EXPECT_EQ(drag.FarEdge(), 105);
    drag.Move(-50); // past the minimum size of 16
    EXPECT_EQ(drag.FarEdge(), 16);
    drag.Move(-20); // further out: still held
    EXPECT_EQ(drag.FarEdge(), 16);
    drag.Move(60); // on the way back to the last point at which the bar moved freely
    EXPECT_EQ(drag.FarEdge(), 16);
    drag.Move(100);
    EXPECT_EQ(drag.FarEdge(), 16);
    drag.Move(130); // from there it follows at the distance the limit left
    EXPECT_EQ(drag.FarEdge(), 46);
    EXPECT_EQ(drag.Size(), 46);

    // The child-window area keeps room for the grab band.
    SidePanelDrag grow(Alignment::Left, 0, 200, 195, limits);
    grow.Move(480);
    EXPECT_EQ(grow.FarEdge(), 485);
    grow.Move(490);
    EXPECT_EQ(grow.FarEdge(), 485) << "300 + (200 - 495) < 10";
    EXPECT_EQ(grow.Size(), 485);
}

TEST(WindowSteppingRules, NextAndPreviousOrders)
{
    // A (1) active, then B (2), then C (3).
    QList<int> order{1, 2, 3};
    order = WindowStepping::Next(order);
    EXPECT_EQ(order, (QList<int>{3, 1, 2}));
    order = WindowStepping::Next(order);
    EXPECT_EQ(order.front(), 2);
    order = WindowStepping::Next(order);
    EXPECT_EQ(order.front(), 1);
    EXPECT_EQ(WindowStepping::Previous({1, 2, 3}), (QList<int>{2, 3, 1}));
    EXPECT_EQ(WindowStepping::Next({}), QList<int>{});
    EXPECT_EQ(WindowStepping::Previous({4}), QList<int>{4});
}
