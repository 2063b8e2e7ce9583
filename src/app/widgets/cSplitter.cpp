#include "app/widgets/cSplitter.h"

#include "platform/base/KovraError.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStyleOption>
#include <QWidget>

namespace {
QString source()
{
    return QApplication::applicationName() + QStringLiteral(".cSplitter");
}
} // namespace

cSplitter::cSplitter(QObject *parent) : QObject(parent)
{}

cSplitter::~cSplitter()
{
    delete m_line;
}

void cSplitter::SetContainer(QWidget *container)
{
    if (m_container)
        m_container->removeEventFilter(this);
    m_container = container;
    if (m_container) {
        m_container->installEventFilter(this);
        m_container->setMouseTracking(true);
    }
}

void cSplitter::Bind(QWidget *firstPane, QWidget *secondPane)
{
    if (!m_container)
        SetContainer(firstPane->parentWidget());
    m_first = firstPane;
    m_second = secondPane;
    for (QWidget *pane : {firstPane, secondPane})
        if (pane->parentWidget() != m_container)
            pane->setParent(m_container);
    Resize();
}

void cSplitter::SetOrientation(int orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    Resize();
}

double cSplitter::Proportion() const
{
    return std::min(m_proportion, 1.0) * 100.0;
}

void cSplitter::SetProportion(double percent)
{
    if (percent < 0 || percent > 100)
        throw KovraError(kInvalidValue, source(), QStringLiteral("Invalid property value"));
    m_proportion = percent / 100.0;
    Resize();
}

void cSplitter::SetPosition(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    ClampPosition();
    UpdateProportion();
    Resize();
}

void cSplitter::SetSplitterSize(int size)
{
    if (size < 0)
        throw KovraError(kInvalidValue, source(), QStringLiteral("Invalid property value"));
    if (size == m_barSize)
        return;
    m_barSize = size;
    Resize();
}

int cSplitter::MinimumSize(int pane) const
{
    if (pane != 1 && pane != 2)
        throw KovraError(kBadPanel, source(), QStringLiteral("Subscript out of range"));
    return m_min[pane - 1];
}

void cSplitter::SetMinimumSize(int pane, int size)
{
    if (MinimumSize(pane) == size)
        return;
    m_min[pane - 1] = size;
    Resize();
}

int cSplitter::MaximumSize(int pane) const
{
    if (pane != 1 && pane != 2)
        throw KovraError(kBadPanel, source(), QStringLiteral("Subscript out of range"));
    return m_max[pane - 1];
}

void cSplitter::SetMaximumSize(int pane, int size)
{
    MaximumSize(pane);
    m_max[pane - 1] = size;
}

void cSplitter::SetMouseEnabled(bool enabled)
{
    m_mouseEnabled = enabled;
    if (!enabled && m_container)
        m_container->unsetCursor();
}

int cSplitter::extent() const
{
    return m_orientation == 1 ? m_container->height() : m_container->width();
}

int cSplitter::along(const QPoint &point) const
{
    return m_orientation == 1 ? point.y() : point.x();
}

SplitterLayout::PaneLimits cSplitter::limits() const
{
    return {m_min[0], m_min[1], m_max[0], m_max[1]};
}

void cSplitter::ClampPosition()
{
    if (m_container)
        m_position = SplitterLayout::ClampPosition(m_position, extent(), m_barSize, limits());
}

void cSplitter::UpdateProportion()
{
    if (m_container && extent() > 0)
        m_proportion = double(m_position) / extent();
}

void cSplitter::Resize()
{
    if (!IsBound())
        return;
    if (m_keepProportion) {
        m_position = SplitterLayout::ProportionalPosition(m_proportion, extent());
        ClampPosition();
    }
    LayoutPanes();
}

void cSplitter::LayoutPanes()
{
    const int w = m_container->width();
    const int h = m_container->height();
    const int p = m_position;
    const int q = p + m_barSize;
    // A container smaller than the bar gives a negative pane size: that move is skipped.
    if (m_orientation == 1) {
        if (p >= 0)
            m_first->setGeometry(0, 0, w, p);
        if (h - q >= 0)
            m_second->setGeometry(0, q, w, h - q);
    } else {
        if (p >= 0)
            m_first->setGeometry(0, 0, p, h);
        if (w - q >= 0)
            m_second->setGeometry(q, 0, w - q, h);
    }
    m_container->update();
    emit PositionChange(m_position);
}

QRect cSplitter::BarRect() const
{
    if (!m_container)
        return {};
    if (m_orientation == 1)
        return {0, m_position, m_container->width(), m_barSize};
    return {m_position, 0, m_barSize, m_container->height()};
}

void cSplitter::showDragLine()
{
    if (!m_line)
        m_line = new QRubberBand(QRubberBand::Line, m_container);
    m_line->setGeometry(BarRect());
    m_line->show();
    m_line->raise();
}

void cSplitter::MouseDown(Qt::MouseButton button, const QPoint &point)
{
    if (button != Qt::LeftButton || !IsBound())
        return;
    bool cancel = false;
    emit Split(point, cancel);
    if (cancel)
        return;
    m_dragging = true;
    m_dragStartCursor = along(point);
    m_dragStartPosition = m_position;
    if (!m_fullDrag)
        showDragLine();
}

void cSplitter::MouseMove(const QPoint &point)
{
    if (!IsBound())
        return;
    if (BarRect().contains(point) || m_dragging)
        m_container->setCursor(m_orientation == 1 ? Qt::SplitVCursor : Qt::SplitHCursor);
    else
        m_container->unsetCursor();
    if (!m_dragging)
        return;
    m_position = m_dragStartPosition + along(point) - m_dragStartCursor;
    ClampPosition();
    if (m_fullDrag)
        LayoutPanes();
    else
        showDragLine();
}

void cSplitter::MouseUp(const QPoint &point)
{
    if (!IsBound() || !m_dragging)
        return;
    if (m_line)
        m_line->hide();
    m_position = m_dragStartPosition + along(point) - m_dragStartCursor;
    ClampPosition();
    LayoutPanes();
    UpdateProportion();
    m_dragging = false;
}

bool cSplitter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_container)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (m_mouseEnabled) {
            auto *e = static_cast<QMouseEvent *>(event);
            if (BarRect().contains(e->position().toPoint()))
                MouseDown(e->button(), e->position().toPoint());
        }
        break;
    case QEvent::MouseMove:
        if (m_mouseEnabled)
            MouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::MouseButtonRelease:
        if (m_mouseEnabled)
            MouseUp(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::Paint:
        if (m_mouseEnabled && IsBound() && m_first->isVisible() && m_second->isVisible()) {
            QPainter painter(m_container);
            QStyleOption bar;
            bar.initFrom(m_container);
            bar.rect = BarRect();
            bar.state = m_orientation == 1 ? QStyle::State_None : QStyle::State_Horizontal;
            m_container->style()->drawControl(QStyle::CE_Splitter, &bar, &painter, m_container);
        }
        break;
    default:
        break;
    }
    return false;
}
