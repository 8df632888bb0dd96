#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <vector>
#include <xcb/xcb.h>

#include "framework/UsableArea.h"

// What an X server says about its monitors and about the room the window
// manager and the docks leave on them, read afresh at each call. Every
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
Reservations ReadReservations(xcb_connection_t* c, xcb_window_t root, const QSize& rootSize);
