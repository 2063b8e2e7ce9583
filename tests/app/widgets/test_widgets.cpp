#include "app/widgets/cNoStatusBar.h"
#include "app/widgets/cSplitter.h"
#include "platform/base/KovraError.h"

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
