#include "framework/X11Monitors.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QThread>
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

Reservations ReadReservations(xcb_connection_t* c, xcb_window_t root, const QSize& rootSize,
                              std::vector<xcb_window_t>* watch)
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
    const xcb_atom_t windowType = existingAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dockType = existingAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    if (clientList == XCB_ATOM_NONE)
        return found;
    const std::vector<uint32_t> clients
        = values32(propertyReply(c, askProperty(c, root, clientList, XCB_ATOM_WINDOW)), XCB_ATOM_WINDOW);
    // A property whose name the server does not know yet is on no window:
    // not asked.
    using MaybeAsked = std::optional<xcb_get_property_cookie_t>;
    const auto ask = [c](xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t longs) -> MaybeAsked {
        if (property == XCB_ATOM_NONE)
            return std::nullopt;
        return askProperty(c, window, property, type, longs);
    };
    const auto answer = [c](const MaybeAsked& cookie, xcb_atom_t type) {
        return cookie ? values32(propertyReply(c, *cookie), type) : std::vector<uint32_t>();
    };
    struct Asked {
        MaybeAsked partial;
        MaybeAsked whole;
        MaybeAsked desktop;
        MaybeAsked type;
        xcb_get_window_attributes_cookie_t attributes;
    };
    // Every question is asked before the first answer is read: one round
    // trip for all the windows.
    std::vector<Asked> asked;
    asked.reserve(clients.size());
    for (const uint32_t window : clients) {
        asked.push_back({ ask(window, strutPartial, XCB_ATOM_CARDINAL, 12), ask(window, strut, XCB_ATOM_CARDINAL, 4),
                          ask(window, wmDesktop, XCB_ATOM_CARDINAL, 1), ask(window, windowType, XCB_ATOM_ATOM, 16),
                          xcb_get_window_attributes(c, window) });
    }
    for (size_t i = 0; i < asked.size(); ++i) {
        const Asked& a = asked[i];
        const std::vector<uint32_t> partial = answer(a.partial, XCB_ATOM_CARDINAL);
        const std::vector<uint32_t> whole = answer(a.whole, XCB_ATOM_CARDINAL);
        const std::vector<uint32_t> onDesktop = answer(a.desktop, XCB_ATOM_CARDINAL);
        const std::vector<uint32_t> types = answer(a.type, XCB_ATOM_ATOM);
        const auto attributes
            = replyOf<xcb_get_window_attributes_reply_t>(c, a.attributes, xcb_get_window_attributes_reply);
        // A dock may publish its strut later, or change it (a panel that
        // hides itself): it is watched, with every window that has one.
        const bool dock = dockType != XCB_ATOM_NONE && std::find(types.begin(), types.end(), dockType) != types.end();
        if (watch && attributes && (dock || !partial.empty() || !whole.empty()))
            watch->push_back(clients[i]);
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

// ---- the program's own display, kept ------------------------------------------

// Hands each event of the program's connection to its KnownDisplay; the
// toolkit's own handling goes on as before.
struct KnownDisplay::Filter : QAbstractNativeEventFilter {
    explicit Filter(KnownDisplay& display) : display(display) { }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType == "xcb_generic_event_t" && message)
            display.TakeEvent(message);
        return false;
    }
    KnownDisplay& display;
};

namespace {

KnownDisplay*& knownDisplay()
{
    static KnownDisplay* display = nullptr;
    return display;
}

// The events of a window the program listens to: changes of its
// properties, and its being shown, hidden or destroyed.
constexpr uint32_t kWatchMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

} // namespace

KnownDisplay* KnownDisplay::Get()
{
    KnownDisplay*& display = knownDisplay();
    if (display)
        return display;
    // Events reach the main thread alone; so do the windows that ask.
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return nullptr;
    xcb_connection_t* c = ApplicationX11Connection();
    if (!c)
        return nullptr;
    const xcb_window_t root = DefaultRoot(c);
    if (root == XCB_WINDOW_NONE)
        return nullptr;
    display = new KnownDisplay(c, root);
    // The connection ends with the application: so does what was read on it.
    QObject::connect(qGuiApp, &QObject::destroyed, [] {
        delete knownDisplay();
        knownDisplay() = nullptr;
    });
    return display;
}

KnownDisplay::KnownDisplay(xcb_connection_t* c, xcb_window_t root) : m_connection(c), m_root(root)
{
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        m_randrFirstEvent = randr->first_event;
        // The notices the toolkit asks for itself, to follow its screens;
        // asked here too, since a selection replaces the one before.
        xcb_randr_select_input(c, root,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE
                                   | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
    }
    // The root's property changes and its being resized, added to what the
    // program's connection listens to there already.
    const auto attributes
        = replyOf<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, root), xcb_get_window_attributes_reply);
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | kWatchMask;
    if (!attributes || mask != attributes->your_event_mask)
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_filter = new Filter(*this);
    qGuiApp->installNativeEventFilter(m_filter);
}

KnownDisplay::~KnownDisplay()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(m_filter);
    delete m_filter;
}

const std::vector<DeviceMonitor>& KnownDisplay::Monitors()
{
    if (!m_monitors)
        m_monitors = ReadMonitors(m_connection, m_root);
    return *m_monitors;
}

QSize KnownDisplay::RootSize()
{
    if (!m_rootSize)
        m_rootSize = ::RootSize(m_connection, m_root);
    return *m_rootSize;
}

const Reservations& KnownDisplay::Reserved()
{
    while (!m_reserved) {
        // A window is listened to before what was read of it is kept: a
        // change made between the read and the listening would never be
        // told. Windows found for the first time are listened to, then
        // everything is read again; the root is listened to from the start.
        std::vector<xcb_window_t> watch;
        Reservations found = ReadReservations(m_connection, m_root, RootSize(), &watch);
        if (!watchWindows(watch))
            m_reserved = std::move(found);
    }
    return *m_reserved;
}

void KnownDisplay::forgetRoom() { m_reserved.reset(); }

bool KnownDisplay::watchWindows(const std::vector<xcb_window_t>& windows)
{
    bool added = false;
    for (const xcb_window_t window : windows) {
        if (!m_watched.insert(window).second)
            continue;
        added = true;
        // Another program's window, which may be gone by now: the server's
        // refusal is dropped, never left for the toolkit to report.
        const xcb_void_cookie_t cookie
            = xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &kWatchMask);
        xcb_discard_reply(m_connection, cookie.sequence);
    }
    // Sent now: nothing else may be asked of the server for a long while.
    if (added)
        xcb_flush(m_connection);
    return added;
}

bool KnownDisplay::touchesRoom(xcb_atom_t property)
{
    const auto known = m_roomAtoms.find(property);
    if (known != m_roomAtoms.end())
        return known->second;
    // Each property's name is asked once: the window manager may make the
    // names it uses after the program started (its per-desktop work areas).
    const auto reply = replyOf<xcb_get_atom_name_reply_t>(m_connection, xcb_get_atom_name(m_connection, property),
                                                          xcb_get_atom_name_reply);
    const QByteArray name = reply ? QByteArray(xcb_get_atom_name_name(reply.get()),
                                               xcb_get_atom_name_name_length(reply.get()))
                                  : QByteArray();
    static const QByteArray kRoom[] = { "_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST",
                                        "_NET_WM_STRUT", "_NET_WM_STRUT_PARTIAL", "_NET_WM_DESKTOP",
                                        "_NET_WM_WINDOW_TYPE" };
    const bool touches = name.startsWith("_GTK_WORKAREAS_D") || std::find(std::begin(kRoom), std::end(kRoom), name) != std::end(kRoom);
    if (reply)
        m_roomAtoms.emplace(property, touches);
    return touches;
}

void KnownDisplay::TakeEvent(const void* message)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (m_randrFirstEvent
        && (type == m_randrFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == m_randrFirstEvent + XCB_RANDR_NOTIFY)) {
        // Monitors added, moved, resized or taken away; the screen resized.
        ++m_monitorChanges;
        m_monitors.reset();
        m_rootSize.reset();
        m_reserved.reset();
        return;
    }
    switch (type) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        // Nothing to forget while nothing is kept: not even a name to ask.
        if (m_reserved && (change->window == m_root || m_watched.count(change->window))
            && touchesRoom(change->atom))
            forgetRoom();
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
        if (configure->window == m_root) {
            m_rootSize.reset();
            m_reserved.reset();
        }
        break;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
        // Both events carry the window at the same place.
        if (m_watched.count(reinterpret_cast<const xcb_map_notify_event_t*>(message)->window))
            forgetRoom();
        break;
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (m_watched.erase(destroyed->window))
            forgetRoom();
        break;
    }
    default:
        break;
    }
}
