// The capture windows on a scaled screen (the toolkit's scaling as a
// desktop sets it). Partial shot: the dimensions are pixels of the
// picture; Start with the defaults writes the whole screen, a 640 x 480 cut
// at the bottom-right corner is exactly those pixels of the screen. Folder
// shot: a picked window is the window's own pixels, as many as the screen
// shows of it.
#include "e2e/Driver.h"

#include <QImage>
#include <algorithm>

using e2e::ContentPoint;
using e2e::XWindow;

namespace {

struct ScaleCase {
    const char* name;
    const char* screen; // as Xvfb takes it
    QSize size;
    const char* variable; // how the desktop scales the program
    const char* value;
    double scale;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaledScreenE2e : public ProgramTest, public ::testing::WithParamInterface<ScaleCase> {
protected:
    ScaledScreenE2e() : ProgramTest(QString::fromLatin1(GetParam().screen)) { }

    QPoint At(const XWindow& w, int x, int y) const
    {
        return ContentPoint(w, kPartialShotContentHeight, x, y, GetParam().scale);
    }

    // How many pixels of picture differ from the screen's at the same
    // place (picture's top-left at origin), leaving out those under the
    // window covered (its buttons may show another state than at the
    // capture); *compared: how many were compared.
    int Differences(const QImage& picture, const QPoint& origin, const QRect& covered, int* compared) const
    {
        const QImage screen = desktop.GrabRoot(QRect(origin, picture.size()));
        const QImage shot = picture.convertToFormat(QImage::Format_RGB32);
        int differ = 0;
        *compared = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (covered.contains(origin + QPoint(x, y)))
                    continue;
                ++*compared;
                if ((shot.pixel(x, y) & 0xffffff) != (screen.pixel(x, y) & 0xffffff))
                    ++differ;
            }
        }
        return differ;
    }
};

TEST_P(ScaledScreenE2e, TheDimensionsArePixelsOfThePicture)
{
    const ScaleCase& c = GetParam();
    ASSERT_TRUE(desktop.PaintRootPattern(home.Root()));
    quorvane.SetEnv(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
    const XWindow main = StartMain();
    // The program is scaled indeed.
    EXPECT_NEAR(main.client.width(), kMainWidth * c.scale, 1.0);
    const XWindow partial = OpenCaptureWindow(main, 175, QStringLiteral("Quorvane: Partial shot"), c.scale);
    ASSERT_TRUE(partial.viewable);
    // The window is taller than the screen: Start at the content's end.
    desktop.Wheel(QPoint(partial.client.left() + int(6 * c.scale), partial.client.center().y()), 30);
    // Scrolled, and the Start check has enabled Start.
    ASSERT_TRUE(WaitForStartEnabled(partial, kPartialShotContentHeight, 640, c.scale)) << "Start was not enabled";

    // The defaults: the whole screen, from its top-left corner.
    desktop.Click(At(partial, 145, 640));
    const QString saved = home.DataFolder() + QStringLiteral("/My picture.png");
    ASSERT_TRUE(e2e::WaitUntil([&] { return !QImage(saved).isNull(); })) << "Partial shot wrote nothing";
    const QImage whole(saved);
    EXPECT_EQ(whole.size(), c.size);
    int compared = 0;
    EXPECT_EQ(Differences(whole, QPoint(0, 0), partial.frame, &compared), 0);
    EXPECT_GT(compared, c.size.width() * c.size.height() / 2);

    // 640 x 480 at the bottom-right corner.
    desktop.ReplaceText(At(partial, 45, 456), QStringLiteral("640"));
    desktop.ReplaceText(At(partial, 120, 456), QStringLiteral("480"));
    const auto shown = [&] {
        const std::vector<XWindow> windows = desktop.WindowsOf(quorvane.Pid());
        return std::count_if(windows.begin(), windows.end(), [](const XWindow& w) { return w.viewable; });
    };
    const auto before = shown();
    desktop.Click(At(partial, 95, 265)); // the corner's pop-up
    ASSERT_TRUE(e2e::WaitUntil([&] { return shown() > before; })) << "the corner's pop-up did not open";
    ASSERT_TRUE(desktop.KeyOn(partial, QStringLiteral("End")));
    ASSERT_TRUE(desktop.KeyOn(partial, QStringLiteral("Return")));
    ASSERT_TRUE(WaitForStartEnabled(partial, kPartialShotContentHeight, 640, c.scale)) << "Start was not enabled";
    desktop.Click(At(partial, 145, 640));
    ASSERT_TRUE(e2e::WaitUntil([&] { return QImage(saved).size() == QSize(640, 480); }))
        << "no 640 x 480 picture: " << QImage(saved).width() << " x " << QImage(saved).height();
    const QPoint corner(c.size.width() - 640, c.size.height() - 480);
    EXPECT_EQ(Differences(QImage(saved), corner, partial.frame, &compared), 0);
    EXPECT_GT(compared, 640 * 480 / 2);

    desktop.ClickCloseBox(partial);
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), partial.title));
    WaitMain();
    QuitWithCtrlQ();
}

TEST_P(ScaledScreenE2e, APickedWindowIsItsPixelsOnTheScreen)
{
    const ScaleCase& c = GetParam();
    quorvane.SetEnv(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
    const XWindow main = StartMain();
    const XWindow shot = OpenCaptureWindow(main, 20, QStringLiteral("Quorvane: Folder shot"), c.scale);
    ASSERT_TRUE(shot.viewable);
    // Another program's window near the screen's right edge, clear of the
    // Folder shot window.
    const QString geometry = QStringLiteral("300x160+%1+120").arg(c.size.width() - 340);
    ASSERT_TRUE(desktop.Launch(QStringLiteral("xev"),
                               { QStringLiteral("-geometry"), geometry, QStringLiteral("-name"), QStringLiteral("Capture me") }));
    const std::optional<XWindow> target = desktop.WaitForWindowTitled(QStringLiteral("Capture me"));
    ASSERT_TRUE(target.has_value()) << "the window to capture did not appear";
    ASSERT_FALSE(target->frame.intersects(shot.frame));
    ASSERT_TRUE(WaitForStartEnabled(shot, kFolderShotContentHeight, 350, c.scale)) << "Start was not enabled";

    desktop.Click(ContentPoint(shot, kFolderShotContentHeight, 208, 60, c.scale)); // PNG
    desktop.Click(ContentPoint(shot, kFolderShotContentHeight, 145, 350, c.scale)); // Start
    ASSERT_TRUE(desktop.PickWithCaptureTool(target->frame.center()));
    const QString saved = home.DataFolder() + QStringLiteral("/My picture.png");
    ASSERT_TRUE(e2e::WaitUntil([&] { return !QImage(saved).isNull(); })) << "Folder shot wrote nothing";
    const QImage picture(saved);
    EXPECT_EQ(picture.size(), target->frame.size());
    int compared = 0;
    EXPECT_EQ(Differences(picture, target->frame.topLeft(), QRect(), &compared), 0);
    EXPECT_EQ(compared, target->frame.width() * target->frame.height());

    desktop.ClickCloseBox(shot);
    ASSERT_TRUE(desktop.WaitForWindowGone(quorvane.Pid(), shot.title));
    WaitMain();
    QuitWithCtrlQ();
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ScaledScreenE2e,
    ::testing::Values(ScaleCase { "ScaleFactor2", "1920x1080x24", QSize(1920, 1080), "QT_SCALE_FACTOR", "2", 2.0 },
                      // As KDE sets it: a factor for the screen by name (Xvfb's
                      // one output is "screen").
                      ScaleCase { "ScreenScaleFactor125", "1366x768x24", QSize(1366, 768), "QT_SCREEN_SCALE_FACTORS",
                                  "screen=1.25;", 1.25 }),
    [](const ::testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

} // namespace
