// Fitting a window on the screen: the rule, the screen a window stands on,
// and a window moved onto it with the window manager's decoration and its
// own menu bar counted in.
#include <gtest/gtest.h>
#include <limits>

#include "framework/MenuBar.h"
#include "framework/MenuItem.h"
#include "framework/Screen.h"
#include "framework/Window.h"
#include "support/FakeFrameExtents.h"
#include "UiFakes.h"

namespace {

// ---- the rule --------------------------------------------------------------

// An available area below a panel of 27.
const QRect kArea(0, 27, 1280, 773);

struct FitCase {
    const char* name;
    QRect frame;
    QPoint fitted;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitWithinTest : public ::testing::TestWithParam<FitCase> { };

TEST_P(FitWithinTest, MovesJustEnoughOrKeepsTheTopLeftInside)
{
    EXPECT_EQ(FitWithin(GetParam().frame, kArea), GetParam().fitted);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitWithinTest,
    ::testing::Values(FitCase { "FitsAlready", QRect(100, 100, 300, 400), QPoint(100, 100) },
                      FitCase { "FillsTheArea", QRect(0, 27, 1280, 773), QPoint(0, 27) },
                      FitCase { "TooLow", QRect(414, 301, 292, 710), QPoint(414, 90) },
                      FitCase { "OnePixelTooLow", QRect(414, 301, 682, 500), QPoint(414, 300) },
                      FitCase { "TooFarRight", QRect(1100, 200, 292, 400), QPoint(988, 200) },
                      FitCase { "TooFarRightAndTooLow", QRect(1200, 700, 292, 400), QPoint(988, 400) },
                      FitCase { "AboveTheArea", QRect(100, 10, 300, 200), QPoint(100, 27) },
                      FitCase { "LeftOfTheArea", QRect(-50, 100, 300, 200), QPoint(0, 100) },
                      FitCase { "TallerThanTheArea", QRect(100, 300, 300, 900), QPoint(100, 27) },
                      FitCase { "WiderThanTheArea", QRect(500, 100, 1400, 200), QPoint(0, 100) },
                      FitCase { "LargerBothWaysFarOff", QRect(-5000, 9000, 2000, 1000), QPoint(0, 27) }),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

// ---- the screen a window stands on -----------------------------------------

// The main screen with a panel, and a larger one to its right.
class TwoScreens : public ScreenSource {
public:
    TwoScreens() : m_scope(this) { }
    int Count() override { return 2; }
    QRect Geometry(int index) override { return index == 0 ? QRect(0, 0, 1280, 800) : QRect(1280, 0, 1920, 1080); }
    QRect AvailableGeometry(int index) override
    {
        return index == 0 ? QRect(0, 27, 1280, 773) : QRect(1280, 0, 1920, 1080);
    }

private:
    ScopedFake<ScreenSource> m_scope;
};

struct HoldingCase {
    const char* name;
    QRect rect;
    int screenLeft;
};
void PrintTo(const HoldingCase& c, std::ostream* os) { *os << c.name; }

class ScreenHoldingTest : public ::testing::TestWithParam<HoldingCase> {
protected:
    TwoScreens screens;
};

TEST_P(ScreenHoldingTest, IsTheOneWithTheLargestPartOrTheNearest)
{
    EXPECT_EQ(Screen::Holding(GetParam().rect).Left(), GetParam().screenLeft);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenHoldingTest,
    ::testing::Values(HoldingCase { "OnTheMainScreen", QRect(100, 100, 300, 300), 0 },
                      HoldingCase { "MostlyOnTheSecond", QRect(1200, 100, 300, 300), 1280 },
                      HoldingCase { "MostlyOnTheMain", QRect(1100, 100, 300, 300), 0 },
                      HoldingCase { "BelowTheSecond", QRect(2000, 1500, 300, 300), 1280 },
                      HoldingCase { "FarLeft", QRect(-9000, 100, 300, 300), 0 },
                      HoldingCase { "FarRight", QRect(9000, 100, 300, 300), 1280 }),
    [](const ::testing::TestParamInfo<HoldingCase>& info) { return std::string(info.param.name); });

// ---- a window fitted -----------------------------------------------------------

class FittedWindow : public ImplicitWindow<FittedWindow> {
public:
    int moves = 0;
    FittedWindow() { SetSize(290, 670); }

protected:
    void Event_Moved() override { ++moves; }
};

class OneMenu : public MenuBar {
public:
    OneMenu()
    {
        MenuItem* file = AddMenuItem(*this, new MenuItem, "FileMenu", "&File");
        AddMenuItem(*file, new QuitMenuItem, "FileQuit", "Quit");
    }
};

class FitOnScreenTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Window::DestroyAll();
        RunPendingEvents();
    }
    // The whole frame as the window manager would draw it.
    static QRect Frame(const Window& w, const QMargins& decoration) { return w.geometry().marginsAdded(decoration); }

    TwoScreens screens;
    FakeFrameExtents extents;
    OneMenu bar;
};

TEST_F(FitOnScreenTest, ATooLowWindowRisesUntilItsFrameEndsAtTheAreasBottom)
{
    for (bool withMenuBar : { false, true }) {
        SCOPED_TRACE(withMenuBar);
        FittedWindow& w = FittedWindow::instance();
        w.SetMenuBar(withMenuBar ? &bar : nullptr);
        w.SetLeft(414);
        w.SetTop(320);
        const int movesBefore = w.moves;
        w.FitOnScreen();
        EXPECT_EQ(w.Left(), 414);
        EXPECT_EQ(Frame(w, *extents.extents).bottom(), kArea.bottom());
        EXPECT_TRUE(kArea.contains(Frame(w, *extents.extents)));
        // Left/Top read the new place, and the move is reported.
        EXPECT_EQ(w.geometry().bottom(), w.Top() + w.Height() - 1);
        EXPECT_GT(w.moves, movesBefore);
        w.Close();
        RunPendingEvents();
    }
}

TEST_F(FitOnScreenTest, AWindowThatFitsStaysWhereItIs)
{
    FittedWindow& w = FittedWindow::instance();
    w.SetMenuBar(&bar);
    w.SetLeft(100);
    w.SetTop(80);
    const int movesBefore = w.moves;
    w.FitOnScreen();
    EXPECT_EQ(QPoint(w.Left(), w.Top()), QPoint(100, 80));
    EXPECT_EQ(w.moves, movesBefore);
}

TEST_F(FitOnScreenTest, TheTitleBarIsBroughtBelowThePanel)
{
    FittedWindow& w = FittedWindow::instance();
    w.SetSize(290, 300);
    w.SetMenuBar(&bar);
    w.SetLeft(-40);
    w.SetTop(30);
    w.FitOnScreen();
    EXPECT_EQ(Frame(w, *extents.extents).topLeft(), kArea.topLeft());
    EXPECT_EQ(w.Left(), 1);
}

TEST_F(FitOnScreenTest, AWindowTallerThanTheAreaShowsItsTitleBarAtTheTop)
{
    FittedWindow& w = FittedWindow::instance();
    w.SetSize(290, 900);
    w.SetLeft(1100);
    w.SetTop(300);
    w.FitOnScreen();
    EXPECT_EQ(Frame(w, *extents.extents).topLeft(), QPoint(1280 - 292, 27));
}

TEST_F(FitOnScreenTest, AWindowOnTheSecondScreenIsFittedThere)
{
    FittedWindow& w = FittedWindow::instance();
    w.SetSize(290, 300);
    w.SetLeft(2500);
    w.SetTop(900);
    w.FitOnScreen();
    EXPECT_EQ(w.Left(), 2500);
    EXPECT_EQ(Frame(w, *extents.extents).bottom(), 1079);
}

TEST_F(FitOnScreenTest, AWindowAtTheEndOfTheNumbersComesOntoTheNearestScreen)
{
    FittedWindow& w = FittedWindow::instance();
    w.SetSize(290, 300);
    w.SetLeft(std::numeric_limits<int>::max());
    w.SetTop(std::numeric_limits<int>::min());
    w.FitOnScreen();
    EXPECT_TRUE(QRect(1280, 0, 1920, 1080).contains(Frame(w, *extents.extents)))
        << w.Left() << "," << w.Top();
}

TEST_F(FitOnScreenTest, WithoutTheDecorationKnownTheWindowItselfIsFitted)
{
    extents.extents.reset();
    FittedWindow& w = FittedWindow::instance();
    w.SetLeft(414);
    w.SetTop(320);
    w.FitOnScreen();
    EXPECT_EQ(w.geometry().bottom(), kArea.bottom());
}

}
