// Two monitors on one X screen: a 1024 x 600 one left of a 1920 x 1080
// primary one, with a panel of the test's own along the top of the small
// one. Every window opened on the small monitor stands below its panel,
// whatever work areas a window manager gone since left behind; one on the
// large monitor is not moved by it. A capture of the screen is the
// primary monitor's picture, and Partial shot's defaults cut all of it.
#include "e2e/Driver.h"

#include <QImage>

using e2e::ContentPoint;
using e2e::Desktop;
using e2e::XWindow;

namespace {

const QRect kSmall(0, 0, 1024, 600);
const QRect kLarge(1024, 0, 1920, 1080);
constexpr int kPanel = 24;

struct ScaleCase {
    const char* name;
    double scale; // QT_SCALE_FACTOR
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class MonitorsE2e : public ProgramTest, public ::testing::WithParamInterface<ScaleCase> {
protected:
    MonitorsE2e()
        : ProgramTest(QStringLiteral("2944x1080x24"),
                      { { QStringLiteral("small"), kSmall, false }, { QStringLiteral("large"), kLarge, true } })
    {
        if (Scale() != 1.0)
            quorvane.SetEnv(QStringLiteral("QT_SCALE_FACTOR"), QString::number(Scale()));
    }

    static double Scale() { return GetParam().scale; }
    // Where the program's sizes are scaled by a fraction, a pixel either way
    // of an edge it was moved to.
    static int Slack() { return Scale() == 1.0 ? 0 : 1; }

    // The room the panel leaves on the small monitor.
    static QRect SmallUsable() { return kSmall.adjusted(0, kPanel, 0, 0); }

    ::testing::AssertionResult Within(const XWindow& w, const QRect& area) const
    {
        if (w.viewable && w.frame.top() < w.client.top() && area.contains(w.frame))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << w.title.toStdString() << ": frame " << w.frame.x() << ","
                                             << w.frame.y() << " " << w.frame.width() << "x" << w.frame.height()
                                             << " not within " << area.x() << "," << area.y() << " "
                                             << area.width() << "x" << area.height();
    }

    // Starts the program with its main window's place stored as left, top
    // (the program's coordinates; a first start makes the store).
    XWindow StartAt(const QString& left, const QString& top)
    {
        StartMain();
        QuitWithCtrlQ();
        StoreMainWindowPlace(left, top);
        return StartMain();
    }

    void CloseWindow(const XWindow& w)
    {
        desktop.ClickCloseBox(w);
        ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), w.title));
    }

    // A place stored with the title bar under the small monitor's panel: the
    // start brings the window just below it, and Partial shot opened from
    // there stands within the room the panel leaves (taller than that room,
    // it takes it and scrolls). The main window once Partial shot closed.
    XWindow StartUnderThePanelAndOpenPartialShot()
    {
        const XWindow main = StartAt(QStringLiteral("200"), QStringLiteral("10"));
        EXPECT_TRUE(Within(main, SmallUsable()));
        EXPECT_NEAR(main.frame.top(), kPanel, Slack());
        const XWindow partial = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"), Scale());
        EXPECT_TRUE(Within(partial, SmallUsable()));
        CloseWindow(partial);
        return WaitMain();
    }
};

TEST_P(MonitorsE2e, WindowsOnTheSmallMonitorStandBelowItsPanel)
{
    ASSERT_TRUE(desktop.ReservePanelOn(kSmall, Desktop::Edge::Top, kPanel)) << "the panel was not taken in";

    // Each window opened from below the panel: within the room it leaves.
    XWindow main = StartUnderThePanelAndOpenPartialShot();
    EXPECT_TRUE(Within(main, SmallUsable()));

    const XWindow quick = OpenCaptureWindow(main, 330, QStringLiteral("Quorvane: Quick shot"), Scale());
    EXPECT_TRUE(Within(quick, SmallUsable()));
    CloseWindow(quick);
    main = WaitMain();

    ASSERT_TRUE(desktop.KeyOn(main, QStringLiteral("ctrl+comma")));
    const std::optional<XWindow> prefs = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Preferences"));
    ASSERT_TRUE(prefs.has_value()) << "Preferences did not open";
    EXPECT_TRUE(Within(*prefs, SmallUsable()));
    // Taller than the room: Close at the content's end. The click reaches
    // the program after the wheel's turns, in the X server's order.
    if (Scale() != 1.0)
        desktop.Wheel(QPoint(prefs->client.left() + int(6 * Scale()), prefs->client.center().y()), 30);
    desktop.Click(ContentPoint(*prefs, kPreferencesContentHeight, 340, 440, Scale())); // Close
    WaitMain();
    QuitWithCtrlQ();

    // On the large monitor the panel takes nothing: a window stands at its
    // very top.
    StoreMainWindowPlace(QStringLiteral("1500"), QStringLiteral("1"));
    main = StartMain();
    EXPECT_TRUE(Within(main, kLarge));
    EXPECT_NEAR(main.frame.top(), 0, Slack());
    const XWindow partialOnLarge = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"), Scale());
    EXPECT_TRUE(Within(partialOnLarge, kLarge));
    EXPECT_NEAR(partialOnLarge.frame.top(), 0, Slack());
    CloseWindow(partialOnLarge);
    WaitMain();
    QuitWithCtrlQ();
}

// A window manager that has gone left its work areas behind, naming both
// monitors whole: the panel of today's still keeps the windows below it.
TEST_P(MonitorsE2e, WorkAreasLeftBehindPutNoWindowUnderThePanel)
{
    ASSERT_TRUE(desktop.ReservePanelOn(kSmall, Desktop::Edge::Top, kPanel)) << "the panel was not taken in";
    ASSERT_TRUE(desktop.LeaveMonitorWorkAreas({ kSmall, kLarge }));

    StartUnderThePanelAndOpenPartialShot();
    QuitWithCtrlQ();
}

TEST_P(MonitorsE2e, PartialShotsDefaultsCutThePrimaryMonitorWhole)
{
    ASSERT_TRUE(desktop.ReservePanelOn(kSmall, Desktop::Edge::Top, kPanel)) << "the panel was not taken in";
    ASSERT_TRUE(desktop.PaintRootPattern(home.Root()));
    // The window on the small monitor, so that the large one shows only the
    // pattern.
    const XWindow main = StartAt(QStringLiteral("200"), QStringLiteral("100"));
    const XWindow partial = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"), Scale());
    ASSERT_TRUE(Within(partial, SmallUsable()));
    // Start, at the end of the scrolled content.
    desktop.Wheel(QPoint(partial.client.left() + int(6 * Scale()), partial.client.center().y()), 30);
    // Scrolled, and the Start check has enabled Start.
    ASSERT_TRUE(WaitForStartEnabled(partial, kPartialShotContentHeight, 640, Scale())) << "Start was not enabled";
    desktop.Click(ContentPoint(partial, kPartialShotContentHeight, 145, 640, Scale()));

    const QString saved = home.DataFolder() + QStringLiteral("/My picture.png");
    ASSERT_TRUE(e2e::WaitUntil([&] { return !QImage(saved).isNull(); })) << "Partial shot wrote nothing";
    const QImage picture = QImage(saved).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), kLarge.size());
    const QImage screen = desktop.GrabRoot(kLarge);
    ASSERT_EQ(screen.size(), kLarge.size());
    EXPECT_TRUE(picture == screen) << "not the primary monitor's pixels";
    CloseWindow(partial);
    WaitMain();
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(Scales, MonitorsE2e,
    ::testing::Values(ScaleCase { "Unscaled", 1.0 }, ScaleCase { "Scaled125", 1.25 }),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

} // namespace
