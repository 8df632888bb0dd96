#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <xcb/xcb.h>

#include "framework/UsableArea.h"

// What an X server says about its monitors and about the room the window
// manager and the docks leave on them: the functions below read it afresh
// at each call; KnownDisplay keeps it for the program's own server. Every
// rectangle is in the server's own pixels, in root coordinates.

// One monitor as the server lists it (RandR's monitors: the outputs' own,
// or those a user defined), under the name the toolkit gives its screen.
struct DeviceMonitor {
    QString name;
    QRect rect;
};

// The program's own connection to the X server it shows its windows on;
// nullptr when it runs on another platform (Wayland, offscreen).
xcb_connection_t* ApplicationX11Connection();

// The root window of the display's default screen (the one DISPLAY names).
xcb_window_t DefaultRoot(xcb_connection_t* c);

// The root window's current size; empty when the server does not say.
QSize RootSize(xcb_connection_t* c, xcb_window_t root);

// The monitors, in the server's order; none where the server cannot list
// them (no RandR 1.5).
std::vector<DeviceMonitor> ReadMonitors(xcb_connection_t* c, xcb_window_t root);

// The window manager's work areas, the struts of the windows it manages
// that show on the current desktop, and the screen's one work area.
// *watch, when given, gets the managed windows whose changes can change the
// room: those that publish a strut (shown or not, on any desktop) and the
// docks.
Reservations ReadReservations(xcb_connection_t* c, xcb_window_t root, const QSize& rootSize,
                              std::vector<xcb_window_t>* watch = nullptr);

// The program's own X server as last read: its monitors, the root window's
// size and the room left on the monitors, each read when first asked and
// kept until the server tells of a change that may touch it (RandR's notices
// of the screen and its monitors, a change of the root's work areas, its
// current desktop or its list of managed windows, a strut changed, a dock
// shown or hidden or gone). Asking again meanwhile sends the server nothing,
// so that a timer's tick costs no round trip. Used on the program's main
// thread only.
class KnownDisplay {
public:
    // The program's own; nullptr when it shows its windows on another
    // platform (Wayland, offscreen) or has no application.
    static KnownDisplay* Get();

    xcb_window_t Root() const { return m_root; }
    const std::vector<DeviceMonitor>& Monitors();
    QSize RootSize();
    const Reservations& Reserved();
    // How many of RandR's notices of a change of the monitors or of the
    // screen it has taken in so far (TakeEvent): read when an event of a
    // window is taken in, it tells later whether the monitors changed after
    // that event.
    quint64 MonitorChanges() const { return m_monitorChanges; }

    // Takes in one event of the program's connection (the toolkit's native
    // event filter passes each one here).
    void TakeEvent(const void* event);

    KnownDisplay(const KnownDisplay&) = delete;
    KnownDisplay& operator=(const KnownDisplay&) = delete;
    ~KnownDisplay();

private:
    KnownDisplay(xcb_connection_t* c, xcb_window_t root);
    void forgetRoom();
    bool touchesRoom(xcb_atom_t property);
    // Listens to those of the windows not listened to yet; whether there
    // were any.
    bool watchWindows(const std::vector<xcb_window_t>& windows);

    struct Filter;
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    uint8_t m_randrFirstEvent = 0; // 0: no RandR
    quint64 m_monitorChanges = 0;
    Filter* m_filter = nullptr;
    std::optional<std::vector<DeviceMonitor>> m_monitors;
    std::optional<QSize> m_rootSize;
    std::optional<Reservations> m_reserved;
    std::unordered_set<xcb_window_t> m_watched;  // windows whose struts count
    std::unordered_map<xcb_atom_t, bool> m_roomAtoms; // property: whether it counts
};
