#include "support/PlasmaShell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <csignal>
#include <unistd.h>

#include "support/HelperProcess.h"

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
    QDBusConnection::connectToBus(env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), m_connection);
    m_bus = env.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toUtf8();
    QProcessEnvironment shellEnv = SessionEnvironment(env);
    m_marker = kMarker + QByteArray::number(::getpid()) + '-' + QByteArray::number(shells);
    shellEnv.insert(QString::fromLatin1(kMarker.chopped(1)), QString::fromLatin1(m_marker.mid(kMarker.size())));
    // The tests' own platform is offscreen; the shell draws on the X server.
    shellEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(shellEnv);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(QStringLiteral("plasmashell"), {});
    if (!m_process.waitForStarted(10000))
        return;
    const QString layout = LayoutFile(env);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStartMs && m_process.state() == QProcess::Running) {
        const std::optional<QString> desktops = Evaluate(QStringLiteral("print(desktops().length)"));
        if (desktops && desktops->toInt() > 0 && QFile::exists(layout)) {
            m_ready = true;
            return;
        }
        QThread::msleep(100);
    }
}

PlasmaShell::~PlasmaShell()
{
    QDBusConnection::disconnectFromBus(m_connection);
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
    m_process.kill();
    m_process.waitForFinished(5000);
}

void PlasmaShell::Stop()
{
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void PlasmaShell::Continue()
{
    if (m_process.state() == QProcess::Running)
        ::kill(pid_t(m_process.processId()), SIGCONT);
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
