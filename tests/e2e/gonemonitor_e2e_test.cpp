// Real monitors (Xorg's dummy driver), the primary DUMMY0 1920 x 1080 at 0,0
// and DUMMY1 1024 x 768 right of it (and DUMMY2 below that), under openbox. The
// main window stands on DUMMY1 when that monitor is switched off (or first
// moved, then switched off) while the program runs: the window comes back
// wholly on the primary monitor, whether it is shown again after
// Preferences or restored at the next start, and Preferences opened at its
// place stands there too. Under openbox, metacity and xfwm4, the main window
// shown again after a monitor changed stands wholly on a monitor, its title
// bar and buttons with it, however the window manager left the window whose
// place it takes; a place the user chose partly off the monitors as they
// stand stays.
#include "e2e/Driver.h"

#include <QImage>
#include <csignal>
#include <tuple>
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
    // Besides the primary, DUMMY1, DUMMY2 ... at these places.
    explicit GoneMonitorE2e(e2e::WindowManager windowManager = e2e::WindowManager::Openbox,
                            const std::vector<QRect>& others = { kSecond })
        : ProgramTest(WithThePrimary(others), windowManager)
    {
    }

    static e2e::Outputs WithThePrimary(const std::vector<QRect>& others)
    {
        e2e::Outputs outputs { { { QStringLiteral("DUMMY0"), kPrimary, true } } };
        for (const QRect& other : others)
            outputs.outputs.push_back({ QStringLiteral("DUMMY%1").arg(outputs.outputs.size()), other, false });
        return outputs;
    }

    // The whole frame, the title bar above the window's own area, within
    // the monitor.
    static ::testing::AssertionResult WhollyOn(const XWindow& w, const QRect& monitor)
    {
        if (w.viewable && w.frame.top() < w.client.top() && monitor.contains(w.frame))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << w.title.toStdString() << ": frame " << w.frame.x() << ","
                                             << w.frame.y() << " " << w.frame.width() << "x" << w.frame.height()
                                             << " not within the monitor at " << monitor.x() << "," << monitor.y()
                                             << " " << monitor.width() << "x" << monitor.height();
    }
    static ::testing::AssertionResult WhollyOnThePrimary(const XWindow& w) { return WhollyOn(w, kPrimary); }

    // Waits until the window stands wholly on the monitor: a window manager
    // may place a window a moment after it shows, and one that tells a
    // window's decoration only once it shows has it fitted again then.
    ::testing::AssertionResult ComesWhollyOn(const XWindow& w, const QRect& monitor) const
    {
        std::optional<XWindow> now = w;
        e2e::WaitUntil([&] {
            now = desktop.Window(w.id);
            return now && WhollyOn(*now, monitor);
        });
        return WhollyOn(now.value_or(w), monitor);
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
        EXPECT_TRUE(desktop.KeyOnWindowOf(quorvane.Pid(), QStringLiteral("ctrl+comma")));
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

// ---- the main window shown again after a monitor changed, under three window managers

// DUMMY2 below DUMMY1.
const QRect kBelowTheSecond(1920, 768, 1024, 768);
// Where the main window's frame reaches from DUMMY1 into DUMMY2, its title
// bar on DUMMY1.
const QPoint kAcrossTheBottomOfTheSecond(2100, kSecond.bottom() - 120);
// DUMMY1 given a smaller mode.
const QRect kShrunk(1920, 0, 800, 600);
// DUMMY1 once the primary is switched off: xrandr brings the one monitor
// left to the screen's top-left corner.
const QRect kSecondAlone(0, 0, 1024, 768);

class ShownAfterMonitorChangeE2e;

struct ChangeCase {
    const char* name;
    std::vector<QRect> others; // DUMMY1 (and DUMMY2) at the start
    // What the user does, to the main window shown again.
    XWindow (ShownAfterMonitorChangeE2e::*steps)();
    QRect shownOn; // the monitor the main window must come back on
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

struct ManagerCase {
    const char* name;
    e2e::WindowManager windowManager;
};
void PrintTo(const ManagerCase& c, std::ostream* os) { *os << c.name; }

using ChangeParam = std::tuple<ChangeCase, ManagerCase>;

class ShownAfterMonitorChangeE2e : public GoneMonitorE2e, public ::testing::WithParamInterface<ChangeParam> {
protected:
    ShownAfterMonitorChangeE2e() : GoneMonitorE2e(std::get<1>(GetParam()).windowManager, std::get<0>(GetParam()).others)
    {
    }

    // Ctrl+W in the capture window titled title, once the window manager
    // has it in front; returns the main window shown again.
    XWindow CloseCaptureWindow(const QString& title)
    {
        EXPECT_EQ(desktop.VisibleWindowsTitled(title).size(), 1u) << title.toStdString();
        EXPECT_TRUE(KeyOnWindowTitled(title, QStringLiteral("ctrl+w")));
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), title));
        return WaitMain();
    }

public:
    // Quick shot open on DUMMY1, which is moved below the primary and then
    // switched off; Quick shot closed with Ctrl+W hands its place over.
    XWindow QuickShotOnAMonitorMovedThenSwitchedOff()
    {
        const XWindow main = MoveTo(StartMain(), kOnSecond);
        OpenCaptureWindow(main, 330, QStringLiteral("Quorvane: Quick shot"));
        EXPECT_TRUE(desktop.Xrandr({ QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--pos"),
                                     QStringLiteral("0x1080") },
                                   2));
        EXPECT_TRUE(desktop.Xrandr(kOff, 1));
        return CloseCaptureWindow(QStringLiteral("Quorvane: Quick shot"));
    }

    // The primary switched off during Partial shot's countdown of 5
    // seconds; Partial shot closed with Ctrl+W once its picture is saved.
    XWindow PrimaryOffDuringPartialShotsCountdown()
    {
        const XWindow main = StartMain();
        EXPECT_TRUE(WhollyOnThePrimary(main));
        const XWindow shot = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"));
        const auto at = [&](int x, int y) { return e2e::ContentPoint(shot, kPartialShotContentHeight, x, y); };
        desktop.Click(at(30, 520)); // "Delay", at its stored 5 seconds
        EXPECT_TRUE(WaitForStartEnabled(shot, kPartialShotContentHeight, 640)) << "Start was not enabled";
        desktop.Click(at(145, 640)); // Start
        const QString saved = home.DataFolder() + QStringLiteral("/My picture.png");
        EXPECT_TRUE(desktop.Xrandr({ QStringLiteral("--output"), QStringLiteral("DUMMY0"), QStringLiteral("--off") }, 1));
        // The whole screen, taken once the countdown ended: the one monitor
        // left is all of it.
        EXPECT_TRUE(e2e::WaitUntil([&] { return !QImage(saved).isNull(); }, 20000)) << "no picture saved";
        EXPECT_EQ(QImage(saved).size(), kSecondAlone.size()) << "taken before the primary went";
        return CloseCaptureWindow(QStringLiteral("Quorvane: Partial shot"));
    }

    // The main window across the bottom of DUMMY1, its title bar there,
    // reaching into DUMMY2 below it, when DUMMY1 is switched off (the
    // primary keeps the screen's top-left corner, so DUMMY2 stays where it
    // was); then shown again after Preferences (which opens fitted, its
    // Close button within reach).
    XWindow ItsMonitorWentWhileItReachedIntoTheOneBelow()
    {
        const XWindow main = MoveTo(StartMain(), kAcrossTheBottomOfTheSecond);
        EXPECT_GT(main.frame.bottom(), kSecond.bottom()) << "does not reach into the monitor below";
        EXPECT_TRUE(desktop.Xrandr(kOff, 2));
        return ThroughPreferencesOnTheOneBelow();
    }

    // The same, with the program busy (stopped) while the user drags the
    // main window there and DUMMY1 is switched off: when it goes on, it
    // hears of the move and of the monitor change at once, the move first.
    XWindow ItsMonitorWentRightAfterItWasDraggedThere()
    {
        const XWindow shown = StartMain();
        quorvane.Signal(SIGSTOP);
        const XWindow main = MoveTo(shown, kAcrossTheBottomOfTheSecond);
        EXPECT_GT(main.frame.bottom(), kSecond.bottom()) << "does not reach into the monitor below";
        EXPECT_TRUE(desktop.Xrandr(kOff, 2));
        quorvane.Signal(SIGCONT);
        return ThroughPreferencesOnTheOneBelow();
    }

    // Preferences opened over the main window, which reached from DUMMY1
    // (gone) into DUMMY2: it stands fitted on DUMMY2, its Close button
    // within reach; closed, it shows the main window again.
    XWindow ThroughPreferencesOnTheOneBelow()
    {
        const XWindow opened = OpenPreferences();
        EXPECT_TRUE(ComesWhollyOn(opened, kBelowTheSecond));
        const XWindow prefs = desktop.Window(opened.id).value_or(opened);
        desktop.Click(ContentPoint(prefs, kPreferencesContentHeight, 340, 440)); // Close
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Preferences")));
        return WaitMain();
    }

    // The main window low on DUMMY1, whose mode is made smaller while
    // Preferences stands in the main window's place, dragged onto the
    // primary by its title bar first; Preferences then closed there.
    XWindow ItsMonitorShrankWhileItWasHidden()
    {
        MoveTo(StartMain(), QPoint(2300, 520));
        const XWindow prefs = OpenPreferences();
        desktop.DragTitleBar(prefs, 300 - prefs.frame.x(), 100 - prefs.frame.y());
        std::optional<XWindow> moved;
        EXPECT_TRUE(e2e::WaitUntil([&] {
            moved = desktop.Window(prefs.id);
            return moved && WhollyOnThePrimary(*moved);
        })) << "Preferences, dragged from " << prefs.frame.x() << "," << prefs.frame.y() << ", stands at "
            << moved.value_or(prefs).frame.x() << "," << moved.value_or(prefs).frame.y();
        EXPECT_TRUE(desktop.SetOutputMode(QStringLiteral("DUMMY1"), kShrunk.size()));
        const XWindow there = desktop.Window(prefs.id).value_or(moved.value_or(prefs));
        desktop.Click(ContentPoint(there, kPreferencesContentHeight, 340, 440)); // Close
        EXPECT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Preferences")));
        return WaitMain();
    }
};

TEST_P(ShownAfterMonitorChangeE2e, TheMainWindowStandsWhollyOnAMonitor)
{
    const ChangeCase& c = std::get<0>(GetParam());
    const XWindow main = (this->*c.steps)();
    EXPECT_TRUE(ComesWhollyOn(main, c.shownOn));
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ShownAfterMonitorChangeE2e,
    ::testing::Combine(
        ::testing::Values(ChangeCase { "QuickShotMovedThenSwitchedOff", { kSecond },
                                       &ShownAfterMonitorChangeE2e::QuickShotOnAMonitorMovedThenSwitchedOff, kPrimary },
                          ChangeCase { "PrimaryOffDuringPartialShotsCountdown", { kSecond },
                                       &ShownAfterMonitorChangeE2e::PrimaryOffDuringPartialShotsCountdown, kSecondAlone },
                          ChangeCase { "ItsMonitorWentWhileItReachedBelow", { kSecond, kBelowTheSecond },
                                       &ShownAfterMonitorChangeE2e::ItsMonitorWentWhileItReachedIntoTheOneBelow,
                                       kBelowTheSecond },
                          ChangeCase { "ItsMonitorWentRightAfterItWasDraggedThere", { kSecond, kBelowTheSecond },
                                       &ShownAfterMonitorChangeE2e::ItsMonitorWentRightAfterItWasDraggedThere,
                                       kBelowTheSecond },
                          ChangeCase { "ItsMonitorShrankWhileItWasHidden", { kSecond },
                                       &ShownAfterMonitorChangeE2e::ItsMonitorShrankWhileItWasHidden, kShrunk }),
        ::testing::Values(ManagerCase { "openbox", e2e::WindowManager::Openbox },
                          ManagerCase { "metacity", e2e::WindowManager::Metacity },
                          ManagerCase { "xfwm4_compositing", e2e::WindowManager::Xfwm4Compositing })),
    [](const ::testing::TestParamInfo<ChangeParam>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// A place the user chose partly below the primary's bottom edge, on the
// monitors as they stand, stays through a Preferences round trip: with the
// monitors as they were at the start, and chosen after DUMMY1 (which no part
// of the window was on) went.
class UsersPlaceE2e : public GoneMonitorE2e, public ::testing::WithParamInterface<bool> { };

TEST_P(UsersPlaceE2e, PartlyOffTheScreenStaysWhereTheUserLeftIt)
{
    const bool secondWentFirst = GetParam();
    XWindow main = StartMain();
    if (secondWentFirst) {
        ASSERT_TRUE(desktop.Xrandr(kOff, 1));
    }
    const QPoint chosen(300, kPrimary.bottom() - 100);
    main = MoveTo(main, chosen);
    ASSERT_GT(main.frame.bottom(), kPrimary.bottom());
    const XWindow prefs = OpenPreferences();
    desktop.Click(ContentPoint(prefs, kPreferencesContentHeight, 340, 440)); // Close
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Preferences")));
    const XWindow shown = WaitMain();
    EXPECT_EQ(shown.frame.topLeft(), chosen) << "shown at " << shown.frame.x() << "," << shown.frame.y();
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(Monitors, UsersPlaceE2e, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "AfterTheSecondWent" : "AsTheyWere");
                         });

// The main window's monitor switched off while it stood on it: the window
// manager brings it onto the primary, and the user drags it from there to a
// place partly below the primary's bottom edge. That place is chosen on the
// monitors as they are now and stays through a Quick shot round trip.
TEST_F(GoneMonitorE2e, APlaceDraggedToAfterTheMonitorWentStaysThroughQuickShot)
{
    XWindow main = StartOnTheSecond();
    ASSERT_TRUE(desktop.Xrandr(kOff, 1));
    std::optional<XWindow> moved;
    ASSERT_TRUE(e2e::WaitUntil([&] {
        moved = desktop.Window(main.id);
        return moved && moved->frame.intersects(kPrimary) && moved->frame.topLeft() != kOnSecond;
    })) << "the window manager did not bring the main window onto the primary";
    // Dragged with Alt held by the part that shows (its title bar's middle
    // may not).
    const QPoint chosen(300, kPrimary.bottom() - 100);
    const QPoint grip = moved->frame.intersected(kPrimary).center();
    desktop.Run(QStringLiteral("xdotool"), { QStringLiteral("keydown"), QStringLiteral("alt") });
    desktop.Drag(grip, grip + chosen - moved->frame.topLeft());
    desktop.Run(QStringLiteral("xdotool"), { QStringLiteral("keyup"), QStringLiteral("alt") });
    ASSERT_TRUE(e2e::WaitUntil([&] {
        moved = desktop.Window(main.id);
        return moved && moved->frame.topLeft() == chosen;
    })) << "not dragged to " << chosen.x() << "," << chosen.y();
    main = *moved;
    ASSERT_GT(main.frame.bottom(), kPrimary.bottom());

    const XWindow quick = OpenCaptureWindow(main, 330, QStringLiteral("Quorvane: Quick shot"));
    ASSERT_TRUE(desktop.KeyOn(quick, QStringLiteral("ctrl+w")));
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot")));
    const XWindow shown = WaitMain();
    EXPECT_EQ(shown.frame.topLeft(), chosen) << "shown at " << shown.frame.x() << "," << shown.frame.y();
    QuitWithCtrlQ();
}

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
