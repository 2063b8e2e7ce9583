#include "core/mainwindow/SplitterLayout.h"

#include <cmath>

namespace SplitterLayout {

int ClampPosition(int position, int extent, int barSize, const PaneLimits &limits)
{
    int p = position;
    if (limits.maxSecond > 0 && extent - p - barSize > limits.maxSecond)
        p = extent - limits.maxSecond - barSize;
    if (limits.maxFirst > 0 && p > limits.maxFirst)
        p = limits.maxFirst;
    if (limits.minSecond > 0 && extent - p - barSize < limits.minSecond)
        p = extent - limits.minSecond - barSize;
    if (limits.minFirst > 0 && p < limits.minFirst)
        p = limits.minFirst;
    return p;
}

int ProportionalPosition(double proportion, int extent)
{
    return int(std::nearbyint(proportion * extent)); // the default rounding mode: halves to even
}

int HitTest(Alignment alignment, int clientWidth, int clientHeight, int x, int y, int splitSize)
{
    int left = 0, top = 0, right = clientWidth, bottom = clientHeight;
    int code = 0;
    switch (alignment) {
    case Alignment::Top:
        top = bottom - splitSize;
        code = 15;
        break;
    case Alignment::Bottom:
        bottom = top + splitSize;
        code = 12;
        break;
    case Alignment::Left:
        left = right - splitSize;
        code = 11;
        break;
    case Alignment::Right:
        right = left + splitSize;
        code = 10;
        break;
    default:
        return 0;
    }
    return x >= left && x < right && y >= top && y < bottom ? code : 0;
}

SidePanelDrag::SidePanelDrag(Alignment alignment, int fixedEdge, int innerEdge, int cursor, const Limits &limits)
    : m_alignment(alignment), m_fixed(fixedEdge), m_inner(innerEdge), m_far(innerEdge), m_lastCursor(cursor),
      m_limits(limits)
{}

int SidePanelDrag::direction() const
{
    return m_alignment == Alignment::Top || m_alignment == Alignment::Left ? 1 : -1;
}

int SidePanelDrag::Size() const
{
    return (m_far - m_fixed) * direction();
}

void SidePanelDrag::Move(int cursor)
{
    const int dir = direction();
    int far = m_far + (cursor - m_lastCursor);
    bool clamped = false;
    const int size = (far - m_fixed) * dir;
    if (size < m_limits.minSize) {
        far = m_fixed + m_limits.minSize * dir;
        clamped = true;
    } else if (size > m_limits.maxSize) {
        far = m_fixed + m_limits.maxSize * dir;
        clamped = true;
    }
    // The child-window area keeps at least the grab band's width.
    if (m_limits.clientExtent >= 0 && m_limits.clientExtent + (m_inner - far) * dir < m_limits.splitSize) {
        far = m_far;
        clamped = true;
    }
    m_far = far;
    if (!clamped)
        m_lastCursor = cursor;
}

} // namespace SplitterLayout
