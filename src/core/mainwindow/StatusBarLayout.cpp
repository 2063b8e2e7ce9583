#include "core/mainwindow/StatusBarLayout.h"

#include <algorithm>

namespace StatusBarLayout {

int IdealWidth(int textWidth, int minWidth)
{
    return std::max(textWidth + 12, minWidth);
}

QList<Box> LayoutPanels(const QList<PanelMetrics> &panels, int clientWidth, int clientHeight, int iconSize,
                        int leftOffset, int topOffset)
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
