#include "framework/FrameExtents.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

#include "framework/Seam.h"
#include "framework/X11Monitors.h"

namespace {

// How long the window manager is given to answer a request for a window's
// decoration. It answers at once; the wait only ends a request that is
// never answered.
constexpr int kAnswerMs = 300;

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The atoms used, asked of the server once per connection.
struct Atoms {
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t frameExtents = XCB_ATOM_NONE;
    xcb_atom_t requestFrameExtents = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
};

const Atoms& atoms(xcb_connection_t* c)
{
    static xcb_connection_t* known = nullptr;
    static Atoms atoms;
    if (known != c) {
        atoms.supported = internAtom(c, "_NET_SUPPORTED");
        atoms.frameExtents = internAtom(c, "_NET_FRAME_EXTENTS");
        atoms.requestFrameExtents = internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
        atoms.wmState = internAtom(c, "WM_STATE");
        known = c;
    }
    return atoms;
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

// What the window manager says it supports (empty: no window manager that
// follows the desktop conventions).
std::vector<xcb_atom_t> supportedByWindowManager(xcb_connection_t* c, xcb_window_t root, const Atoms& a)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, a.supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return {};
    const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return std::vector<xcb_atom_t>(list, list + xcb_get_property_value_length(reply.get()) / 4);
}

// _NET_FRAME_EXTENTS of the window: left, right, top, bottom.
std::optional<QMargins> frameExtentsOf(xcb_connection_t* c, xcb_window_t window, const Atoms& a)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, a.frameExtents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // Thicknesses beyond any screen are no decoration anyone draws.
    const auto thickness = [](uint32_t v) { return int(std::min<uint32_t>(v, 4096)); };
    return QMargins(thickness(e[0]), thickness(e[2]), thickness(e[1]), thickness(e[3]));
}

// Whether the window manager manages the window now (its WM_STATE is
// Normal or Iconic): it has taken it in, on view or not yet.
bool managed(xcb_connection_t* c, xcb_window_t window, const Atoms& a)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, a.wmState, a.wmState, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return false;
    constexpr uint32_t kNormal = 1;
    constexpr uint32_t kIconic = 3;
    const uint32_t state = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return state == kNormal || state == kIconic;
}

bool viewable(xcb_connection_t* c, xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// On X11 the window manager says what it puts around a window in the
// window's _NET_FRAME_EXTENTS, once it manages the window; a window not
// shown yet (or hidden: the property then reads nothing or zeros) can ask it
// to say in advance with _NET_REQUEST_FRAME_EXTENTS.
class X11FrameExtents : public FrameExtentsSource {
public:
    std::optional<QMargins> Extents(QWidget& widget) override
    {
        xcb_connection_t* c = ApplicationX11Connection();
        if (!c) {
            // Another platform (the offscreen one of the tests): what it knows.
            const QWindow* handle = widget.windowHandle();
            return handle ? handle->frameMargins() : QMargins();
        }
        const Atoms& a = atoms(c);
        const auto window = xcb_window_t(widget.winId());
        const std::vector<xcb_atom_t> supported = supportedByWindowManager(c, rootOf(c, window), a);
        const auto supports = [&](xcb_atom_t atom) {
            return atom != XCB_ATOM_NONE && std::find(supported.begin(), supported.end(), atom) != supported.end();
        };
        if (!supports(a.frameExtents)) {
            // No window manager that tells (a bare X server has none): nothing
            // is known to stand around the window.
            return QMargins();
        }
        // A window the window manager is taking in has what it says (or will
        // have: it says so, in an event, once it does); asked anew, it would
        // lose what it had, and the window manager answers that question
        // only for a window it does not manage yet.
        if (viewable(c, window) || managed(c, window, a))
            return frameExtentsOf(c, window, a);
        // What the window manager said of the window before (when it last
        // showed, or as it answered the question when the window opened) is
        // its decoration; zeros are what some leave on a window they gave up.
        const std::optional<QMargins> told = frameExtentsOf(c, window, a);
        if (told && !told->isNull())
            return told;
        if (!supports(a.requestFrameExtents))
            return std::nullopt;
        // Whatever else the window held before is not the answer.
        xcb_delete_property(c, window, a.frameExtents);
        xcb_client_message_event_t request {};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = a.requestFrameExtents;
        xcb_send_event(c, 0, rootOf(c, window),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        xcb_flush(c);
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (std::optional<QMargins> extents = frameExtentsOf(c, window, a))
                return extents;
            if (clock.elapsed() > kAnswerMs)
                return std::nullopt;
            QThread::msleep(2);
        }
    }
};

}

template <>
FrameExtentsSource& Seam<FrameExtentsSource>::real()
{
    static X11FrameExtents source;
    return source;
}

QMargins FrameInUnits(const QMargins& pixels, double scale)
{
    if (scale <= 0 || qFuzzyCompare(scale, 1.0))
        return pixels;
    const auto side = [scale](int v) { return int(std::ceil(v / scale)); };
    return QMargins(side(pixels.left()), side(pixels.top()), side(pixels.right()), side(pixels.bottom()));
}

bool IsFrameExtentsEvent(const QByteArray& eventType, const void* message)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    xcb_connection_t* c = ApplicationX11Connection();
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    return c && change->state == XCB_PROPERTY_NEW_VALUE && change->atom == atoms(c).frameExtents;
}
