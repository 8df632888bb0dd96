// Reading an X server's monitors and what its window manager and docks
// reserve, on an X server of the test's own where the test plays the
// window manager: it sets the root's properties and the docks' struts.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "framework/X11Monitors.h"
#include "support/PrivateXServer.h"
#include "support/XcbProperties.h"

namespace {

class X11MonitorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Valid());
        c = xcb_connect(server.Display().toLocal8Bit().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    void TearDown() override
    {
        if (c)
            xcb_disconnect(c);
    }

    xcb_atom_t atom(const char* name) const { return InternAtom(c, name); }
    void set(xcb_window_t window, const char* property, xcb_atom_t type, const std::vector<uint32_t>& values) const
    {
        SetProperty32(c, window, property, type, values);
    }
    // A window with a strut (partial: 12 values; or the older 4), shown or
    // not, on a desktop (none: every desktop the window manager's way).
    xcb_window_t dock(const std::vector<uint32_t>& partial, const std::vector<uint32_t>& whole, bool shown,
                      std::optional<uint32_t> desktop = std::nullopt) const
    {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (!partial.empty())
            set(w, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, partial);
        if (!whole.empty())
            set(w, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, whole);
        if (desktop)
            set(w, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, { *desktop });
        if (shown)
            xcb_map_window(c, w);
        return w;
    }
    int xrandr(const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), server.Display());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xrandr"), args);
        return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    PrivateXServer server { QStringLiteral("2944x1080x24") };
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
};

TEST_F(X11MonitorsTest, ReadsTheMonitorsUsersDefineUnderTheirNames)
{
    const QSize rootSize = RootSize(c, root);
    EXPECT_EQ(rootSize, QSize(2944, 1080));
    // The server's own: its output's.
    std::vector<DeviceMonitor> monitors = ReadMonitors(c, root);
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].rect, QRect(0, 0, 2944, 1080));

    ASSERT_EQ(xrandr({ "--setmonitor", "left", "1024/271x600/159+0+0", "none" }), 0);
    ASSERT_EQ(xrandr({ "--setmonitor", "*right", "1920/508x1080/286+1024+0", monitors[0].name }), 0);
    monitors = ReadMonitors(c, root);
    ASSERT_EQ(monitors.size(), 2u);
    // The server lists the primary one first.
    EXPECT_EQ(monitors[0].name, QStringLiteral("right"));
    EXPECT_EQ(monitors[0].rect, QRect(1024, 0, 1920, 1080));
    EXPECT_EQ(monitors[1].name, QStringLiteral("left"));
    EXPECT_EQ(monitors[1].rect, QRect(0, 0, 1024, 600));
}

TEST_F(X11MonitorsTest, ReadsWhatTheWindowManagerAndTheDocksReserveOnTheCurrentDesktop)
{
    const QSize rootSize(2944, 1080);
    // Nothing published: no window manager.
    Reservations r = ReadReservations(c, root, rootSize);
    EXPECT_FALSE(r.monitorWorkAreas.has_value());
    EXPECT_TRUE(r.struts.empty());
    EXPECT_FALSE(r.workArea.has_value());

    // The second desktop shows; one work area for each of two desktops; the
    // window manager's per-monitor areas for each desktop.
    set(root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, { 1 });
    set(root, "_NET_WORKAREA", XCB_ATOM_CARDINAL, { 0, 0, 2944, 1080, 0, 24, 2944, 1056 });
    set(root, "_GTK_WORKAREAS_D0", XCB_ATOM_CARDINAL, { 0, 0, 1024, 600, 1024, 0, 1920, 1080 });
    set(root, "_GTK_WORKAREAS_D1", XCB_ATOM_CARDINAL, { 0, 24, 1024, 576, 1024, 0, 1920, 1040 });
    // A panel atop the small monitor on every desktop; one along the bottom
    // of the large one kept to the second desktop; one hidden; one on the
    // first desktop only; an older strut along the right edge; a window
    // with no strut.
    const std::vector<xcb_window_t> windows {
        dock({ 0, 0, 24, 0, 0, 0, 0, 0, 0, 1023, 0, 0 }, { 0, 0, 24, 0 }, true, 0xFFFFFFFFu),
        dock({ 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 1024, 2943 }, {}, true, 1),
        dock({ 0, 0, 50, 0, 0, 0, 0, 0, 1024, 2943, 0, 0 }, {}, false),
        dock({ 60, 0, 0, 0, 0, 599, 0, 0, 0, 0, 0, 0 }, {}, true, 0),
        dock({}, { 0, 16, 0, 0 }, true),
        dock({}, {}, true),
    };
    set(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, std::vector<uint32_t>(windows.begin(), windows.end()));
    xcb_flush(c);

    r = ReadReservations(c, root, rootSize);
    ASSERT_TRUE(r.monitorWorkAreas.has_value());
    EXPECT_EQ(*r.monitorWorkAreas, (std::vector<QRect> { QRect(0, 24, 1024, 576), QRect(1024, 0, 1920, 1040) }));
    ASSERT_TRUE(r.workArea.has_value());
    EXPECT_EQ(*r.workArea, QRect(0, 24, 2944, 1056));
    ASSERT_EQ(r.struts.size(), 3u);
    EXPECT_EQ(r.struts[0].top, 24);
    EXPECT_EQ(r.struts[0].topEndX, 1023);
    EXPECT_EQ(r.struts[1].bottom, 40);
    EXPECT_EQ(r.struts[1].bottomStartX, 1024);
    EXPECT_EQ(r.struts[2].right, 16);
    EXPECT_EQ(r.struts[2].rightEndY, 1079);

    // What that makes of each monitor: the window manager's own areas.
    EXPECT_EQ(UsableArea(QRect(0, 0, 1024, 600), rootSize, r), QRect(0, 24, 1024, 576));
    // Without them, the struts of the docks that show.
    xcb_delete_property(c, root, atom("_GTK_WORKAREAS_D1"));
    xcb_flush(c);
    r = ReadReservations(c, root, rootSize);
    EXPECT_FALSE(r.monitorWorkAreas.has_value()) << "another desktop's areas were taken";
    EXPECT_EQ(UsableArea(QRect(0, 0, 1024, 600), rootSize, r), QRect(0, 24, 1024, 576));
    EXPECT_EQ(UsableArea(QRect(1024, 0, 1920, 1080), rootSize, r), QRect(1024, 0, 1904, 1040));

    // A window manager that lists no windows: the one work area.
    xcb_delete_property(c, root, atom("_NET_CLIENT_LIST"));
    xcb_flush(c);
    r = ReadReservations(c, root, rootSize);
    EXPECT_TRUE(r.struts.empty());
    EXPECT_EQ(UsableArea(QRect(1024, 0, 1920, 1080), rootSize, r), QRect(1024, 24, 1920, 1056));

    // A window manager that gives one work area for all desktops.
    set(root, "_NET_WORKAREA", XCB_ATOM_CARDINAL, { 0, 10, 2944, 1070 });
    xcb_flush(c);
    r = ReadReservations(c, root, rootSize);
    ASSERT_TRUE(r.workArea.has_value());
    EXPECT_EQ(*r.workArea, QRect(0, 10, 2944, 1070));
}

// A window that goes while it is asked about is passed over, and the
// error does not end the reading.
TEST_F(X11MonitorsTest, AWindowListedButGoneIsPassedOver)
{
    const xcb_window_t kept = dock({ 0, 0, 24, 0, 0, 0, 0, 0, 0, 1023, 0, 0 }, {}, true);
    const xcb_window_t gone = dock({ 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 2943 }, {}, true);
    set(root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, { gone, kept });
    xcb_destroy_window(c, gone);
    xcb_flush(c);
    const Reservations r = ReadReservations(c, root, QSize(2944, 1080));
    ASSERT_EQ(r.struts.size(), 1u);
    EXPECT_EQ(r.struts[0].top, 24);
    xcb_generic_event_t* left = xcb_poll_for_event(c);
    EXPECT_EQ(left, nullptr) << "an error was left for the event queue";
    std::free(left);
}

} // namespace
