/*
 * Sets the running process's environment so that HOME and the XDG folders lie under a test root,
 * and unsets the variables that lead to a desktop session. It also builds child environments for a
 * bare X session from the system environment. isolate records the root so that root() can return
 * it later.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <cstdlib>

namespace {
QString g_root;

// The final argument 1 overwrites any existing value. The value is passed in the locale's
// encoding.
void setEnv(const char* name, const QString& value)
{
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}
}

namespace TestEnvironment {

QProcessEnvironment bareXSession(const QString& display, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The loop runs over the list that keys() returned, so removing names from env does not
    // disturb it.
    for (const QString& name : env.keys()) {
        if (name.startsWith(QLatin1String("XDG_")) || name.startsWith(QLatin1String("DBUS_")))
            env.remove(name);
    }
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("HOME"), home);
    return env;
}

void isolate(const QString& root)
{
    g_root = root;
    // Each relative path is created under root with any missing parents, and folders that already
    // exist are accepted.
    const QStringList folders { "home", "home/Desktop", "data", "config", "cache", "runtime", "state" };
    for (const QString& f : folders)
        QDir(root).mkpath(f);
    // The runtime folder gets mode 0700, the owner-only access that XDG_RUNTIME_DIR requires.
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", root + "/home");
    setEnv("XDG_DATA_HOME", root + "/data");
    setEnv("XDG_CONFIG_HOME", root + "/config");
    setEnv("XDG_CACHE_HOME", root + "/cache");
    setEnv("XDG_STATE_HOME", root + "/state");
    setEnv("XDG_RUNTIME_DIR", root + "/runtime");
    setEnv("XDG_DESKTOP_DIR", root + "/home/Desktop");
    // No desktop session is ever reached from a test.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("DESKTOP_SESSION");
    ::unsetenv("SESSION_MANAGER");
    // An X11 session: the capture tool never goes to a Wayland desktop's
    // portal from a test started inside one.
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
}

// Returns an empty string until isolate has run.
QString root() { return g_root; }
// Both folders are fixed at build time by the QUORVANE_TEST_* macros.
QString bundleDir() { return QStringLiteral(QUORVANE_TEST_BUNDLE_DIR); }
QString sourceDir() { return QStringLiteral(QUORVANE_TEST_SOURCE_DIR); }

}
