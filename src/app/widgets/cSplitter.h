#pragma once

#include "core/mainwindow/SplitterLayout.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRubberBand>

class QWidget;

// A movable bar between two panes of a container widget. The bar is the strip of the container
// between the panes. The splitter watches the container itself (its painting, and its mouse
// events while SetMouseEnabled allows), so owners need not forward the container's mouse events.
// It lays the panes out when asked (Resize, from the owner's resize handling) and when a drag
// ends. With live drag off a line follows the mouse and the panes move on release.
//
// Position, bar thickness and the limits are pixels. Every layout ends with PositionChange.
class cSplitter : public QObject
{
    Q_OBJECT
public:
    // Invalid property value.
    static constexpr qint32 kInvalidValue = 380;
    // Subscript out of range.
    static constexpr qint32 kBadPanel = 9;

    explicit cSplitter(QObject *parent = nullptr);
    ~cSplitter() override;

    // The container; Bind takes the first pane's parent when none is set.
    void SetContainer(QWidget *container);
    QWidget *Container() const { return m_container; }
    // Sets the panes, moves them into the container and lays them out.
    void Bind(QWidget *firstPane, QWidget *secondPane);

    // 1: a horizontal bar with panes above and below; 2: a vertical bar with panes left and right.
    int Orientation() const { return m_orientation; }
    void SetOrientation(int orientation);
    // The bar's place as a percentage of the container (0 to 100); any other value raises
    // KovraError 380 and changes nothing.
    double Proportion() const;
    void SetProportion(double percent);
    int Position() const { return m_position; }
    // Clamps the position, derives the proportion from it and lays the panes out; the current
    // value changes nothing.
    void SetPosition(int position);
    bool KeepProportion() const { return m_keepProportion; }
    void SetKeepProportion(bool keep) { m_keepProportion = keep; }
    int SplitterSize() const { return m_barSize; }
    // A negative size raises KovraError 380.
    void SetSplitterSize(int size);
    // Pane 1 or 2; another number raises KovraError 9.
    int MinimumSize(int pane) const;
    void SetMinimumSize(int pane, int size);
    int MaximumSize(int pane) const;
    void SetMaximumSize(int pane, int size);
    bool FullDrag() const { return m_fullDrag; }
    void SetFullDrag(bool fullDrag) { m_fullDrag = fullDrag; }
    // Whether the container's mouse presses start drags (the main window turns it off while the
    // lower pane is hidden).
    void SetMouseEnabled(bool enabled);

    // Lays the panes out in the container's current size; with keep proportion on, the position
    // first follows the proportion.
    void Resize();

    // Drives a drag; the container's mouse events reach these while mouse tracking is on. Points
    // are the container's coordinates.
    void MouseDown(Qt::MouseButton button, const QPoint &point);
    void MouseMove(const QPoint &point);
    void MouseUp(const QPoint &point);

    // The bar's rectangle in the container.
    QRect BarRect() const;

signals:
    // Before a drag starts: a handler that sets cancel keeps it from starting.
    void Split(const QPoint &point, bool &cancel);
    // After every layout, with the bar position in pixels.
    void PositionChange(int position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool IsBound() const { return m_container && m_first && m_second; }
    int extent() const;
    int along(const QPoint &point) const;
    void ClampPosition();
    void UpdateProportion();
    void LayoutPanes();
    void showDragLine();
    SplitterLayout::PaneLimits limits() const;

    QPointer<QWidget> m_container;
    QPointer<QWidget> m_first;
    QPointer<QWidget> m_second;
    int m_orientation = 1;
    int m_position = 128;
    double m_proportion = 0.5;
    bool m_keepProportion = false;
    int m_barSize = 4;
    int m_min[2] = {8, 8};
    int m_max[2] = {-1, -1};
    bool m_fullDrag = true;
    bool m_mouseEnabled = true;
    bool m_dragging = false;
    int m_dragStartCursor = 0;
    int m_dragStartPosition = 0;
    QPointer<QRubberBand> m_line; // owned by the container or host, which may go first
};
