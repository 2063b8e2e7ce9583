#include "app/widgets/cNoStatusBar.h"

#include "core/common/ScreenMetrics.h"
#include "core/mainwindow/StatusBarLayout.h"
#include "platform/base/KovraError.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWindow>
#include <qdrawutil.h>

namespace {
QString source()
{
    return QApplication::applicationName() + QStringLiteral(".vbalStatusBar");
}
} // namespace

cNoStatusBar::cNoStatusBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int cNoStatusBar::resolve(const QString &vKey) const
{
    bool numeric = false;
    const int number = vKey.trimmed().toInt(&numeric);
    if (numeric) {
        if (number < 1 || number > m_panels.size())
            throw KovraError(kInvalidPanelIndex, source(), QStringLiteral("Invalid Panel Index: ") + vKey);
        return number;
    }
    for (int i = 0; i < m_panels.size(); ++i)
        if (m_panels[i].o.key == vKey)
            return i + 1;
    return 0;
}

int cNoStatusBar::PanelIndex(const QString &vKey) const
{
    return resolve(vKey);
}

bool cNoStatusBar::PanelExists(const QString &vKey) const
{
    try {
        return resolve(vKey) > 0;
    } catch (const KovraError &) {
        return false;
    }
}

QString cNoStatusBar::PanelKey(int lIndex) const
{
    return m_panels.at(resolve(QString::number(lIndex)) - 1).o.key;
}

void cNoStatusBar::SetPanelKey(int lIndex, const QString &key)
{
    m_panels[resolve(QString::number(lIndex)) - 1].o.key = key;
}

void cNoStatusBar::measure(int index)
{
    Panel &p = m_panels[index];
    p.ideal = StatusBarLayout::IdealWidth(fontMetrics().horizontalAdvance(p.o.text), p.o.minWidth);
}

void cNoStatusBar::AddPanel(const PanelOptions &options)
{
    if (m_panels.size() >= kMaxPanels)
        throw KovraError(kTooManyPanels, source(), QStringLiteral("Too many panels."));
    int at = int(m_panels.size());
    if (!options.keyBefore.isEmpty()) {
        const int before = resolve(options.keyBefore);
        if (before == 0)
            return;
        at = before - 1;
    }
    if (options.spring)
        for (Panel &p : m_panels)
            p.o.spring = false;
    m_panels.insert(at, Panel{options, 0});
    if (options.icon.isNull())
        m_panels[at].o.icon = m_images.value(options.imageIndex);
    measure(at);
    updateGeometry();
    update();
}

void cNoStatusBar::RemovePanel(const QString &vKey)
{
    if (const int i = resolve(vKey)) {
        m_panels.removeAt(i - 1);
        update();
    }
}

QString cNoStatusBar::PanelText(const QString &vKey) const
{
    const int i = resolve(vKey);
    return i ? m_panels[i - 1].o.text : QString();
}

void cNoStatusBar::SetPanelText(const QString &vKey, const QString &text)
{
    if (const int i = resolve(vKey)) {
        m_panels[i - 1].o.text = text;
        update();
    }
}

bool cNoStatusBar::PanelSpring(const QString &vKey) const
{
    const int i = resolve(vKey);
    return i && m_panels[i - 1].o.spring;
}

void cNoStatusBar::SetPanelSpring(const QString &vKey, bool spring)
{
    const int i = resolve(vKey);
    if (!i || m_panels[i - 1].o.spring == spring)
        return;
    for (Panel &p : m_panels)
        p.o.spring = false;
    m_panels[i - 1].o.spring = spring;
    measure(i - 1);
    update();
}

bool cNoStatusBar::PanelFitToContents(const QString &vKey) const
{
    const int i = resolve(vKey);
    return i && m_panels[i - 1].o.fitToContents;
}

void cNoStatusBar::SetPanelFitToContents(const QString &vKey, bool fit)
{
    const int i = resolve(vKey);
    if (!i || m_panels[i - 1].o.fitToContents == fit)
        return;
    m_panels[i - 1].o.fitToContents = fit;
    measure(i - 1);
    update();
}

int cNoStatusBar::PanelMinWidth(const QString &vKey) const
{
    const int i = resolve(vKey);
    return i ? m_panels[i - 1].o.minWidth : 0;
}

void cNoStatusBar::SetPanelMinWidth(const QString &vKey, int width)
{
    if (const int i = resolve(vKey)) {
        m_panels[i - 1].o.minWidth = width;
        update();
    }
}

int cNoStatusBar::PanelIdealWidth(const QString &vKey) const
{
    const int i = resolve(vKey);
    return i ? m_panels[i - 1].ideal : 0;
}

void cNoStatusBar::SetPanelIdealWidth(const QString &vKey, int width)
{
    if (const int i = resolve(vKey)) {
        m_panels[i - 1].ideal = width;
        update();
    }
}

void cNoStatusBar::SetPanelIcon(const QString &vKey, const QIcon &icon)
{
    if (const int i = resolve(vKey)) {
        m_panels[i - 1].o.icon = icon;
        update();
    }
}

qint32 cNoStatusBar::PanelItemData(const QString &vKey) const
{
    const int i = resolve(vKey);
    return i ? m_panels[i - 1].o.itemData : 0;
}

void cNoStatusBar::SetSizeGrip(bool on)
{
    m_sizeGrip = on;
    update();
}

void cNoStatusBar::SetSimpleMode(bool on)
{
    m_simpleMode = on;
    update();
}

void cNoStatusBar::SetSimpleText(const QString &text)
{
    m_simpleText = text;
    if (m_simpleMode)
        update();
}

void cNoStatusBar::SetLeftTopOffsets(int left, int top)
{
    m_leftOffset = left;
    m_topOffset = top;
}

int cNoStatusBar::iconSize() const
{
    return style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
}

QList<StatusBarLayout::Box> cNoStatusBar::panelBoxes() const
{
    QList<StatusBarLayout::PanelMetrics> metrics;
    for (const Panel &p : m_panels) {
        const int content = p.o.text.isEmpty() ? 0 : StatusBarLayout::IdealWidth(fontMetrics().horizontalAdvance(p.o.text), 0);
        metrics.append({p.o.minWidth, p.ideal, p.o.spring, p.o.fitToContents, !p.o.icon.isNull(), content});
    }
    return StatusBarLayout::LayoutPanels(metrics, width(), height(), iconSize(), m_leftOffset, m_topOffset, m_overflow);
}

bool cNoStatusBar::GetPanelRect(const QString &vKey, int &left, int &top, int &right, int &bottom) const
{
    const int i = resolve(vKey);
    if (!i)
        return false;
    const StatusBarLayout::Box b = panelBoxes()[i - 1];
    left = b.left;
    top = b.top;
    right = b.right;
    bottom = b.bottom;
    return true;
}

int cNoStatusBar::BarHeight() const
{
    return fontMetrics().boundingRect(QStringLiteral("Xy")).height() + 10;
}

int cNoStatusBar::Height() const
{
    return BarHeight() * ScreenMetrics::current().twipsPerPixelY();
}

QIcon cNoStatusBar::PanelhIcon(const QString &vKey) const
{
    const int i = resolve(vKey);
    return i ? m_panels[i - 1].o.icon : QIcon();
}

int cNoStatusBar::PanelIconIndex(const QString &vKey) const
{
    const int i = resolve(vKey);
    return i ? m_panels[i - 1].o.imageIndex : 0;
}

void cNoStatusBar::SetPanelIconIndex(const QString &vKey, int imageIndex)
{
    if (const int i = resolve(vKey)) {
        m_panels[i - 1].o.imageIndex = imageIndex;
        m_panels[i - 1].o.icon = m_images.value(imageIndex);
        update();
    }
}

int cNoStatusBar::PanelStyle(const QString &vKey) const
{
    const int i = resolve(vKey);
    return i ? m_panels[i - 1].o.style : 0;
}

void cNoStatusBar::SetPanelStyle(const QString &vKey, int style)
{
    if (const int i = resolve(vKey)) {
        m_panels[i - 1].o.style = style;
        update();
    }
}

QSize cNoStatusBar::sizeHint() const
{
    int w = 0;
    for (const Panel &p : m_panels)
        w += p.o.fitToContents ? p.ideal : p.o.minWidth;
    return {w, BarHeight()};
}

QSize cNoStatusBar::minimumSizeHint() const
{
    return {0, BarHeight()};
}

QRect cNoStatusBar::gripRect() const
{
    return {width() - height(), 0, height(), height()};
}

void cNoStatusBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        for (int i = 0; i < m_panels.size(); ++i)
            if (m_panels[i].o.fitToContents)
                measure(i);
        updateGeometry();
    }
}

void cNoStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_themed) {
        QStyleOption background;
        background.initFrom(this);
        style()->drawPrimitive(QStyle::PE_PanelStatusBar, &background, &painter, this);
    } else {
        painter.fillRect(rect(), palette().button());
    }

    if (m_simpleMode) {
        painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         m_simpleText);
    } else if (!m_panels.isEmpty()) {
        QList<StatusBarLayout::Box> boxes = panelBoxes();
        const int drawn = StatusBarLayout::ClipToClient(boxes, width());
        for (int i = 0; i < drawn; ++i) {
            const StatusBarLayout::Box &b = boxes[i];
            drawPanel(painter, i + 1, QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)));
        }
    }
    if (m_sizeGrip) {
        QStyleOptionSizeGrip grip;
        grip.initFrom(this);
        grip.rect = gripRect();
        grip.corner = layoutDirection() == Qt::RightToLeft ? Qt::BottomLeftCorner : Qt::BottomRightCorner;
        style()->drawControl(QStyle::CE_SizeGrip, &grip, &painter, this);
    }
}

void cNoStatusBar::drawPanel(QPainter &painter, int panel, QRect r)
{
    const Panel &p = m_panels[panel - 1];
    if (m_themed) {
        QStyleOption frame;
        frame.initFrom(this);
        frame.rect = r;
        style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, &painter, this);
        // A sunken edge, so that the panels stay apart with styles that draw no item frame.
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(r.topRight(), r.bottomRight());
    } else {
        qDrawShadePanel(&painter, r, palette(), true, 1);
    }
    // Each owner-drawn panel decides for itself whether its icon and text follow.
    bool doDefault = true;
    if ((p.o.style & kOwnerDrawStyle) && m_ownerDraw)
        m_ownerDraw(painter, panel, r, doDefault);
    if (!doDefault)
        return;
    QRect text = r.adjusted(4, 0, -4, 0);
    if (!p.o.icon.isNull()) {
        const int icon = iconSize();
        const QRect iconRect(r.left() + 2, r.top() + (r.height() - icon) / 2, icon, icon);
        p.o.icon.paint(&painter, iconRect);
        text.setLeft(iconRect.right() + 4);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     fontMetrics().elidedText(p.o.text, Qt::ElideRight, text.width()));
}

void cNoStatusBar::mousePressEvent(QMouseEvent *event)
{
    // The grip resizes the window it stands in.
    if (m_sizeGrip && event->button() == Qt::LeftButton && gripRect().contains(event->position().toPoint())) {
        if (QWindow *w = window()->windowHandle()) {
            w->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}
