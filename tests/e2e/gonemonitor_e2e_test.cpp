// Two real monitors (Xorg's dummy driver), the primary DUMMY0 1920 x 1080 at
// 0,0 and DUMMY1 1024 x 768 right of it, under openbox. The main window
// stands on DUMMY1 when that monitor is switched off (or first moved, then
// switched off) while the program runs: the window comes back wholly on the
// primary monitor, whether it is shown again after Preferences or restored
// at the next start, and Preferences opened at its place stands there too.
#include "e2e/Driver.h"

#include <utility>
#include <vector>

using e2e::ContentPoint;
using e2e::XWindow;

namespace {

const QRect kPrimary(0, 0, 1920, 1080);
const QRect kSecond(1920, 0, 1024, 768);
// Where the main window's frame is moved to, on DUMMY1.
const QPoint kOnSecond(2100, 200);

class GoneMonitorE2e : public ProgramTest {
protected:
    GoneMonitorE2e()
        : ProgramTest(e2e::Outputs { { { QStringLiteral("DUMMY0"), kPrimary, true },
                                       { QStringLiteral("DUMMY1"), kSecond, false } } })
    {
    }

    ::testing::AssertionResult WhollyOnThePrimary(const XWindow& w) const
    {
        if (w.viewable && w.frame.top() < w.client.top() && kPrimary.contains(w.frame))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << w.title.toStdString() << ": frame " << w.frame.x() << ","
                                             << w.frame.y() << " " << w.frame.width() << "x" << w.frame.height()
                                             << " not within the primary monitor";
    }

    // Moves a window's frame to place by its title bar.
    XWindow MoveTo(const XWindow& w, QPoint place)
    {
        desktop.DragTitleBar(w, place.x() - w.frame.x(), place.y() - w.frame.y());
        std::optional<XWindow> moved;
        EXPECT_TRUE(e2e::WaitUntil([&] {
            moved = desktop.Window(w.id);
            return moved && moved->frame.topLeft() == place;
        })) << "not moved to " << place.x() << "," << place.y();
        return moved.value_or(w);
    }

    // Starts the program and moves its main window onto DUMMY1.
    XWindow StartOnTheSecond()
    {
        const XWindow main = MoveTo(StartMain(), kOnSecond);
        EXPECT_TRUE(kSecond.contains(main.frame));
        return main;
    }

    XWindow OpenPreferences()
    {
        desktop.WaitForActiveWindowOf(quorvane.Pid());
        desktop.Key(QStringLiteral("ctrl+comma"));
        const std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
        EXPECT_TRUE(prefs.has_value()) << "Preferences did not open";
        return prefs.value_or(XWindow {});
    }

    // Brings Preferences, wherever the window manager left it once its
    // monitor went, to 300,100 as a user does (Alt and a drag on any part
    // of it that shows), closes it with its Close button and returns the
    // main window shown again.
    XWindow MovePreferencesAndClose(quint64 prefsId)
    {
        const std::optional<XWindow> prefs = desktop.Window(prefsId);
        EXPECT_TRUE(prefs.has_value());
        const QRect showing = prefs.value_or(XWindow {}).frame.intersected(kPrimary);
        EXPECT_FALSE(showing.isEmpty()) << "no part of Preferences shows";
        const QPoint grip = showing.center();
        const QPoint to = grip + QPoint(300, 100) - prefs->frame.topLeft();
        desktop.Run(QStringLiteral("xdotool"), { QStringLiteral("keydown"), QStringLiteral("alt") });
        desktop.Drag(grip, to);
        desktop.Run(QStringLiteral("xdotool"), { QStringLiteral("keyup"), QStringLiteral("alt") });
        std::optional<XWindow> moved;
        EXPECT_TRUE(e2e::WaitUntil([&] {
            moved = desktop.Window(prefsId);
            return moved && moved->frame.topLeft() == QPoint(300, 100);
        })) << "Preferences was not moved to 300,100";
        e2e::Pause(300);
        desktop.Click(ContentPoint(moved.value_or(XWindow {}), kPreferencesContentHeight, 340, 440)); // Close
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Preferences")));
        return WaitMain();
    }
};

// The changes made to DUMMY1 while Preferences stands on it, each one xrandr's
// arguments and the count of monitors after it.
struct MonitorChanges {
    const char* name;
    std::vector<std::pair<QStringList, int>> steps;
};
void PrintTo(const MonitorChanges& c, std::ostream* os) { *os << c.name; }

class MonitorChangedE2e : public GoneMonitorE2e, public ::testing::WithParamInterface<MonitorChanges> { };

TEST_P(MonitorChangedE2e, TheMainWindowShownAgainAfterPreferencesStandsOnThePrimary)
{
    StartOnTheSecond();
    const XWindow prefs = OpenPreferences();
    EXPECT_TRUE(kSecond.contains(prefs.frame));

    for (const auto& [args, monitors] : GetParam().steps) {
        ASSERT_TRUE(desktop.Xrandr(args, monitors)) << args.join(QLatin1Char(' ')).toStdString();
        e2e::Pause(500); // as a user takes in the change before the next
    }
    const XWindow main = MovePreferencesAndClose(prefs.id);
    EXPECT_TRUE(WhollyOnThePrimary(main));
    QuitWithCtrlQ();
}

const QStringList kOff { QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--off") };

INSTANTIATE_TEST_SUITE_P(Cases, MonitorChangedE2e,
    ::testing::Values(MonitorChanges { "SwitchedOff", { { kOff, 1 } } },
                      MonitorChanges { "MovedBelowThenSwitchedOff",
                                       { { { QStringLiteral("--output"), QStringLiteral("DUMMY1"),
                                             QStringLiteral("--pos"), QStringLiteral("0x1080") },
                                           2 },
                                         { kOff, 1 } } }),
    [](const ::testing::TestParamInfo<MonitorChanges>& info) { return std::string(info.param.name); });

// The place kept for the next start lies on the monitor that has gone.
TEST_F(GoneMonitorE2e, TheMainWindowKeptOnAMonitorSwitchedOffSinceStartsOnThePrimary)
{
    StartOnTheSecond();
    QuitWithCtrlQ();
    const QStringList stored = StoredMainWindowPlace();
    ASSERT_GE(stored.value(0).toInt(), kSecond.left()) << stored.join(QLatin1Char(',')).toStdString();

    ASSERT_TRUE(desktop.Xrandr(kOff, 1));
    EXPECT_TRUE(WhollyOnThePrimary(StartMain()));
    QuitWithCtrlQ();
}

// Preferences opens at the main window's kept place, which lies where the
// gone monitor was (or as little of it on the primary as the window
// manager leaves).
TEST_F(GoneMonitorE2e, PreferencesOpenedAfterTheMainWindowsMonitorWentStandsOnThePrimary)
{
    StartOnTheSecond();
    ASSERT_TRUE(desktop.Xrandr(kOff, 1));
    e2e::Pause(500);
    EXPECT_TRUE(WhollyOnThePrimary(OpenPreferences()));
}

} // namespace
