// The room a monitor leaves to windows, from what the window manager and the
// docks publish, with one monitor or several: never more than the monitor
// less the docks' strips that lie on it; within that the window manager's
// per-monitor work areas first, else the one work area where it speaks of
// the monitor. And such an area in the program's scaled units.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/UsableArea.h"

namespace {

// A 1024 x 600 monitor left of a 1920 x 1080 one, on a root of 2944 x 1080.
const QSize kRoot(2944, 1080);
const QRect kSmall(0, 0, 1024, 600);
const QRect kLarge(1024, 0, 1920, 1080);

// A panel along the top of one monitor, thickness deep.
Strut topPanel(const QRect& monitor, int thickness)
{
    Strut s;
    s.top = monitor.top() + thickness;
    s.topStartX = monitor.left();
    s.topEndX = monitor.right();
    return s;
}

// A panel along the bottom of one monitor: its strut reaches up from the
// root's bottom edge.
Strut bottomPanel(const QRect& monitor, int thickness)
{
    Strut s;
    s.bottom = kRoot.height() - monitor.bottom() - 1 + thickness;
    s.bottomStartX = monitor.left();
    s.bottomEndX = monitor.right();
    return s;
}

Strut leftPanel(const QRect& monitor, int thickness)
{
    Strut s;
    s.left = monitor.left() + thickness;
    s.leftStartY = monitor.top();
    s.leftEndY = monitor.bottom();
    return s;
}

Strut rightPanel(const QRect& monitor, int thickness)
{
    Strut s;
    s.right = kRoot.width() - monitor.right() - 1 + thickness;
    s.rightStartY = monitor.top();
    s.rightEndY = monitor.bottom();
    return s;
}

struct AreaCase {
    const char* name;
    QRect monitor;
    Reservations reservations;
    QRect expected;
    QSize root = kRoot;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class UsableAreaTest : public ::testing::TestWithParam<AreaCase> { };

TEST_P(UsableAreaTest, IsTheMonitorsOwnRoom)
{
    const AreaCase& c = GetParam();
    EXPECT_EQ(UsableArea(c.monitor, c.root, c.reservations), c.expected);
}

Reservations gtk(std::vector<QRect> areas, std::vector<Strut> struts = {}, std::optional<QRect> work = {})
{
    Reservations r;
    r.monitorWorkAreas = std::move(areas);
    r.struts = std::move(struts);
    r.workArea = work;
    return r;
}

Reservations docks(std::vector<Strut> struts, std::optional<QRect> work = {})
{
    Reservations r;
    r.struts = std::move(struts);
    r.workArea = work;
    return r;
}

// One 1280 x 800 monitor, the whole root, with a panel along its top or
// bottom edge.
const QSize kOneRoot(1280, 800);
const QRect kOne(QPoint(0, 0), kOneRoot);

Strut wholeTop(int thickness)
{
    Strut s;
    s.top = thickness;
    s.topEndX = kOneRoot.width() - 1;
    return s;
}

Strut wholeBottom(int thickness)
{
    Strut s;
    s.bottom = thickness;
    s.bottomEndX = kOneRoot.width() - 1;
    return s;
}

Reservations onlyWorkArea(QRect work)
{
    Reservations r;
    r.workArea = work;
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsableAreaTest,
    ::testing::Values(
        // The window manager's own areas decide, in whatever order it lists
        // them, over the struts and the one work area.
        AreaCase { "WindowManagersAreaOfTheSmallMonitor", kSmall,
                   gtk({ QRect(1024, 0, 1920, 1080), QRect(0, 32, 1024, 568) }, { topPanel(kSmall, 24) },
                       QRect(0, 24, 2944, 1056)),
                   QRect(0, 32, 1024, 568) },
        AreaCase { "WindowManagersAreaOfTheLargeMonitor", kLarge,
                   gtk({ QRect(0, 32, 1024, 568), QRect(1024, 0, 1920, 1040) }), QRect(1024, 0, 1920, 1040) },
        // An area reaching beyond the monitor is kept to it.
        AreaCase { "WindowManagersAreaBeyondTheMonitor", kSmall, gtk({ QRect(0, 24, 2944, 1056) }),
                   QRect(0, 24, 1024, 576) },
        // Areas that lie on no part of the monitor say nothing of it: the
        // struts do.
        AreaCase { "WindowManagersAreasElsewhere", kSmall, gtk({ QRect(1024, 0, 1920, 1040) }, { topPanel(kSmall, 24) }),
                   QRect(0, 24, 1024, 576) },
        AreaCase { "EmptyListOfAreas", kSmall, gtk({}, { topPanel(kSmall, 24) }), QRect(0, 24, 1024, 576) },

        // The docks' struts: each takes its strip from the monitor it lies
        // on and nothing from the other.
        AreaCase { "TopPanelOnTheSmallMonitor", kSmall, docks({ topPanel(kSmall, 24) }, QRect(0, 24, 2944, 1056)),
                   QRect(0, 24, 1024, 576) },
        AreaCase { "TopPanelOnTheOtherMonitor", kLarge, docks({ topPanel(kSmall, 24) }, QRect(0, 24, 2944, 1056)),
                   kLarge },
        // Along the small monitor's bottom, which is not the root's: the
        // strut reaches over the space below the monitor.
        AreaCase { "BottomPanelOnTheSmallMonitor", kSmall, docks({ bottomPanel(kSmall, 30) }), QRect(0, 0, 1024, 570) },
        AreaCase { "BottomPanelOnTheSmallMonitorSeenFromTheLarge", kLarge, docks({ bottomPanel(kSmall, 30) }), kLarge },
        AreaCase { "BottomPanelOnTheLargeMonitor", kLarge, docks({ bottomPanel(kLarge, 40) }),
                   QRect(1024, 0, 1920, 1040) },
        AreaCase { "SidePanels", kLarge, docks({ rightPanel(kLarge, 48), leftPanel(kSmall, 36) }),
                   QRect(1024, 0, 1872, 1080) },
        AreaCase { "LeftPanelOfTheSmallMonitor", kSmall, docks({ leftPanel(kSmall, 36) }), QRect(36, 0, 988, 600) },
        // Panels on both monitors, each counted on its own.
        AreaCase { "PanelsOnBothMonitors", kLarge, docks({ topPanel(kSmall, 24), topPanel(kLarge, 28), bottomPanel(kLarge, 40) }),
                   QRect(1024, 28, 1920, 1012) },
        // The struts decide over the one work area, which spans both.
        AreaCase { "StrutsOverTheOneWorkArea", kLarge, docks({ topPanel(kSmall, 24) }, QRect(0, 24, 2944, 1056)),
                   kLarge },
        // A strip that would take the whole monitor belongs to a monitor
        // beyond it (here: a panel atop a monitor below this one).
        AreaCase { "StripOverTheWholeMonitor", QRect(0, 0, 1024, 600),
                   docks({ [] {
                       Strut s;
                       s.top = 624;
                       s.topStartX = 0;
                       s.topEndX = 1023;
                       return s;
                   }() }),
                   QRect(0, 0, 1024, 600) },

        // Only the one work area: within the monitor.
        AreaCase { "OnlyTheWorkArea", kSmall, onlyWorkArea(QRect(0, 24, 2944, 1056)), QRect(0, 24, 1024, 576) },
        AreaCase { "OnlyTheWorkAreaOnTheLargeMonitor", kLarge, onlyWorkArea(QRect(0, 24, 2944, 1056)),
                   QRect(1024, 24, 1920, 1056) },
        AreaCase { "WorkAreaOffTheMonitor", kSmall, onlyWorkArea(QRect(1024, 0, 1920, 1080)), kSmall },
        // Nothing said: the whole monitor.
        AreaCase { "NothingPublished", kLarge, Reservations {}, kLarge },

        // Areas a window manager that has gone left behind, naming both
        // monitors whole: a panel of today's takes its strip all the same.
        AreaCase { "LeftBehindAreasUnderAPanel", kSmall, gtk({ kSmall, kLarge }, { topPanel(kSmall, 24) }),
                   QRect(0, 24, 1024, 576) },
        AreaCase { "LeftBehindAreasOfTheOtherMonitor", kLarge, gtk({ kSmall, kLarge }, { topPanel(kSmall, 24) }),
                   kLarge },
        AreaCase { "LeftBehindAreasUnderPanelsOnBoth", kLarge,
                   gtk({ kSmall, kLarge }, { topPanel(kSmall, 24), bottomPanel(kLarge, 40) }),
                   QRect(1024, 0, 1920, 1040) },
        // An area wholly under a panel leaves what the panel leaves.
        AreaCase { "AreaWhollyUnderAPanel", kSmall, gtk({ QRect(0, 0, 1024, 24) }, { topPanel(kSmall, 24) }),
                   QRect(0, 24, 1024, 576) },

        // One monitor: the same rules.
        AreaCase { "OneMonitorWindowManagersArea", kOne, gtk({ QRect(0, 30, 1280, 770) }), QRect(0, 30, 1280, 770),
                   kOneRoot },
        AreaCase { "OneMonitorLeftBehindAreaUnderAPanel", kOne, gtk({ kOne }, { wholeTop(30) }),
                   QRect(0, 30, 1280, 770), kOneRoot },
        AreaCase { "OneMonitorLeftBehindWorkAreaOverAPanel", kOne, docks({ wholeBottom(40) }, kOne),
                   QRect(0, 0, 1280, 760), kOneRoot },
        // The window manager may keep more than the panels for itself.
        AreaCase { "OneMonitorWorkAreaWithinThePanels", kOne, docks({ wholeTop(30) }, QRect(10, 30, 1260, 770)),
                   QRect(10, 30, 1260, 770), kOneRoot },
        AreaCase { "OneMonitorOnlyTheWorkArea", kOne, onlyWorkArea(QRect(0, 0, 1280, 760)), QRect(0, 0, 1280, 760),
                   kOneRoot },
        AreaCase { "OneMonitorOnlyAPanel", kOne, docks({ wholeTop(30) }), QRect(0, 30, 1280, 770), kOneRoot }),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST(StrutTest, PartialStrutsAreTakenAsTheyAreAndOlderOnesSpanTheWholeEdge)
{
    // Left, right, top, bottom, then each strip's first and last pixel.
    const std::optional<Strut> partial
        = Strut::FromProperties({ 0, 0, 24, 0, 0, 0, 0, 0, 0, 1023, 0, 0 }, { 0, 0, 24, 0 }, kRoot);
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->Strips(kRoot)[2], QRect(0, 0, 1024, 24));
    EXPECT_TRUE(partial->Strips(kRoot)[0].isEmpty());

    const std::optional<Strut> whole = Strut::FromProperties({}, { 0, 0, 0, 30 }, kRoot);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->Strips(kRoot)[3], QRect(0, 1050, 2944, 30));
    EXPECT_EQ(UsableArea(kSmall, kRoot, docks({ *whole })), kSmall); // below the small monitor
    EXPECT_EQ(UsableArea(kLarge, kRoot, docks({ *whole })), QRect(1024, 0, 1920, 1050));

    // A right strut of the older kind.
    const std::optional<Strut> right = Strut::FromProperties({ 5 }, { 0, 40, 0, 0 }, kRoot);
    ASSERT_TRUE(right.has_value());
    EXPECT_EQ(right->Strips(kRoot)[1], QRect(2904, 0, 40, 1080));

    // No strut at all, or one that reserves nothing.
    EXPECT_FALSE(Strut::FromProperties({}, {}, kRoot).has_value());
    EXPECT_FALSE(Strut::FromProperties({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, {}, kRoot).has_value());
    // A strip whose end comes before its start covers nothing.
    const std::optional<Strut> backwards
        = Strut::FromProperties({ 0, 0, 24, 0, 0, 0, 0, 0, 900, 100, 0, 0 }, {}, kRoot);
    ASSERT_TRUE(backwards.has_value());
    EXPECT_EQ(UsableArea(kSmall, kRoot, docks({ *backwards })), kSmall);
}

struct ScaleCase {
    const char* name;
    QRect device;
    QPoint origin;
    double factor;
    QRect expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaledFromDeviceTest : public ::testing::TestWithParam<ScaleCase> { };

TEST_P(ScaledFromDeviceTest, LiesWithinTheDevicePixels)
{
    const ScaleCase& c = GetParam();
    const QRect scaled = ScaledFromDevice(c.device, c.origin, c.factor);
    EXPECT_EQ(scaled, c.expected);
    // Back in the display's pixels, as the toolkit places a window there:
    // within the area it came from.
    const auto device = [&](int v, int from) { return from + int(std::lround((v - from) * c.factor)); };
    if (c.factor > 0) {
        EXPECT_GE(device(scaled.left(), c.origin.x()), c.device.left());
        EXPECT_GE(device(scaled.top(), c.origin.y()), c.device.top());
        EXPECT_LE(device(scaled.x() + scaled.width(), c.origin.x()), c.device.x() + c.device.width());
        EXPECT_LE(device(scaled.y() + scaled.height(), c.origin.y()), c.device.y() + c.device.height());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaledFromDeviceTest,
    ::testing::Values(
        ScaleCase { "Unscaled", QRect(0, 24, 1024, 576), QPoint(0, 0), 1.0, QRect(0, 24, 1024, 576) },
        // The monitor's corner stays; what lies beyond it is scaled from it.
        ScaleCase { "DoubleOnTheRightMonitor", QRect(1024, 24, 1920, 1056), QPoint(1024, 0), 2.0,
                    QRect(1024, 12, 960, 528) },
        // 1366 x 768 at 1.25: 1092.8 x 614.4, the far edges taken inward.
        ScaleCase { "FractionalWholeScreen", QRect(0, 0, 1366, 768), QPoint(0, 0), 1.25, QRect(0, 0, 1092, 614) },
        ScaleCase { "FractionalBelowAPanel", QRect(0, 66, 1920, 1014), QPoint(0, 0), 1.5, QRect(0, 44, 1280, 676) },
        // 1024 at 1.5 is 682.67: 683 would reach half a pixel onto the
        // monitor beside it.
        ScaleCase { "FractionalSmallMonitor", QRect(0, 24, 1024, 576), QPoint(0, 0), 1.5, QRect(0, 16, 682, 384) },
        // A panel edge between two units: the area starts below it.
        ScaleCase { "FractionalPanelEdge", QRect(0, 25, 1024, 575), QPoint(0, 0), 1.5, QRect(0, 17, 682, 383) },
        ScaleCase { "FractionalOnTheRightMonitor", QRect(1024, 30, 1366, 738), QPoint(1024, 0), 1.25,
                    QRect(1024, 24, 1092, 590) },
        ScaleCase { "NoFactor", QRect(5, 6, 7, 8), QPoint(0, 0), 0.0, QRect(5, 6, 7, 8) }),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

} // namespace
