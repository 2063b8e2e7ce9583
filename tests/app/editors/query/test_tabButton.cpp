#include "app/editors/tabButton.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(tabButton, AClickSelectsTheTabAndRaisesPressedOnce)
{
    tabButton b;
    b.resize(120, 30);
    b.show();
    QSignalSpy pressed(&b, &tabButton::Pressed);

    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_EQ(b.State(), TabButtonState::NotPressedHeld);
    QTest::mouseRelease(&b, Qt::LeftButton);
    EXPECT_EQ(b.State(), TabButtonState::Pressed);
    EXPECT_EQ(pressed.size(), 1);

    // On a pressed tab the press shows the held look and the release selects it again.
    QTest::mousePress(&b, Qt::LeftButton);
    EXPECT_EQ(b.State(), TabButtonState::PressedHeld);
    // Released off the button: still a click.
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
    EXPECT_EQ(b.State(), TabButtonState::Pressed);
    EXPECT_EQ(pressed.size(), 2);
}

TEST(tabButton, OtherButtonsUndoTheHeldLook)
{
    tabButton b;
    b.show();
    QSignalSpy pressed(&b, &tabButton::Pressed);
    QTest::mousePress(&b, Qt::LeftButton);
    QTest::mousePress(&b, Qt::RightButton);
    EXPECT_EQ(b.State(), TabButtonState::NotPressed);
    b.IsPressed();
    QTest::mousePress(&b, Qt::LeftButton);
    QTest::mouseRelease(&b, Qt::RightButton);
    EXPECT_EQ(b.State(), TabButtonState::Pressed);
    EXPECT_EQ(pressed.size(), 0);
}

TEST(tabButton, HostCallsAndEnter)
{
    tabButton b;
    b.SetCaption(QStringLiteral("Messages"));
    EXPECT_EQ(b.Caption(), QStringLiteral("Messages"));
    QSignalSpy pressed(&b, &tabButton::Pressed);
    b.IsPressed();
    b.NotPressed();
    EXPECT_EQ(b.State(), TabButtonState::NotPressed);
    EXPECT_EQ(pressed.size(), 0);
    b.IsPressed(tabButton::Trigger::RaiseEvent);
    EXPECT_EQ(pressed.size(), 1);

    b.NotPressed();
    b.show();
    QTest::keyRelease(&b, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(b.State(), TabButtonState::NotPressed);
    QTest::keyRelease(&b, Qt::Key_Return);
    EXPECT_EQ(b.State(), TabButtonState::Pressed);
    EXPECT_EQ(pressed.size(), 2);
}
