#include "app/widgets/cMDISplit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>

cMDISplit::cMDISplit(QObject *parent) : QObject(parent)
{}

cMDISplit::~cMDISplit()
{
    Detach();
}

void cMDISplit::Attach(QWidget *panel, Alignment alignment, QWidget *clientArea)
{
    Detach();
    m_panel = panel;
    m_alignment = alignment;
    m_clientArea = clientArea;
    m_panel->setMouseTracking(true);
    m_panel->installEventFilter(this);
}

void cMDISplit::Detach()
{
    if (!m_panel)
        return;
    if (m_drag)
        EndDrag();
    m_panel->removeEventFilter(this);
    m_panel->unsetCursor();
    m_panel = nullptr;
    m_clientArea = nullptr;
    delete m_line;
    m_line = nullptr;
}

void cMDISplit::SetFullDrag(bool on)
{
    if (on == m_fullDrag)
        return;
    if (!m_panel) {
        m_fullDrag = on;
        return;
    }
    QWidget *panel = m_panel;
    QWidget *clientArea = m_clientArea;
    const Alignment alignment = m_alignment;
    Detach();
    m_fullDrag = on;
    Attach(panel, alignment, clientArea);
}

bool cMDISplit::vertical() const
{
    return m_alignment == Alignment::Top || m_alignment == Alignment::Bottom;
}

int cMDISplit::HitTest(const QPoint &p) const
{
    return SplitterLayout::HitTest(m_alignment, m_panel->width(), m_panel->height(), p.x(), p.y(), m_splitSize);
}

int cMDISplit::toHost(const QPoint &panelPoint) const
{
    const QPoint host = m_panel->mapToParent(panelPoint);
    return vertical() ? host.y() : host.x();
}

void cMDISplit::StartDrag(const QPoint &panelPoint)
{
    if (m_drag)
        return;
    const QRect g = m_panel->geometry();
    int fixed = 0, inner = 0;
    switch (m_alignment) {
    case Alignment::Top:
        fixed = g.top();
        inner = g.top() + g.height();
        break;
    case Alignment::Bottom:
        fixed = g.top() + g.height();
        inner = g.top();
        break;
    case Alignment::Left:
        fixed = g.left();
        inner = g.left() + g.width();
        break;
    case Alignment::Right:
        fixed = g.left() + g.width();
        inner = g.left();
        break;
    }
    SplitterLayout::SidePanelDrag::Limits limits;
    limits.splitSize = m_splitSize;
    limits.minSize = m_minSize;
    limits.maxSize = m_maxSize;
    limits.clientExtent = m_clientArea ? (vertical() ? m_clientArea->height() : m_clientArea->width()) : -1;
    m_drag.emplace(m_alignment, fixed, inner, toHost(panelPoint), limits);
    m_panel->grabMouse();
    qApp->installEventFilter(this); // a drag ends when the application loses the activation
    if (!m_fullDrag)
        showLine();
}

void cMDISplit::applySize(int size)
{
    if (vertical())
        m_panel->setFixedHeight(size);
    else
        m_panel->setFixedWidth(size);
}

void cMDISplit::showLine()
{
    QWidget *host = m_panel->parentWidget();
    if (!host)
        return;
    if (!m_line)
        m_line = new QRubberBand(QRubberBand::Line, host);
    const int far = m_drag->FarEdge();
    const bool growsForward = m_alignment == Alignment::Top || m_alignment == Alignment::Left;
    const int near = growsForward ? far - m_splitSize : far;
    const QRect g = m_panel->geometry();
    m_line->setGeometry(vertical() ? QRect(g.left(), near, g.width(), m_splitSize)
                                   : QRect(near, g.top(), m_splitSize, g.height()));
    m_line->show();
    m_line->raise();
}

void cMDISplit::DragMove(const QPoint &panelPoint)
{
    if (!m_drag)
        return;
    m_drag->Move(toHost(panelPoint));
    if (m_fullDrag)
        applySize(m_drag->Size());
    else
        showLine();
}

void cMDISplit::EndDrag()
{
    if (!m_drag)
        return;
    const int size = m_drag->Size();
    m_drag.reset();
    qApp->removeEventFilter(this);
    m_panel->releaseMouse();
    if (m_line)
        m_line->hide();
    applySize(size);
}

bool cMDISplit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_panel) {
        if (event->type() == QEvent::ApplicationDeactivate && m_drag)
            EndDrag();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (m_drag) {
            DragMove(p);
            return true;
        }
        if (HitTest(p))
            m_panel->setCursor(vertical() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        else
            m_panel->unsetCursor();
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && HitTest(e->position().toPoint())) {
            StartDrag(e->position().toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_drag) {
            DragMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            EndDrag();
            return true;
        }
        break;
    case QEvent::WindowDeactivate:
        EndDrag();
        break;
    default:
        break;
    }
    return false;
}
