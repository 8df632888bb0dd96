#include "framework/SessionConnection.h"

#include <cerrno>
#include <poll.h>

// Last: ICElib defines macros (Bool, Status, True, False) that other
// headers must not see.
#include <X11/ICE/ICElib.h>

namespace {

// The program has one ICE connection at most: the session manager's.
IceConn g_connection = nullptr;
bool g_watching = false;

void watchConnections(IceConn connection, IcePointer, Bool opening, IcePointer*)
{
    if (opening) {
        if (!g_connection)
            g_connection = connection;
    } else if (connection == g_connection) {
        g_connection = nullptr;
    }
}

bool readable(int fd)
{
    pollfd waiting = { fd, POLLIN, 0 };
    int ready = 0;
    while ((ready = ::poll(&waiting, 1, 0)) < 0 && errno == EINTR) { }
    return ready > 0 && (waiting.revents & (POLLIN | POLLHUP | POLLERR));
}

}

void SessionConnection::Watch()
{
    if (g_watching)
        return;
    // Called at once for a connection that is open already.
    g_watching = IceAddConnectionWatch(watchConnections, nullptr) != 0;
}

void SessionConnection::Unwatch()
{
    if (!g_watching)
        return;
    IceRemoveConnectionWatch(watchConnections, nullptr);
    g_watching = false;
    g_connection = nullptr;
}

void SessionConnection::ReadWaiting()
{
    // A message's handling may close the connection (the watch then forgets
    // it); a bound keeps a chatty manager from holding the caller here.
    for (int messages = 0; messages < 64 && g_connection; ++messages) {
        IceConn connection = g_connection;
        if (!readable(IceConnectionNumber(connection)))
            return;
        if (IceProcessMessages(connection, nullptr, nullptr) != IceProcessMessagesSuccess)
            return;
    }
}
