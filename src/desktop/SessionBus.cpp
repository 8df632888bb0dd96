#include "desktop/SessionBus.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const char* const SessionBus::DisabledAddress = "disabled:";

namespace {

bool isSet(const char* value) { return value && *value; }

// $XDG_RUNTIME_DIR/bus when it is a socket of this user: where libdbus and
// GLib look when no address is given (a systemd user bus, or dbus-broker).
bool userBusSocket()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!isSet(runtime) || runtime[0] != '/')
        return false;
    const std::string path = std::string(runtime) + "/bus";
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

}

void SessionBus::NeverStartOne()
{
    if (isSet(std::getenv("DBUS_SESSION_BUS_ADDRESS")) || userBusSocket())
        return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", DisabledAddress, 1);
}

bool SessionBus::Present()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (isSet(address))
        return std::strcmp(address, DisabledAddress) != 0;
    return userBusSocket();
}
