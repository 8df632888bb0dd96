// The windows that open in the main window's place (the three capture
// windows and Preferences) stand wholly on the screen, decoration and menu
// bar included, when the main window stands at its default place; a capture
// window that only the program moved there hands back the main window's own
// place.
#include <gtest/gtest.h>

#include "core/DefaultPosition.h"
#include "framework/PushButton.h"
#include "preferences/WindowP.h"
#include "support/FakeFrameExtents.h"
#include "support/MainwinFixture.h"

namespace {

struct ScreenCase {
    const char* name;
    QRect geometry;
    QRect available;
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class OnScreenTest : public MainwinFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override
    {
        screen.geometry = GetParam().geometry;
        screen.available = GetParam().available;
        MainwinFixture::SetUp();
    }
    QRect Frame(const Window& w) const { return w.geometry().marginsAdded(*extents.extents); }
    // Wholly inside the available area; one taller than the area at its
    // top, its title bar inside.
    ::testing::AssertionResult OnScreen(const Window& w) const
    {
        const QRect area = GetParam().available;
        const QRect frame = Frame(w);
        const bool inside = frame.height() <= area.height() ? area.contains(frame)
                                                            : frame.top() == area.top() && area.contains(frame.topLeft())
                                                                  && frame.left() >= area.left() && frame.right() <= area.right();
        if (inside)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "frame at " << frame.x() << "," << frame.y() << " size " << frame.width()
                                             << "x" << frame.height();
    }
    // Moved no further than it takes: where it was put, or up to the area's
    // bottom, or, taller than the area, to its top.
    ::testing::AssertionResult MovedJustEnough(const Window& w, QPoint place) const
    {
        const QRect area = GetParam().available;
        if (w.Left() == place.x() && w.Top() <= place.y()
            && (w.Top() == place.y() || Frame(w).bottom() == area.bottom() || Frame(w).top() == area.top()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << w.Left() << "," << w.Top();
    }

    FakeFrameExtents extents;
};

TEST_P(OnScreenTest, EveryWindowInTheMainWindowsDefaultPlaceStandsWhollyOnTheScreen)
{
    Window1& main = StartMain();
    const QPoint place(main.Left(), main.Top());
    ASSERT_EQ(place, DefaultMainWindowPosition(main));

    // Each picture button, released over its middle.
    const std::pair<Canvas*, int> buttons[] = { { &main.Canvas1, 70 }, { &main.Canvas2, 225 }, { &main.Canvas3, 380 } };
    for (const auto& [button, x] : buttons) {
        SCOPED_TRACE(button->Name().toStdString());
        main.SetLeft(place.x());
        main.SetTop(place.y());
        ReleaseAt(*button, x, 60);
        Window* capture = Window::Front();
        ASSERT_NE(capture, static_cast<Window*>(&main));
        EXPECT_TRUE(OnScreen(*capture));
        EXPECT_TRUE(MovedJustEnough(*capture, place));

        // Only the program moved it: the main window comes back where it
        // stood, not where the capture window was fitted.
        capture->Close();
        ProcessEvents();
        EXPECT_TRUE(main.Visible());
        EXPECT_EQ(QPoint(main.Left(), main.Top()), place);
    }

    main.SetLeft(place.x());
    main.SetTop(place.y());
    main._HelpPrefs_Action();
    WindowP& prefs = WindowP::instance();
    ASSERT_TRUE(prefs.Visible());
    EXPECT_TRUE(OnScreen(prefs));
    EXPECT_TRUE(MovedJustEnough(prefs, place));
    // Preferences hand nothing back.
    prefs.CloseButton1.Push();
    EXPECT_TRUE(main.Visible());
    EXPECT_EQ(QPoint(main.Left(), main.Top()), place);
}

INSTANTIATE_TEST_SUITE_P(Screens, OnScreenTest,
    ::testing::Values(ScreenCase { "Screen1280x800", QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800) },
                      ScreenCase { "Screen1920x1080WithAPanel", QRect(0, 0, 1920, 1080), QRect(0, 27, 1920, 1053) },
                      ScreenCase { "Screen1024x600", QRect(0, 0, 1024, 600), QRect(0, 0, 1024, 600) }),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}
