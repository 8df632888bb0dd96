// The stored main-window position: a coordinate that reads as 0 (also an
// empty text or one without a number) selects the default position for
// both; anything else is used as stored where the window's frame lies on
// the screen's available area, and is otherwise moved the least that brings
// it there (a place kept from a screen that is gone). Loading writes nothing
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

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
    QPoint loaded; // as read from the texts
    // Where the window's content area comes to stand. A y of kBelowThePanel:
    // the window's menu bar begins at the available area's top (27).
    QPoint placed;
};

constexpr int kBelowThePanel = INT_MIN;

void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.what; }

class StartupLocationTest : public AppFixture, public ::testing::WithParamInterface<LocationCase> { };

TEST_P(StartupLocationTest, StoredTextGivesPosition)
{
    const LocationCase& c = GetParam();
    PrepareFiles({}, { c.x1, c.x2 });
    App& app = StartApp();
    ASSERT_FALSE(app.StartupFailed());
    EXPECT_EQ(QPoint(app.Left0, app.Top0), c.loaded);
    Window1& main = Window1::instance();
    const int menuHeight = main.geometry().height() - main.Height();
    EXPECT_GT(menuHeight, 0);
    QPoint placed = c.placed;
    if (placed.y() == kBelowThePanel)
        placed.setY(27 + menuHeight);
    EXPECT_EQ(QPoint(main.Left(), main.Top()), placed);
    EXPECT_EQ(QPoint(WindowP::instance().Left(), WindowP::instance().Top()), placed);
    EXPECT_EQ(QPoint(Module1::WindowLeft, Module1::WindowTop), placed);
    // Loading writes nothing back.
    EXPECT_EQ(LocationRow(), QStringList({ c.x1, c.x2 }));

    // The whole window stands on the screen's available area.
    EXPECT_TRUE(QRect(0, 27, 1920, 1053).contains(main.geometry()))
        << main.geometry().x() << "," << main.geometry().y();
    EXPECT_EQ(main.geometry().topLeft() + QPoint(0, menuHeight), placed);

    // The timer's pointer samples are taken from where the window stands,
    // and stay within the integers wherever the pointer is.
    const auto sample = [&](QPoint pointer) {
        mouse.position = pointer;
        main.Timer1_Action();
        return QPoint(main.ButtonFieldL.Text().toInt(), main.ButtonFieldT.Text().toInt());
    };
    EXPECT_EQ(sample(QPoint(100, 200)), QPoint(100, 200) - placed);
    const auto saturated = [](qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); };
    EXPECT_EQ(sample(QPoint(INT_MIN, INT_MAX)),
              QPoint(saturated(qint64(INT_MIN) - placed.x()), saturated(qint64(INT_MAX) - placed.y())));
}

const QPoint kDefault(734, 473);

// The 451 x 160 main window on the 1920 x 1080 screen: its right edge at
// the screen's at a left of 1469, its bottom edge at the screen's at a top
// of 920.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupLocationTest,
    ::testing::Values(
        LocationCase { "stored", "35", "80", QPoint(35, 80), QPoint(35, 80) },
        LocationCase { "left zero", "0", "300", QPoint(0, 300), kDefault },
        LocationCase { "top zero", "300", "0", QPoint(300, 0), kDefault },
        LocationCase { "empty", "", "300", QPoint(0, 300), kDefault },
        LocationCase { "not a number", "abc", "300", QPoint(0, 300), kDefault },
        LocationCase { "off every screen", "-200", "5000", QPoint(-200, 5000), QPoint(0, 920) },
        LocationCase { "at the right edge", "1469", "920", QPoint(1469, 920), QPoint(1469, 920) },
        LocationCase { "on a screen to the right", "2500", "300", QPoint(2500, 300), QPoint(1469, 300) },
        LocationCase { "half off the bottom", "600", "1000", QPoint(600, 1000), QPoint(600, 920) },
        LocationCase { "behind the panel", "600", "10", QPoint(600, 10), QPoint(600, kBelowThePanel) },
        LocationCase { "fraction", "100.7", "80.2", QPoint(100, 80), QPoint(100, 80) },
        LocationCase { "negative fraction", "-100.7", "80", QPoint(-100, 80), QPoint(0, 80) },
        LocationCase { "hostile text", "'; DROP TABLE Location; --", "40", QPoint(0, 40), kDefault },
        LocationCase { "leading number", "120px", "90\n", QPoint(120, 90), QPoint(120, 90) },
        LocationCase { "beyond 16 bits", "40000", "32768", QPoint(40000, 32768), QPoint(1469, 920) },
        LocationCase { "below 16 bits", "-40000", "-32768", QPoint(-40000, -32768), QPoint(0, kBelowThePanel) },
        LocationCase { "largest integer", "2147483647", "2147483647", QPoint(INT_MAX, INT_MAX), QPoint(1469, 920) },
        LocationCase { "smallest integer", "-2147483647", "-2147483648", QPoint(-INT_MAX, INT_MIN),
                       QPoint(0, kBelowThePanel) },
        LocationCase { "huge reals", "1e308", "-1e308", QPoint(INT_MAX, INT_MIN), QPoint(1469, kBelowThePanel) },
        LocationCase { "hundred thousand digits", QString(100000, u'9'), QStringLiteral("-") + QString(100000, u'9'),
                       QPoint(INT_MAX, INT_MIN), QPoint(1469, kBelowThePanel) }),
    [](const ::testing::TestParamInfo<LocationCase>& info) {
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

}
