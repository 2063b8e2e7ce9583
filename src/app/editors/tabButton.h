#pragma once

#include <QString>
#include <QWidget>

// The looks of a tab button.
enum class TabButtonState {
    NotPressed,     // not the selected tab
    NotPressedHeld, // not selected, the left mouse button held down on it
    Pressed,        // the selected tab
    PressedHeld,    // selected, the left mouse button held down on it
};

// Which rows of the frame are drawn.
enum class TabButtonStyle {
    FullFrame, // the whole frame
    OpenBelow, // no bottom row: a tab that opens downwards
    OpenAbove, // no top row: a tab that opens upwards; the caption is centred below the top
};

// One tab of a tab strip: a caption on a framed background with a pressed and a not-pressed look.
// A left click (release anywhere, also after dragging off the button) or Enter released without
// Shift, Ctrl or Alt selects it and raises Pressed once. Another mouse button while the left is
// held returns to the look before the press. The host sets the caption, the style and which tab
// is pressed; IsPressed and NotPressed raise nothing unless asked to.
class tabButton : public QWidget
{
    Q_OBJECT
public:
    // Whether IsPressed raises Pressed.
    enum class Trigger { Silent, RaiseEvent };

    explicit tabButton(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    TabButtonStyle ButtonStyle() const { return m_style; }
    void SetButtonStyle(TabButtonStyle style);
    TabButtonState State() const { return m_state; }

    void IsPressed(Trigger trigger = Trigger::Silent);
    void NotPressed();

    QSize sizeHint() const override;

signals:
    void Pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void setState(TabButtonState state);
    // Another mouse button while the left is held: back to the look before the press.
    void releaseHold();

    QString m_caption;
    TabButtonStyle m_style = TabButtonStyle::FullFrame;
    TabButtonState m_state = TabButtonState::NotPressed;
};
