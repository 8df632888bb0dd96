#include "framework/X11Monitors.h"

#include <QByteArray>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/randr.h>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// A request's reply, with an error (a window gone meanwhile) answered as no
// reply rather than left for the toolkit's event queue.
template <class T, class Cookie, class GetReply>
Reply<T> replyOf(xcb_connection_t* c, Cookie cookie, GetReply getReply)
{
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(getReply(c, cookie, &error));
    std::free(error);
    return reply;
}

Reply<xcb_get_property_reply_t> propertyReply(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    return replyOf<xcb_get_property_reply_t>(c, cookie, xcb_get_property_reply);
}

// An atom that exists already (none otherwise): looking a name up never
// makes one.
xcb_atom_t existingAtom(xcb_connection_t* c, const QByteArray& name)
{
    const auto reply = replyOf<xcb_intern_atom_reply_t>(
        c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), xcb_intern_atom_reply);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                      xcb_atom_t type, uint32_t longs = 1 << 16)
{
    return xcb_get_property(c, 0, window, property, type, 0, longs);
}

// A property of 32-bit values of that type; empty when it is missing or of
// another kind.
std::vector<uint32_t> values32(const Reply<xcb_get_property_reply_t>& reply, xcb_atom_t type)
{
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto* first = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(first, first + xcb_get_property_value_length(reply.get()) / 4);
}

std::vector<uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    if (property == XCB_ATOM_NONE)
        return {};
    return values32(propertyReply(c, askProperty(c, window, property, XCB_ATOM_CARDINAL)), XCB_ATOM_CARDINAL);
}

QRect rectAt(const std::vector<uint32_t>& v, size_t i)
{
    // Work areas lie on the screen: within 16 bits.
    const auto n = [](uint32_t value) { return int(std::min<uint32_t>(value, 65535)); };
    return QRect(n(v[i]), n(v[i + 1]), n(v[i + 2]), n(v[i + 3]));
}

// Whether the server lists monitors (RandR 1.5), asked once per connection:
// the screens are read several times a second while a capture window checks
// its dimensions.
bool listsMonitors(xcb_connection_t* c)
{
    static xcb_connection_t* known = nullptr;
    static bool lists = false;
    if (known != c) {
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
        const auto version = randr && randr->present
            ? replyOf<xcb_randr_query_version_reply_t>(c, xcb_randr_query_version(c, 1, 5),
                                                       xcb_randr_query_version_reply)
            : nullptr;
        lists = version
            && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5));
        known = c;
    }
    return lists;
}

} // namespace

xcb_connection_t* ApplicationX11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t DefaultRoot(xcb_connection_t* c)
{
    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber))
        std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem > 1; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

QSize RootSize(xcb_connection_t* c, xcb_window_t root)
{
    const auto geometry = replyOf<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, root), xcb_get_geometry_reply);
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

std::vector<DeviceMonitor> ReadMonitors(xcb_connection_t* c, xcb_window_t root)
{
    if (!listsMonitors(c))
        return {};
    const auto list = replyOf<xcb_randr_get_monitors_reply_t>(c, xcb_randr_get_monitors(c, root, 1),
                                                              xcb_randr_get_monitors_reply);
    if (!list)
        return {};
    std::vector<DeviceMonitor> monitors;
    std::vector<xcb_get_atom_name_cookie_t> names;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(list.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        monitors.push_back({ QString(), QRect(it.data->x, it.data->y, it.data->width, it.data->height) });
        names.push_back(xcb_get_atom_name(c, it.data->name));
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        const auto name = replyOf<xcb_get_atom_name_reply_t>(c, names[i], xcb_get_atom_name_reply);
        if (name) {
            monitors[i].name = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                 xcb_get_atom_name_name_length(name.get()));
        }
    }
    return monitors;
}

Reservations ReadReservations(xcb_connection_t* c, xcb_window_t root, const QSize& rootSize)
{
    Reservations found;
    const std::vector<uint32_t> current = cardinals(c, root, existingAtom(c, "_NET_CURRENT_DESKTOP"));
    const uint32_t desktop = current.empty() ? 0 : current[0];

    const std::vector<uint32_t> perMonitor
        = cardinals(c, root, existingAtom(c, "_GTK_WORKAREAS_D" + QByteArray::number(desktop)));
    if (!perMonitor.empty() && perMonitor.size() % 4 == 0) {
        std::vector<QRect> areas;
        for (size_t i = 0; i < perMonitor.size(); i += 4)
            areas.push_back(rectAt(perMonitor, i));
        found.monitorWorkAreas = areas;
    }

    // Four values for each desktop; a window manager that gives fewer than
    // the current desktop's gives the first.
    const std::vector<uint32_t> workAreas = cardinals(c, root, existingAtom(c, "_NET_WORKAREA"));
    if (workAreas.size() >= 4)
        found.workArea = rectAt(workAreas, size_t(desktop) * 4 + 4 <= workAreas.size() ? size_t(desktop) * 4 : 0);

    const xcb_atom_t clientList = existingAtom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t strutPartial = existingAtom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t strut = existingAtom(c, "_NET_WM_STRUT");
    const xcb_atom_t wmDesktop = existingAtom(c, "_NET_WM_DESKTOP");
    if (clientList == XCB_ATOM_NONE || (strutPartial == XCB_ATOM_NONE && strut == XCB_ATOM_NONE))
        return found;
    const std::vector<uint32_t> clients
        = values32(propertyReply(c, askProperty(c, root, clientList, XCB_ATOM_WINDOW)), XCB_ATOM_WINDOW);
    // Every question is asked before the first answer is read: one round
    // trip for all the windows.
    struct Asked {
        xcb_get_property_cookie_t partial;
        xcb_get_property_cookie_t whole;
        xcb_get_property_cookie_t desktop;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Asked> asked;
    asked.reserve(clients.size());
    for (const uint32_t window : clients) {
        asked.push_back({ askProperty(c, window, strutPartial, XCB_ATOM_CARDINAL, 12),
                          askProperty(c, window, strut, XCB_ATOM_CARDINAL, 4),
                          askProperty(c, window, wmDesktop, XCB_ATOM_CARDINAL, 1),
                          xcb_get_window_attributes(c, window) });
    }
    for (const Asked& a : asked) {
        const std::vector<uint32_t> partial = values32(propertyReply(c, a.partial), XCB_ATOM_CARDINAL);
        const std::vector<uint32_t> whole = values32(propertyReply(c, a.whole), XCB_ATOM_CARDINAL);
        const std::vector<uint32_t> onDesktop = values32(propertyReply(c, a.desktop), XCB_ATOM_CARDINAL);
        const auto attributes
            = replyOf<xcb_get_window_attributes_reply_t>(c, a.attributes, xcb_get_window_attributes_reply);
        // A dock hidden, or kept to another desktop, reserves nothing now.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (!onDesktop.empty() && onDesktop[0] != 0xFFFFFFFFu && onDesktop[0] != desktop)
            continue;
        if (const std::optional<Strut> s = Strut::FromProperties(partial, whole, rootSize))
            found.struts.push_back(*s);
    }
    return found;
}
