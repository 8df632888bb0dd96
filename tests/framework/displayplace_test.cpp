// A place handed from one window to another of a different width, on two
// monitors of different scales: Left and Top count a window's place on the
// monitor that holds its middle, so the narrow window takes the numbers that
// put its top-left corner on the wide one's pixel of the display, and the
// wide one, given the narrow one's place back, stands where it stood.
#include <gtest/gtest.h>

#include <vector>

#include "framework/Screen.h"
#include "framework/Window.h"
#include "UiFakes.h"

namespace {

// Monitors side by side (or one above another), each at its place in the
// display's pixels and with its scale; the program counts each from its
// top-left corner in its units.
class ScaledMonitors : public ScreenSource {
public:
    struct Monitor {
        QRect pixels;
        double scale;
    };
    explicit ScaledMonitors(std::vector<Monitor> monitors) : m_monitors(std::move(monitors)), m_scope(this) { }
    int Count() override { return int(m_monitors.size()); }
    QRect Geometry(int index) override
    {
        const Monitor& m = m_monitors.at(index);
        return QRect(m.pixels.topLeft(),
                     QSize(qRound(m.pixels.width() / m.scale), qRound(m.pixels.height() / m.scale)));
    }
    QRect AvailableGeometry(int index) override { return Geometry(index); }
    QRect PixelGeometry(int index) override { return m_monitors.at(index).pixels; }
    double Scale(int index) override { return m_monitors.at(index).scale; }

private:
    std::vector<Monitor> m_monitors;
    ScopedFake<ScreenSource> m_scope;
};

// A HiDPI laptop (2) beside an ordinary monitor, and an ordinary monitor
// beside a large one scaled by 1.5; and two of one scale.
const std::vector<ScaledMonitors::Monitor> kLaptopBeside { { QRect(0, 0, 1920, 1080), 2.0 },
                                                           { QRect(1920, 0, 1280, 1024), 1.0 } };
const std::vector<ScaledMonitors::Monitor> kBesideLarge { { QRect(0, 0, 1920, 1080), 1.0 },
                                                          { QRect(1920, 0, 2560, 1440), 1.5 } };
const std::vector<ScaledMonitors::Monitor> kOneScale { { QRect(0, 0, 1920, 1080), 1.0 },
                                                       { QRect(1920, 0, 1280, 1024), 1.0 } };

struct HandOverCase {
    const char* name;
    const std::vector<ScaledMonitors::Monitor>* monitors;
    // The wide window's top-left corner on the display, and the monitor it
    // is counted on (the one its middle lies over at its scale).
    QPoint corner;
    int countedOn;
};
void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

// Windows on the monitors of the case, all gone after each test.
template <class Case>
class OnMonitorsTest : public ::testing::TestWithParam<Case> {
protected:
    OnMonitorsTest() : monitors(*this->GetParam().monitors) { }
    void TearDown() override
    {
        Window::DestroyAll();
        RunPendingEvents();
    }
    ScaledMonitors monitors;
};

using DisplayPlaceTest = OnMonitorsTest<HandOverCase>;

TEST_P(DisplayPlaceTest, TheNarrowWindowTakesTheWideOnesCornerAndGivesItBack)
{
    const HandOverCase& c = GetParam();
    auto* wide = new Window;
    wide->SetSize(451, 160);
    const QPoint place = Screen(c.countedOn).FromDisplay(c.corner);
    wide->SetLeft(place.x());
    wide->SetTop(place.y());
    ASSERT_EQ(wide->CornerOnDisplay(), c.corner);

    // Twice running: each round starts where the last one ended.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* narrow = new Window;
        narrow->SetSize(290, 380);
        const QPoint taken = narrow->PlaceOnDisplayOf(*wide, *wide);
        narrow->SetTop(taken.y());
        narrow->SetLeft(taken.x());
        EXPECT_NEAR(narrow->CornerOnDisplay().x(), c.corner.x(), 1);
        EXPECT_NEAR(narrow->CornerOnDisplay().y(), c.corner.y(), 1);

        const QPoint back = wide->PlaceOnDisplayOf(*narrow, *wide);
        EXPECT_EQ(back, place);
        wide->SetLeft(back.x());
        wide->SetTop(back.y());
        EXPECT_EQ(wide->CornerOnDisplay(), c.corner);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayPlaceTest,
    ::testing::Values(
        // The wide window's middle 20 pixels either side of the boundary.
        HandOverCase { "Left2_MiddleOnLeft", &kLaptopBeside, QPoint(1448, 400), 0 },
        HandOverCase { "Left2_MiddleOnRight", &kLaptopBeside, QPoint(1715, 401), 1 },
        HandOverCase { "Right15_MiddleOnLeft", &kBesideLarge, QPoint(1675, 501), 0 },
        HandOverCase { "Right15_MiddleOnRight", &kBesideLarge, QPoint(1602, 501), 1 },
        // Wholly on the scaled monitor, away from the boundary.
        HandOverCase { "Right15_OnRight", &kBesideLarge, QPoint(2700, 300), 1 },
        HandOverCase { "OneScale_Across", &kOneScale, QPoint(1700, 301), 1 }),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

// A window larger than the one whose place it opens at (Preferences at the
// main window's), where its middle comes to lie over a monitor of another
// scale: it opens at the same pixel of the display, moved only as far as it
// takes to stand wholly on one monitor.
const std::vector<ScaledMonitors::Monitor> kOneBesideTwo { { QRect(0, 0, 1920, 1080), 1.0 },
                                                           { QRect(1920, 0, 2560, 1600), 2.0 } };
const std::vector<ScaledMonitors::Monitor> kOneAboveTwo { { QRect(0, 0, 1920, 1080), 1.0 },
                                                          { QRect(0, 1080, 2560, 1600), 2.0 } };
const std::vector<ScaledMonitors::Monitor> kOneTwoOne { { QRect(0, 0, 1920, 1080), 1.0 },
                                                        { QRect(1920, 0, 2560, 1600), 2.0 },
                                                        { QRect(4480, 0, 1920, 1080), 1.0 } };

struct OpenAtCase {
    const char* name;
    const std::vector<ScaledMonitors::Monitor>* monitors;
    // The small window's top-left corner on the display, counted on
    // monitor 0 (at scale 1); where the large one's comes to stand.
    QPoint corner;
    QPoint opensAt;
};
void PrintTo(const OpenAtCase& c, std::ostream* os) { *os << c.name; }

using OpenAtPlaceTest = OnMonitorsTest<OpenAtCase>;

TEST_P(OpenAtPlaceTest, TheLargerWindowOpensAtTheSmallOnesPixelFittedOnOneMonitor)
{
    const OpenAtCase& c = GetParam();
    auto* small = new Window;
    small->SetSize(451, 160);
    small->SetLeft(c.corner.x());
    small->SetTop(c.corner.y());
    ASSERT_EQ(small->CornerOnDisplay(), c.corner);
    auto* large = new Window;
    large->SetSize(680, 480);
    large->OpenAtPlaceOf(*small, small->Left(), small->Top());
    EXPECT_NEAR(large->CornerOnDisplay().x(), c.opensAt.x(), 1);
    EXPECT_NEAR(large->CornerOnDisplay().y(), c.opensAt.y(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenAtPlaceTest,
    ::testing::Values(
        // Its middle 20 pixels left of the boundary: the large one's lies
        // over the monitor of scale 2, onto which it is moved at the small
        // one's height.
        OpenAtCase { "OneBesideTwo", &kOneBesideTwo, QPoint(1675, 301), QPoint(1920, 301) },
        OpenAtCase { "OneTwoOne", &kOneTwoOne, QPoint(1675, 120), QPoint(1920, 120) },
        // Low on the upper monitor: the large one is moved down onto the
        // one of scale 2 below, at the small one's left.
        OpenAtCase { "OneAboveTwo", &kOneAboveTwo, QPoint(301, 900), QPoint(301, 1080) },
        // Where it fits at its own scale, it stays there.
        OpenAtCase { "OneBesideTwo_Fits", &kOneBesideTwo, QPoint(900, 301), QPoint(900, 301) }),
    [](const ::testing::TestParamInfo<OpenAtCase>& info) { return std::string(info.param.name); });

TEST(DisplayPlaceOneScaleTest, TheNumbersAreHandedOverAsTheyAre)
{
    // Monitors of one scale: Top and Left themselves, wherever they are.
    ScaledMonitors monitors(kOneScale);
    auto* wide = new Window;
    wide->SetSize(451, 160);
    auto* narrow = new Window;
    narrow->SetSize(290, 380);
    for (const QPoint& place : { QPoint(1700, 300), QPoint(-40, 1200), QPoint(5000, 7) }) {
        wide->SetLeft(place.x());
        wide->SetTop(place.y());
        EXPECT_EQ(narrow->PlaceOnDisplayOf(*wide, *wide), place);
    }
    Window::DestroyAll();
    RunPendingEvents();
}

} // namespace
