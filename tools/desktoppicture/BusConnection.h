#pragma once

#include <QDBusConnection>
#include <optional>

// The connection to the session bus, when the session has one
// (SessionBus::Present: the address the environment names, or the user's
// bus socket). Never a bus started for the occasion: main() has applied
// SessionBus::NeverStartOne before anything could reach for one.
std::optional<QDBusConnection> SessionBusConnection();
