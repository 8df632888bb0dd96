/*
 * Gives a connection to the session's existing bus. When DBUS_SESSION_BUS_ADDRESS is unset, it
 * points that variable at the bus socket in $XDG_RUNTIME_DIR, so Qt connects there.
 */
#include "SessionBus.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

std::optional<QDBusConnection> SessionBus()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!QDir::isAbsolutePath(runtime))
            return std::nullopt;
        const QString socket = runtime + QStringLiteral("/bus");
        struct stat info {};
        if (::stat(QFile::encodeName(socket).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return std::nullopt;
        // Set in this process's environment, so sessionBus() below reads it.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(socket));
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}
