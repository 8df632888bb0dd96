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

// Monitors side by side, each at its place in the display's pixels and with
// its scale; the program counts each from its top-left corner in its units.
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

class DisplayPlaceTest : public ::testing::TestWithParam<HandOverCase> {
protected:
    DisplayPlaceTest() : monitors(*GetParam().monitors) { }
    void TearDown() override
    {
        Window::DestroyAll();
        RunPendingEvents();
    }
    ScaledMonitors monitors;
};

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
