// The stored main-window position: a coordinate that reads as 0 (also an
// empty text or one without a number) selects the default position for
// both; anything else is used as stored, unchecked against the screens.
// Positions beyond what the display can hold (X11 keeps them in 16 bits)
// keep their value, but the window stands at the edge of that range.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "core/App.h"
#include "core/Module1.h"
#include "mainwindow/Window1.h"
#include "preferences/WindowP.h"
#include "support/AppFixture.h"

namespace {

struct LocationCase {
    const char* what;
    QString x1;
    QString x2;
    QPoint expected;
    // Where the content area stands on the display; none: at expected. A y of
    // kFrameAtTopEdge: the window's menu bar begins at the range's top edge.
    std::optional<QPoint> shown = std::nullopt;
};

constexpr int kFrameAtTopEdge = INT_MIN;

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.what; }

class StartupLocationTest : public AppFixture, public ::testing::WithParamInterface<LocationCase> { };

TEST_P(StartupLocationTest, StoredTextGivesPosition)
{
    const LocationCase& c = GetParam();
    PrepareFiles({}, { c.x1, c.x2 });
    App& app = StartApp();
    ASSERT_FALSE(app.StartupFailed());
    EXPECT_EQ(QPoint(Window1::instance().Left(), Window1::instance().Top()), c.expected);
    EXPECT_EQ(QPoint(WindowP::instance().Left(), WindowP::instance().Top()), c.expected);
    EXPECT_EQ(QPoint(Module1::WindowLeft, Module1::WindowTop), c.expected);
    // Loading writes nothing back.
    EXPECT_EQ(LocationRow(), QStringList({ c.x1, c.x2 }));

    // The display is given what it can hold: each window's whole area
    // (menu bar included) within the signed 16-bit range.
    Window1& main = Window1::instance();
    for (const QRect& frame : { main.geometry(), WindowP::instance().geometry() }) {
        EXPECT_GE(frame.left(), -32768);
        EXPECT_GE(frame.top(), -32768);
        EXPECT_LE(frame.right(), 32767);
        EXPECT_LE(frame.bottom(), 32767);
    }
    const int menuHeight = main.geometry().height() - main.Height();
    EXPECT_GT(menuHeight, 0);
    QPoint shown = c.shown.value_or(c.expected);
    if (shown.y() == kFrameAtTopEdge)
        shown.setY(-32768 + menuHeight);
    EXPECT_EQ(main.geometry().topLeft() + QPoint(0, menuHeight), shown);

    // The timer's pointer samples are taken from where the window stands,
    // and stay within the integers wherever the pointer is.
    const auto sample = [&](QPoint pointer) {
        mouse.position = pointer;
        main.Timer1_Action();
        return QPoint(main.ButtonFieldL.Text().toInt(), main.ButtonFieldT.Text().toInt());
    };
    EXPECT_EQ(sample(QPoint(100, 200)), QPoint(100, 200) - shown);
    const auto saturated = [](qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); };
    EXPECT_EQ(sample(QPoint(INT_MIN, INT_MAX)),
              QPoint(saturated(qint64(INT_MIN) - shown.x()), saturated(qint64(INT_MAX) - shown.y())));
}

const QPoint kDefault(734, 473);

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupLocationTest,
    ::testing::Values(
        LocationCase { "stored", "35", "80", QPoint(35, 80) },
        LocationCase { "left zero", "0", "300", kDefault },
        LocationCase { "top zero", "300", "0", kDefault },
        LocationCase { "empty", "", "300", kDefault },
        LocationCase { "not a number", "abc", "300", kDefault },
        LocationCase { "off every screen", "-200", "5000", QPoint(-200, 5000) },
        LocationCase { "fraction", "100.7", "50.2", QPoint(100, 50) },
        LocationCase { "negative fraction", "-100.7", "50", QPoint(-100, 50) },
        LocationCase { "hostile text", "'; DROP TABLE Location; --", "40", kDefault },
        LocationCase { "leading number", "120px", "40\n", QPoint(120, 40) },
        // The 451 x 160 main window stands with its right edge at 32767 and
        // its content's bottom edge at 32767.
        LocationCase { "beyond 16 bits", "40000", "32768", QPoint(40000, 32768), QPoint(32317, 32608) },
        LocationCase { "below 16 bits", "-40000", "-32768", QPoint(-40000, -32768), QPoint(-32768, kFrameAtTopEdge) },
        LocationCase { "largest integer", "2147483647", "2147483647", QPoint(INT_MAX, INT_MAX), QPoint(32317, 32608) },
        LocationCase { "smallest integer", "-2147483647", "-2147483648", QPoint(-INT_MAX, INT_MIN),
                       QPoint(-32768, kFrameAtTopEdge) },
        LocationCase { "huge reals", "1e308", "-1e308", QPoint(INT_MAX, INT_MIN), QPoint(32317, kFrameAtTopEdge) },
        LocationCase { "hundred thousand digits", QString(100000, u'9'), QStringLiteral("-") + QString(100000, u'9'),
                       QPoint(INT_MAX, INT_MIN), QPoint(32317, kFrameAtTopEdge) }),
    [](const ::testing::TestParamInfo<LocationCase>& info) {
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

}
