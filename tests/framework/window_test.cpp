// The window rules: the implicit instance, the order of the opening, closing,
// Left/Top, moves and keys.
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "framework/Application.h"
#include "framework/Label.h"
#include "framework/PushButton.h"
#include "framework/TextField.h"
#include "framework/Timer.h"
#include "framework/Window.h"
#include "UiFakes.h"

namespace {

// Every handler below appends to this list, and SetUp clears it, so each test can assert the exact
// order of the calls made since it began.
QStringList g_log;

// Counts its opens, closes and moves, and records the key text that Event_KeyDown receives, so the
// tests can check each rule of the window's life by plain counters.
class LogWindow : public ImplicitWindow<LogWindow> {
public:
    TextField Field1;
    PushButton Button1;
    Timer Timer1;
    int opens = 0;
    int closes = 0;
    int moves = 0;
    // When set, Event_Close calls Close from inside itself; the close test uses this to prove that
    // a nested close does not run Event_Close a second time.
    bool closeAgainInClose = false;
    QStringList keys;

    LogWindow()
    {
        SetSize(200, 120);
        g_log << "constructor";
        // Each control gets an Open handler that logs its name; the first test expects these to
        // run in creation order, after AddMenuHandlers and before the window's own Event_Open.
        Field1.Create(this, "Field1", 10, 10, 80, 22);
        Field1.Open = [] { g_log << "Field1_Open"; };
        Button1.Create(this, "Button1", 10, 40, 80, 20);
        Button1.Open = [] { g_log << "Button1_Open"; };
        Timer1.Create(this, "Timer1");
        Timer1.SetPeriod(100);
    }

protected:
    void AddMenuHandlers() override { g_log << "AddMenuHandlers"; }
    void Event_Open() override
    {
        ++opens;
        g_log << "Event_Open";
    }
    void Event_Close() override
    {
        ++closes;
        g_log << "Event_Close";
        if (closeAgainInClose)
            Close();
    }
    void Event_Moved() override { ++moves; }
    bool Event_KeyDown(const QString& key) override
    {
        keys << key;
        return false;
    }
};

// Designed invisible and without a close box: it must stay hidden on creation, and a window
// manager's close is refused while Close from code still works.
class HiddenWindow : public ImplicitWindow<HiddenWindow> {
public:
    HiddenWindow()
    {
        SetVisible(false);
        SetCloseBox(false);
    }
};

// Closes itself while it opens.
class SelfClosingWindow : public ImplicitWindow<SelfClosingWindow> {
public:
    int closes = 0;
    SelfClosingWindow() { SetSize(100, 100); }

protected:
    // Closing from inside Event_Open: instance() must still hand the window back, already closed,
    // with Event_Close run exactly once.
    void Event_Open() override { Close(); }
    void Event_Close() override { ++closes; }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    // Windows closed during a test are destroyed only once pending events run, so both calls are
    // needed before the next test asks for a fresh instance.
    void TearDown() override
    {
        Window::DestroyAll();
        RunPendingEvents();
    }
    // The centring test relies on this fake's main screen offering an available area 1440 wide and
    // 878 high, starting at y 22.
    FakeScreen screen;
};

TEST_F(WindowTest, CreationBuildsControlsThenMenusThenControlOpensThenWindowOpen)
{
    EXPECT_FALSE(LogWindow::HasInstance());
    LogWindow& w = LogWindow::instance();
    // The constructor runs first, then the menu handlers, then each control's Open, and Event_Open
    // runs last and only once.
    EXPECT_EQ(g_log, (QStringList { "constructor", "AddMenuHandlers", "Field1_Open", "Button1_Open", "Event_Open" }));
    EXPECT_TRUE(w.Visible());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(&LogWindow::instance(), &w);
    EXPECT_EQ(w.opens, 1);
    // ControlNamed finds a control by the name given to Create; an unknown name gives nullptr.
    EXPECT_EQ(w.ControlNamed("Field1"), &w.Field1);
    EXPECT_EQ(w.ControlNamed("Nothing"), nullptr);
}

TEST_F(WindowTest, HideAndShowNeverReopen)
{
    LogWindow& w = LogWindow::instance();
    w.Hide();
    EXPECT_FALSE(w.Visible());
    EXPECT_EQ(&LogWindow::instance(), &w); // a hidden window is still the live one
    w.Show();
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(w.opens, 1);
}

TEST_F(WindowTest, CloseRunsEventCloseOnceAndTheNextReferenceBuildsANewWindow)
{
    LogWindow* first = &LogWindow::instance();
    first->closeAgainInClose = true; // a close handler that closes again
    first->Close();
    EXPECT_EQ(first->closes, 1);
    EXPECT_FALSE(LogWindow::HasInstance());
    EXPECT_EQ(LogWindow::LiveInstance(), nullptr);
    // A second Close on an already closed window is ignored, so closes stays at 1; the pointer is
    // still usable because destruction is deferred.
    first->Close();
    EXPECT_EQ(first->closes, 1);

    g_log.clear();
    // The first reference after a close builds a new window and runs its whole opening once.
    LogWindow& second = LogWindow::instance();
    EXPECT_NE(&second, first);
    EXPECT_EQ(second.opens, 1);
    EXPECT_EQ(g_log.count("Event_Open"), 1);
    RunPendingEvents(); // the first one is destroyed after the handler
    EXPECT_EQ(&LogWindow::instance(), &second);
}

TEST_F(WindowTest, AWindowClosedWhileItOpensIsGivenBackClosedAndRunsItsCloseOnce)
{
    SelfClosingWindow& w = SelfClosingWindow::instance();
    EXPECT_TRUE(w.Closing());
    EXPECT_EQ(w.closes, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(SelfClosingWindow::HasInstance());
    w.Show(); // a closed window never shows again
    EXPECT_FALSE(w.isVisible());
    RunPendingEvents();
}

TEST_F(WindowTest, AWindowClosedInsideAnotherHandlersLoopLivesUntilThatHandlerReturns)
{
    // A QPointer turns null once its object is deleted, so it shows exactly when the window's
    // destruction happens.
    QPointer<LogWindow> w = &LogWindow::instance();
    // The outer handler waits in a loop (a message box); a timer's handler
    // closes the window meanwhile.
    Application::Guard([&] {
        Application::Guard([&] { w->Close(); });
        RunPendingEvents();
        // The inner handler's close is still pending at this point: the window stays alive while
        // the outer handler runs, and it is already Closing.
        ASSERT_FALSE(w.isNull()); // the outer handler may still use it
        EXPECT_TRUE(w->Closing());
    });
    RunPendingEvents();
    EXPECT_TRUE(w.isNull());
}

TEST_F(WindowTest, ClosingStopsTheWindowsTimers)
{
    LogWindow& w = LogWindow::instance();
    // findChild returns the first QTimer under the window, which the test takes to be the one
    // driving Timer1; it must be running once the window opens.
    auto* qtimer = w.findChild<QTimer*>();
    ASSERT_NE(qtimer, nullptr);
    EXPECT_TRUE(qtimer->isActive());
    w.Hide();
    EXPECT_TRUE(qtimer->isActive()); // ticks while hidden
    w.Close();
    EXPECT_FALSE(qtimer->isActive());
}

TEST_F(WindowTest, DesignHiddenWindowStaysHiddenAndWithoutCloseBoxRefusesTheWindowManager)
{
    HiddenWindow& w = HiddenWindow::instance();
    EXPECT_FALSE(w.isVisible());
    w.Show();
    // QWidget::close answers false when the close event is ignored, as it is for a window without
    // a close box.
    EXPECT_FALSE(w.close()); // the window manager's request
    EXPECT_TRUE(HiddenWindow::HasInstance());
    w.Close(); // code still closes it
    EXPECT_FALSE(HiddenWindow::HasInstance());
}

TEST_F(WindowTest, WindowManagerCloseOfANormalWindowRunsClose)
{
    LogWindow& w = LogWindow::instance();
    w.close();
    EXPECT_EQ(w.closes, 1);
    EXPECT_FALSE(LogWindow::HasInstance());
}

TEST_F(WindowTest, LeftTopReadBackExactlyAsSetShownOrHidden)
{
    LogWindow& w = LogWindow::instance();
    // The cases include a negative left and a top far beyond the screen, and each is checked both
    // shown and hidden; the size must stay 200 by 120 throughout.
    const std::vector<QPoint> cases { { 35, 80 }, { -200, 5000 }, { 0, 0 }, { 480, 360 } };
    for (bool shown : { true, false }) {
        w.SetVisible(shown);
        for (QPoint p : cases) {
            w.SetLeft(p.x());
            w.SetTop(p.y());
            EXPECT_EQ(w.Left(), p.x()) << shown;
            EXPECT_EQ(w.Top(), p.y()) << shown;
            EXPECT_EQ(w.Width(), 200);
            EXPECT_EQ(w.Height(), 120);
        }
    }
}

TEST_F(WindowTest, MovesByCodeRunMovedOnceOpenedAndOnlyOnChange)
{
    LogWindow& w = LogWindow::instance();
    const int before = w.moves;
    w.SetLeft(w.Left() + 10);
    EXPECT_EQ(w.moves, before + 1);
    // Setting the position it already has is not a move, so Event_Moved must not run.
    w.SetLeft(w.Left()); // unchanged
    EXPECT_EQ(w.moves, before + 1);
    w.SetTop(w.Top() + 5);
    EXPECT_EQ(w.moves, before + 2);
}

TEST_F(WindowTest, UnplacedWindowStandsCentredInTheMainScreensAvailableArea)
{
    LogWindow& w = LogWindow::instance();
    // Worked numbers: left is (1440 - 200) / 2 = 620, and top is 22 + (878 - 120) / 2 = 22 + 379 =
    // 401.
    EXPECT_EQ(w.Left(), (1440 - 200) / 2);
    EXPECT_EQ(w.Top(), 22 + (878 - 120) / 2);
}

TEST_F(WindowTest, MousePositionIsRelativeToTheContentArea)
{
    FakeMouse mouse;
    LogWindow& w = LogWindow::instance();
    w.SetLeft(100);
    w.SetTop(50);
    mouse.position = QPoint(130, 45);
    // The mouse's X is 130 - 100 = 30 and its Y is 45 - 50 = -5: a pointer above the content area
    // gives a negative Y.
    EXPECT_EQ(w.MouseX(), 30);
    EXPECT_EQ(w.MouseY(), -5);
}

TEST_F(WindowTest, KeysReachTheWindowAsText)
{
    LogWindow& w = LogWindow::instance();
    // Return and Escape arrive as the characters 13 and 27, keypad Enter as 3, and a letter key as
    // its lowercase text.
    const std::vector<std::pair<Qt::Key, QString>> cases {
        { Qt::Key_Return, QString(QChar(13)) },
        { Qt::Key_Escape, QString(QChar(27)) },
        { Qt::Key_Enter, QString(QChar(3)) },
        { Qt::Key_A, QStringLiteral("a") },
    };
    for (const auto& [key, text] : cases) {
        w.keys.clear();
        QTest::keyClick(&w, key);
        ASSERT_EQ(w.keys.size(), 1);
        EXPECT_EQ(w.keys.first(), text);
    }
}

TEST_F(WindowTest, ReturnInATextFieldReachesTheWindow)
{
    LogWindow& w = LogWindow::instance();
    // The key goes to the field's own widget, yet Event_KeyDown on the window must still see it.
    QTest::keyClick(w.Field1.Widget(), Qt::Key_Return);
    EXPECT_EQ(w.keys, QStringList { QString(QChar(13)) });
}

TEST_F(WindowTest, FrontIsTheWindowShownLast)
{
    LogWindow& a = LogWindow::instance();
    HiddenWindow& b = HiddenWindow::instance();
    // b was created hidden, so a stays in front until b is shown; hiding b puts a back in front.
    EXPECT_EQ(Window::Front(), &a);
    b.Show();
    EXPECT_EQ(Window::Front(), &b);
    b.Hide();
    EXPECT_EQ(Window::Front(), &a);
}

}
