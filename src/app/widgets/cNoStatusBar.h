#pragma once

#include "core/mainwindow/StatusBarLayout.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// A status bar with keyed panels laid across the widget: a row of panels whose widths follow
// their minimum or measured widths, one spring panel that takes the spare width, an optional size
// grip and a simple mode that shows one text instead of the panels. It paints with the desktop's
// style.
//
// Panels are numbered from 1 in display order. Every member that takes vKey accepts a panel
// number or a key: a text that reads as a number is a panel number and must lie in 1 to the
// panel count (KovraError 0x8004041A "Invalid Panel Index: " otherwise); any other text is
// compared with the panels' keys, case-sensitively, and the first equal key gives its panel. A
// key that matches nothing gives panel 0, and the member then does nothing: setters change
// nothing, getters answer "", 0 or false.
class cNoStatusBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxPanels = 255;
    static constexpr qint32 kInvalidPanelIndex = qint32(0x8004041A);
    static constexpr qint32 kTooManyPanels = qint32(0x8004041B);
    // A panel whose style has this bit is owner-drawn: the OwnerDraw handler runs for it.
    static constexpr int kOwnerDrawStyle = 0x1000;

    // Runs while an owner-drawn panel is painted, after its frame: the painter, the panel's number
    // and rectangle, and doDefault (true on entry). Moving the rectangle moves the icon and text
    // drawn after it; clearing doDefault leaves the panel's icon and text undrawn.
    using OwnerDrawHandler = std::function<void(QPainter &painter, int panel, QRect &rect, bool &doDefault)>;

    struct PanelOptions
    {
        int style = 0;
        QString text;
        QIcon icon; // an icon of its own; otherwise the image list's image imageIndex, if any
        int imageIndex = -1;
        int minWidth = 64;
        bool spring = false;
        bool fitToContents = false;
        qint32 itemData = 0;
        QString key;
        QString keyBefore; // "" appends; otherwise the panel goes before this one
        int idealWidth = 0;
    };

    explicit cNoStatusBar(QWidget *parent = nullptr);

    // Adds a panel; with 255 panels present it raises KovraError 0x8004041B "Too many panels.".
    // With a keyBefore that names no panel nothing is added. A spring panel clears the flag on
    // every other panel. The ideal width is measured from the text.
    void AddPanel(const PanelOptions &options);
    void RemovePanel(const QString &vKey);
    int PanelCount() const { return int(m_panels.size()); }
    int PanelIndex(const QString &vKey) const;
    bool PanelExists(const QString &vKey) const;
    QString PanelKey(int lIndex) const;
    void SetPanelKey(int lIndex, const QString &key);

    // A text change repaints; the width is not measured again.
    QString PanelText(const QString &vKey) const;
    void SetPanelText(const QString &vKey, const QString &text);
    bool PanelSpring(const QString &vKey) const;
    void SetPanelSpring(const QString &vKey, bool spring);
    bool PanelFitToContents(const QString &vKey) const;
    void SetPanelFitToContents(const QString &vKey, bool fit);
    int PanelMinWidth(const QString &vKey) const;
    void SetPanelMinWidth(const QString &vKey, int width);
    int PanelIdealWidth(const QString &vKey) const;
    void SetPanelIdealWidth(const QString &vKey, int width);
    // The panel's icon handed over as it is (the image index is left as it was).
    void SetPanelIcon(const QString &vKey, const QIcon &icon);
    QIcon PanelhIcon(const QString &vKey) const;
    // The panel's image index; setting it takes that image of the image list as the panel's icon
    // (none for -1 or an index the list does not hold).
    int PanelIconIndex(const QString &vKey) const;
    void SetPanelIconIndex(const QString &vKey, int imageIndex);
    // The images panels take their icons from by index.
    void SetImageList(const QList<QIcon> &images) { m_images = images; }
    int PanelStyle(const QString &vKey) const;
    void SetPanelStyle(const QString &vKey, int style);
    void SetOwnerDraw(OwnerDrawHandler handler) { m_ownerDraw = std::move(handler); }
    qint32 PanelItemData(const QString &vKey) const;

    // What the panels do when they are wider than the bar (StatusBarLayout::Overflow); they keep
    // their widths unless told.
    void SetOverflow(StatusBarLayout::Overflow overflow)
    {
        m_overflow = overflow;
        update();
    }

    bool SizeGrip() const { return m_sizeGrip; }
    void SetSizeGrip(bool on);
    bool SimpleMode() const { return m_simpleMode; }
    void SetSimpleMode(bool on);
    QString SimpleText() const { return m_simpleText; }
    void SetSimpleText(const QString &text);
    void SetLeftTopOffsets(int left, int top);
    // Whether the desktop's style draws the bar (always available here); false draws plain
    // sunken panels on the button face instead. Setting it draws nothing.
    bool AllowXPStyles() const { return true; }
    void SetAllowXPStyles(bool allow) { m_themed = allow; }

    // The panel's laid-out rectangle (left, top, right, bottom in this widget's pixels); false
    // and nothing written for an unknown key.
    bool GetPanelRect(const QString &vKey, int &left, int &top, int &right, int &bottom) const;
    // The bar's height in pixels: the font's text height + 10.
    int BarHeight() const;
    // The same height in twips.
    int Height() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Panel
    {
        PanelOptions o;
        int ideal = 0;
    };
    // 1-based panel number, 0 for no panel; throws for a number out of range.
    int resolve(const QString &vKey) const;
    // The panels' rectangles at the bar's current size.
    QList<StatusBarLayout::Box> panelBoxes() const;
    void measure(int index);
    QRect gripRect() const;
    int iconSize() const;
    // Paints panel number `panel` (1-based) into r: frame, owner draw, icon and text.
    void drawPanel(QPainter &painter, int panel, QRect r);

    QList<Panel> m_panels;
    bool m_sizeGrip = false;
    bool m_simpleMode = false;
    QString m_simpleText;
    int m_leftOffset = 0;
    int m_topOffset = 0;
    bool m_themed = true;
    QList<QIcon> m_images;
    OwnerDrawHandler m_ownerDraw;
    StatusBarLayout::Overflow m_overflow = StatusBarLayout::Overflow::Keep;
};
