// Fitting a window on the screen: the rule, the screen a window stands on,
// a window moved onto it with the window manager's decoration and its own
// menu bar counted in, and a window larger than the screen's available area
// that takes the area and scrolls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <limits>
#include <optional>

#include "framework/MenuBar.h"
#include "framework/MenuItem.h"
#include "framework/Screen.h"
#include "framework/TextField.h"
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

// The main screen with a panel, and a larger one to its right, which a test
// may move or switch off (none).
class TwoScreens : public ScreenSource {
public:
    TwoScreens() : m_scope(this) { }
    std::optional<QRect> second = QRect(1280, 0, 1920, 1080);
    int Count() override { return second ? 2 : 1; }
    QRect Geometry(int index) override { return index == 0 ? QRect(0, 0, 1280, 800) : second.value_or(QRect()); }
    QRect AvailableGeometry(int index) override
    {
        return index == 0 ? QRect(0, 27, 1280, 773) : second.value_or(QRect());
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
    QStringList keys;
    FittedWindow() { SetSize(290, 670); }

protected:
    void Event_Moved() override { ++moves; }
    bool Event_KeyDown(const QString& key) override
    {
        keys << key;
        return true;
    }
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

// ---- a window shown again --------------------------------------------------------

struct ShownAgainCase {
    const char* name;
    QPoint place;                     // where it stood when hidden (Left, Top)
    std::optional<QRect> secondThen;  // the second screen when it is shown again
    QPoint shownAt;
};
void PrintTo(const ShownAgainCase& c, std::ostream* os) { *os << c.name; }

class ShownAgainTest : public FitOnScreenTest, public ::testing::WithParamInterface<ShownAgainCase> { };

// The window 290 x 300, with the decoration of 1, 20, 1, 1: hidden, shown
// again once the second screen has gone, moved or changed its size, or as
// it was.
TEST_P(ShownAgainTest, AWindowTheScreensNoLongerHoldWhollyIsFittedOthersKeepTheirPlace)
{
    const ShownAgainCase& c = GetParam();
    FittedWindow& w = FittedWindow::instance();
    w.SetSize(290, 300);
    w.SetLeft(c.place.x());
    w.SetTop(c.place.y());
    w.Hide();
    screens.second = c.secondThen;
    const int movesBefore = w.moves;
    w.Show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(QPoint(w.Left(), w.Top()), c.shownAt);
    EXPECT_EQ(w.geometry().topLeft(), c.shownAt);
    EXPECT_EQ(w.moves > movesBefore, c.shownAt != c.place);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShownAgainTest,
    ::testing::Values(
        // Brought in just enough: its frame's right edge at the main screen's.
        ShownAgainCase { "SecondSwitchedOff", QPoint(2500, 200), std::nullopt, QPoint(1279 - 290, 200) },
        // Onto the moved screen, nearer than the main one: at its top.
        ShownAgainCase { "SecondMovedBelow", QPoint(2500, 200), QRect(0, 800, 1920, 1080), QPoint(1920 - 291, 820) },
        // Reaching from the main screen into the second, which went: its
        // right part would stand off every screen.
        ShownAgainCase { "ReachingIntoTheSecondThatWent", QPoint(1200, 200), std::nullopt, QPoint(1279 - 290, 200) },
        // The second screen given a smaller mode: the window's lower right
        // part would lie beyond it.
        ShownAgainCase { "SecondShrank", QPoint(2100, 500), QRect(1280, 0, 1024, 768),
                         QPoint(1280 + 1024 - 291, 768 - 321 + 20) },
        // A larger mode still holds all of it.
        ShownAgainCase { "SecondGrew", QPoint(2500, 200), QRect(1280, 0, 2560, 1440), QPoint(2500, 200) },
        ShownAgainCase { "SecondStillThere", QPoint(2500, 200), QRect(1280, 0, 1920, 1080), QPoint(2500, 200) },
        // Partly beyond the screens as they were when it was placed there.
        ShownAgainCase { "PartlyOffTheScreensAsTheyWere", QPoint(3100, 200), QRect(1280, 0, 1920, 1080),
                         QPoint(3100, 200) }),
    [](const ::testing::TestParamInfo<ShownAgainCase>& info) { return std::string(info.param.name); });

// ---- a window larger than the area ----------------------------------------------

// The window's content scrolled, if it is.
QScrollArea* Scroller(const Window& w) { return w.findChild<QScrollArea*>(); }

struct RoomCase {
    const char* name;
    QSize content;
    QPoint place;
    bool down;   // a vertical scroll bar
    bool across; // a horizontal one
};
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class FitRoomTest : public FitOnScreenTest, public ::testing::WithParamInterface<RoomCase> { };

// Without a menu bar, with the decoration of 1, 20, 1, 1: a content area of
// 1278 x 752 fills the 1280 x 773 area exactly.
TEST_P(FitRoomTest, AWindowThatFitsIsUnchangedALargerOneTakesTheAreaAndScrolls)
{
    const RoomCase& c = GetParam();
    const QMargins decoration = *extents.extents;
    FittedWindow& w = FittedWindow::instance();
    w.SetSize(c.content.width(), c.content.height());
    w.SetLeft(c.place.x());
    w.SetTop(c.place.y());
    w.FitOnScreen();
    RunPendingEvents();

    // The content keeps its size, whatever part of it shows.
    EXPECT_EQ(QSize(w.Width(), w.Height()), c.content);
    EXPECT_EQ(w.Content()->size(), c.content);
    const QRect frame = Frame(w, decoration);
    EXPECT_TRUE(kArea.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(w.Content()->mapToGlobal(QPoint(0, 0)), QPoint(w.Left(), w.Top()));

    QScrollArea* scroller = Scroller(w);
    if (!c.down && !c.across) {
        // As ever: the window is its content, and nothing scrolls.
        EXPECT_EQ(scroller, nullptr);
        EXPECT_EQ(w.geometry().size(), c.content);
        return;
    }
    ASSERT_NE(scroller, nullptr);
    // The scroll area shows or hides its bars once the event loop runs.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(scroller->verticalScrollBar()->isVisibleTo(&w), c.down);
    EXPECT_EQ(scroller->horizontalScrollBar()->isVisibleTo(&w), c.across);
    // The side that scrolls takes the whole area; the other shows the whole
    // content beside the scroll bar.
    const int bar = scroller->verticalScrollBar()->sizeHint().width();
    EXPECT_EQ(frame.height(), c.down ? kArea.height() : c.content.height() + bar + 21);
    EXPECT_EQ(frame.width(), c.across ? kArea.width() : c.content.width() + bar + 2);
    if (c.down) {
        EXPECT_EQ(frame.top(), kArea.top());
    }
    if (c.across) {
        EXPECT_EQ(frame.left(), kArea.left());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FitRoomTest,
    ::testing::Values(RoomCase { "Fits", QSize(290, 670), QPoint(414, 60), false, false },
                      RoomCase { "FillsTheAreaExactly", QSize(1278, 752), QPoint(1, 48), false, false },
                      RoomCase { "OnePixelTooTall", QSize(290, 753), QPoint(414, 48), true, false },
                      RoomCase { "Taller", QSize(290, 900), QPoint(1100, 300), true, false },
                      RoomCase { "OnePixelTooWide", QSize(1279, 200), QPoint(0, 100), false, true },
                      RoomCase { "Wider", QSize(1400, 200), QPoint(500, 100), false, true },
                      RoomCase { "TallerAndTooWideForTheBar", QSize(1270, 900), QPoint(0, 100), true, true },
                      RoomCase { "LargerBothWays", QSize(2000, 1000), QPoint(-5000, 9000), true, true }),
    [](const ::testing::TestParamInfo<RoomCase>& info) { return std::string(info.param.name); });

TEST_F(FitOnScreenTest, AScrollingWindowShowsItsLowestControlOnceScrolledByTheWheel)
{
    FakeMouse mouse;
    FittedWindow& w = FittedWindow::instance();
    w.SetMenuBar(&bar);
    w.SetSize(290, 900);
    w.SetLeft(414);
    w.SetTop(300);
    w.FitOnScreen();
    RunPendingEvents();
    QScrollArea* scroller = Scroller(w);
    ASSERT_NE(scroller, nullptr);
    // The menu bar stays above the part that scrolls.
    EXPECT_FALSE(scroller->isAncestorOf(w.findChild<QMenuBar*>()));
    QWidget* viewport = scroller->viewport();
    EXPECT_EQ(w.Content()->mapToGlobal(QPoint(0, 0)), QPoint(w.Left(), w.Top()));

    // The wheel turned down over the content, as far as it goes.
    const QPointF at(20, 20);
    for (int turn = 0; turn < 100; ++turn) {
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    // The content's bottom edge is the shown part's.
    EXPECT_EQ(w.Content()->mapTo(viewport, QPoint(0, 900)).y(), viewport->height());
    // The pointer reads in content coordinates, scrolled part counted.
    mouse.position = w.Content()->mapToGlobal(QPoint(145, 880));
    EXPECT_EQ(QPoint(w.MouseX(), w.MouseY()), QPoint(145, 880));
    // Left/Top still read where the shown part stands.
    EXPECT_EQ(viewport->mapToGlobal(QPoint(0, 0)), QPoint(w.Left(), w.Top()));

    // Arrow keys are the window's, not the scroll bars'.
    const int scrolled = scroller->verticalScrollBar()->value();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(w.Content(), &up);
    EXPECT_EQ(w.keys, QStringList { QString(QChar(30)) });
    EXPECT_EQ(scroller->verticalScrollBar()->value(), scrolled);
}

class FieldWindow : public ImplicitWindow<FieldWindow> {
public:
    TextField Field;
    FieldWindow()
    {
        SetSize(290, 900);
        Field.Create(this, QStringLiteral("Field"), 20, 860, 200, 22);
    }
};

TEST_F(FitOnScreenTest, TheFocusedFieldKeepsTheFocusWhenTheContentComesToScroll)
{
    FieldWindow& w = FieldWindow::instance();
    w.activateWindow();
    QApplication::processEvents();
    w.Field.Widget()->setFocus();
    ASSERT_EQ(w.FocusedTextField(), &w.Field);
    ASSERT_EQ(QApplication::focusWidget(), w.Field.Widget());
    w.FitOnScreen();
    ASSERT_NE(Scroller(w), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(w.FocusedTextField(), &w.Field);
    EXPECT_EQ(QApplication::focusWidget(), w.Field.Widget());
}

}
