// On a real X server: the main window stands where the start-up placed it
// (content area at the stored or default position), and the Preferences
// window exists unmapped.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include "core/App.h"
#include "mainwindow/Window1.h"
#include "preferences/WindowP.h"
#include "support/AppFixture.h"

namespace {

class StartupX11Test : public AppFixture { };

TEST_F(StartupX11Test, MainWindowStandsAtStoredPosition)
{
    PrepareFiles({}, { "35", "80" });
    StartApp();
    Window1& main = Window1::instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
    EXPECT_EQ(main.Content()->mapToGlobal(QPoint(0, 0)), QPoint(35, 80));
    EXPECT_FALSE(WindowP::instance().isVisible());
}

TEST_F(StartupX11Test, FirstStartUsesTheDefaultPosition)
{
    StartApp();
    Window1& main = Window1::instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 30000));
    // The fixed screen's available area 0, 27, 1920 x 1053 centres the
    // 451 x 160 window at 734, 473.
    EXPECT_EQ(main.Content()->mapToGlobal(QPoint(0, 0)), QPoint(734, 473));
    EXPECT_EQ(LocationRow(), QStringList({ "734", "473" }));
}

}
