// The pointer's position on a real X server: the reads of one pass of the
// event loop share one answer of the server, and the next pass asks again,
// so a handler reading x and then y sees one place and never an old one.
#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>

#include "framework/Mouse.h"

namespace {

// Moves the pointer on the server (a warp: no event reaches this program).
void warp(QPoint to)
{
    QCursor::setPos(to);
    QCursor::pos(); // a round trip: the server has moved it
}

TEST(MouseX11Test, ReadsOfOnePassShareOneAnswerAndTheNextPassAsksAgain)
{
    warp({ 100, 120 });
    QTest::qWait(20);
    EXPECT_EQ(MousePosition(), QPoint(100, 120));

    // Still the same pass: the pointer moved on the server, the answer stays.
    warp({ 300, 240 });
    EXPECT_EQ(MousePosition(), QPoint(100, 120));
    EXPECT_EQ(MousePosition(), QPoint(100, 120));

    // A pass of the event loop later, whether it waited or not.
    QCoreApplication::processEvents();
    EXPECT_EQ(MousePosition(), QPoint(300, 240));
    warp({ 50, 60 });
    QTest::qWait(20);
    EXPECT_EQ(MousePosition(), QPoint(50, 60));
}

}
