// Two monitors of different scales, as a HiDPI laptop beside an ordinary
// monitor: the desktop scales the program by 2 on the left one and not on
// the right one (QT_SCREEN_SCALE_FACTORS by the monitors' names). A window
// moved from one to the other by its title bar keeps its size in the units
// of the monitor it comes to, and shows all of its content there: the
// main window's Quick shot button, at its place, opens Quick shot. The
// Preferences window opened on the unscaled monitor has its size there and
// is drawn whole, to its bottom-right corner.
#include "e2e/Driver.h"

#include <QImage>

using e2e::ContentPoint;
using e2e::XWindow;

namespace {

const QRect kLeft(0, 0, 1920, 1080);     // scale 2
const QRect kRight(1920, 0, 1280, 1024); // scale 1

class MixedScalesE2e : public ProgramTest {
protected:
    MixedScalesE2e()
        : ProgramTest(QStringLiteral("3200x1080x24"),
                      { { QStringLiteral("LEFT"), kLeft, true }, { QStringLiteral("RIGHT"), kRight, false } })
    {
        quorvane.SetEnv(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("LEFT=2;RIGHT=1"));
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
        desktop.Key(QStringLiteral("ctrl+comma"));
        const std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
        ASSERT_TRUE(prefs.has_value()) << "Preferences did not open";
        const XWindow settled = SettledOn(*prefs, kRight, 680, 1.0);
        EXPECT_TRUE(SizedFor(settled, 680, 1.0)) << run;
        e2e::Pause(300);
        EXPECT_TRUE(DrawnWhole(settled)) << run;
        desktop.Click(ContentPoint(settled, kPreferencesContentHeight, 340, 440)); // Close
        WaitMain();
        QuitWithCtrlQ();
    }
}

} // namespace
