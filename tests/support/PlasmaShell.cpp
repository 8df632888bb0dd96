#include "support/PlasmaShell.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRect>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/HelperProcess.h"
#include "support/XcbProperties.h"

#include <xcb/randr.h>

// Plasma's splash screen, as a session has it: the shell tells it the
// stages of its start over the bus. Owning its name, the test answers them
// (and the bus starts no splash screen on the test's X server). What it
// hears is not what the shell is waited for: the shell reports "desktop"
// only when a desktop it made when a screen appeared gets ready. Started
// before its activity manager has named the current activity (on a loaded
// machine), it shows another desktop on that screen once the manager has,
// and that one's getting ready is never reported.
class PlasmaShell::Splash : public QDBusVirtualObject {
public:
    bool DesktopReady() const { return m_desktop; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QLatin1String("org.kde.KSplash") || message.member() != QLatin1String("setStage"))
            return false;
        if (message.arguments().value(0).toString() == QLatin1String("desktop"))
            m_desktop = true;
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"org.kde.KSplash\"><method name=\"setStage\"><arg name=\"stage\" type=\"s\" direction=\"in\"/></method></interface>");
    }

private:
    std::atomic<bool> m_desktop { false };
};

namespace {

// Plasma takes seconds to start, more on a loaded machine.
constexpr int kStartMs = 90000;

const QByteArray kMarker = "QUORVANE_TEST_PLASMA_SESSION=";

// The processes of a shell's session still running: those started under it
// (they carry its marker in their environment) and the services its bus
// started for it (the bus's address as the one that started them), which
// outlive both the shell and the bus.
QList<pid_t> sessionProcesses(const QByteArray& marker, const QByteArray& bus)
{
    QList<pid_t> pids;
    const QByteArray starter = "DBUS_STARTER_ADDRESS=" + bus;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> variables = environ.readAll().split('\0');
        if (variables.contains(marker) || (!bus.isEmpty() && variables.contains(starter)))
            pids << pid;
    }
    return pids;
}

// The shell's own account of its desktops, as JSON: its current activity,
// the desktop each screen shows, and the wallpaper plugin of every desktop
// it holds for an activity. Only reads: asked for the desktops of an
// activity that has none, the shell would make them. (Its list of
// activities() is not asked: it is made of the activity manager's
// announcements, one of which it may miss on a loaded machine.)
const QString kDesktopsScript = QStringLiteral(
    "var current = currentActivity();\n"
    "var shown = [];\n"
    "for (var s = 0; s < screenCount; ++s) {\n"
    "    var d = desktopForScreen(s);\n"
    "    shown.push(d ? String(d.id) : \"\");\n"
    "}\n"
    "var all = desktops();\n"
    "var plugins = {};\n"
    "for (var i = 0; i < all.length; ++i)\n"
    "    plugins[String(all[i].id)] = all[i].wallpaperPlugin;\n"
    "print(JSON.stringify({ current: current, shown: shown, plugins: plugins }));\n");

// How a process that is not running ended, as the test's failure tells it.
QString howItEnded(const QProcess& process)
{
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("ended by signal %1").arg(process.exitCode());
    return QStringLiteral("ended with exit code %1").arg(process.exitCode());
}

// The state of a process as /proc shows it ('T' stopped); 0 when unknown.
char processState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && end + 2 < text.size() ? text.at(end + 2) : 0;
}

// Whether KConfig's lock on the layout file is held (its lock file is
// there and locked).
bool layoutLocked(const QString& layout)
{
    const int fd = ::open(QFile::encodeName(layout + QStringLiteral(".lock")).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// What the layout file holds of each containment's own group: its activity,
// wallpaper plugin and keys.
// The places of the viewable desktop windows of process pid at or within
// window w, in the root window's pixels (a window manager may have put the
// shell's windows into frames of its own).
void desktopsWithin(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, qint64 pid, int depth, QList<QRect>& out)
{
    const xcb_atom_t type = InternAtom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t desktop = InternAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t pidAtom = InternAtom(c, "_NET_WM_PID");
    xcb_get_property_reply_t* types = xcb_get_property_reply(c, xcb_get_property(c, 0, w, type, XCB_ATOM_ATOM, 0, 32), nullptr);
    xcb_get_property_reply_t* owner = xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    bool isDesktop = false;
    if (types && types->format == 32) {
        const xcb_atom_t* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(types));
        for (int k = 0; k < xcb_get_property_value_length(types) / 4; ++k)
            isDesktop = isDesktop || atoms[k] == desktop;
    }
    const bool ours = owner && owner->format == 32 && xcb_get_property_value_length(owner) == 4
        && *static_cast<const uint32_t*>(xcb_get_property_value(owner)) == uint32_t(pid);
    std::free(types);
    std::free(owner);
    if (isDesktop && ours) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && geometry && at)
            out << QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        std::free(attributes);
        std::free(geometry);
        std::free(at);
        return;
    }
    if (depth == 0)
        return;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    const int count = tree ? xcb_query_tree_children_length(tree) : 0;
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
    for (int i = 0; i < count; ++i)
        desktopsWithin(c, root, children[i], pid, depth - 1, out);
    std::free(tree);
}

// Whether every monitor of the X server (its screen, where it names none)
// shows a desktop window of the shell's process pid.
bool desktopsOnView(const QString& display, qint64 pid)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool all = !xcb_connection_has_error(c);
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); all && it.rem; xcb_screen_next(&it)) {
        const xcb_screen_t* screen = it.data;
        QList<QRect> desktops;
        desktopsWithin(c, screen->root, screen->root, pid, 3, desktops);
        QList<QRect> monitors;
        xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr);
        if (reply) {
            for (xcb_randr_monitor_info_iterator_t m = xcb_randr_get_monitors_monitors_iterator(reply); m.rem; xcb_randr_monitor_info_next(&m))
                monitors << QRect(m.data->x, m.data->y, m.data->width, m.data->height);
        }
        std::free(reply);
        if (monitors.isEmpty())
            monitors << QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        for (const QRect& monitor : monitors) {
            all = all && std::any_of(desktops.cbegin(), desktops.cend(), [&](const QRect& d) { return d.contains(monitor); });
        }
    }
    xcb_disconnect(c);
    return all;
}

struct Written {
    QString activity;
    QString wallpaper;
    QStringList keys;
};
QMap<QString, Written> writtenContainments(const QString& layout)
{
    QMap<QString, Written> out;
    QFile file(layout);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression ownGroup(QStringLiteral("^\\[Containments\\]\\[(\\d+)\\]$"));
    QString id;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const QRegularExpressionMatch m = ownGroup.match(line);
            id = m.hasMatch() ? m.captured(1) : QString();
            if (!id.isEmpty())
                out[id];
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (id.isEmpty() || equals < 0)
            continue;
        out[id].keys << line.left(equals);
        if (line.left(equals) == QLatin1String("activityId"))
            out[id].activity = line.mid(equals + 1);
        else if (line.left(equals) == QLatin1String("wallpaperplugin"))
            out[id].wallpaper = line.mid(equals + 1);
    }
    return out;
}

}

QProcessEnvironment PlasmaShell::SessionEnvironment(QProcessEnvironment env)
{
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    env.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    env.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    return env;
}

QString PlasmaShell::LayoutFile(const QProcessEnvironment& env)
{
    return env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc");
}

PlasmaShell::PlasmaShell(const QProcessEnvironment& env)
{
    static std::atomic<int> shells { 0 };
    m_connection = QStringLiteral("plasma-shell-test-%1").arg(++shells);
    QDBusConnection bus = QDBusConnection::connectToBus(env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), m_connection);
    m_splash = std::make_unique<Splash>();
    if (!bus.registerVirtualObject(QStringLiteral("/KSplash"), m_splash.get()) || !bus.registerService(QStringLiteral("org.kde.KSplash")))
        return;
    m_bus = env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toUtf8();
    QProcessEnvironment shellEnv = SessionEnvironment(env);
    m_marker = kMarker + QByteArray::number(::getpid()) + '-' + QByteArray::number(shells);
    shellEnv.insert(QString::fromLatin1(kMarker.chopped(1)), QString::fromLatin1(m_marker.mid(kMarker.size())));
    // The tests' own platform is offscreen; the shell draws on the X server.
    shellEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(shellEnv);
    m_said.Into(m_process);
    m_process.start(QStringLiteral("plasmashell"), {});
    if (!m_process.waitForStarted(10000))
        return;
    m_started = true;
    // Asked nothing but what it holds before its desktops are on view and
    // settled: a script the shell runs while it is still setting them up
    // may leave it with a desktop more. Both are states, looked at again
    // and again until they hold, not a report that could be missed.
    const QString layout = LayoutFile(env);
    m_layout = layout;
    const QString display = env.value(QStringLiteral("DISPLAY"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartMs && m_process.state() == QProcess::Running) {
        QCoreApplication::processEvents();
        if (desktopsOnView(display, m_process.processId()) && settled(layout)) {
            m_ready = true;
            return;
        }
        QThread::msleep(100);
    }
    // Why it is not counted as started, for the test's failure.
    QString keys;
    const QMap<QString, Written> written = writtenContainments(layout);
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        keys += QStringLiteral(" [%1] %2").arg(it.key(), it->keys.join(QLatin1Char(',')));
    std::fprintf(stderr, "Plasma's shell: %s; %s; the splash screen %s; the activity manager names \"%s\"; it reports %s; its layout holds%s\n",
        m_process.state() == QProcess::Running ? "running" : qPrintable(howItEnded(m_process)),
        desktopsOnView(display, m_process.processId()) ? "its desktops are on view" : "not every screen shows its desktop",
        m_splash->DesktopReady() ? "heard its desktops are ready" : "heard nothing", qPrintable(managersActivity()),
        qPrintable(Evaluate(kDesktopsScript).value_or(QStringLiteral("nothing"))), qPrintable(keys));
}

bool PlasmaShell::settled(const QString& layout) const
{
    // The shell starts before the activity manager has answered, and may
    // make a desktop meanwhile; it saves its layout some time after a
    // change. Settled: the shell's current activity is the one the manager
    // itself names (so the manager has answered it), every screen shows a
    // desktop of that activity, and the layout file holds every desktop the
    // shell holds, with its wallpaper plugin.
    const std::optional<QString> report = Evaluate(kDesktopsScript);
    if (!report)
        return false;
    const QJsonObject state = QJsonDocument::fromJson(report->toUtf8()).object();
    const QString current = state.value(QStringLiteral("current")).toString();
    const QJsonArray shown = state.value(QStringLiteral("shown")).toArray();
    const QJsonObject plugins = state.value(QStringLiteral("plugins")).toObject();
    if (current.isEmpty() || current != managersActivity() || shown.isEmpty() || plugins.isEmpty())
        return false;
    const QMap<QString, Written> written = writtenContainments(layout);
    for (const QJsonValue& id : shown) {
        if (!plugins.contains(id.toString()) || written.value(id.toString()).activity != current)
            return false;
    }
    for (auto it = plugins.constBegin(); it != plugins.constEnd(); ++it) {
        if (!written.contains(it.key()) || written.value(it.key()).wallpaper != it.value().toString())
            return false;
    }
    return true;
}

PlasmaShell::~PlasmaShell()
{
    {
        QDBusConnection bus(m_connection);
        bus.unregisterObject(QStringLiteral("/KSplash"));
        bus.unregisterService(QStringLiteral("org.kde.KSplash"));
    }
    QDBusConnection::disconnectFromBus(m_connection);
    // A shell that went by itself while the test ran (its own crash, say)
    // is what a failing test must tell first.
    m_process.waitForFinished(0); // takes in an end not yet seen
    if (m_started && !m_killed && m_process.state() == QProcess::NotRunning && ::testing::Test::HasFailure())
        std::fprintf(stderr, "Plasma's shell %s while the test ran\n", qPrintable(howItEnded(m_process)));
    Continue();
    StopProcess(m_process, 5000);
    // Asked to end first; what is left a few seconds later is killed.
    for (int signal : { SIGTERM, SIGKILL }) {
        QList<pid_t> left = sessionProcesses(m_marker, m_bus);
        for (pid_t pid : left)
            ::kill(pid, signal);
        QElapsedTimer clock;
        clock.start();
        while (!left.isEmpty() && clock.elapsed() < 5000) {
            QThread::msleep(50);
            left = sessionProcesses(m_marker, m_bus);
        }
    }
}

void PlasmaShell::Kill()
{
    m_killed = true;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void PlasmaShell::Stop()
{
    if (m_process.state() != QProcess::Running)
        return;
    const pid_t pid = pid_t(m_process.processId());
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        ::kill(pid, SIGSTOP);
        while (processState(pid) != 'T' && clock.elapsed() < kStartMs)
            QThread::msleep(5);
        // Not in the middle of saving its layout (it would keep the
        // layout's lock): let go on and stopped again once it is done.
        if (!layoutLocked(m_layout) || clock.elapsed() >= kStartMs)
            return;
        ::kill(pid, SIGCONT);
        while (layoutLocked(m_layout) && clock.elapsed() < kStartMs)
            QThread::msleep(5);
    }
}

void PlasmaShell::Continue()
{
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

void PlasmaShell::Occupy(int ms) const
{
    QDBusConnection bus(m_connection);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call.setArguments({ QStringLiteral("var until = Date.now() + %1;\nwhile (Date.now() < until) {}\n").arg(ms) });
    bus.send(call);
    // The bus routes a connection's messages in the order it sent them: once
    // it has answered this, it has handed the script to the shell, ahead of
    // any call made from now on.
    bus.interface()->isServiceRegistered(QStringLiteral("org.kde.plasmashell"));
}

QString PlasmaShell::managersActivity() const
{
    QDBusConnection bus(m_connection);
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.ActivityManager"),
        QStringLiteral("/ActivityManager/Activities"), QStringLiteral("org.kde.ActivityManager.Activities"), QStringLiteral("CurrentActivity"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QString id = reply.arguments().first().toString();
    return id == QLatin1String("00000000-0000-0000-0000-000000000000") ? QString() : id;
}

std::optional<QString> PlasmaShell::Evaluate(const QString& script) const
{
    QDBusConnection bus(m_connection);
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"));
    call.setArguments({ script });
    const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toString();
}
