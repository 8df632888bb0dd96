// The pointer's position on a real X server. The reads of one pass of the
// event loop share one answer; the server is asked again only once the
// pointer may have moved: the pointer device moved (anywhere on the screen),
// or the pointer reached or moved in one of the program's windows. A
// pointer put elsewhere by a program (a warp), outside the program's
// windows, is not asked for: at rest the program does not wake to ask. The
// pointer's place in a window is counted from the window's corner, and
// asked again once the window has moved under a pointer at rest.
#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "framework/Mouse.h"

namespace {

// Puts the pointer there (a warp: no movement of the device) and waits
// until the server has done it.
void warp(QPoint to)
{
    QCursor::setPos(to);
    QCursor::pos();
}

// Moves the pointer device by (dx, dy), as a hand on the mouse does.
bool moveDevice(int dx, int dy)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             { QStringLiteral("mousemove_relative"), QStringLiteral("--"), QString::number(dx),
                               QString::number(dy) })
        == 0;
}

// Lets the program take in what the server sent, pass after pass: for
// what must not change.
void settle()
{
    QGuiApplication::sync();
    for (int i = 0; i < 5; ++i)
        QTest::qWait(20);
}

// Waits, pass after pass, until the program reads the pointer at place
// (in the window, when one is given).
bool seenAt(QPoint place, WId window = 0)
{
    return QTest::qWaitFor(
        [&] { return window ? MousePositionIn(window) == place : MousePosition() == place; }, 30000);
}

TEST(MouseX11Test, ReadsOfOnePassShareOneAnswer)
{
    warp({ 100, 120 });
    ASSERT_TRUE(moveDevice(1, 1));
    ASSERT_TRUE(seenAt({ 101, 121 })) << MousePosition().x() << "," << MousePosition().y();

    // The same pass: the pointer moved on the server, the answer stays.
    warp({ 300, 240 });
    EXPECT_EQ(MousePosition(), QPoint(101, 121));
    EXPECT_EQ(MousePosition(), QPoint(101, 121));
}

TEST(MouseX11Test, AMovedDeviceIsSeenAtTheNextPass)
{
    warp({ 400, 300 });
    ASSERT_TRUE(moveDevice(1, 0));
    ASSERT_TRUE(seenAt({ 401, 300 }));

    ASSERT_TRUE(moveDevice(-30, 25));
    EXPECT_TRUE(seenAt({ 371, 325 })) << MousePosition().x() << "," << MousePosition().y();
    // Again and again: every movement is seen, none is lost.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(moveDevice(7, -3));
        EXPECT_TRUE(seenAt({ 371 + 7 * i, 325 - 3 * i })) << i << ": " << MousePosition().x() << "," << MousePosition().y();
    }
}

TEST(MouseX11Test, AWarpIsSeenWhenThePointerReachesAWindowAndNotAsked)
{
    QWidget window;
    window.setGeometry(500, 400, 200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    warp({ 50, 50 });
    ASSERT_TRUE(moveDevice(1, 1));
    ASSERT_TRUE(seenAt({ 51, 51 }));
    // Every event of that movement taken in (one that came late would let
    // the next read ask the server again), and the place still the same.
    settle();
    ASSERT_EQ(MousePosition(), QPoint(51, 51));

    // Elsewhere on the screen, put there by a program: not asked for.
    warp({ 90, 70 });
    settle();
    EXPECT_EQ(MousePosition(), QPoint(51, 51));

    // Onto the program's window: seen.
    const QPoint inside = window.geometry().center();
    warp(inside);
    EXPECT_TRUE(seenAt(inside)) << MousePosition().x() << "," << MousePosition().y();
}

TEST(MouseX11Test, ThePlaceInAWindowFollowsTheWindowMovedUnderARestingPointer)
{
    QWidget window;
    window.setGeometry(500, 400, 200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    warp(window.geometry().topLeft() + QPoint(30, 40));
    ASSERT_TRUE(seenAt({ 30, 40 }, window.winId()));
    EXPECT_EQ(MousePositionIn(window.winId()), QPoint(30, 40));

    // Moved by the program: the pointer has not moved, its place in the
    // window has.
    window.move(window.pos() - QPoint(10, 5));
    EXPECT_TRUE(seenAt({ 40, 45 }, window.winId()));
}

}
