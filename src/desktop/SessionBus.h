#pragma once

// The user's D-Bus session bus, as far as the program may use it.
//
// Without an address in DBUS_SESSION_BUS_ADDRESS and without the per-user
// bus socket $XDG_RUNTIME_DIR/bus, libdbus and GLib would start a bus of
// their own (dbus-launch and a dbus-daemon that nobody ever ends) as soon as
// anything asks for the session bus. The program never does that: it and
// everything it starts then see the address "disabled:", which connects to
// nothing, and its D-Bus calls are skipped.
class SessionBus {
public:
    // Call before anything could reach for the bus (before the
    // QApplication is made): with no session bus, sets
    // DBUS_SESSION_BUS_ADDRESS to "disabled:" for this process and every
    // process it starts. A bus that is there is left as it is.
    static void NeverStartOne();

    // True when the environment names a session bus to use: an address other
    // than "disabled:", or the per-user bus socket.
    static bool Present();

    // The address that reaches no bus.
    static const char* const DisabledAddress;
};
