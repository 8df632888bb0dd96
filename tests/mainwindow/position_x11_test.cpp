// Under a real X server: a move made on the screen reaches the main window's
// kept position, and a capture window moved on the screen gives the main
// window that place when it closes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "core/Module1.h"
#include "support/MainwinFixture.h"

namespace {

class PositionX11Test : public MainwinFixture {
protected:
    // Moves the window on the screen from outside the program, as the user
    // dragging it would, and waits until the window has seen the move.
    static bool MoveOnScreen(Window& window, int left, int top)
    {
        const QPoint offset = window.Content()->mapToGlobal(QPoint(0, 0)) - window.geometry().topLeft();
        const QPoint frame = QPoint(left, top) - offset;
        const int status = QProcess::execute(QStringLiteral("xdotool"),
            { QStringLiteral("windowmove"), QString::number(window.winId()), QString::number(frame.x()),
              QString::number(frame.y()) });
        if (status != 0)
            return false;
        return QTest::qWaitFor([&] { return window.Left() == left && window.Top() == top; }, 30000);
    }
};

TEST_F(PositionX11Test, MovesOnScreenAreKeptAndHandedOver)
{
    Window1& main = StartMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
    ASSERT_TRUE(MoveOnScreen(main, 140, 170));
    EXPECT_EQ(Module1::WindowLeft, 140);
    EXPECT_EQ(Module1::WindowTop, 170);
    EXPECT_EQ(main.LeftField1.Text(), "140");
    EXPECT_EQ(main.TopField1.Text(), "170");

    ReleaseAt(main.Canvas1, 60, 60);
    Window* capture = Window::Front();
    ASSERT_NE(capture, static_cast<Window*>(&main));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(capture, 30000));
    EXPECT_EQ(capture->Left(), 140);
    EXPECT_EQ(capture->Top(), 170);
    ASSERT_TRUE(MoveOnScreen(*capture, 400, 90));

    capture->Close();
    ProcessEvents();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
    EXPECT_EQ(main.Left(), 400);
    EXPECT_EQ(main.Top(), 90);
    EXPECT_EQ(main.Content()->mapToGlobal(QPoint(0, 0)), QPoint(400, 90));

    main.Close();
    ProcessEvents();
    StopApp();
    EXPECT_EQ(LocationRow(), QStringList({ "400", "90" }));
}

}
