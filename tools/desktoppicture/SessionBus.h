#pragma once

#include <QDBusConnection>
#include <optional>

// The session bus, when the session has one: the address the environment
// names, else the user's bus socket in $XDG_RUNTIME_DIR. Never a bus
// started for the occasion (D-Bus's autolaunch), which would outlive the
// tool and belong to no session.
std::optional<QDBusConnection> SessionBus();
