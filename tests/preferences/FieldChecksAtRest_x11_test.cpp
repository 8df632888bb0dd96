// On a real X server, with the screens read from it: the hidden Preferences
// window's field checks judge the dimensions against the screen's real size
// at every tick, and a tick sends the X server nothing while nothing
// changes. Every request the program's connection sends takes the next
// sequence number, so the numbers of two questions asked before and after
// some ticks tell how many went between.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <xcb/xcb.h>

#include "framework/Screen.h"
#include "framework/X11Monitors.h"
#include "PrefsFixture.h"

namespace {

// The sequence number of a question asked now, once answered: every request
// sent since the last such question lies between the two numbers.
unsigned int askedNow(xcb_connection_t* c)
{
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
    std::free(xcb_get_input_focus_reply(c, cookie, nullptr));
    return cookie.sequence;
}

class FieldChecksAtRestX11Test : public PrefsTest {
protected:
    // The screens as the program reads them from the X server.
    ScopedFake<ScreenSource> realScreens { nullptr };
};

TEST_F(FieldChecksAtRestX11Test, TicksJudgeTheRealScreenAndSendTheServerNothing)
{
    xcb_connection_t* c = ApplicationX11Connection();
    ASSERT_NE(c, nullptr) << "not on an X server";
    const int width = Screen(0).PixelWidth();
    ASSERT_GT(width, 0);
    WindowP& w = prefs();
    ASSERT_FALSE(w.isVisible());

    // The ticks judge the width against the server's screen: one pixel more
    // is marked, the whole width is not.
    w.DimField1a.SetText(QString::number(width + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ValidLabel1.Visible(); }, 30000));
    w.DimField1a.SetText(QString::number(width));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.ValidLabel1.Visible(); }, 30000));

    // At rest: a second and a half, six ticks of the 250 ms checks and three
    // of the help tags.
    QTest::qWait(300);
    const unsigned int before = askedNow(c);
    QElapsedTimer rest;
    rest.start();
    while (rest.elapsed() < 1500)
        QTest::qWait(50);
    const unsigned int after = askedNow(c);
    EXPECT_EQ(after - before - 1, 0u) << "requests sent to the X server by the ticks";
    EXPECT_FALSE(w.ValidLabel1.Visible());
}

} // namespace
