// The default main-window position: centred in the main screen's available
// area, or 480, 360 while the window itself stands left of or above it.
#include <gtest/gtest.h>

#include "core/DefaultPosition.h"
#include "framework/Screen.h"
#include "framework/Seam.h"
#include "framework/Window.h"
#include "support/AppFixture.h"

namespace {

struct PositionCase {
    const char* what;
    QRect available;
    int windowWidth;
    int windowLeft;
    int windowTop;
    QPoint expected;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.what; }

class DefaultPositionTest : public ::testing::TestWithParam<PositionCase> { };

TEST_P(DefaultPositionTest, GivesCentreOrFallback)
{
    const PositionCase& c = GetParam();
    FixedScreen screen;
    screen.available = c.available;
    ScopedFake<ScreenSource> fake(&screen);

    Window window;
    window.SetSize(c.windowWidth, 160);
    window.SetLeft(c.windowLeft);
    window.SetTop(c.windowTop);
    EXPECT_EQ(DefaultMainWindowPosition(window), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultPositionTest,
    ::testing::Values(
        // (1920 - 451) / 2 = 734.5 and 27 + (1053 - 160) / 2 = 473.5: halves
        // are cut toward zero.
        PositionCase { "inside", QRect(0, 27, 1920, 1053), 451, 300, 300, QPoint(734, 473) },
        PositionCase { "on the area's corner", QRect(0, 27, 1920, 1053), 451, 0, 27, QPoint(734, 473) },
        PositionCase { "left of the area", QRect(0, 27, 1920, 1053), 451, -1, 300, QPoint(480, 360) },
        PositionCase { "above the area", QRect(0, 27, 1920, 1053), 451, 300, 26, QPoint(480, 360) },
        PositionCase { "area not at the origin", QRect(100, 50, 800, 600), 451, 100, 50, QPoint(274, 270) },
        // Wider than the area: the centred left lies left of the area and is
        // used as it is.
        PositionCase { "wider than the area", QRect(0, 27, 400, 1053), 451, 0, 27, QPoint(-25, 473) }),
    [](const ::testing::TestParamInfo<PositionCase>& info) {
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        name.remove(QLatin1Char('\''));
        return name.toStdString();
    });

}
