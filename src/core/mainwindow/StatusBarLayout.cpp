#include "core/mainwindow/StatusBarLayout.h"

#include <algorithm>

namespace StatusBarLayout {

int IdealWidth(int textWidth, int minWidth)
{
    return std::max(textWidth + 12, minWidth);
}

namespace {
// Takes up to excess pixels from widths, from each in proportion to what it has above its floor;
// answers what is still to take.
int giveUp(QList<int> &widths, const QList<int> &floors, int excess)
{
    qint64 slack = 0;
    for (int i = 0; i < widths.size(); ++i)
        slack += std::max(0, widths[i] - floors[i]);
    if (slack <= 0 || excess <= 0)
        return excess;
    const qint64 take = std::min<qint64>(excess, slack);
    qint64 taken = 0;
    for (int i = 0; i < widths.size(); ++i) {
        const qint64 room = std::max(0, widths[i] - floors[i]);
        // Rounded up, so that the shares cover take; the last ones then give less.
        const qint64 share = std::min(room, std::min(take - taken, (room * take + slack - 1) / slack));
        widths[i] -= int(share);
        taken += share;
    }
    return int(excess - taken);
}
} // namespace

QList<Box> LayoutPanels(const QList<PanelMetrics> &panels, int clientWidth, int clientHeight, int iconSize,
                        int leftOffset, int topOffset, Overflow overflow)
{
    QList<Box> boxes;
    const int count = int(panels.size());
    if (count == 0)
        return boxes;
    const int areaLeft = leftOffset;
    const int areaTop = topOffset;
    const int areaRight = clientWidth;
    const int areaBottom = clientHeight;

    QList<int> widths(count);
    for (int i = 0; i < count; ++i) {
        const PanelMetrics &p = panels[i];
        int w = p.fitToContents ? p.idealWidth : p.minWidth;
        if (p.hasIcon)
            w += iconSize;
        if (i == count - 1 && count >= 2)
            w += (areaBottom - areaTop) / 2;
        widths[i] = w;
    }
    if (overflow == Overflow::Shrink) {
        int excess = -areaRight;
        for (int w : std::as_const(widths))
            excess += w;
        if (excess > 0) {
            const int height = areaBottom - areaTop;
            QList<int> blankFloors(count);
            QList<int> textFloors(count);
            for (int i = 0; i < count; ++i) {
                const PanelMetrics &p = panels[i];
                const int extra = widths[i] - (p.fitToContents ? p.idealWidth : p.minWidth);
                blankFloors[i] = p.fitToContents ? std::min(widths[i], p.contentWidth + extra)
                                                 : std::min(widths[i], 2 * height + extra);
                textFloors[i] = p.fitToContents ? std::min(widths[i], height + extra) : widths[i];
            }
            excess = giveUp(widths, blankFloors, excess);
            for (int i = 0; i < count; ++i)
                textFloors[i] = std::min(textFloors[i], widths[i]);
            giveUp(widths, textFloors, excess);
        }
    }
    QList<int> right(count);
    int x = 0;
    for (int i = 0; i < count; ++i) {
        x += widths[i];
        right[i] = x;
    }

    int springPanel = count - 1;
    for (int i = count - 1; i >= 0; --i) {
        if (panels[i].spring) {
            springPanel = i;
            break;
        }
    }
    if (right[count - 1] <= areaRight) {
        right[springPanel] += areaRight - right[count - 1];
        for (int i = springPanel + 1; i < count; ++i)
            right[i] = right[i - 1] + widths[i];
    }

    for (int i = 0; i < count; ++i) {
        Box b;
        b.left = i == 0 ? areaLeft : right[i - 1];
        b.right = i == count - 1 ? right[i] : right[i] - 1;
        b.top = areaTop;
        b.bottom = areaBottom;
        boxes.append(b);
    }
    return boxes;
}

int ClipToClient(QList<Box> &boxes, int clientWidth)
{
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes[i].right > clientWidth) {
            boxes[i].right = clientWidth - 1;
            return i + 1;
        }
    }
    return int(boxes.size());
}

} // namespace StatusBarLayout
