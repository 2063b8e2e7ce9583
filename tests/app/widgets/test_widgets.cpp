#include "app/widgets/cMDISplit.h"
#include "app/widgets/cNoStatusBar.h"
#include "app/widgets/cSplitter.h"
#include "core/common/ScreenMetrics.h"
#include "platform/base/KovraError.h"
#include "support/LayoutChecks.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
cNoStatusBar::PanelOptions panel(const QString &key, int minWidth = 100, bool spring = false)
{
    cNoStatusBar::PanelOptions o;
    o.key = key;
    o.minWidth = minWidth;
    o.spring = spring;
    return o;
}

qint32 errorNumber(const std::function<void()> &work)
{
    try {
        work();
    } catch (const KovraError &e) {
        return e.number();
    }
    return 0;
}
} // namespace

TEST(StatusBarWidget, KeysNumbersAndTheirErrors)
{
    cNoStatusBar bar;
    bar.resize(500, 20);
    bar.AddPanel(panel(QStringLiteral("Status")));
    bar.AddPanel(panel(QStringLiteral("12")));
    bar.AddPanel(panel(QStringLiteral("Caret")));
    auto before = panel(QStringLiteral("OnClose"));
    before.keyBefore = QStringLiteral("Caret");
    bar.AddPanel(before);
    EXPECT_EQ(bar.PanelKey(3), QStringLiteral("OnClose"));
    auto unknown = panel(QStringLiteral("Lost"));
    unknown.keyBefore = QStringLiteral("Nowhere");
    bar.AddPanel(unknown);
    EXPECT_EQ(bar.PanelCount(), 4) << "a panel before an unknown key is not added";

    // A text that reads as a number is a panel number, even when a key says "12".
    EXPECT_EQ(errorNumber([&] { bar.SetPanelText(QStringLiteral("12"), QStringLiteral("x")); }),
              cNoStatusBar::kInvalidPanelIndex);
    bar.SetPanelText(QStringLiteral("2"), QStringLiteral("second"));
    EXPECT_EQ(errorNumber([&] { bar.PanelText(QStringLiteral("12")); }), cNoStatusBar::kInvalidPanelIndex)
        << "12 is out of range for 4 panels";
    EXPECT_FALSE(bar.PanelExists(QStringLiteral("12")));
    EXPECT_EQ(bar.PanelText(QStringLiteral("2")), QStringLiteral("second"));
    bar.SetPanelText(QStringLiteral("Nowhere"), QStringLiteral("x"));
    EXPECT_FALSE(bar.PanelExists(QStringLiteral("Nowhere")));

    // One spring panel at most.
    bar.SetPanelSpring(QStringLiteral("Status"), true);
    bar.SetPanelSpring(QStringLiteral("Caret"), true);
    EXPECT_FALSE(bar.PanelSpring(QStringLiteral("Status")));
    EXPECT_TRUE(bar.PanelSpring(QStringLiteral("Caret")));

    int left = -1, top = -1, right = -1, bottom = -1;
    ASSERT_TRUE(bar.GetPanelRect(QStringLiteral("Caret"), left, top, right, bottom));
    EXPECT_EQ(right, 500) << "the last panel ends at the right edge";
    EXPECT_EQ(left, 300);
    EXPECT_FALSE(bar.GetPanelRect(QStringLiteral("Nowhere"), left, top, right, bottom));

    bar.RemovePanel(QStringLiteral("Status"));
    EXPECT_EQ(bar.PanelKey(1), QStringLiteral("12"));
}

TEST(StatusBarWidget, FitToContentsMeasuresWhenAddedNotOnTextChanges)
{
    cNoStatusBar bar;
    auto o = panel(QStringLiteral("Project"), 20);
    o.fitToContents = true;
    o.text = QStringLiteral("A rather long project name");
    bar.AddPanel(o);
    const int measured = bar.PanelIdealWidth(QStringLiteral("Project"));
    EXPECT_EQ(measured, bar.fontMetrics().horizontalAdvance(o.text) + 12);
    bar.SetPanelText(QStringLiteral("Project"), QStringLiteral("X"));
    EXPECT_EQ(bar.PanelIdealWidth(QStringLiteral("Project")), measured);
    bar.SetPanelFitToContents(QStringLiteral("Project"), false);
    EXPECT_EQ(bar.PanelIdealWidth(QStringLiteral("Project")), 20);
}

TEST(StatusBarWidget, TheTwoHundredFiftySixthPanelIsRefused)
{
    cNoStatusBar bar;
    for (int i = 0; i < cNoStatusBar::kMaxPanels; ++i)
        bar.AddPanel(panel(QString()));
    EXPECT_EQ(errorNumber([&] { bar.AddPanel(panel(QString())); }), cNoStatusBar::kTooManyPanels);
    EXPECT_EQ(bar.PanelCount(), 255);
}

// Owner-drawn panels: the handler paints after the frame, may move the icon and text or keep them
// from being drawn; each owner-drawn panel decides for itself. Panel icons come from the image
// list by index or are handed over; the style, the height in twips and the classic look follow.
TEST(StatusBarWidget, OwnerDrawIconsStylesAndHeight)
{
    ScreenMetrics::install(std::make_unique<FixedScreenMetrics>(1280, 800, 15, 15));
    cNoStatusBar bar;
    bar.resize(500, 24);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    bar.SetImageList({QIcon(red), QIcon(blue)});
    for (const char *key : {"A", "B", "C"}) {
        auto o = panel(QString::fromLatin1(key), 150);
        o.text = QStringLiteral("WWWW");
        o.imageIndex = key[0] == 'A' ? 0 : -1;
        bar.AddPanel(o);
    }
    EXPECT_EQ(bar.PanelIconIndex(QStringLiteral("A")), 0);
    EXPECT_EQ(bar.PanelhIcon(QStringLiteral("A")).pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
    bar.SetPanelIconIndex(QStringLiteral("B"), 1);
    EXPECT_EQ(bar.PanelhIcon(QStringLiteral("B")).pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    bar.SetPanelIconIndex(QStringLiteral("B"), -1);
    EXPECT_TRUE(bar.PanelhIcon(QStringLiteral("B")).isNull());

    // Panels A and B are owner-drawn; the handler fills A itself and keeps its icon and text away,
    // and lets B draw its own.
    for (const char *key : {"A", "B"})
        bar.SetPanelStyle(QString::fromLatin1(key), cNoStatusBar::kOwnerDrawStyle);
    EXPECT_EQ(bar.PanelStyle(QStringLiteral("C")), 0);
    QList<int> seen;
    bar.SetOwnerDraw([&](QPainter &painter, int number, QRect &rect, bool &doDefault) {
        seen << number;
        EXPECT_TRUE(doDefault);
        if (number == 1) {
            painter.fillRect(rect.adjusted(2, 2, -2, -2), Qt::green);
            doDefault = false;
        }
    });
    const QImage image = bar.grab().toImage();
    EXPECT_EQ(seen, (QList<int>{1, 2}));
    saveScreenshot(&bar, QStringLiteral("status-bar-owner-draw"));
    auto darkPixels = [&](int panelNumber) {
        int left = 0, top = 0, right = 0, bottom = 0;
        bar.GetPanelRect(QString::number(panelNumber), left, top, right, bottom);
        int dark = 0;
        for (int x = left + 4; x < right - 4; ++x)
            for (int y = top + 4; y < bottom - 4; ++y)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_EQ(darkPixels(1), 0) << "no text over the handler's own drawing";
    EXPECT_GT(darkPixels(2), 0) << "a later owner-drawn panel still draws its text";
    EXPECT_GT(darkPixels(3), 0);
    EXPECT_EQ(image.pixelColor(20, 12), QColor(Qt::green));

    EXPECT_EQ(bar.Height(), bar.BarHeight() * 15);
    QFont big = bar.font();
    big.setPointSize(big.pointSize() * 2);
    const int before = bar.BarHeight();
    bar.setFont(big);
    EXPECT_GT(bar.BarHeight(), before);
    EXPECT_EQ(bar.Height(), bar.BarHeight() * 15);

    // The classic look: plain sunken panels on the button face, the texts as before.
    EXPECT_TRUE(bar.AllowXPStyles());
    bar.SetAllowXPStyles(false);
    EXPECT_TRUE(bar.AllowXPStyles()) << "the answer is whether the desktop style is available";
    bar.SetOwnerDraw(nullptr);
    const QImage classic = bar.grab().toImage();
    saveScreenshot(&bar, QStringLiteral("status-bar-classic"));
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(bar.GetPanelRect(QStringLiteral("C"), left, top, right, bottom));
    EXPECT_EQ(classic.pixel(left + 10, top), bar.palette().color(QPalette::Dark).rgb()) << "the sunken edge";
    EXPECT_EQ(classic.pixel(left + 10, bottom - 1), bar.palette().color(QPalette::Light).rgb());
    ScreenMetrics::install(nullptr);
}

TEST(SplitterWidget, PropertiesAndAReleasedDrag)
{
    QWidget container;
    container.resize(200, 300);
    auto *top = new QWidget(&container);
    auto *bottom = new QWidget(&container);
    cSplitter split;
    split.SetSplitterSize(10);
    split.SetFullDrag(false);
    split.Bind(top, bottom);
    container.show();
    QSignalSpy moved(&split, &cSplitter::PositionChange);

    EXPECT_EQ(errorNumber([&] { split.SetProportion(101); }), cSplitter::kInvalidValue);
    EXPECT_EQ(errorNumber([&] { split.SetSplitterSize(-1); }), cSplitter::kInvalidValue);
    EXPECT_EQ(errorNumber([&] { split.SetMinimumSize(3, 1); }), cSplitter::kBadPanel);
    split.SetProportion(100);
    EXPECT_DOUBLE_EQ(split.Proportion(), 100.0);
    split.SetProportion(50);
    EXPECT_EQ(split.Position(), 128) << "without keep proportion the bar does not move";

    moved.clear();
    split.SetPosition(128);
    EXPECT_TRUE(moved.isEmpty()) << "the current position changes nothing";

    // Without live drag the panes stay until the button is released; the bar stops at the limits.
    const QPoint onBar(100, 133);
    QTest::mousePress(&container, Qt::LeftButton, {}, onBar);
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 290), container.mapToGlobal(QPointF(100, 290)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&container, &move);
    EXPECT_EQ(top->height(), 128);
    QTest::mouseRelease(&container, Qt::LeftButton, {}, QPoint(100, 295));
    EXPECT_EQ(split.Position(), 282) << "300 - 8 - 10";
    EXPECT_EQ(top->height(), 282);
    EXPECT_EQ(bottom->geometry(), QRect(0, 292, 200, 8));
    EXPECT_NEAR(split.Proportion(), 282.0 / 3.0, 0.001);

    // A handler of Split can cancel; a right button does nothing.
    QObject::connect(&split, &cSplitter::Split, [](const QPoint &, bool &cancel) { cancel = true; });
    split.MouseDown(Qt::LeftButton, QPoint(100, 287));
    split.MouseUp(QPoint(100, 20));
    EXPECT_EQ(split.Position(), 282);
    split.MouseDown(Qt::RightButton, QPoint(100, 287));
    split.MouseUp(QPoint(100, 20));
    EXPECT_EQ(split.Position(), 282);

    // With keep proportion the bar follows a resize.
    QWidget other;
    auto *a = new QWidget(&other);
    auto *b = new QWidget(&other);
    other.resize(100, 200);
    cSplitter keep;
    keep.SetKeepProportion(true);
    keep.Bind(a, b);
    keep.SetProportion(50);
    other.resize(100, 301);
    keep.Resize();
    EXPECT_EQ(keep.Position(), 150);
}

// The side panel's edge in both modes: with live drag (the first mode) the panel follows the mouse
// while the button is down; without it a line follows and the panel changes on release. Switching
// the mode while attached keeps the edge working.
TEST(SidePanelSplitter, LiveDragFollowsTheMouseAndTheLineWaitsForTheRelease)
{
    QWidget host;
    host.resize(600, 300);
    auto *panel = new QWidget(&host);
    panel->setFixedWidth(150);
    auto *client = new QWidget(&host);
    auto *layout = new QHBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(client, 1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    cMDISplit split;
    EXPECT_TRUE(split.FullDrag()) << "live drag at first";
    split.Attach(panel, cMDISplit::Alignment::Left, client);

    auto drag = [&](int by, const std::function<void()> &whileDown) {
        const QPoint grab(panel->width() - 2, 100);
        QTest::mousePress(panel, Qt::LeftButton, {}, grab);
        for (int step = 1; step <= 2; ++step) {
            const QPointF at(grab.x() + by * step / 2, grab.y());
            QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &move);
        }
        whileDown();
        QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(grab.x() + by, grab.y()));
    };
    auto line = [&] {
        auto *band = host.findChild<QRubberBand *>();
        return band && band->isVisible();
    };

    drag(40, [&] {
        EXPECT_EQ(panel->width(), 190) << "the panel follows the mouse";
        EXPECT_FALSE(line());
    });
    EXPECT_EQ(panel->width(), 190);

    split.SetFullDrag(false);
    EXPECT_FALSE(split.FullDrag());
    drag(-60, [&] {
        EXPECT_EQ(panel->width(), 190) << "the panel waits for the release";
        EXPECT_TRUE(line());
    });
    EXPECT_EQ(panel->width(), 130);
    EXPECT_FALSE(line());

    split.SetFullDrag(true);
    drag(20, [&] { EXPECT_EQ(panel->width(), 150); });
    EXPECT_FALSE(split.IsDragging());
}
