// Two monitors of different scales, as a HiDPI laptop beside an ordinary
// monitor: the desktop scales the program by 2 on the left one and not on
// the right one (QT_SCREEN_SCALE_FACTORS by the monitors' names). A window
// moved from one to the other by its title bar keeps its size in the units
// of the monitor it comes to, and shows all of its content there: the
// main window's Quick shot button, at its place, opens Quick shot. The
// Preferences window opened on the unscaled monitor has its size there and
// is drawn whole, to its bottom-right corner. A main window standing across
// the boundary of the two monitors, at either pair of scales and whichever
// monitor holds its middle, opens each picture button's window from the
// button where it is drawn. A main window started with its place stored
// on either monitor opens wholly there. With its middle just beside the
// boundary, Folder shot opens at its height and it comes back where it
// stood, round after round; so it does after every window opened from it,
// with its middle 5 to 60 pixels either side of the boundary, also with the
// laptop right of, below or between ordinary monitors (where Preferences,
// wider and taller, lies over the monitor of the other scale and opens at
// the main window's place all the same), under xfwm4 too, and with Quick
// shot opened while the window manager is busy; dragged slowly across the
// boundary, it changes its size once.
#include "e2e/Driver.h"

#include <QImage>
#include <cmath>
#include <cstdlib>

using e2e::ContentPoint;
using e2e::WidthWatch;
using e2e::XWindow;

namespace {

// Two monitors side by side on one X screen, each with its scale.
struct TwoMonitors {
    const char* screen;
    QRect left;
    QRect right;
    bool leftPrimary;
    const char* factors; // QT_SCREEN_SCALE_FACTORS
};

// A HiDPI laptop (scaled by 2) beside an ordinary monitor.
const TwoMonitors kLaptopBeside { "3200x1080x24", QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), true,
                                  "LEFT=2;RIGHT=1" };
// An ordinary monitor beside a large primary one scaled by 1.5.
const TwoMonitors kBesideLarge { "4480x1440x24", QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440), false,
                                 "LEFT=1;RIGHT=1.5" };

class TwoScales : public ProgramTest {
protected:
    TwoScales(const TwoMonitors& monitors, e2e::WindowManager windowManager = e2e::WindowManager::Openbox)
        : ProgramTest(QString::fromLatin1(monitors.screen),
                      { { QStringLiteral("LEFT"), monitors.left, monitors.leftPrimary },
                        { QStringLiteral("RIGHT"), monitors.right, !monitors.leftPrimary } },
                      windowManager)
    {
        quorvane.SetEnv(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QString::fromLatin1(monitors.factors));
    }
    // The two monitors as the outputs of a graphics card (Xorg's dummy
    // driver), each with an output of its own: DUMMY0 on the left, DUMMY1
    // on the right. A window manager that counts only the monitors that
    // show an output (xfwm4) counts both.
    struct OnOutputs { };
    TwoScales(const TwoMonitors& monitors, e2e::WindowManager windowManager, OnOutputs)
        : ProgramTest(e2e::Outputs { { { QStringLiteral("DUMMY0"), monitors.left, monitors.leftPrimary },
                                       { QStringLiteral("DUMMY1"), monitors.right, !monitors.leftPrimary } } },
                      windowManager)
    {
        QString factors = QString::fromLatin1(monitors.factors);
        factors.replace(QStringLiteral("LEFT="), QStringLiteral("DUMMY0="))
            .replace(QStringLiteral("RIGHT="), QStringLiteral("DUMMY1="));
        quorvane.SetEnv(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), factors);
    }
    // Any outputs, with the scales of QT_SCREEN_SCALE_FACTORS by their names.
    TwoScales(const std::vector<e2e::Monitor>& outputs, const QString& factors, e2e::WindowManager windowManager)
        : ProgramTest(e2e::Outputs { outputs }, windowManager)
    {
        quorvane.SetEnv(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), factors);
    }

    // The window's own area has its content's size (and its menu bar's) in
    // the units of the monitor it stands on: exactly so wide.
    static ::testing::AssertionResult SizedFor(const XWindow& w, int width, double scale)
    {
        if (w.client.width() == qRound(width * scale))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << w.title.toStdString() << " is " << w.client.width() << "x"
                                             << w.client.height() << " on a monitor of scale " << scale
                                             << ", not " << qRound(width * scale) << " wide";
    }

    // Waits until the window stands wholly on the monitor and has its size
    // there (the toolkit resizes it once the window manager has moved it).
    XWindow SettledOn(const XWindow& moved, const QRect& monitor, int width, double scale)
    {
        XWindow w = moved;
        e2e::WaitUntil([&] {
            const std::optional<XWindow> now = desktop.Window(moved.id);
            if (!now)
                return false;
            w = *now;
            return monitor.contains(w.frame) && w.client.width() == qRound(width * scale);
        });
        return w;
    }

    // Drags the window by its title bar until its own area's left edge
    // stands at left on the screen (and its top at top, unless that is -1),
    // with its size in the units of the monitor of that scale that then
    // holds its middle (a pixel more where the window manager keeps to the
    // toolkit's size steps of 2 pixels, at a scale of 1.5). A window manager
    // that holds a window back at a monitor's edge gets another drag.
    XWindow MovedTo(const XWindow& moved, int left, int width, double scale, int top = -1)
    {
        XWindow w = moved;
        const auto there = [&] {
            const std::optional<XWindow> now = desktop.Window(moved.id);
            if (now)
                w = *now;
            return now && w.client.left() == left && (top < 0 || w.client.top() == top)
                && std::abs(w.client.width() - qRound(width * scale)) <= 1;
        };
        for (int drag = 0; drag < 3 && !there(); ++drag) {
            desktop.DragTitleBar(w, left - w.client.left(), top < 0 ? 0 : top - w.client.top());
            e2e::WaitUntil(there, 5000);
        }
        return w;
    }

    // Whether the window is drawn to its bottom-right corner: the last rows
    // and columns of its own area are not the black of what was never
    // painted.
    ::testing::AssertionResult DrawnWhole(const XWindow& w) const
    {
        const QImage corner = desktop.GrabRoot(QRect(w.client.right() - 7, w.client.bottom() - 7, 8, 8));
        if (corner.isNull())
            return ::testing::AssertionFailure() << "no picture of " << w.title.toStdString();
        for (int y = 0; y < corner.height(); ++y) {
            for (int x = 0; x < corner.width(); ++x) {
                if ((corner.pixel(x, y) & 0xffffff) == 0)
                    return ::testing::AssertionFailure() << w.title.toStdString() << " is black at its corner";
            }
        }
        return ::testing::AssertionSuccess();
    }
};

const QRect kLeft = kLaptopBeside.left;   // scale 2
const QRect kRight = kLaptopBeside.right; // scale 1

class MixedScalesE2e : public TwoScales {
protected:
    MixedScalesE2e() : TwoScales(kLaptopBeside) { }
};

TEST_F(MixedScalesE2e, TheMainWindowMovedToTheOtherScaleKeepsItsSizeInItsUnits)
{
    // On the right monitor (scale 1), then dragged onto the left one.
    StartMain();
    QuitWithCtrlQ();
    StoreMainWindowPlace(QStringLiteral("2300"), QStringLiteral("300"));
    XWindow main = StartMain();
    ASSERT_TRUE(kRight.contains(main.frame)) << main.frame.x() << "," << main.frame.y();
    EXPECT_TRUE(SizedFor(main, kMainWidth, 1.0));

    // Dragged onto a monitor, it takes its size in that monitor's units and
    // is drawn whole; its third picture button, where the scale puts it,
    // opens Quick shot.
    const auto dragOnto = [&](int dx, int dy, const QRect& monitor, double scale) {
        desktop.DragTitleBar(main, dx, dy);
        main = SettledOn(main, monitor, kMainWidth, scale);
        EXPECT_TRUE(SizedFor(main, kMainWidth, scale));
        EXPECT_TRUE(DrawnWhole(main));
        const XWindow quick = OpenCaptureWindow(main, 330, QStringLiteral("Quorvane: Quick shot"), scale);
        EXPECT_TRUE(quick.viewable);
        desktop.ClickCloseBox(quick);
        ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), quick.title));
        main = WaitMain();
    };
    dragOnto(-1900, 100, kLeft, 2.0);
    dragOnto(1700, 0, kRight, 1.0); // and back
    QuitWithCtrlQ();
}

TEST_F(MixedScalesE2e, PreferencesOpenedOnTheUnscaledMonitorIsDrawnWhole)
{
    // Made hidden at the start, on whichever monitor, and shown beside the
    // main window on the right monitor: time after time.
    StartMain();
    QuitWithCtrlQ();
    for (int run = 0; run < 3; ++run) {
        StoreMainWindowPlace(QStringLiteral("2300"), QStringLiteral("100"));
        const XWindow main = SettledOn(StartMain(), kRight, kMainWidth, 1.0);
        ASSERT_TRUE(kRight.contains(main.frame)) << run << ": " << main.frame.x() << "," << main.frame.y();
        ASSERT_TRUE(desktop.KeyOn(main, QStringLiteral("ctrl+comma")));
        const std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
        ASSERT_TRUE(prefs.has_value()) << "Preferences did not open";
        const XWindow settled = SettledOn(*prefs, kRight, 680, 1.0);
        EXPECT_TRUE(SizedFor(settled, 680, 1.0)) << run;
        EXPECT_TRUE(e2e::WaitUntil([&] { return bool(DrawnWhole(settled)); })) << run << ": " << DrawnWhole(settled).message();
        desktop.Click(ContentPoint(settled, kPreferencesContentHeight, 340, 440)); // Close
        WaitMain();
        QuitWithCtrlQ();
    }
}

// The main window standing across the boundary, its own area's left edge at
// left on the screen and its middle over the monitor of scale scale.
struct BoundaryCase {
    const char* name;
    const TwoMonitors* monitors;
    int left;
    double scale;
};

// The window managers it is seen under.
struct ManagerCase {
    const char* name;
    e2e::WindowManager windowManager;
};

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const ManagerCase& c, std::ostream* os) { *os << c.name; }

using AcrossParam = std::tuple<BoundaryCase, ManagerCase>;

class AcrossTheBoundaryE2e : public TwoScales, public ::testing::WithParamInterface<AcrossParam> {
protected:
    AcrossTheBoundaryE2e() : TwoScales(*Case().monitors, std::get<1>(GetParam()).windowManager) { }
    static const BoundaryCase& Case() { return std::get<0>(GetParam()); }
};

TEST_P(AcrossTheBoundaryE2e, EachPictureButtonOpensItsWindow)
{
    // Opened on the primary monitor, then moved across the boundary as the
    // user moves it, before each button is pressed.
    const TwoMonitors& monitors = *Case().monitors;
    XWindow main = StartMain();

    const struct {
        int buttonLeft;
        QString title;
    } buttons[] = { { 20, QStringLiteral("Quorvane: Folder shot") },
                    { 175, QStringLiteral("Quorvane: Partial shot") },
                    { 330, QStringLiteral("Quorvane: Quick shot") } };
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.title.toStdString());
        // Pressed once the window manager and the toolkit are done with the
        // drag: a window that came to a monitor of another scale takes its
        // size there late, and may be moved once more.
        main = AtRest(MovedTo(main, Case().left, kMainWidth, Case().scale));
        ASSERT_EQ(main.client.left(), Case().left);
        ASSERT_NEAR(main.client.width(), qRound(kMainWidth * Case().scale), 1);
        ASSERT_LT(main.client.left(), monitors.right.left());
        ASSERT_GT(main.client.right(), monitors.right.left());
        const XWindow opened = AtRest(OpenCaptureWindow(main, button.buttonLeft, button.title, Case().scale));
        ASSERT_TRUE(opened.viewable);
        // It takes the main window's place: at its height, where it fits
        // there on the monitor it comes to (it is moved onto that one, and
        // takes its size there).
        const QRect& comesTo = monitors.left.contains(opened.client.center()) ? monitors.left : monitors.right;
        if (main.client.top() + opened.client.height() <= comesTo.bottom() + 1) {
            EXPECT_NEAR(opened.client.top(), main.client.top(), 1) << "the main window stood at " << main.client.top();
        }
        // Closed from the keyboard: under xfwm4 on this server, a close
        // button over the monitor without an output of its own does not
        // always answer a click.
        ASSERT_TRUE(desktop.KeyOn(opened, QStringLiteral("alt+F4")));
        ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), opened.title));
        // The main window comes back at the height it stood at, where the
        // capture window was moved only by the program, as far as it took
        // to stand on the monitor (or taller than it, at its top); where the
        // window manager moved it on from there itself (as it moves a window
        // off a monitor it does not count), at the height it came to.
        const int above = opened.client.top() - opened.frame.top();
        const int below = opened.frame.bottom() - opened.client.bottom();
        int programTop = main.client.top();
        if (programTop + opened.client.height() + below > comesTo.bottom() + 1)
            programTop = std::max(comesTo.top() + above, comesTo.bottom() + 1 - below - opened.client.height());
        const int backTop = std::abs(opened.client.top() - programTop) <= 1 ? main.client.top() : opened.client.top();
        main = WaitMain();
        e2e::WaitUntil([&] {
            main = desktop.Window(main.id).value_or(main);
            return std::abs(main.client.top() - backTop) <= 1;
        }, 3000);
        EXPECT_NEAR(main.client.top(), backTop, 1);
    }
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(
    Placements, AcrossTheBoundaryE2e,
    ::testing::Combine(
        ::testing::Values(
            // 100 pixels over the left monitor (and the left end of the
            // Folder shot button with them), its middle over the right.
            BoundaryCase { "Right15_100OverLeft", &kBesideLarge, 1820, 1.5 },
            // The middle 60 pixels left of the boundary (902 wide)...
            BoundaryCase { "Left2_MiddleOnLeft", &kLaptopBeside, 1409, 2.0 },
            // ... and 60 pixels right of it (451 wide).
            BoundaryCase { "Left2_MiddleOnRight", &kLaptopBeside, 1755, 1.0 }),
        ::testing::Values(ManagerCase { "openbox", e2e::WindowManager::Openbox },
                          ManagerCase { "metacity", e2e::WindowManager::Metacity },
                          ManagerCase { "xfwm4_compositing", e2e::WindowManager::Xfwm4Compositing })),
    [](const ::testing::TestParamInfo<AcrossParam>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });


// The main window started with a place stored on one of the monitors: its
// place counted in that monitor's units (at its scale from the monitor's
// top-left corner), as the program stores the place it has at the quit.
// The monitors are a graphics card's outputs: xfwm4 does not count a
// monitor that shows no output (as `xrandr --setmonitor ... none` defines
// one on Xvfb) and moves every new window standing on it, whatever program
// it comes from, onto one it counts.
struct StoredCase {
    const char* name;
    const TwoMonitors* monitors;
    bool onLeft; // the monitor the place lies on
    int left;
    int top;
    double scale;
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

using StoredParam = std::tuple<StoredCase, ManagerCase>;

class StoredPlaceAtTwoScalesE2e : public TwoScales, public ::testing::WithParamInterface<StoredParam> {
protected:
    StoredPlaceAtTwoScalesE2e() : TwoScales(*Case().monitors, std::get<1>(GetParam()).windowManager, OnOutputs {}) { }
    static const StoredCase& Case() { return std::get<0>(GetParam()); }
};

TEST_P(StoredPlaceAtTwoScalesE2e, TheMainWindowOpensWhollyAtItsPlace)
{
    const StoredCase& c = Case();
    const QRect monitor = c.onLeft ? c.monitors->left : c.monitors->right;
    StartMain();
    QuitWithCtrlQ();
    StoreMainWindowPlace(QString::number(c.left), QString::number(c.top));

    // Where the place lies on the screen, in its pixels.
    const QPoint placed(monitor.left() + qRound((c.left - monitor.left()) * c.scale),
                        monitor.top() + qRound((c.top - monitor.top()) * c.scale));
    const XWindow main = AtRest(StartMain());
    EXPECT_TRUE(monitor.contains(main.frame)) << "frame at " << main.frame.x() << "," << main.frame.y() << " "
                                              << main.frame.width() << "x" << main.frame.height();
    EXPECT_NEAR(main.client.width(), qRound(kMainWidth * c.scale), 1);
    // Within a pixel, or two at a scale of 1.5, where the content's place
    // is rounded and the window manager keeps to the toolkit's size steps
    // of 2 pixels (the content is found from the window's bottom).
    const int slack = qFuzzyCompare(c.scale, std::round(c.scale)) ? 1 : 2;
    const QPoint content = ContentPoint(main, kMainContentHeight, 0, 0, c.scale);
    EXPECT_NEAR(content.x(), placed.x(), slack);
    EXPECT_NEAR(content.y(), placed.y(), slack);
    // The quit stores the place it was given.
    QuitWithCtrlQ();
    EXPECT_EQ(StoredMainWindowPlace(), QStringList({ QString::number(c.left), QString::number(c.top) }));
}

INSTANTIATE_TEST_SUITE_P(
    Places, StoredPlaceAtTwoScalesE2e,
    ::testing::Combine(
        ::testing::Values(StoredCase { "Left2_OnLeft", &kLaptopBeside, true, 150, 100, 2.0 },
                          StoredCase { "Left2_OnRight", &kLaptopBeside, false, 2300, 300, 1.0 },
                          StoredCase { "Right15_OnLeft", &kBesideLarge, true, 300, 200, 1.0 },
                          StoredCase { "Right15_OnRight", &kBesideLarge, false, 2400, 300, 1.5 }),
        ::testing::Values(ManagerCase { "openbox", e2e::WindowManager::Openbox },
                          ManagerCase { "metacity", e2e::WindowManager::Metacity },
                          ManagerCase { "xfwm4_compositing", e2e::WindowManager::Xfwm4Compositing })),
    [](const ::testing::TestParamInfo<StoredParam>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The main window with its middle 20 pixels beside the boundary, its own
// area's left edge at left on the screen and its size at scale there
// (reached by way of via first, where the window keeps the scale it comes
// with), high enough that Folder shot fits below. Folder shot fits at the
// main window's place on one monitor where folderFits; elsewhere it would
// stand across the boundary and is moved onto one monitor, and the main
// window comes back where it stood all the same.
struct HandOverCase {
    const char* name;
    const TwoMonitors* monitors;
    int via;
    double viaScale;
    int left;
    double scale;
    bool folderFits;
};

void PrintTo(const HandOverCase& c, std::ostream* os) { *os << c.name; }

// Metacity and xfwm4 put every window they take in (a window shown again
// is taken in anew) wholly onto one monitor until the user moves it
// themselves, whatever program it comes from; openbox leaves it where it is
// placed.
bool ShowsWindowsAcrossMonitors(e2e::WindowManager windowManager)
{
    return windowManager == e2e::WindowManager::Openbox;
}

using HandOverParam = std::tuple<HandOverCase, ManagerCase>;

class HandOverAtTwoScalesE2e : public TwoScales, public ::testing::WithParamInterface<HandOverParam> {
protected:
    HandOverAtTwoScalesE2e() : TwoScales(*Case().monitors, std::get<1>(GetParam()).windowManager, OnOutputs {}) { }
    static const HandOverCase& Case() { return std::get<0>(GetParam()); }
};

TEST_P(HandOverAtTwoScalesE2e, FolderShotOpensAtTheMainWindowsHeightAndTheMainWindowComesBack)
{
    const HandOverCase& c = Case();
    const TwoMonitors& monitors = *c.monitors;
    constexpr int kTop = 120;
    XWindow main = StartMain();
    if (c.via)
        main = MovedTo(main, c.via, kMainWidth, c.viaScale, kTop);
    main = MovedTo(main, c.left, kMainWidth, c.scale, kTop);
    ASSERT_EQ(main.client.left(), c.left);
    ASSERT_EQ(main.client.top(), kTop);
    ASSERT_NEAR(main.client.width(), qRound(kMainWidth * c.scale), 1);

    // Twice running: the second round starts where the first one ended.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const XWindow before = main;
        const XWindow folder
            = AtRest(OpenCaptureWindow(main, 20, QStringLiteral("Quorvane: Folder shot"), c.scale));
        ASSERT_TRUE(folder.viewable);
        EXPECT_NEAR(folder.client.top(), before.client.top(), 1);
        // Where the main window stands across the boundary, Folder shot is
        // moved onto one monitor.
        const bool mainAcross
            = before.client.left() < monitors.right.left() && before.client.right() >= monitors.right.left();
        if (c.folderFits || !mainAcross) {
            EXPECT_NEAR(folder.client.left(), before.client.left(), 1)
                << "Folder shot at " << folder.client.left() << ", the main window at " << before.client.left();
        }
        ASSERT_TRUE(desktop.KeyOn(folder, QStringLiteral("alt+F4")));
        ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), folder.title));

        // Back where it stood, at the scale it had: Folder shot was moved
        // only by the program. A window manager that takes a window shown
        // again wholly onto one monitor moves it from across the boundary
        // onto the one its middle lies over, at the same height.
        main = WaitMain();
        const QRect wanted = before.client;
        const bool where = !mainAcross || ShowsWindowsAcrossMonitors(std::get<1>(GetParam()).windowManager);
        const QRect& monitor = monitors.left.contains(wanted.center()) ? monitors.left : monitors.right;
        e2e::WaitUntil([&] {
            main = desktop.Window(main.id).value_or(main);
            return std::abs(main.client.top() - wanted.top()) <= 1
                && (where ? std::abs(main.client.left() - wanted.left()) <= 1 : monitor.contains(main.frame));
        }, 5000);
        main = AtRest(main);
        EXPECT_NEAR(main.client.top(), wanted.top(), 1);
        EXPECT_EQ(main.client.width(), before.client.width());
        if (where) {
            EXPECT_NEAR(main.client.left(), wanted.left(), 1);
        } else {
            EXPECT_TRUE(monitor.contains(main.frame)) << "frame at " << main.frame.x() << "," << main.frame.y();
        }
    }
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(
    Places, HandOverAtTwoScalesE2e,
    ::testing::Combine(
        ::testing::Values(
            // Over the monitor of scale 1.5, 677 wide: Folder shot, at scale
            // 1 where its middle lies, stands wholly left of the boundary.
            HandOverCase { "Right15_MiddleOnRight", &kBesideLarge, 0, 0.0, 1602, 1.5, true },
            // Over the left one, 451 wide (first wholly there).
            HandOverCase { "Right15_MiddleOnLeft", &kBesideLarge, 1300, 1.0, 1675, 1.0, false },
            // Over the left one of scale 2, 902 wide ...
            HandOverCase { "Left2_MiddleOnLeft", &kLaptopBeside, 0, 0.0, 1448, 2.0, false },
            // ... and over the right one, 451 wide.
            HandOverCase { "Left2_MiddleOnRight", &kLaptopBeside, 0, 0.0, 1715, 1.0, false }),
        ::testing::Values(ManagerCase { "openbox", e2e::WindowManager::Openbox },
                          ManagerCase { "metacity", e2e::WindowManager::Metacity },
                          ManagerCase { "xfwm4_compositing", e2e::WindowManager::Xfwm4Compositing })),
    [](const ::testing::TestParamInfo<HandOverParam>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The main window dragged slowly by its title bar from the unscaled monitor
// onto the one of scale 2 and back, as a hand does, the X server telling
// every size it takes on the way.
class DragAcrossTheBoundaryE2e : public TwoScales, public ::testing::WithParamInterface<ManagerCase> {
protected:
    DragAcrossTheBoundaryE2e() : TwoScales(kLaptopBeside, GetParam().windowManager, OnOutputs {}) { }
};

TEST_P(DragAcrossTheBoundaryE2e, TheWindowChangesItsSizeOnceWhereItsMiddleCrosses)
{
    StartMain();
    QuitWithCtrlQ();
    StoreMainWindowPlace(QStringLiteral("2000"), QStringLiteral("300"));
    XWindow main = AtRest(StartMain());
    ASSERT_TRUE(kRight.contains(main.frame)) << main.frame.x() << "," << main.frame.y();
    ASSERT_EQ(main.client.width(), kMainWidth);

    const struct {
        int dx;
        const QRect& monitor; // the one its middle comes to
        int width;
    } drags[] = { { -800, kLeft, 2 * kMainWidth }, { 800, kRight, kMainWidth } };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.dx);
        WidthWatch watch(desktop, main.id);
        ASSERT_TRUE(watch.Ready());
        const int from = main.client.width();
        desktop.SlowDragTitleBar(main, drag.dx, 0);
        EXPECT_TRUE(e2e::WaitUntil([&] { return watch.Widths().back() == drag.width; }))
            << "its width stays " << watch.Widths().back();
        main = AtRest(main);
        EXPECT_TRUE(drag.monitor.contains(main.client.center()))
            << "its middle at " << main.client.center().x() << "," << main.client.center().y();
        EXPECT_EQ(watch.Widths(), (std::vector<int> { from, drag.width }));
    }
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, DragAcrossTheBoundaryE2e,
                         ::testing::Values(ManagerCase { "openbox", e2e::WindowManager::Openbox },
                                           ManagerCase { "metacity", e2e::WindowManager::Metacity },
                                           ManagerCase { "xfwm4_compositing", e2e::WindowManager::Xfwm4Compositing }),
                         [](const ::testing::TestParamInfo<ManagerCase>& info) { return std::string(info.param.name); });


// A larger HiDPI laptop (2560x1600, scaled by 2) beside an ordinary monitor,
// as a user's desk has them.
const TwoMonitors kLargeLaptopBeside { "4480x1600x24", QRect(0, 0, 2560, 1600), QRect(2560, 0, 1920, 1080), true,
                                       "LEFT=2;RIGHT=1" };

// Monitors of a desk, each an output of Xorg's dummy driver (DUMMY0 the
// primary, DUMMY1 ...) at its scale.
struct Desk {
    std::vector<e2e::Monitor> outputs;
    std::vector<double> scales;

    QString Factors() const
    {
        QStringList factors;
        for (size_t i = 0; i < outputs.size(); ++i)
            factors << outputs[i].name + QLatin1Char('=') + QString::number(scales[i]);
        return factors.join(QLatin1Char(';'));
    }
    // The monitor that holds the whole of a frame (-1: none).
    int Holding(const QRect& frame) const
    {
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (outputs[i].rect.contains(frame))
                return int(i);
        }
        return -1;
    }
};

e2e::Monitor Output(int number, const QRect& rect)
{
    return e2e::Monitor { QStringLiteral("DUMMY%1").arg(number), rect, number == 0 };
}

// The laptop above beside its ordinary monitor on the right.
const Desk kLargeLaptopDesk { { Output(0, kLargeLaptopBeside.left), Output(1, kLargeLaptopBeside.right) }, { 2.0, 1.0 } };
// An ordinary monitor with the laptop on its right ...
const Desk kOrdinaryThenLaptop { { Output(0, QRect(0, 0, 1920, 1080)), Output(1, QRect(1920, 0, 2560, 1600)) },
                                 { 1.0, 2.0 } };
// ... or below it ...
const Desk kLaptopBelow { { Output(0, QRect(0, 0, 1920, 1080)), Output(1, QRect(0, 1080, 2560, 1600)) }, { 1.0, 2.0 } };
// ... or between two ordinary monitors.
const Desk kLaptopBetween { { Output(0, QRect(0, 0, 1920, 1080)), Output(1, QRect(1920, 0, 2560, 1600)),
                              Output(2, QRect(4480, 0, 1920, 1080)) },
                            { 1.0, 2.0, 1.0 } };
// A large monitor scaled by 1.5 with an ordinary one on its right.
const Desk kLargeThenOrdinary { { Output(0, QRect(0, 0, 2560, 1440)), Output(1, QRect(2560, 0, 1920, 1080)) },
                                { 1.5, 1.0 } };

// The main window with its middle a few pixels beside the boundary of two
// monitors of a desk (before: the left or upper one; after: the one right of
// or below it), at one of the two sizes it can have there: where its middle
// lies over one monitor but it was counted on the other, it keeps that
// one's scale until its middle would lie over the first at the first one's
// scale too.
struct NearCase {
    const char* name;
    int middle; // how far right of (or below) the boundary its middle stands (display pixels)
    double scale; // the scale it is counted at there
    const Desk* desk = &kLargeLaptopDesk;
    int before = 0;
    int after = 1;
    bool below = false; // the monitor after is below the one before

    QRect Before() const { return desk->outputs[size_t(before)].rect; }
    QRect After() const { return desk->outputs[size_t(after)].rect; }
    int Boundary() const { return below ? After().top() : After().left(); }
    // The one of the two monitors that has its scale.
    QRect CountedOn() const
    {
        return qFuzzyCompare(desk->scales[size_t(before)], scale) ? Before() : After();
    }
};

// The window opened from the main window at its place, and how. Quick shot
// also while the window manager is busy as it opens (every other time the
// program hears of all it did at once, the window on view by then).
enum class Opened { FolderShot, PartialShot, QuickShot, Preferences, QuickShotWhileTheWindowManagerIsBusy };
struct OpenedCase {
    const char* name;
    Opened window;
};

// Each window the main window's buttons and Preferences open.
const OpenedCase kEveryWindow[] = { { "FolderShot", Opened::FolderShot },
                                    { "PartialShot", Opened::PartialShot },
                                    { "QuickShot", Opened::QuickShot },
                                    { "Preferences", Opened::Preferences } };

void PrintTo(const NearCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const OpenedCase& c, std::ostream* os) { *os << c.name; }

using RoundParam = std::tuple<NearCase, OpenedCase, ManagerCase>;

class RoundTripAtTheBoundaryE2e : public TwoScales, public ::testing::WithParamInterface<RoundParam> {
protected:
    RoundTripAtTheBoundaryE2e()
        : TwoScales(Near().desk->outputs, Near().desk->Factors(), std::get<2>(GetParam()).windowManager)
    {
    }
    static const NearCase& Near() { return std::get<0>(GetParam()); }
    static const OpenedCase& Window() { return std::get<1>(GetParam()); }

    // The main window placed with its middle there: its own area's top-left
    // corner on the display. Beside the boundary of monitors side by side
    // it stands at kTop; beside that of monitors one above the other, at
    // kLeft.
    static constexpr int kTop = 60;
    static constexpr int kLeft = 301;
    static QPoint Placed(QSize size)
    {
        const NearCase& near = Near();
        if (near.below)
            return QPoint(kLeft, near.Boundary() + near.middle - size.height() / 2);
        return QPoint(near.Boundary() + near.middle - size.width() / 2, kTop);
    }
    // Wholly over the monitor of the scale it is to have, 300 pixels from
    // the boundary.
    static QPoint Over(QSize size)
    {
        const NearCase& near = Near();
        const bool after = near.CountedOn() == near.After();
        const int along = after ? near.Boundary() + 300 : near.Boundary() - 300 - (near.below ? size.height() : size.width());
        return near.below ? QPoint(kLeft, along) : QPoint(along, kTop);
    }

    // Where a frame comes to stand when it is moved just as far as it takes
    // to stand wholly on a monitor (at its top or left edge where it is
    // larger).
    static QPoint MovedOnto(const QRect& frame, const QRect& monitor)
    {
        const auto span = [](int start, int size, int from, int length) {
            return size >= length ? from : std::clamp(start, from, from + length - size);
        };
        return QPoint(span(frame.x(), frame.width(), monitor.x(), monitor.width()),
                      span(frame.y(), frame.height(), monitor.y(), monitor.height()));
    }

    // Whether the whole frame stands on one monitor.
    static ::testing::AssertionResult OnOneMonitor(const XWindow& w)
    {
        if (Near().desk->Holding(w.frame) >= 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << w.title.toStdString() << "'s frame at " << w.frame.x() << ","
                                             << w.frame.y() << " " << w.frame.width() << "x" << w.frame.height()
                                             << " is not on one monitor";
    }

    // Opens the window from the main window; its design width and content
    // height.
    XWindow Open(const XWindow& main, int* width, int* contentHeight)
    {
        static const struct {
            int buttonLeft;
            const char* title;
            int contentHeight;
        } buttons[] = { { 20, "Quorvane: Folder shot", kFolderShotContentHeight },
                        { 175, "Quorvane: Partial shot", kPartialShotContentHeight },
                        { 330, "Quorvane: Quick shot", kQuickContentHeight } };
        if (Window().window == Opened::Preferences) {
            *width = 680;
            *contentHeight = kPreferencesContentHeight;
            EXPECT_TRUE(desktop.KeyOnWindowOf(quorvane.Pid(), QStringLiteral("ctrl+comma")));
            const std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
            EXPECT_TRUE(prefs.has_value()) << "Preferences did not open";
            return prefs.value_or(XWindow {});
        }
        const bool busy = Window().window == Opened::QuickShotWhileTheWindowManagerIsBusy;
        const auto& button = buttons[busy ? int(Opened::QuickShot) : int(Window().window)];
        *width = 290;
        *contentHeight = button.contentHeight;
        // At the scale the main window has now: a window manager that took
        // it wholly onto the other monitor gave it that one's.
        const double scale = double(main.client.width()) / kMainWidth;
        if (busy) {
            return OpenCaptureWindowWhileTheWindowManagerIsBusy(main, button.buttonLeft,
                                                                QString::fromLatin1(button.title), scale,
                                                                m_busyOpenings++ % 2 == 1);
        }
        return OpenCaptureWindow(main, button.buttonLeft, QString::fromLatin1(button.title), scale);
    }
    int m_busyOpenings = 0;

    // Closes it as a user does: the capture windows from the keyboard,
    // Preferences with its Close button.
    void Close(const XWindow& opened, int width)
    {
        if (Window().window == Opened::Preferences) {
            const double scale = double(opened.client.width()) / width;
            desktop.Click(ContentPoint(opened, kPreferencesContentHeight, 340, 440, scale));
        } else {
            ASSERT_TRUE(desktop.KeyOn(opened, QStringLiteral("alt+F4")));
        }
        ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), opened.title))
            << opened.title.toStdString() << " did not close";
    }
};

TEST_P(RoundTripAtTheBoundaryE2e, TheWindowOpensOnAMonitorAndTheMainWindowComesBackWhereItStood)
{
    const NearCase& near = Near();
    const Desk& desk = *near.desk;
    // Dragged there as a user does: from the monitor it opens on where that
    // one has the scale it is to have, else from wholly over the other one
    // first.
    XWindow main = StartMain();
    const double opensAt = double(main.client.width()) / kMainWidth;
    const QSize size(qRound(kMainWidth * near.scale), qRound(main.client.height() / opensAt * near.scale));
    if (!qFuzzyCompare(opensAt, near.scale))
        main = MovedTo(main, Over(size).x(), kMainWidth, near.scale, Over(size).y());
    main = AtRest(MovedTo(main, Placed(size).x(), kMainWidth, near.scale, Placed(size).y()));
    ASSERT_EQ(main.client.topLeft(), Placed(size));
    // A pixel more where the window manager keeps to the toolkit's size
    // steps of 2 pixels, at a scale of 1.5.
    ASSERT_NEAR(main.client.width(), size.width(), 1);
    const int boundary = near.Boundary();
    const auto along = [&](const QPoint& p) { return near.below ? p.y() : p.x(); };
    const auto across = [&](const QPoint& p) { return near.below ? p.x() : p.y(); };
    ASSERT_NEAR(along(main.client.center()) + 1 - boundary, near.middle, 1);

    // Round after round, each starting where the last one ended. Where it
    // stood at a pixel a scale of 2 cannot count (an odd one), it may come
    // back at the next one, and stays there.
    const XWindow stood = main;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const XWindow before = main;
        int width = 0;
        int contentHeight = 0;
        const XWindow opened = AtRest(Open(main, &width, &contentHeight));
        ASSERT_TRUE(opened.viewable);
        // Wholly on one monitor, at its size there, at the main window's
        // place, moved from there no further than it takes to stand on that
        // monitor.
        EXPECT_TRUE(OnOneMonitor(opened));
        const int monitor = std::max(0, desk.Holding(opened.frame));
        const QRect on = desk.outputs[size_t(monitor)].rect;
        // At a scale of 1.5 a pixel wider where the window manager keeps to
        // the toolkit's size steps of 2 pixels; placed within a pixel, or two
        // there, where the program counts the monitor's edge and the
        // decoration in its own, rounded pixels.
        const double onScale = desk.scales[size_t(monitor)];
        const int slack = qFuzzyCompare(onScale, std::round(onScale)) ? 1 : 2;
        EXPECT_NEAR(opened.client.width(), qRound(width * onScale), slack - 1);
        const QPoint decoration = opened.client.topLeft() - opened.frame.topLeft();
        const QPoint fitted = MovedOnto(QRect(before.client.topLeft() - decoration, opened.frame.size()), on) + decoration;
        EXPECT_NEAR(opened.client.left(), fitted.x(), slack)
            << opened.title.toStdString() << ", the main window at " << before.client.left() << "," << before.client.top();
        EXPECT_NEAR(opened.client.top(), fitted.y(), slack)
            << opened.title.toStdString() << ", the main window at " << before.client.left() << "," << before.client.top();
        ASSERT_NO_FATAL_FAILURE(Close(opened, width));

        // The main window back where it stood, at its size. A window manager
        // that takes a window shown again wholly onto one monitor moves it
        // from across the boundary onto one, along the boundary no further,
        // where it has its size in that monitor's units and stays wholly.
        main = WaitMain();
        const bool acrossTheBoundary = along(stood.client.topLeft()) < boundary && along(stood.client.bottomRight()) >= boundary;
        const bool where = !acrossTheBoundary || ShowsWindowsAcrossMonitors(std::get<2>(GetParam()).windowManager);
        const auto back = [&] {
            if (std::abs(across(main.client.topLeft()) - across(stood.client.topLeft())) > 1)
                return false;
            if (where)
                return main.client.size() == stood.client.size()
                    && std::abs(along(main.client.topLeft()) - along(stood.client.topLeft())) <= 1;
            const int holding = desk.Holding(main.frame);
            return holding >= 0 && main.client.width() == qRound(kMainWidth * desk.scales[size_t(holding)]);
        };
        e2e::WaitUntil([&] {
            main = desktop.Window(main.id).value_or(main);
            return back();
        }, 5000);
        main = AtRest(main);
        EXPECT_TRUE(back()) << "the main window at " << main.client.x() << "," << main.client.y() << " "
                            << main.client.width() << "x" << main.client.height() << ", it stood at "
                            << stood.client.x() << "," << stood.client.y() << " " << stood.client.width() << "x"
                            << stood.client.height();
        if (round > 0) {
            EXPECT_EQ(main.client, before.client) << "it moved again";
        }
    }
    // The quit stores the place it stands at: its content's top-left
    // corner, counted on the monitor it is counted on (the one it stands
    // on wholly, else the one of its scale beside the boundary).
    const double scale = double(main.client.width()) / kMainWidth;
    const int holding = desk.Holding(main.frame);
    const QRect countedOn = holding >= 0 ? desk.outputs[size_t(holding)].rect : near.CountedOn();
    const QPoint content = ContentPoint(main, kMainContentHeight, 0, 0, scale);
    const QPoint stored(countedOn.left() + qRound((content.x() - countedOn.left()) / scale),
                        countedOn.top() + qRound((content.y() - countedOn.top()) / scale));
    QuitWithCtrlQ();
    const QStringList place = StoredMainWindowPlace();
    ASSERT_EQ(place.size(), 2);
    EXPECT_NEAR(place.at(0).toInt(), stored.x(), 1);
    EXPECT_NEAR(place.at(1).toInt(), stored.y(), 1);
}

std::string RoundName(const ::testing::TestParamInfo<RoundParam>& info)
{
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_"
        + std::get<2>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Near, RoundTripAtTheBoundaryE2e,
    ::testing::Combine(
        ::testing::Values(NearCase { "Left5_Wide", -5, 2.0 }, NearCase { "Left20_Wide", -20, 2.0 },
                          NearCase { "Left60_Wide", -60, 2.0 }, NearCase { "Left5_Narrow", -5, 1.0 },
                          NearCase { "Left20_Narrow", -20, 1.0 }, NearCase { "Left60_Narrow", -60, 1.0 },
                          NearCase { "Right5_Wide", 5, 2.0 }, NearCase { "Right20_Wide", 20, 2.0 },
                          NearCase { "Right60_Wide", 60, 2.0 }, NearCase { "Right5_Narrow", 5, 1.0 },
                          NearCase { "Right20_Narrow", 20, 1.0 }, NearCase { "Right60_Narrow", 60, 1.0 }),
        ::testing::ValuesIn(kEveryWindow),
        ::testing::Values(ManagerCase { "openbox", e2e::WindowManager::Openbox })),
    RoundName);

INSTANTIATE_TEST_SUITE_P(
    NearUnderMetacity, RoundTripAtTheBoundaryE2e,
    ::testing::Combine(::testing::Values(NearCase { "Left20_Wide", -20, 2.0 }, NearCase { "Left20_Narrow", -20, 1.0 }),
                       ::testing::ValuesIn(kEveryWindow),
                       ::testing::Values(ManagerCase { "metacity", e2e::WindowManager::Metacity })),
    RoundName);

// Every window opened from each side of the boundary, and from beside both
// boundaries of a laptop between two monitors, where Preferences (wider and
// taller than the main window) lies over the monitor of the other scale.
INSTANTIATE_TEST_SUITE_P(
    Desks, RoundTripAtTheBoundaryE2e,
    ::testing::Combine(
        ::testing::Values(NearCase { "LaptopRight_Left20_Narrow", -20, 1.0, &kOrdinaryThenLaptop },
                          NearCase { "LaptopRight_Right20_Wide", 20, 2.0, &kOrdinaryThenLaptop },
                          NearCase { "LaptopBelow_Above20_Narrow", -20, 1.0, &kLaptopBelow, 0, 1, true },
                          NearCase { "LaptopBelow_Below20_Wide", 20, 2.0, &kLaptopBelow, 0, 1, true },
                          NearCase { "LaptopBetween_Left20_Narrow", -20, 1.0, &kLaptopBetween },
                          NearCase { "LaptopBetween_Left20_Wide", -20, 2.0, &kLaptopBetween, 1, 2 },
                          NearCase { "LaptopBetween_Right20_Narrow", 20, 1.0, &kLaptopBetween, 1, 2 }),
        ::testing::ValuesIn(kEveryWindow),
        ::testing::Values(ManagerCase { "openbox", e2e::WindowManager::Openbox })),
    RoundName);

INSTANTIATE_TEST_SUITE_P(
    DesksUnderMetacity, RoundTripAtTheBoundaryE2e,
    ::testing::Combine(::testing::Values(NearCase { "LaptopRight_Left20_Narrow", -20, 1.0, &kOrdinaryThenLaptop },
                                         NearCase { "LaptopBelow_Above20_Narrow", -20, 1.0, &kLaptopBelow, 0, 1, true }),
                       ::testing::Values(OpenedCase { "Preferences", Opened::Preferences }),
                       ::testing::Values(ManagerCase { "metacity", e2e::WindowManager::Metacity })),
    RoundName);

// Quick shot opened while the window manager is busy, under each window
// manager: where the window manager puts it is not a place the user chose.
INSTANTIATE_TEST_SUITE_P(
    BusyWindowManager, RoundTripAtTheBoundaryE2e,
    ::testing::Combine(::testing::Values(NearCase { "Left20_Narrow", -20, 1.0 },
                                         NearCase { "LargeLeft_Right20_Wide", 20, 1.5, &kLargeThenOrdinary },
                                         NearCase { "LaptopBelow_Above20_Narrow", -20, 1.0, &kLaptopBelow, 0, 1, true }),
                       ::testing::Values(OpenedCase { "QuickShotWhileTheWindowManagerIsBusy",
                                                      Opened::QuickShotWhileTheWindowManagerIsBusy }),
                       ::testing::Values(ManagerCase { "openbox", e2e::WindowManager::Openbox },
                                         ManagerCase { "metacity", e2e::WindowManager::Metacity },
                                         ManagerCase { "xfwm4", e2e::WindowManager::Xfwm4 },
                                         ManagerCase { "xfwm4_compositing", e2e::WindowManager::Xfwm4Compositing })),
    RoundName);

// Under xfwm4, which moves a window it takes in across the boundary wholly
// onto one monitor: beside the boundary of each pair of scales.
INSTANTIATE_TEST_SUITE_P(
    NearUnderXfwm4, RoundTripAtTheBoundaryE2e,
    ::testing::Combine(::testing::Values(NearCase { "Left20_Wide", -20, 2.0 }, NearCase { "Left20_Narrow", -20, 1.0 },
                                         NearCase { "LargeLeft_Right20_Wide", 20, 1.5, &kLargeThenOrdinary },
                                         NearCase { "LaptopBelow_Above20_Narrow", -20, 1.0, &kLaptopBelow, 0, 1, true }),
                       ::testing::ValuesIn(kEveryWindow),
                       ::testing::Values(ManagerCase { "xfwm4", e2e::WindowManager::Xfwm4 },
                                         ManagerCase { "xfwm4_compositing", e2e::WindowManager::Xfwm4Compositing })),
    RoundName);

} // namespace
