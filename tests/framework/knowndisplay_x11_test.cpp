// The screens' room as the program keeps it, on the tests' X server: a
// change made there by another client (the test plays the window manager
// and a panel) is seen once the server has told of it: a work area
// published or replaced, a dock's strut set or changed, a dock shown or
// hidden, and the monitor given another mode. Everything the test sets on the server
// is taken away again at its end.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

#include "framework/Screen.h"
#include "framework/X11Monitors.h"
#include "support/XcbProperties.h"

namespace {

class KnownDisplayX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(ApplicationX11Connection(), nullptr) << "not on an X server";
        c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        screen = QRect(QPoint(0, 0), RootSize(c, root));
        ASSERT_FALSE(screen.isEmpty());
    }
    void TearDown() override
    {
        for (const char* property : { "_GTK_WORKAREAS_D0", "_NET_WORKAREA", "_NET_CLIENT_LIST" })
            xcb_delete_property(c, root, atom(property));
        for (xcb_window_t w : windows)
            xcb_destroy_window(c, w);
        if (changedMode) {
            xrandr({ QStringLiteral("--output"), QStringLiteral("screen"), QStringLiteral("--mode"),
                     QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()) });
            xrandr({ QStringLiteral("--delmode"), QStringLiteral("screen"), QStringLiteral("knowntest") });
            xrandr({ QStringLiteral("--rmmode"), QStringLiteral("knowntest") });
        }
        sync();
        xcb_disconnect(c);
        // The program has taken in the server's notices before the next test.
        if (changedMode) {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return Screen(0).PixelWidth() == screen.width() && Screen(0).PixelHeight() == screen.height(); },
                30000));
        }
        QTest::qWait(100);
    }

    void sync() const { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
    xcb_atom_t atom(const char* name) const { return InternAtom(c, name); }
    void set(xcb_window_t window, const char* property, xcb_atom_t type, const std::vector<uint32_t>& values) const
    {
        SetProperty32(c, window, property, type, values);
        sync();
    }
    // A panel's window: a dock with a partial strut, listed as managed.
    xcb_window_t panel(const std::vector<uint32_t>& strut)
    {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        windows.push_back(w);
        set(w, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, { atom("_NET_WM_WINDOW_TYPE_DOCK") });
        if (!strut.empty())
            set(w, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, strut);
        xcb_map_window(c, w);
        set(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, std::vector<uint32_t>(windows.begin(), windows.end()));
        return w;
    }
    int xrandr(const QStringList& args) const
    {
        QProcess p;
        p.start(QStringLiteral("xrandr"), args);
        return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Whether the program comes to see the main screen's room as expected
    // (the events of the change taken in meanwhile).
    static ::testing::AssertionResult Sees(const QRect& expected)
    {
        QRect seen;
        const bool came = QTest::qWaitFor(
            [&] {
                seen = Screen(0).AvailableArea();
                return seen == expected;
            },
            3000);
        if (came)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "sees " << seen.x() << "," << seen.y() << " " << seen.width() << "x"
                                             << seen.height() << ", expected " << expected.x() << "," << expected.y()
                                             << " " << expected.width() << "x" << expected.height();
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    QRect screen;
    std::vector<xcb_window_t> windows;
    bool changedMode = false;
};

TEST_F(KnownDisplayX11Test, SeesWorkAreasAndStrutsChangeOnTheServer)
{
    const int w = screen.width();
    const int h = screen.height();
    ASSERT_TRUE(Sees(screen));

    // The window manager's area of the one monitor.
    set(root, "_GTK_WORKAREAS_D0", XCB_ATOM_CARDINAL, { 0, 20, uint32_t(w), uint32_t(h - 20) });
    EXPECT_TRUE(Sees(QRect(0, 20, w, h - 20)));
    set(root, "_GTK_WORKAREAS_D0", XCB_ATOM_CARDINAL, { 0, 0, uint32_t(w), uint32_t(h) });
    EXPECT_TRUE(Sees(screen));

    // A panel shows along the top: the area left behind names the whole
    // monitor, the panel's strip is not counted.
    const xcb_window_t top = panel({ 0, 0, 30, 0, 0, 0, 0, 0, 0, uint32_t(w - 1), 0, 0 });
    EXPECT_TRUE(Sees(QRect(0, 30, w, h - 30)));
    // It grows.
    set(top, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, { 0, 0, 45, 0, 0, 0, 0, 0, 0, uint32_t(w - 1), 0, 0 });
    EXPECT_TRUE(Sees(QRect(0, 45, w, h - 45)));
    // It hides.
    xcb_unmap_window(c, top);
    sync();
    EXPECT_TRUE(Sees(screen));
    xcb_map_window(c, top);
    sync();
    EXPECT_TRUE(Sees(QRect(0, 45, w, h - 45)));

    // A dock that sets its strut once shown.
    const xcb_window_t bottom = panel({});
    EXPECT_TRUE(Sees(QRect(0, 45, w, h - 45)));
    set(bottom, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, { 0, 0, 0, 25, 0, 0, 0, 0, 0, 0, 0, uint32_t(w - 1) });
    EXPECT_TRUE(Sees(QRect(0, 45, w, h - 70)));
    // Both go.
    xcb_destroy_window(c, top);
    xcb_destroy_window(c, bottom);
    windows.clear();
    xcb_delete_property(c, root, atom("_NET_CLIENT_LIST"));
    sync();
    EXPECT_TRUE(Sees(screen));

    // The one work area, where there is no per-monitor one.
    xcb_delete_property(c, root, atom("_GTK_WORKAREAS_D0"));
    set(root, "_NET_WORKAREA", XCB_ATOM_CARDINAL, { 0, 0, uint32_t(w - 50), uint32_t(h) });
    EXPECT_TRUE(Sees(QRect(0, 0, w - 50, h)));
}

TEST_F(KnownDisplayX11Test, SeesTheMonitorsModeChange)
{
    ASSERT_EQ(Screen(0).PixelWidth(), screen.width());
    ASSERT_EQ(Screen(0).PixelHeight(), screen.height());
    // The display's settings give the monitor a smaller mode, then its own
    // again.
    const QString name = QStringLiteral("knowntest");
    ASSERT_EQ(xrandr({ QStringLiteral("--newmode"), name, QStringLiteral("60"), QStringLiteral("1000"),
                       QStringLiteral("1010"), QStringLiteral("1020"), QStringLiteral("1030"), QStringLiteral("700"),
                       QStringLiteral("710"), QStringLiteral("720"), QStringLiteral("730") }),
              0);
    ASSERT_EQ(xrandr({ QStringLiteral("--addmode"), QStringLiteral("screen"), name }), 0);
    changedMode = true;
    ASSERT_EQ(xrandr({ QStringLiteral("--output"), QStringLiteral("screen"), QStringLiteral("--mode"), name }), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return Screen(0).PixelWidth() == 1000 && Screen(0).PixelHeight() == 700; }, 30000))
        << Screen(0).PixelWidth() << "x" << Screen(0).PixelHeight();
    ASSERT_EQ(xrandr({ QStringLiteral("--output"), QStringLiteral("screen"), QStringLiteral("--mode"),
                       QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()) }),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Screen(0).PixelWidth() == screen.width(); }, 30000))
        << Screen(0).PixelWidth();
}

} // namespace
