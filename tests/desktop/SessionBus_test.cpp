// No session bus is ever started by the program or what it starts: without
// one, the address reaches nothing and D-Bus calls are skipped.
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "desktop/SessionBus.h"
#include "support/EnvGuard.h"
#include "support/TestFiles.h"

namespace {

enum class Runtime { None, BusSocket, PlainFile, Relative };

struct Case {
    const char* what;
    const char* address; // nullptr: unset
    Runtime runtime;
    const char* expectedAddress; // after NeverStartOne; nullptr: still unset
    bool present;
};

// A listening socket at path, as a user bus would have (closed again at
// once: only its place in the file system counts).
bool makeSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

TEST(SessionBusTest, AnAddressOrTheUserBusIsKeptAndWithoutEitherNoneCanBeStarted)
{
    const Case cases[] = {
        { "an address", "unix:path=/run/user/1000/bus", Runtime::None, "unix:path=/run/user/1000/bus", true },
        { "the user bus socket", nullptr, Runtime::BusSocket, nullptr, true },
        { "no bus at all", nullptr, Runtime::None, SessionBus::DisabledAddress, false },
        { "an empty address", "", Runtime::None, SessionBus::DisabledAddress, false },
        { "a file where the socket would be", nullptr, Runtime::PlainFile, SessionBus::DisabledAddress, false },
        { "a relative runtime folder", nullptr, Runtime::Relative, SessionBus::DisabledAddress, false },
        { "already disabled", "disabled:", Runtime::None, SessionBus::DisabledAddress, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvGuard guard { "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR" };
        QTemporaryDir runtime;
        ASSERT_TRUE(runtime.isValid());
        if (c.address)
            qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        if (c.runtime == Runtime::BusSocket)
            ASSERT_TRUE(makeSocket(runtime.filePath("bus")));
        else if (c.runtime == Runtime::PlainFile)
            WriteTestFile(runtime.filePath("bus"), "not a socket");
        else if (c.runtime == Runtime::Relative)
            qputenv("XDG_RUNTIME_DIR", "runtime");

        SessionBus::NeverStartOne();
        if (c.expectedAddress)
            EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray(c.expectedAddress));
        else
            EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
        EXPECT_EQ(SessionBus::Present(), c.present);
    }
}

} // namespace
