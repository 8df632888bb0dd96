/*
 * Yields the session bus connection only when a bus is present and the connection is up.
 */
#include "BusConnection.h"

#include "desktop/SessionBus.h"

std::optional<QDBusConnection> SessionBusConnection()
{
    if (!SessionBus::Present())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}
