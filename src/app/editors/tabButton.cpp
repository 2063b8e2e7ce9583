#include "app/editors/tabButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kNotPressedBackground(92, 138, 184);
const QColor kPressedBackground(6, 54, 102);
constexpr int kFrame = 2; // thickness of the frame's rows and edges in pixels

bool isHeld(TabButtonState s)
{
    return s == TabButtonState::NotPressedHeld || s == TabButtonState::PressedHeld;
}

bool isSelected(TabButtonState s)
{
    return s == TabButtonState::Pressed || s == TabButtonState::PressedHeld;
}
} // namespace

tabButton::tabButton(QWidget *parent) : QWidget(parent), m_caption(QStringLiteral("Tab"))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void tabButton::SetCaption(const QString &caption)
{
    m_caption = caption;
    setAccessibleName(caption);
    updateGeometry();
    update();
}

void tabButton::SetButtonStyle(TabButtonStyle style)
{
    m_style = style;
    update();
}

void tabButton::IsPressed(Trigger trigger)
{
    setState(TabButtonState::Pressed);
    if (trigger == Trigger::RaiseEvent)
        emit Pressed();
}

void tabButton::NotPressed()
{
    setState(TabButtonState::NotPressed);
}

void tabButton::setState(TabButtonState state)
{
    m_state = state;
    update();
}

QSize tabButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {qMax(117, fm.horizontalAdvance(m_caption) + 24), qMax(29, fm.height() + 12)};
}

void tabButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool selected = isSelected(m_state);
    const QColor background = selected ? kPressedBackground : kNotPressedBackground;
    p.fillRect(rect(), background);

    // A held button shows its frame sunken: light and dark edges trade places.
    const QColor light = isHeld(m_state) ? background.darker(170) : background.lighter(150);
    const QColor dark = isHeld(m_state) ? background.lighter(150) : background.darker(170);
    const int top = m_style == TabButtonStyle::OpenAbove ? 0 : kFrame;
    const int bottom = m_style == TabButtonStyle::OpenBelow ? 0 : kFrame;
    if (top > 0)
        p.fillRect(0, 0, width(), top, light);
    if (bottom > 0)
        p.fillRect(0, height() - bottom, width(), bottom, dark);
    p.fillRect(0, top, kFrame, height() - top - bottom, light);
    p.fillRect(width() - kFrame, top, kFrame, height() - top - bottom, dark);

    p.setPen(Qt::white);
    const QRect caption(kFrame, top, width() - 2 * kFrame, height() - top - bottom);
    p.drawText(caption, Qt::AlignCenter, m_caption);
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(caption.adjusted(2, 2, -3, -3));
    }
}

void tabButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_state == TabButtonState::NotPressed)
            setState(TabButtonState::NotPressedHeld);
        else if (m_state == TabButtonState::Pressed)
            setState(TabButtonState::PressedHeld);
    } else {
        releaseHold();
    }
    event->accept();
}

void tabButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        IsPressed(Trigger::RaiseEvent);
    else
        releaseHold();
    event->accept();
}

void tabButton::releaseHold()
{
    if (m_state == TabButtonState::NotPressedHeld)
        setState(TabButtonState::NotPressed);
    else if (m_state == TabButtonState::PressedHeld)
        setState(TabButtonState::Pressed);
}

void tabButton::keyReleaseEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat() &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        IsPressed(Trigger::RaiseEvent);
        return;
    }
    QWidget::keyReleaseEvent(event);
}
