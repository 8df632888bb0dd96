// Window positions on a real X server: Left/Top are the content area's
// global top-left, below the window's own menu bar, and read back exactly
// as set, shown or hidden.
#include <QMenuBar>
#include <QTest>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "framework/MenuBar.h"
#include "framework/Window.h"
#include "support/FakeFrameExtents.h"
#include "UiFakes.h"

namespace {

class PlacedWindow : public ImplicitWindow<PlacedWindow> {
public:
    int moves = 0;
    PlacedWindow() { SetSize(290, 380); }

protected:
    void Event_Moved() override { ++moves; }
};

class TestBar : public MenuBar {
public:
    TestBar()
    {
        MenuItem* file = AddMenuItem(*this, new MenuItem, "FileMenu", "&File");
        AddMenuItem(*file, new QuitMenuItem, "FileQuit", "Quit");
        for (const char* title : { "&Edit", "Quick shot", "Help" }) {
            auto* menu = new MenuItem;
            menu->SetText(title);
            Append(menu);
            auto* item = new MenuItem;
            item->SetText("Item");
            menu->Append(item);
        }
    }
};

// Waits for a condition the X server brings about (no timing is asserted:
// the deadline is for a server that never does).
template <class F>
bool eventually(F condition)
{
    return QTest::qWaitFor(condition, 30000);
}

class WindowX11Test : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override
    {
        Window::DestroyAll();
        RunPendingEvents();
    }
    TestBar bar;
};

TEST_P(WindowX11Test, LeftTopAreTheContentAreaAndReadBackAsSet)
{
    const bool withMenuBar = GetParam();
    PlacedWindow& w = PlacedWindow::instance();
    if (withMenuBar)
        w.SetMenuBar(&bar);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    const std::vector<QPoint> cases { { 35, 80 }, { 200, 150 }, { 480, 360 } };
    for (QPoint p : cases) {
        for (bool shown : { true, false }) {
            w.SetVisible(shown);
            w.SetLeft(p.x());
            w.SetTop(p.y());
            EXPECT_EQ(QPoint(w.Left(), w.Top()), p) << shown;
            if (!shown) {
                w.Show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
            }
            EXPECT_TRUE(eventually([&] { return w.Content()->mapToGlobal(QPoint(0, 0)) == p; }))
                << "content at " << w.Content()->mapToGlobal(QPoint(0, 0)).x() << ","
                << w.Content()->mapToGlobal(QPoint(0, 0)).y();
            EXPECT_EQ(QPoint(w.Left(), w.Top()), p);
            EXPECT_EQ(w.Content()->size(), QSize(290, 380));
        }
    }
}

TEST_P(WindowX11Test, AMoveOutsideTheProgramIsSeenAndReported)
{
    PlacedWindow& w = PlacedWindow::instance();
    if (GetParam())
        w.SetMenuBar(&bar);
    w.SetLeft(100);
    w.SetTop(100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    const int before = w.moves;
    // As a window manager would move it.
    w.windowHandle()->setPosition(w.windowHandle()->position() + QPoint(40, 30));
    EXPECT_TRUE(eventually([&] { return w.Left() == 140 && w.Top() == 130; }))
        << w.Left() << "," << w.Top();
    EXPECT_GT(w.moves, before);
    EXPECT_EQ(w.Content()->mapToGlobal(QPoint(0, 0)), QPoint(w.Left(), w.Top()));
}

// The window of the given content size with the menu bar, its content at
// 300, 200, shown.
PlacedWindow& shownWithMenuBar(MenuBar& bar, int width, int height)
{
    PlacedWindow& w = PlacedWindow::instance();
    w.SetSize(width, height);
    w.SetMenuBar(&bar);
    w.SetLeft(300);
    w.SetTop(200);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    return w;
}

TEST_F(WindowX11Test, ANarrowWindowsWrappedMenuBarStaysAboveTheContent)
{
    PlacedWindow& w = shownWithMenuBar(bar, 90, 100);
    EXPECT_TRUE(eventually([&] { return w.Content()->mapToGlobal(QPoint(0, 0)) == QPoint(300, 200); }))
        << w.Content()->mapToGlobal(QPoint(0, 0)).y();
    EXPECT_EQ(w.Content()->size(), QSize(90, 100));
}

// A menu bar grown taller (a larger font): the window keeps its content
// where Left/Top say, below the taller bar.
TEST_F(WindowX11Test, AMenuBarThatGrowsKeepsTheContentInPlace)
{
    PlacedWindow& w = shownWithMenuBar(bar, 220, 100);
    ASSERT_TRUE(eventually([&] { return w.Content()->mapToGlobal(QPoint(0, 0)) == QPoint(300, 200); }));
    const int barHeight = w.height() - 100;

    QMenuBar* view = w.findChild<QMenuBar*>();
    ASSERT_NE(view, nullptr);
    QFont larger = view->font();
    larger.setPixelSize(30);
    view->setFont(larger);
    w.SetTop(250);
    EXPECT_TRUE(eventually([&] { return w.Content()->mapToGlobal(QPoint(0, 0)) == QPoint(300, 250); }))
        << w.Content()->mapToGlobal(QPoint(0, 0)).y();
    EXPECT_TRUE(eventually([&] { return w.height() - 100 > barHeight; })) << w.height();
}

INSTANTIATE_TEST_SUITE_P(MenuBar, WindowX11Test, ::testing::Bool());

// Sets the window's _NET_FRAME_EXTENTS as a window manager does once it
// manages the window.
void tellFrameExtents(QWidget& w, const uint32_t (&leftRightTopBottom)[4])
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_connection_t* c = x11->connection();
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w.winId()), atom->atom, XCB_ATOM_CARDINAL, 32, 4,
                        leftRightTopBottom);
    xcb_flush(c);
    std::free(atom);
}

class WindowFitX11Test : public ::testing::Test {
protected:
    void TearDown() override
    {
        Window::DestroyAll();
        RunPendingEvents();
    }
    FakeScreen screen { QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800) };
    FakeFrameExtents extents;
};

// A window manager that tells a window's decoration only once the window is
// on the screen: the window, fitted without it, is fitted again then.
TEST_F(WindowFitX11Test, AWindowFittedBeforeTheDecorationWasKnownIsFittedAgainWhenItIs)
{
    extents.extents.reset();
    PlacedWindow& w = PlacedWindow::instance();
    w.SetLeft(300);
    w.SetTop(420); // its own bottom at the screen's
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    w.FitOnScreen();
    EXPECT_EQ(w.Top(), 420);

    extents.extents = QMargins(1, 20, 1, 1);
    tellFrameExtents(w, { 1, 1, 20, 1 });
    EXPECT_TRUE(eventually([&] { return w.Top() == 419; })) << w.Top();
    EXPECT_TRUE(eventually([&] { return w.Content()->mapToGlobal(QPoint(0, 0)) == QPoint(300, 419); }));
    EXPECT_EQ(w.Left(), 300);

    // Once fitted with it, later news of the decoration moves nothing.
    w.SetTop(440);
    tellFrameExtents(w, { 1, 1, 20, 1 });
    QTest::qWait(100);
    EXPECT_EQ(w.Top(), 440);
}

}
