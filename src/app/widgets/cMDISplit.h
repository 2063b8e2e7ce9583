#pragma once

#include "core/mainwindow/SplitterLayout.h"

#include <QObject>
#include <QPointer>
#include <QRubberBand>
#include <optional>

class QWidget;

// Makes the inner edge of a side panel draggable against the area of the child windows: a grab
// band SplitSize pixels thick along the edge shows the sizing cursor, and a drag sizes the panel
// within the limits (MinSize, MaxSize, and room of at least SplitSize for the child-window area).
// With live drag (FullDrag, on at first) the panel follows the mouse as it moves; without it a
// line follows the mouse and the panel takes the new size as its fixed width or height on release.
// The host stores the size from the panel's resize.
class cMDISplit : public QObject
{
    Q_OBJECT
public:
    using Alignment = SplitterLayout::Alignment;

    explicit cMDISplit(QObject *parent = nullptr);
    ~cMDISplit() override;

    int SplitSize() const { return m_splitSize; }
    void SetSplitSize(int size) { m_splitSize = size; }
    int MinSize() const { return m_minSize; }
    void SetMinSize(int size) { m_minSize = size; }
    int MaxSize() const { return m_maxSize; }
    void SetMaxSize(int size) { m_maxSize = size; }
    bool FullDrag() const { return m_fullDrag; }
    // Takes effect at once, also while attached (a drag under way ends first).
    void SetFullDrag(bool on);

    // Detaches first, then watches the panel, which stands at the given side of its parent; the
    // client area is the widget whose room the drag keeps (nullptr skips that check).
    void Attach(QWidget *panel, Alignment alignment, QWidget *clientArea);
    void Detach();
    bool IsAttached() const { return m_panel != nullptr; }
    bool IsDragging() const { return m_drag.has_value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool vertical() const; // the panel is sized in height (top or bottom alignment)
    int HitTest(const QPoint &panelPoint) const;
    void StartDrag(const QPoint &panelPoint);
    void DragMove(const QPoint &panelPoint);
    void EndDrag();
    int toHost(const QPoint &panelPoint) const;
    void showLine();
    void applySize(int size);

    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_clientArea;
    Alignment m_alignment = Alignment::Left;
    int m_splitSize = 4;
    int m_minSize = 16;
    int m_maxSize = 0x7FFFFFFF;
    bool m_fullDrag = true;
    std::optional<SplitterLayout::SidePanelDrag> m_drag;
    QPointer<QRubberBand> m_line; // owned by the container or host, which may go first
};
