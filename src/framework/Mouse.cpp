#include "framework/Mouse.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "framework/Seam.h"
#include "framework/X11Monitors.h"

namespace {

// ---- knowing when the pointer has not moved ----------------------------------
//
// Asking the display server where the pointer is costs a round trip, which
// wakes the program's display reader and its main thread. A program that
// samples the pointer ten times a second would wake twenty times a second
// more than its timers need, even with the pointer at rest. The display
// server can say instead when the pointer moves: a raw motion event, sent
// for any movement of the pointer device, wherever the pointer is. Such an
// event only marks the last answer as old (and the watch is switched off
// until the next question, so a moving pointer never floods the program);
// the next sample asks the server again. A pointer put somewhere by a program
// (a warp) makes no raw motion; it is seen as soon as it reaches one of the
// program's windows, by the pointer events the server sends for them.

// The XInput2 requests and events used, as the protocol defines them.
constexpr uint8_t kXISelectEvents = 46;
constexpr uint16_t kXIAllMasterDevices = 1;
constexpr uint16_t kXIRawMotion = 17;
constexpr uint16_t kXIFirstPointerEvent = 4; // XI_ButtonPress, ButtonRelease, Motion, Enter, Leave
constexpr uint16_t kXILastPointerEvent = 8;

xcb_extension_t inputExtension { "XInputExtension", 0 };

class PointerWatch : public QAbstractNativeEventFilter {
public:
    // The watch on the X11 display the program runs on, or nullptr when
    // there is none or its server cannot tell of raw motion.
    static PointerWatch* Open()
    {
        xcb_connection_t* connection = ApplicationX11Connection();
        if (!connection)
            return nullptr;
        const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &inputExtension);
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const xcb_screen_iterator_t screens = setup ? xcb_setup_roots_iterator(setup) : xcb_screen_iterator_t {};
        if (!input || !input->present || !screens.rem)
            return nullptr;
        auto* watch = new PointerWatch(connection, input->major_opcode, screens.data->root);
        // The first selection is checked: a server (or a connection) without
        // XInput2 refuses it, and the program then simply asks every time.
        if (!watch->select(true, true)) {
            delete watch;
            return nullptr;
        }
        qGuiApp->installNativeEventFilter(watch);
        return watch;
    }

    ~PointerWatch() override
    {
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }

    // How many times the pointer may have moved (in relation to the screen
    // or to one of the program's windows) since the watch began: an answer
    // taken at one count holds while the count stays.
    quint64 Moves() const { return m_moves; }

    // Watches raw motion again from now, if it was switched off; called
    // just before the server is asked where the pointer is (the same
    // connection carries both, in this order).
    void Rearm()
    {
        if (!m_selected)
            select(true, false);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_GE_GENERIC) {
            const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
            if (generic->extension != m_opcode)
                return false;
            if (generic->event_type == kXIRawMotion) {
                ++m_moves;
                if (m_selected)
                    select(false, false);
            } else if (generic->event_type >= kXIFirstPointerEvent && generic->event_type <= kXILastPointerEvent) {
                ++m_moves;
            }
        } else if (type >= XCB_BUTTON_PRESS && type <= XCB_LEAVE_NOTIFY) {
            ++m_moves; // the core protocol's pointer events
        } else if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_REPARENT_NOTIFY) {
            ++m_moves; // a window of the program was placed: the pointer stands elsewhere in it
        }
        return false; // the program's windows get their events as before
    }

private:
    PointerWatch(xcb_connection_t* connection, uint8_t opcode, xcb_window_t root)
        : m_connection(connection), m_opcode(opcode), m_root(root)
    {
    }

    // XISelectEvents on the root window: raw motion of the master pointer
    // devices, or nothing. Checked: waits for the server's verdict.
    bool select(bool on, bool checked)
    {
        struct {
            uint8_t majorOpcode;
            uint8_t minorOpcode;
            uint16_t length;
            uint32_t window;
            uint16_t maskCount;
            uint16_t pad;
            uint16_t deviceId;
            uint16_t maskLength; // in 4-byte units
            uint32_t mask;
        } request {};
        static_assert(sizeof request == 20);
        request.window = m_root;
        request.maskCount = 1;
        request.deviceId = kXIAllMasterDevices;
        request.maskLength = 1;
        request.mask = on ? (1u << kXIRawMotion) : 0u;
        iovec parts[4];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = nullptr;
        parts[3].iov_len = 0;
        const xcb_protocol_request_t protocol { 2, &inputExtension, kXISelectEvents, 1 };
        const unsigned int sequence
            = xcb_send_request(m_connection, checked ? XCB_REQUEST_CHECKED : 0, parts + 2, &protocol);
        bool accepted = true;
        if (checked) {
            xcb_generic_error_t* error = xcb_request_check(m_connection, xcb_void_cookie_t { sequence });
            accepted = !error;
            free(error);
        }
        m_selected = on && accepted;
        return accepted;
    }

    xcb_connection_t* m_connection;
    uint8_t m_opcode;
    xcb_window_t m_root;
    bool m_selected = false;
    quint64 m_moves = 0;
};

// The pointer's position from the server: asked again only when it may have
// moved, and one answer serves all the reads of one pass of the event loop
// (a handler reading x and then y sees one place).
class RealMouseSource : public MouseSource {
public:
    ~RealMouseSource() override { delete m_watch; }

    QPoint GlobalPosition() override
    {
        if (!holds(m_global)) {
            rearm();
            m_global.position = QCursor::pos();
            taken(m_global);
        }
        return m_global.position;
    }

    std::optional<QPoint> PositionInWindow(WId window) override
    {
        xcb_connection_t* connection = ApplicationX11Connection();
        if (!connection || !window)
            return std::nullopt;
        if (m_inWindowOf == window && holds(m_inWindow))
            return m_inWindowKnown ? std::optional<QPoint>(m_inWindow.position) : std::nullopt;
        rearm();
        // The server counts the pointer from the window's own corner: no
        // conversion between monitors of different scales comes between.
        xcb_query_pointer_reply_t* reply
            = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, xcb_window_t(window)), nullptr);
        m_inWindowKnown = reply && reply->same_screen;
        if (m_inWindowKnown)
            m_inWindow.position = QPoint(reply->win_x, reply->win_y);
        std::free(reply);
        m_inWindowOf = window;
        taken(m_inWindow);
        return m_inWindowKnown ? std::optional<QPoint>(m_inWindow.position) : std::nullopt;
    }

private:
    // One answer of the server, and when it was taken.
    struct Answer {
        bool known = false;
        quint64 moves = 0; // the watch's count then
        quint64 pass = 0;  // the event loop's pass then
        QPoint position;
    };

    // Whether an answer still holds: taken in this pass of the event loop,
    // or with the pointer at rest ever since.
    bool holds(const Answer& answer) const
    {
        if (!answer.known)
            return false;
        if (m_passesWatched && answer.pass == m_pass)
            return true;
        return m_watch && answer.moves == m_watch->Moves();
    }

    // Opens the watch on first use; then watches from now on, before the
    // server is asked.
    void rearm()
    {
        if (!m_watchOpened && qGuiApp && QThread::currentThread() == qGuiApp->thread()) {
            m_watchOpened = true;
            m_watch = PointerWatch::Open();
        }
        if (m_watch)
            m_watch->Rearm();
    }

    void taken(Answer& answer)
    {
        answer.known = true;
        answer.moves = m_watch ? m_watch->Moves() : 0;
        m_passesWatched = watchPasses();
        answer.pass = m_pass;
    }

    // Counts the passes of the main thread's event loop (a new one whenever
    // it blocks or wakes); false when there is no such loop to watch (then
    // no answer is kept for the pass).
    bool watchPasses()
    {
        auto* dispatcher = QAbstractEventDispatcher::instance();
        if (!dispatcher || dispatcher->thread() != QThread::currentThread())
            return false;
        if (dispatcher != m_dispatcher) {
            m_dispatcher = dispatcher;
            auto next = [this] { ++m_pass; };
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, next);
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, next);
            QObject::connect(dispatcher, &QObject::destroyed, [this] {
                m_dispatcher = nullptr;
                m_passesWatched = false;
                // The display connection ends with the application.
                delete m_watch;
                m_watch = nullptr;
                m_watchOpened = false;
                m_global.known = false;
                m_inWindow.known = false;
            });
        }
        return true;
    }

    Answer m_global;
    Answer m_inWindow;
    WId m_inWindowOf = 0;
    bool m_inWindowKnown = false; // the server counted the pointer in that window
    quint64 m_pass = 0;
    bool m_passesWatched = false;
    bool m_watchOpened = false;
    PointerWatch* m_watch = nullptr;
    QAbstractEventDispatcher* m_dispatcher = nullptr;
};

}

template <>
MouseSource& Seam<MouseSource>::real()
{
    static RealMouseSource source;
    return source;
}

QPoint MousePosition() { return Seam<MouseSource>::get().GlobalPosition(); }

std::optional<QPoint> MousePositionIn(WId window) { return Seam<MouseSource>::get().PositionInWindow(window); }
