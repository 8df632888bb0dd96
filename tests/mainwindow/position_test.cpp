// The main window keeps its position as it moves and stores it in table
// Location when it is closed or the user quits from it.
#include <gtest/gtest.h>

#include <QFile>

#include "core/Module1.h"
#include "framework/MenuBar.h"
#include "support/MainwinFixture.h"

namespace {

class PositionTest : public MainwinFixture { };

TEST_F(PositionTest, OpeningAndMovingKeepThePosition)
{
    Window1& main = StartMain();
    EXPECT_EQ(main.Title(), "Quorvane");
    EXPECT_EQ(Module1::WindowLeft, main.Left());
    EXPECT_EQ(Module1::WindowTop, main.Top());
    EXPECT_EQ(main.LeftField1.Text(), QString::number(main.Left()));

    main.SetLeft(-12);
    main.SetTop(480);
    EXPECT_EQ(Module1::WindowLeft, -12);
    EXPECT_EQ(Module1::WindowTop, 480);
    EXPECT_EQ(main.LeftField1.Text(), "-12");
    EXPECT_EQ(main.TopField1.Text(), "480");
}

struct StoreCase {
    const char* name;
    int left;
    int top;
    bool byQuitMenu;
    // Where the next start opens the window: the stored place where the
    // window fits on the screen, else moved onto it. A y of -1: the menu bar
    // at the available area's top (27).
    QPoint restored;
};

class StorePositionTest : public MainwinFixture, public ::testing::WithParamInterface<StoreCase> { };

TEST_P(StorePositionTest, StoresThePositionAndTheNextStartRestoresIt)
{
    const StoreCase& c = GetParam();
    App& app = StartApp();
    Window1& main = Window1::instance();
    main.SetLeft(c.left);
    main.SetTop(c.top);

    if (c.byQuitMenu) {
        // File > Quit with the main window in front: the handler stores and
        // answers false, so the framework's quit follows.
        EXPECT_FALSE(main._FileQuit_Action());
        EXPECT_EQ(LocationRow(), QStringList({ QString::number(c.left), QString::number(c.top) }));
        EXPECT_FALSE(app.QuitRequested());
        QuitApp();
    } else {
        main.Close();
        EXPECT_TRUE(app.QuitRequested());
        ProcessEvents();
        StopApp();
    }
    EXPECT_EQ(LocationRow(), QStringList({ QString::number(c.left), QString::number(c.top) }));

    StartApp();
    Window1& next = Window1::instance();
    const int menuHeight = next.geometry().height() - next.Height();
    EXPECT_EQ(next.Left(), c.restored.x());
    EXPECT_EQ(next.Top(), c.restored.y() == -1 ? 27 + menuHeight : c.restored.y());
}

INSTANTIATE_TEST_SUITE_P(CloseAndQuit, StorePositionTest,
    ::testing::Values(StoreCase { "Close", 35, 80, false, QPoint(35, 80) },
                      StoreCase { "Quit", 35, 80, true, QPoint(35, 80) },
                      StoreCase { "CloseNegative", -12, 300, false, QPoint(0, 300) },
                      StoreCase { "QuitNegative", 640, -7, true, QPoint(640, -1) }),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

TEST_F(PositionTest, QuitFromTheMenuCommandStoresAndQuits)
{
    App& app = StartApp();
    Window1& main = Window1::instance();
    main.SetLeft(222);
    main.SetTop(111);
    main.Show();
    MenuBar* bar = main.MenuBar();
    ASSERT_TRUE(bar);
    bar->Update();
    bar->Choose(*main.FindMenuItem(QStringLiteral("FileQuit")));
    EXPECT_TRUE(app.QuitRequested());
    ProcessEvents();
    StopApp();
    EXPECT_EQ(LocationRow(), QStringList({ "222", "111" }));
}

TEST_F(PositionTest, CaptureWindowMovedThenMainClosedStoresTheNewPlace)
{
    Window1& main = StartMain();
    ReleaseAt(main.Canvas2, 200, 50);
    Window* capture = Window::Front();
    ASSERT_NE(capture, static_cast<Window*>(&main));
    capture->SetLeft(515);
    capture->SetTop(260);
    capture->Close();
    ProcessEvents();
    main.Close();
    ProcessEvents();
    StopApp();
    EXPECT_EQ(LocationRow(), QStringList({ "515", "260" }));
}

TEST_F(PositionTest, AFailedStartUpStoresNothing)
{
    PrepareFiles({}, { "35", "80" });
    // A damaged settings file ends the start-up after "Preferences1" opened.
    QFile file(DataFilePath(QStringLiteral("Preferences2")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(4096, 'x'));
    file.close();

    App& app = StartApp();
    ASSERT_TRUE(app.StartupFailed());
    Window1::instance().SetLeft(999);
    Window1::instance().SetTop(999);
    Window1::instance()._FileQuit_Action();
    QuitApp();
    EXPECT_EQ(LocationRow(), QStringList({ "35", "80" }));
}

TEST_F(PositionTest, ALostLocationRowIsPutBack)
{
    PrepareFiles();
    {
        DatabasePtr db = OpenPreferences1File();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->SQLExecute(QStringLiteral("DELETE FROM Location")));
    }
    Window1& main = StartMain();
    main.SetLeft(70);
    main.SetTop(90);
    main.Close();
    ProcessEvents();
    StopApp();
    EXPECT_EQ(LocationRow(), QStringList({ "70", "90" }));
}

}
