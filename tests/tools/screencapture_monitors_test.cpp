// The screencapture tool on an X screen shown on two monitors: a capture of
// the screen is the primary monitor's, as the program counts its main
// screen, whether a user marked the monitor primary, made its output the
// primary one, or marked none.
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <xcb/xcb.h>

#include "support/PrivateXServer.h"
#include "support/TestEnvironment.h"

namespace {

// The two monitors lie side by side on the 2944x1080 screen: the small one at the left edge, and
// the large one starting at x=1024, so that 1024 + 1920 = 2944 fills the width exactly.
const QRect kSmall(0, 0, 1024, 600);
const QRect kLarge(1024, 0, 1920, 1080);

struct PrimaryCase {
    const char* name;
    // xrandr's commands, run in this order.
    std::vector<QStringList> commands;
    // The rectangle of the screen, in root coordinates, that the capture must cover; its size is
    // the picture's size.
    QRect expected;
};

// Lets gtest show a case by its name in messages instead of its raw bytes.
void PrintTo(const PrimaryCase& c, std::ostream* os) { *os << c.name; }

class ScreencaptureMonitors : public ::testing::TestWithParam<PrimaryCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Valid());
        ASSERT_TRUE(dir.isValid());
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), server.Display());
        // Without these the tool takes its picture from the X server named by DISPLAY, not from a
        // desktop portal.
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        // A connection of the test's own, which paint uses to place its windows.
        c = xcb_connect(server.Display().toLocal8Bit().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
    }
    void TearDown() override
    {
        // c stays null when SetUp failed before connecting.
        if (c)
            xcb_disconnect(c);
    }

    int run(const QString& program, const QStringList& args) const
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        // A run that times out after 15 seconds or crashes gives -1, so it can never pass as exit
        // status 0.
        return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // A window of one colour over a rectangle of the screen (no window
    // manager: it stands exactly there).
    void paint(const QRect& rect, uint32_t rgb) const
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        // The back pixel is rgb itself, which on this 24-bit screen is read back as that colour.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, XCB_CW_BACK_PIXEL, &rgb);
        xcb_map_window(c, w);
        sync();
    }
    // A GetInputFocus round trip: its reply comes only after the server has handled every earlier
    // request on c, such as the windows created and mapped. The reply itself is freed unused.
    void sync() const { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    // Wide enough for both monitors, at 24 bits a pixel.
    PrivateXServer server { QStringLiteral("2944x1080x24") };
    QTemporaryDir dir;
    QProcessEnvironment env;
    xcb_connection_t* c = nullptr;
};

TEST_P(ScreencaptureMonitors, TakesThePrimaryMonitorAlone)
{
    // The "none" output leaves the small monitor tied to no output, while the large one shows
    // "screen".
    for (const QStringList& command : GetParam().commands)
        ASSERT_EQ(run(QStringLiteral("xrandr"), command), 0) << command.join(' ').toStdString();
    // Each monitor its colour, and a mark in the large one's corners.
    paint(kSmall, 0x2060a0);
    paint(kLarge, 0xa06020);
    // Windows mapped later lie above earlier ones. QRect's bottomRight is inclusive, so for
    // kLarge, whose bottomRight is (2943,1079), the green mark spans 2936..2943 and 1072..1079.
    paint(QRect(kLarge.topLeft(), QSize(8, 8)), 0xffffff);
    paint(QRect(kLarge.bottomRight() - QPoint(7, 7), QSize(8, 8)), 0x00ff00);

    const QString file = dir.filePath(QStringLiteral("screen.png"));
    ASSERT_EQ(run(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Tools/screencapture"),
                  { QStringLiteral("-tpng"), file }),
              0);
    const QImage picture(file);
    const QRect expected = GetParam().expected;
    ASSERT_EQ(picture.size(), expected.size());
    const auto colourAt = [&](const QPoint& screenPoint) {
        // Turns a screen point into the picture's coordinates, with alpha masked off:
        // kLarge.topLeft() (1024,0) becomes (0,0).
        return picture.pixel(screenPoint - expected.topLeft()) & 0xffffff;
    };
    if (expected == kLarge) {
        // Both corner marks and a point just past the white one prove the picture is exactly the
        // large monitor's area, neither shifted nor scaled.
        EXPECT_EQ(colourAt(kLarge.topLeft()), 0xffffffu);
        EXPECT_EQ(colourAt(kLarge.topLeft() + QPoint(8, 8)), 0xa06020u);
        EXPECT_EQ(colourAt(kLarge.bottomRight()), 0x00ff00u);
    } else {
        EXPECT_EQ(colourAt(kSmall.topLeft()), 0x2060a0u);
        EXPECT_EQ(colourAt(kSmall.bottomRight()), 0x2060a0u);
    }
}

// The screen's output is "screen" on Xvfb.
INSTANTIATE_TEST_SUITE_P(
    Monitors, ScreencaptureMonitors,
    ::testing::Values(
        PrimaryCase { "MarkedPrimary",
                      { { "--setmonitor", "small", "1024/271x600/159+0+0", "none" },
                        { "--setmonitor", "*large", "1920/508x1080/286+1024+0", "screen" } },
                      kLarge },
        PrimaryCase { "ShowingThePrimaryOutput",
                      { { "--setmonitor", "small", "1024/271x600/159+0+0", "none" },
                        { "--setmonitor", "large", "1920/508x1080/286+1024+0", "screen" },
                        { "--output", "screen", "--primary" } },
                      kLarge },
        PrimaryCase { "NoneMarkedTheFirst",
                      { { "--setmonitor", "small", "1024/271x600/159+0+0", "none" },
                        { "--setmonitor", "large", "1920/508x1080/286+1024+0", "screen" } },
                      kSmall }),
    [](const ::testing::TestParamInfo<PrimaryCase>& info) { return std::string(info.param.name); });

} // namespace
