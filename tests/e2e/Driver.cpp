/*
 * Drives an X server (Xvfb, or Xorg with the dummy driver), a window manager and the program from
 * outside, the way a person and a desktop would. Desktop starts the server, sets its monitors or
 * outputs with xrandr, and starts a window manager, which must show that it takes windows in. It
 * then gives input through xdotool, finds windows through xwininfo, xprop and xdotool, and asks
 * xcb directly about focus, pixels and struts. UserHome builds a private home of XDG folders,
 * which Program and the helpers apply on top of Desktop::Environment for every child they start.
 * Program starts the bundle's executable, under strace when asked, and keeps the pid to signal;
 * SessionManager talks line by line to a fake session manager; ProgramTest strings these into the
 * steps tests repeat, most waits polling through WaitUntil.
 */
#include "e2e/Driver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <xcb/xcb.h>

#include "framework/DatabaseKeys.h"
#include "support/HelperProcess.h"
#include "support/PrivateSessionBus.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/XcbProperties.h"

namespace e2e {

namespace {

// The polling interval of WaitUntil and of the session manager's reads: a 2000 ms wait checks its
// condition about 40 times at most.
constexpr int kPollMs = 50;

// A process that has ended but not been reaped counts as ended.
bool processAlive(qint64 pid)
{
    // Signal 0 sends nothing and only reports whether the pid exists and may be signalled; a pid
    // of 0 or below would name a process group, so it counts as not alive.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // If /proc cannot be read the process is taken as alive, since kill already found it.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state letter comes two bytes after the last ')', which ends the command name; the last
    // one is searched because the name itself may hold a ')', e.g. "12 (a) b) Z 1" gives 'Z'.
    const int close = line.lastIndexOf(')');
    // Only 'Z', a zombie not yet reaped, counts as ended; a line too short or without ')' counts
    // as alive.
    return close < 0 || line.size() < close + 3 || line.at(close + 2) != 'Z';
}

void killProcess(qint64 pid)
{
    // An ended or zombie pid is left alone; only a live one gets SIGKILL.
    if (processAlive(pid))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// Runs a program to its end: its output and exit code; a program that
// does not start, or does not end in time (then killed), leaves the result
// empty (exit code -1).
CommandResult runToEnd(const QProcessEnvironment& env, const QString& program, const QStringList& args,
                       int startMs, int finishMs)
{
    // Every early return below hands back this result untouched: no output and its default exit
    // code.
    CommandResult result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted(startMs))
        return result;
    // A run past finishMs is killed and reaped for up to a second, and its partial output is
    // dropped, so a hung tool reads like one that never started.
    if (!process.waitForFinished(finishMs)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A crash keeps the captured output but not an exit code, so callers checking exitCode == 0
    // treat it as a failure.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// Finds the integer after "label:", e.g. label "Width" in "  Width: 640" gives 640; a missing
// label gives 0, so an absent field reads as a zero position or size.
int intAfter(const QString& text, const QString& label)
{
    const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

QPoint ContentPoint(const XWindow& w, int contentHeight, int x, int y, double scale)
{
    // Content points are logical pixels from the top of a content area contentHeight high at the
    // bottom of the client area; e.g. client at (100,50) sized 400x300, contentHeight 280, point
    // (10,20), scale 1 gives (110, 50+300-280+20) = (110,90); at scale 2 each logical length is
    // doubled and rounded first.
    const auto screen = [scale](int v) { return qRound(v * scale); };
    return QPoint(w.client.left() + screen(x), w.client.top() + w.client.height() - screen(contentHeight) + screen(y));
}

void Pause(int ms) { QThread::msleep(static_cast<unsigned long>(ms)); }

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is asked before any pause, so one already true returns at once.
    while (!done()) {
        // Past the deadline it is asked once more, so a condition that turned true during the last
        // pause still counts.
        if (clock.elapsed() > timeoutMs)
            return done();
        Pause(kPollMs);
    }
    return true;
}

// ---- Desktop ------------------------------------------------------------------

Desktop::Desktop(const QString& screen) : Desktop(screen, {}) { }

// Given no monitors, setUp keeps the single monitor the server starts with.
Desktop::Desktop(WindowManager windowManager, const QString& screen) : Desktop(screen, {}, windowManager) { }

Desktop::Desktop(const QString& screen, const std::vector<Monitor>& monitors, WindowManager windowManager)
{
    // RANDR is the extension every xrandr call below relies on to list, define and switch
    // monitors.
    m_display = StartXvfb(m_xvfb, screen,
        { QStringLiteral("+extension"), QStringLiteral("XFIXES"), QStringLiteral("+extension"), QStringLiteral("RANDR") });
    if (m_display.isEmpty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return;
    }
    // setUp calls the lambda before it returns, so capturing monitors by reference stays within
    // this call.
    setUp([&] { return monitors.empty() || defineMonitors(monitors); }, windowManager);
}

Desktop::Desktop(const Outputs& outputs, WindowManager windowManager)
    : m_serverFolder(std::make_unique<QTemporaryDir>())
{
    // The dummy Xorg gets this temporary folder, which lives as long as the Desktop.
    if (m_serverFolder->isValid())
        m_display = StartXorgDummy(m_xvfb, m_serverFolder->path());
    if (m_display.isEmpty()) {
        ADD_FAILURE() << "Xorg with the dummy driver did not start";
        return;
    }
    // Each output listed is switched on at a mode of its exact size and place.
    setUp([&] { return switchOnOutputs(outputs.outputs); }, windowManager);
}

void Desktop::setUp(const std::function<bool()>& setMonitors, WindowManager windowManager)
{
    // A failed monitor setup stops the server and empties the display name, the same mark of
    // failure the constructors leave; a window manager that fails leaves the server running until
    // the destructor stops it.
    if (!setMonitors()) {
        StopProcess(m_xvfb);
        m_display.clear();
        return;
    }
    if (!startWindowManager(windowManager)) {
        ADD_FAILURE() << m_wm.program().toStdString() << " did not start on " << m_display.toStdString();
        m_display.clear();
    }
}

bool Desktop::switchOnOutputs(const std::vector<Monitor>& outputs)
{
    QStringList args;
    for (const Monitor& m : outputs) {
        // Each output gets its own mode first, then a group such as "--output <name> --mode
        // 1280x1024_test --pos 1920x0" for a 1280x1024 monitor at (1920,0).
        const QString mode = addOutputMode(m.name, m.rect.size());
        args << QStringLiteral("--output") << m.name << QStringLiteral("--mode") << mode << QStringLiteral("--pos")
             << QStringLiteral("%1x%2").arg(m.rect.x()).arg(m.rect.y());
        if (m.primary)
            args << QStringLiteral("--primary");
    }
    // One xrandr call sets all outputs together, then the wait lasts until the listed monitor
    // count equals the number of outputs given.
    if (!Xrandr(args, int(outputs.size()))) {
        ADD_FAILURE() << "the outputs were not set: "
                      << Run(QStringLiteral("xrandr"), { QStringLiteral("--listmonitors") }).out.toStdString();
        return false;
    }
    return true;
}

QString Desktop::addOutputMode(const QString& output, const QSize& size) const
{
    // Each size as a mode of the tests' own (a dummy output takes any
    // timing), so that any monitor size can be given; an output lists no
    // mode it was not given. A mode made before is made again in vain and
    // added all the same.
    const int w = size.width(), h = size.height();
    // e.g. 800x600 gives the mode name "800x600_test".
    const QString mode = QStringLiteral("%1x%2_test").arg(w).arg(h);
    // The modeline is the pixel clock in MHz, then horizontal display, sync start, sync end and
    // total, then the four vertical values; totals of w+32 and h+3 at 60 frames a second give
    // 800x600 a clock of 832*603*60/1e6 = 30.10 MHz.
    Run(QStringLiteral("xrandr"), { QStringLiteral("--newmode"), mode, QString::number(double((w + 32) * (h + 3) * 60) / 1e6, 'f', 2),
                                    QString::number(w), QString::number(w + 8), QString::number(w + 16), QString::number(w + 32),
                                    QString::number(h), QString::number(h + 1), QString::number(h + 2), QString::number(h + 3) });
    Run(QStringLiteral("xrandr"), { QStringLiteral("--addmode"), output, mode });
    return mode;
}

bool Desktop::Xrandr(const QStringList& args, int monitors) const
{
    // True only when xrandr exits with 0 and the monitor count then reaches the number asked; the
    // -1 of an unreadable listing never matches.
    return Run(QStringLiteral("xrandr"), args).exitCode == 0 && WaitUntil([&] { return monitorCount() == monitors; });
}

bool Desktop::SetOutputMode(const QString& output, const QSize& size) const
{
    const QString mode = addOutputMode(output, size);
    if (Run(QStringLiteral("xrandr"), { QStringLiteral("--output"), output, QStringLiteral("--mode"), mode }).exitCode != 0)
        return false;
    // A monitor's line: " 1: +DUMMY1 800/211x600/158+1920+0  DUMMY1".
    const QRegularExpression line(QStringLiteral("^\\s*\\d+: \\+?\\*?%1 (\\d+)/\\d+x(\\d+)/\\d+")
                                      .arg(QRegularExpression::escape(output)),
                                  QRegularExpression::MultilineOption);
    // The listing gives pixels and millimetres for each dimension; only the pixels are captured
    // and compared, so the wait ends when the server reports the new mode on that output.
    return WaitUntil([&] {
        const QString listed
            = QString::fromLocal8Bit(Run(QStringLiteral("xrandr"), { QStringLiteral("--listmonitors") }).out);
        const QRegularExpressionMatch m = line.match(listed);
        return m.hasMatch() && QSize(m.captured(1).toInt(), m.captured(2).toInt()) == size;
    });
}

int Desktop::monitorCount() const
{
    const QByteArray listed = Run(QStringLiteral("xrandr"), { QStringLiteral("--listmonitors") }).out;
    if (!listed.startsWith("Monitors: "))
        return -1;
    // The count lies between the 10-character "Monitors: " prefix and the first newline, e.g.
    // "Monitors: 2\n..." gives 2; a listing without that prefix gives -1.
    return listed.mid(10, listed.indexOf('\n') - 10).toInt();
}

bool Desktop::defineMonitors(const std::vector<Monitor>& monitors)
{
    // The screen's output goes to the primary monitor, which so takes the
    // place of the output's own; the others show no output, as monitors
    // a user defines may. The server keeps them (-noreset) when xrandr ends.
    const QString output = QString::fromUtf8(Run(QStringLiteral("xrandr"), { QStringLiteral("--listmonitors") }).out)
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                               .value(1)
                               .section(QLatin1Char(' '), -1);
    for (const Monitor& m : monitors) {
        // Name, width/millimetres x height/millimetres + x + y, outputs.
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(m.rect.width())
                                     .arg(m.rect.width() / 4)
                                     .arg(m.rect.height())
                                     .arg(m.rect.height() / 4)
                                     .arg(m.rect.x())
                                     .arg(m.rect.y());
        // A leading "*" marks the monitor as primary.
        const QString name = (m.primary ? QStringLiteral("*") : QString()) + m.name;
        const QString outputs = m.primary && !output.isEmpty() ? output : QStringLiteral("none");
        Run(QStringLiteral("xrandr"), { QStringLiteral("--setmonitor"), name, geometry, outputs });
    }
    const QString listed = QString::fromUtf8(Run(QStringLiteral("xrandr"), { QStringLiteral("--listmonitors") }).out);
    // Success means the header counts exactly the monitors given, e.g. "Monitors: 2\n" for two.
    if (!listed.startsWith(QStringLiteral("Monitors: %1\n").arg(monitors.size()))) {
        ADD_FAILURE() << "the monitors were not set: " << listed.toStdString();
        return false;
    }
    return true;
}

Desktop::~Desktop()
{
    // The panel's connection closes first, which destroys the panel window while the server still
    // runs; the launched clients and the window manager end before the bus and the server, which
    // goes last.
    if (m_panel)
        xcb_disconnect(m_panel);
    for (const std::unique_ptr<QProcess>& client : m_clients)
        StopProcess(*client);
    StopProcess(m_wm);
    m_bus.reset();
    StopProcess(m_xvfb);
}

QProcessEnvironment Desktop::Environment() const
{
    // Dropping the Qt platform, Wayland display and session type leaves children only DISPLAY to
    // reach a screen, so their toolkits use this X server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // The bus exists only for window managers other than openbox; without it any address in the
    // test's own environment passes through, which UserHome::ApplyTo removes where it is applied.
    if (m_bus)
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->Address());
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XDG_SESSION_TYPE"));
    return env;
}

CommandResult Desktop::Run(const QString& program, const QStringList& args, int timeoutMs) const
{
    // The same limit bounds the start and then the run, so a call can last up to twice timeoutMs.
    return runToEnd(Environment(), program, args, timeoutMs, timeoutMs);
}

void Desktop::Key(const QString& keys) const
{
    // --clearmodifiers has xdotool release modifiers held at that moment, so "ctrl+w" reaches the
    // window with only Ctrl down.
    Run(QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys });
}

void Desktop::Type(const QString& text) const
{
    // 20 ms between characters.
    Run(QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text });
}

void Desktop::MoveMouse(QPoint global) const
{
    Run(QStringLiteral("xdotool"), { QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()) });
}

// The pauses of the input below are a hand's pace, never a wait for the
// program: what it receives comes in the order the X server took it.
void Desktop::Press(QPoint global, int button) const
{
    MoveMouse(global);
    Pause(30);
    // mousedown acts where the pointer is, which is why it was moved there first.
    Run(QStringLiteral("xdotool"), { QStringLiteral("mousedown"), QString::number(button) });
}

void Desktop::Release(QPoint global, int button) const
{
    MoveMouse(global);
    Pause(30);
    Run(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QString::number(button) });
}

void Desktop::Click(QPoint global, int button) const
{
    Press(global, button);
    Pause(60);
    // The pointer is already on the press point, so the release needs no move.
    Run(QStringLiteral("xdotool"), { QStringLiteral("mouseup"), QString::number(button) });
}

void Desktop::Drag(QPoint from, QPoint to) const
{
    Press(from);
    // The pointer passes 8 evenly spaced points, the last exactly on to, 25 ms apart; a 160-pixel
    // drag moves 20 pixels a step.
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        Pause(25);
        MoveMouse(from + (to - from) * i / steps);
    }
    Pause(60);
    Release(to);
    // A drag may end a window manager's move; it returns once the window manager has handled the
    // release.
    waitForDragEnd();
}

void Desktop::PressAndRelease(QPoint global, int holdMs) const
{
    Press(global);
    Pause(holdMs);
    Release(global);
}

void Desktop::PressTrackingButton(QPoint global) const
{
    MoveMouse(global);
    // The pointer rests 300 ms on the button before the press and the button is held 300 ms, so a
    // program sampling the pointer finds it there on both sides of the press.
    Pause(300);
    PressAndRelease(global, 300);
}

void Desktop::ReplaceText(QPoint field, const QString& text) const
{
    Click(field);
    // Not Ctrl+A, which is a menu shortcut in the program's windows.
    Key(QStringLiteral("End"));
    // End then shift+Home selects the whole line, which the typed text then replaces.
    Key(QStringLiteral("shift+Home"));
    Type(text);
}

std::optional<XWindow> Desktop::Window(quint64 id) const
{
    // xwininfo exits non-zero for an id that no longer exists, which gives no window.
    const CommandResult info = Run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(id) });
    if (info.exitCode != 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(info.out);
    XWindow w;
    w.id = id;
    // The title is the quoted text after the id, e.g. 'Window id: 0x1a00003 "Quorvane"' gives
    // Quorvane; a window without a name keeps an empty title.
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("Window id: \\S+ \"(.*)\"")).match(text);
    if (title.hasMatch())
        w.title = title.captured(1);
    // Absolute coordinates are on the root, so client is the window's inside in screen pixels;
    // fields that are missing read as 0.
    w.client = QRect(intAfter(text, QStringLiteral("Absolute upper-left X")), intAfter(text, QStringLiteral("Absolute upper-left Y")),
        intAfter(text, QStringLiteral("Width")), intAfter(text, QStringLiteral("Height")));
    // xwininfo says IsViewable only when the window and all its ancestors are mapped.
    w.viewable = text.contains(QStringLiteral("IsViewable"));
    // Without frame extents (no decoration, or none set yet) the frame is the client area.
    w.frame = w.client;
    // The window manager's decoration: left, right, top, bottom.
    const QString extents = QString::fromUtf8(
        Run(QStringLiteral("xprop"), { QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_FRAME_EXTENTS") }).out);
    const QRegularExpressionMatch e
        = QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(extents);
    if (e.hasMatch())
        w.frame = w.client.adjusted(-e.captured(1).toInt(), -e.captured(3).toInt(), e.captured(2).toInt(), e.captured(4).toInt());
    return w;
}

std::vector<quint64> Desktop::SearchWindows(const QStringList& criteria) const
{
    // xdotool ends at the first X error, and a window that goes while it
    // walks the windows (a menu, a dialog, a window of another program)
    // gives one: its answer is then only a part, which would make a window
    // that is there look gone. It is asked again.
    CommandResult found;
    for (int attempt = 0; attempt < 20; ++attempt) {
        found = Run(QStringLiteral("xdotool"), QStringList { QStringLiteral("search") } + criteria);
        // A run that did not end (exit code -1) or that printed an X error is tried again, up to
        // 20 times 20 ms apart; a non-zero exit without an X error is taken as a full answer, and
        // after the last try its answer is used whatever it was.
        if (found.exitCode >= 0 && !found.err.contains("X Error"))
            break;
        Pause(20);
    }
    std::vector<quint64> ids;
    // Each output line holds one decimal id; other lines are skipped.
    for (const QByteArray& line : found.out.split('\n')) {
        bool ok = false;
        const quint64 id = line.trimmed().toULongLong(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

std::vector<XWindow> Desktop::WindowsOf(qint64 pid) const
{
    std::vector<XWindow> windows;
    // A window that went between the search and xwininfo is dropped.
    for (quint64 id : SearchWindows({ QStringLiteral("--pid"), QString::number(pid) })) {
        if (std::optional<XWindow> w = Window(id))
            windows.push_back(*w);
    }
    return windows;
}

std::optional<quint64> Desktop::WaitForWindowAskedToShow(qint64 pid, const QString& title, int timeoutMs) const
{
    std::optional<quint64> asked;
    WaitUntil(
        [&] {
            for (const XWindow& w : WindowsOf(pid)) {
                if (w.title != title)
                    continue;
                const CommandResult times = Run(QStringLiteral("xprop"),
                                                { QStringLiteral("-id"), QString::number(w.id),
                                                  QStringLiteral("_NET_WM_USER_TIME"),
                                                  QStringLiteral("_NET_WM_USER_TIME_WINDOW") });
                // xprop says "not found" for a property the window lacks.
                if (times.exitCode == 0 && times.out.count("not found") < 2) {
                    asked = w.id;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return asked;
}

std::optional<XWindow> Desktop::WaitForWindow(qint64 pid, const QString& title, int timeoutMs) const
{
    std::optional<XWindow> found;
    WaitUntil(
        [&] {
            for (const XWindow& w : WindowsOf(pid)) {
                // An empty title takes the first viewable window of the process.
                if (w.viewable && (title.isEmpty() || w.title == title)) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    // Mapped is not yet drawn and ready for input: give the toolkit a moment.
    if (found)
        Pause(250);
    return found;
}

bool Desktop::WaitForWindowGone(qint64 pid, const QString& title, int timeoutMs) const
{
    return WaitUntil(
        [&] {
            for (const XWindow& w : WindowsOf(pid)) {
                // Gone means no viewable window of the process has the title, which also holds
                // when the process has no window left or has ended.
                if (w.viewable && w.title == title)
                    return false;
            }
            return true;
        },
        timeoutMs);
}

std::string Desktop::DescribeWindowsOf(qint64 pid) const
{
    QStringList described;
    for (const XWindow& w : WindowsOf(pid)) {
        // e.g. "\"Quorvane\" viewable at 100,80 400x300", joined by commas, or "none".
        described << QStringLiteral("\"%1\" %2 at %3,%4 %5x%6")
                         .arg(w.title, w.viewable ? QStringLiteral("viewable") : QStringLiteral("not viewable"))
                         .arg(w.client.x())
                         .arg(w.client.y())
                         .arg(w.client.width())
                         .arg(w.client.height());
    }
    return QStringLiteral("the windows of process %1: %2")
        .arg(pid)
        .arg(described.isEmpty() ? QStringLiteral("none") : described.join(QStringLiteral(", ")))
        .toStdString();
}

std::vector<quint64> Desktop::VisibleWindowsTitled(const QString& title) const
{
    // xdotool takes the name as a regular expression; escaped and anchored it matches the whole
    // title literally, so "Quick shot" does not match "Quorvane: Quick shot".
    return SearchWindows({ QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
        QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$') });
}

std::vector<qint64> Desktop::PidsWithWindow(const QString& title) const
{
    std::vector<qint64> pids;
    for (quint64 id : VisibleWindowsTitled(title)) {
        const CommandResult pid = Run(QStringLiteral("xdotool"), { QStringLiteral("getwindowpid"), QString::number(id) });
        bool ok = false;
        const qint64 value = pid.out.trimmed().toLongLong(&ok);
        // Each pid once, in the order its windows were found; a window whose pid xdotool cannot
        // give is skipped.
        if (ok && std::find(pids.begin(), pids.end(), value) == pids.end())
            pids.push_back(value);
    }
    return pids;
}

std::optional<XWindow> Desktop::WaitForWindowTitled(const QString& title, int timeoutMs) const
{
    std::optional<XWindow> found;
    WaitUntil(
        [&] {
            // Unlike WaitForWindow this looks at visible windows of any process, and does not
            // pause once one is found.
            for (quint64 id : VisibleWindowsTitled(title)) {
                std::optional<XWindow> w = Window(id);
                if (w && w->viewable) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

bool Desktop::Launch(const QString& program, const QStringList& args)
{
    auto client = std::make_unique<QProcess>();
    client->setProcessEnvironment(Environment());
    // The client's output is discarded; it is kept in m_clients so the destructor stops it.
    client->setStandardOutputFile(QProcess::nullDevice());
    client->setStandardErrorFile(QProcess::nullDevice());
    client->start(program, args);
    // A client not started within 5 s is dropped and gives false.
    if (!client->waitForStarted(5000))
        return false;
    m_clients.push_back(std::move(client));
    return true;
}

bool Desktop::PickWithCaptureTool(QPoint at) const
{
    // The capture tool's overlay window has this title; success is a click at the point and then
    // the overlay gone.
    const QString overlay = QStringLiteral("screencapture");
    if (!WaitForWindowTitled(overlay, 10000))
        return false;
    Click(at);
    return WaitUntil([&] { return VisibleWindowsTitled(overlay).empty(); });
}

namespace {

// The window ids of a root window property of type WINDOW, as xprop prints
// them ("... window id # 0x400006, 0x600030").
std::vector<quint64> windowIds(const QByteArray& xprop)
{
    std::vector<quint64> ids;
    const int hash = xprop.indexOf('#');
    if (hash < 0)
        return ids;
    for (const QByteArray& item : xprop.mid(hash + 1).split(',')) {
        bool ok = false;
        // Base 0 reads the "0x" ids xprop prints; a zero id is left out, and text without '#'
        // (property not set) gives no ids.
        const quint64 id = item.trimmed().toULongLong(&ok, 0);
        if (ok && id != 0)
            ids.push_back(id);
    }
    return ids;
}

}

quint64 Desktop::ActiveWindow() const
{
    const std::vector<quint64> ids = windowIds(
        Run(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW") }).out);
    // 0 when no active window is set.
    return ids.empty() ? 0 : ids.front();
}

namespace {

// Where the keyboard's input goes now: the window manager's active window,
// and the X server's input focus with the windows it lies within,
// innermost first, up to the root (empty when the focus is on none, or on
// the window under the pointer).
struct Focus {
    // The window named by _NET_ACTIVE_WINDOW; 0 when unset.
    quint64 active = 0;
    std::vector<quint64> within;
};

Focus focusNow(const QString& display)
{
    Focus focus;
    // A connection of its own, closed before returning; a failed connection gives an empty Focus.
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return focus;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // One 32-bit value of type WINDOW is read; a missing or malformed property leaves active at 0.
    xcb_get_property_reply_t* active = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, InternAtom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (active && active->format == 32 && xcb_get_property_value_length(active) == 4)
        focus.active = *static_cast<const xcb_window_t*>(xcb_get_property_value(active));
    std::free(active);
    xcb_get_input_focus_reply_t* input = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    xcb_window_t w = input ? input->focus : xcb_window_t(XCB_NONE);
    std::free(input);
    // Walks up from the focus window through its parents, stopping short of the root; None or
    // PointerRoot as the focus leaves within empty. Under a reparenting window manager the list
    // holds the client and then the frame around it.
    while (w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != root) {
        focus.within.push_back(w);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        w = tree ? tree->parent : xcb_window_t(XCB_NONE);
        std::free(tree);
    }
    xcb_disconnect(c);
    return focus;
}

bool focusedOn(const Focus& focus, quint64 window)
{
    // Only both together count: the window is the active window and the input focus lies in it or
    // in one of its descendants.
    return focus.active == window && std::find(focus.within.begin(), focus.within.end(), window) != focus.within.end();
}

// Waits until the window manager has handled every event the server sent
// it before now: asked to tell the frame a window of the driver's own
// would get (_NET_REQUEST_FRAME_EXTENTS), it answers in its turn, once it
// has read what came before the question. Asked so, it is left alone: a
// grab of the driver's own could make it fail its own (and give up a move).
bool windowManagerCaughtUp(const QString& display, int timeoutMs)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool answered = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t probe = xcb_generate_id(c);
        // The probe is created and never mapped, so it shows nowhere.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        xcb_client_message_event_t question {};
        question.response_type = XCB_CLIENT_MESSAGE;
        question.format = 32;
        question.window = probe;
        question.type = InternAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
        // Sent to the root with the substructure masks, as EWMH requests to the window manager
        // are.
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&question));
        xcb_flush(c);
        const xcb_atom_t extents = InternAtom(c, "_NET_FRAME_EXTENTS");
        answered = WaitUntil(
            [&] {
                xcb_get_property_reply_t* reply = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
                // The answer is four 32-bit cardinals, 16 bytes; until the window manager writes
                // them the property is missing.
                const bool told = reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16;
                std::free(reply);
                return told;
            },
            timeoutMs);
        // The probe goes whether or not an answer came.
        xcb_destroy_window(c, probe);
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return answered;
}

}

void Desktop::waitForDragEnd() const
{
    // A window manager that does not answer within kFocusMs is recorded as a failure, and the test
    // goes on.
    if (!windowManagerCaughtUp(m_display, kFocusMs))
        ADD_FAILURE() << "the window manager did not catch up with a drag's release in " << kFocusMs / 1000 << " s";
}

::testing::AssertionResult Desktop::WaitForFocus(quint64 window, int timeoutMs) const
{
    // Pid 0 tells WaitForFocusOf to wait for this one window.
    return WaitForFocusOf(0, &window, timeoutMs);
}

::testing::AssertionResult Desktop::WaitForFocusOf(qint64 pid, quint64* window, int timeoutMs) const
{
    // pid 0: the one window *window.
    const quint64 wanted = pid == 0 && window ? *window : 0;
    // Kept outside the wait so a failure can describe the last focus seen.
    Focus focus;
    const bool focused = WaitUntil(
        [&] {
            focus = focusNow(m_display);
            if (wanted != 0)
                return focusedOn(focus, wanted);
            // The process's windows are searched anew each round, so one that appears during the
            // wait counts; the first found focused is written to *window when given.
            for (quint64 id : SearchWindows({ QStringLiteral("--pid"), QString::number(pid) })) {
                if (focusedOn(focus, id)) {
                    if (window)
                        *window = id;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (focused)
        return ::testing::AssertionSuccess();
    // Names ids in hex with the title when it has one, e.g. 0x1a00003 "Quorvane".
    const auto named = [&](quint64 id) {
        const QString title = id == 0 ? QString() : Window(id).value_or(XWindow {}).title;
        return QStringLiteral("0x") + QString::number(id, 16)
            + (title.isEmpty() ? QString() : QStringLiteral(" \"") + title + QLatin1Char('"'));
    };
    QStringList within;
    for (quint64 id : focus.within)
        within << named(id);
    const QString whose = wanted != 0 ? QStringLiteral("window %1 never").arg(named(wanted))
                                      : QStringLiteral("no window of process %1").arg(pid);
    // e.g. with timeoutMs 5000: "window 0x1a00003 never got the focus in 5 s: the active window is
    // 0x0, the input focus on none".
    return ::testing::AssertionFailure()
        << whose.toStdString() << " got the focus in " << timeoutMs / 1000 << " s: the active window is "
        << named(focus.active).toStdString() << ", the input focus "
        << (within.isEmpty() ? std::string("on none") : "in " + within.join(QStringLiteral(" in ")).toStdString());
}

::testing::AssertionResult Desktop::KeyOn(const XWindow& w, const QString& keys) const
{
    ::testing::AssertionResult focused = WaitForFocus(w.id);
    // Keys go only to a focused window; otherwise the focus failure is returned, noting the keys
    // as not pressed.
    if (!focused)
        return focused << "; " << keys.toStdString() << " not pressed";
    Key(keys);
    return focused;
}

::testing::AssertionResult Desktop::KeyOnWindowOf(qint64 pid, const QString& keys) const
{
    ::testing::AssertionResult focused = WaitForFocusOf(pid);
    if (!focused)
        return focused << "; " << keys.toStdString() << " not pressed";
    Key(keys);
    return focused;
}

::testing::AssertionResult Desktop::TypeInto(const XWindow& w, const QString& text) const
{
    ::testing::AssertionResult focused = WaitForFocus(w.id);
    if (!focused)
        return focused << "; nothing typed";
    Type(text);
    return focused;
}

std::vector<quint64> Desktop::Stacking() const
{
    // _NET_CLIENT_LIST_STACKING lists managed windows bottom to top, kept in that order.
    return windowIds(Run(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") }).out);
}

void Desktop::EndDisplay()
{
    // Stops the window manager and the server, leaving clients, bus and panel connection to the
    // destructor.
    StopProcess(m_wm);
    StopProcess(m_xvfb);
}

namespace {

void setCardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                  const std::vector<uint32_t>& values)
{
    // Format 32, one element per value; the property's old value is replaced.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 32, uint32_t(values.size()), values.data());
}

// A grey dock window "Panel" over strip (not mapped yet), placed and sized
// by the program (USPosition, USSize, PPosition, PSize): the window manager
// keeps it where it is.
xcb_window_t createPanel(xcb_connection_t* c, const xcb_screen_t* screen, const QRect& strip)
{
    const xcb_window_t panel = xcb_generate_id(c);
    // The background pixel paints the panel without any drawing.
    const uint32_t grey = 0x505050;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, screen->root, int16_t(strip.x()), int16_t(strip.y()),
                      uint16_t(strip.width()), uint16_t(strip.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, &grey);
    const char title[] = "Panel";
    // The length leaves out the string's terminating NUL.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    const xcb_atom_t dock = InternAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, InternAtom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    // WM_NORMAL_HINTS as 18 32-bit words: flags 15 sets the four bits named above, then x, y,
    // width and height; the rest stay 0.
    setCardinals(c, panel, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                 { 15, uint32_t(strip.x()), uint32_t(strip.y()), uint32_t(strip.width()), uint32_t(strip.height()), 0,
                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    return panel;
}

}

namespace {

// Any owner counts; _NET_WM_CM_S0 is the selection a compositing manager of screen 0 holds.
bool selectionOwned(const QString& display, const char* selection)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(c)) {
        xcb_get_selection_owner_reply_t* reply
            = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, InternAtom(c, selection)), nullptr);
        owned = reply && reply->owner != XCB_NONE;
        std::free(reply);
    }
    xcb_disconnect(c);
    return owned;
}

}

bool Desktop::startWindowManager(WindowManager windowManager)
{
    QStringList command;
    switch (windowManager) {
    case WindowManager::Openbox:
        // --sm-disable, like xfwm4's --sm-client-disable below, keeps the window manager off any
        // session manager.
        command = { QStringLiteral("openbox"), QStringLiteral("--sm-disable") };
        break;
    case WindowManager::Metacity:
        command = { QStringLiteral("metacity"), QStringLiteral("--sm-disable") };
        break;
    case WindowManager::Marco:
        command = { QStringLiteral("marco"), QStringLiteral("--sm-disable") };
        break;
    case WindowManager::Xfwm4Compositing:
        // No screen's refresh to wait for on Xvfb.
        command = { QStringLiteral("xfwm4"), QStringLiteral("--compositor=on"), QStringLiteral("--vblank=off"),
            QStringLiteral("--sm-client-disable") };
        break;
    case WindowManager::Xfwm4:
        command = { QStringLiteral("xfwm4"), QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable") };
        break;
    }
    // The first word is the program, the rest its arguments.
    m_wm.setProgram(command.takeFirst());
    m_wm.setArguments(command);
    if (windowManager != WindowManager::Openbox) {
        // Without a bus of its own, the first GLib program would start one
        // on the X display (and its services) that outlives the test.
        m_bus = std::make_unique<PrivateSessionBus>(Environment());
        // A bus that fails to start fails the window manager's start.
        if (!m_bus->Valid())
            return false;
    }
    // Set after the bus exists, so Environment gives the window manager that bus's address.
    m_wm.setProcessEnvironment(Environment());
    m_wmSaid.Into(m_wm);
    m_wm.start();
    const bool announced = WaitUntil([&] {
        // A window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root; xprop
        // prints "window id" only once it is set.
        const bool managing = Run(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") })
                                  .out.contains("window id");
        return managing
            && (windowManager != WindowManager::Xfwm4Compositing || selectionOwned(m_display, "_NET_WM_CM_S0"));
    });
    // Being announced is not enough; takesWindowsIn must see a window taken in.
    return announced && takesWindowsIn();
}

void Desktop::SignalWindowManager(int signalNumber) const
{
    // Only while it runs; SIGSTOP and SIGCONT are what the capture helper below uses to freeze and
    // resume it.
    if (m_wm.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(m_wm.processId()), signalNumber);
}

bool Desktop::takesWindowsIn() const
{
    // A window manager announces itself before it has finished starting,
    // and a window mapped meanwhile can stay unmapped for good (the request
    // to map it is lost): the program's first window would never show. A
    // window of the driver's own is mapped until the window manager lists
    // it among those it manages, then destroyed.
    xcb_connection_t* c = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    bool takenIn = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t probe = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const xcb_atom_t clientList = InternAtom(c, "_NET_CLIENT_LIST");
        const auto listed = [&] {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, clientList, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr);
            bool found = false;
            if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
                const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
                const int count = xcb_get_property_value_length(reply) / 4;
                // The value's length is in bytes, four per id.
                found = std::find(ids, ids + count, probe) != ids + count;
            }
            std::free(reply);
            return found;
        };
        // Unmapped and mapped again on each try, up to 10 tries of 2 s, so a map request lost
        // while the window manager starts is sent anew.
        for (int attempt = 0; attempt < 10 && !takenIn; ++attempt) {
            xcb_unmap_window(c, probe);
            xcb_map_window(c, probe);
            xcb_flush(c);
            takenIn = WaitUntil(listed, 2000);
        }
        xcb_destroy_window(c, probe);
        xcb_flush(c);
        // Gone from the list before any test's window comes.
        takenIn = takenIn && WaitUntil([&] { return !listed(); }, 30000);
    }
    xcb_disconnect(c);
    return takenIn;
}

bool Desktop::ReservePanel(Edge edge, int thickness)
{
    // One panel per Desktop: the connection opens once, later calls get nullptr, and the panel
    // window lives as long as that connection.
    xcb_connection_t* c = panelConnection();
    if (!c)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const bool atTop = edge == Edge::Top;
    const uint32_t width = screen->width_in_pixels;
    const uint32_t height = screen->height_in_pixels;
    // A 1920x1080 screen with a 40-pixel bottom panel gives a strip from y 1040.
    const uint32_t top = atTop ? 0 : height - uint32_t(thickness);
    const xcb_window_t panel = createPanel(c, screen, QRect(0, int(top), int(width), thickness));
    // Left, right, top, bottom; then where along each edge the strip runs.
    setCardinals(c, panel, InternAtom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                 { 0, 0, atTop ? uint32_t(thickness) : 0, atTop ? 0 : uint32_t(thickness), 0, 0, 0, 0, 0,
                   atTop ? width - 1 : 0, 0, atTop ? 0 : width - 1 });
    // The older four-value _NET_WM_STRUT is set too, with the same edges.
    setCardinals(c, panel, InternAtom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                 { 0, 0, atTop ? uint32_t(thickness) : 0, atTop ? 0 : uint32_t(thickness) });
    // Taken in once the work area shows it.
    const QRect expected(0, atTop ? thickness : 0, int(width), int(height) - thickness);
    // The bottom panel above gives a strut of 40 at the bottom from x 0 to 1919 and an expected
    // work area at (0,0) sized 1920x1040; a top panel moves the area's top down by its thickness
    // instead.
    return mapPanelUntil(panel, [&] { return WorkArea() == expected; });
}

bool Desktop::ReservePanelOn(const QRect& monitor, Edge edge, int thickness)
{
    xcb_connection_t* c = panelConnection();
    if (!c)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const bool atTop = edge == Edge::Top;
    // A bottom strip 30 high on a monitor at (1920,0) sized 1280x1024 runs from y 994 to 1023.
    const QRect strip(monitor.x(), atTop ? monitor.y() : monitor.bottom() + 1 - thickness, monitor.width(), thickness);
    const xcb_window_t panel = createPanel(c, screen, strip);
    // Struts count from the root window's edges: a strip along a monitor
    // whose edge is not the root's reaches over the space beyond it.
    const uint32_t top = atTop ? uint32_t(strip.bottom() + 1) : 0;
    // On a root 1200 high, a 40-pixel bottom strip on a monitor at (1920,0) sized 1920x1080 starts
    // at y 1040, so the bottom strut is 1200-1040 = 160 over x 1920 to 3839; a 30-pixel top strip
    // on a monitor at y 120 gives a top strut of 150.
    const uint32_t bottom = atTop ? 0 : uint32_t(screen->height_in_pixels - strip.top());
    const uint32_t first = uint32_t(strip.left());
    const uint32_t last = uint32_t(strip.right());
    setCardinals(c, panel, InternAtom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                 { 0, 0, top, bottom, 0, 0, 0, 0, atTop ? first : 0, atTop ? last : 0, atTop ? 0 : first,
                   atTop ? 0 : last });
    // Taken in once the window manager lists it among the windows it manages.
    const QString id = QStringLiteral("0x%1").arg(panel, 0, 16);
    // Here the check is the client list, not the work area.
    return mapPanelUntil(panel, [&] {
        return QString::fromUtf8(
                   Run(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST") }).out)
            .contains(id);
    });
}

xcb_connection_t* Desktop::panelConnection()
{
    // Null also when the Desktop is not ready; m_panel stays set when the connection failed, so no
    // later call tries again.
    if (m_panel || !Ready())
        return nullptr;
    m_panel = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    return xcb_connection_has_error(m_panel) ? nullptr : m_panel;
}

bool Desktop::mapPanelUntil(uint32_t panel, const std::function<bool()>& takenIn)
{
    // A window mapped while openbox still starts can stay unmanaged, its
    // strut unseen: it is mapped anew until it is taken in.
    for (int attempt = 0; attempt < 5; ++attempt) {
        xcb_unmap_window(m_panel, panel);
        xcb_map_window(m_panel, panel);
        xcb_flush(m_panel);
        // Up to 5 tries of 2 s each.
        if (WaitUntil(takenIn, 2000))
            return true;
    }
    return false;
}

bool Desktop::LeaveMonitorWorkAreas(const std::vector<QRect>& areas) const
{
    // x, y, width and height for each area in turn; two areas give eight numbers.
    QStringList values;
    for (const QRect& a : areas)
        values << QString::number(a.x()) << QString::number(a.y()) << QString::number(a.width())
               << QString::number(a.height());
    const QString property = QStringLiteral("_GTK_WORKAREAS_D0");
    // "-f name 32c" declares the property as 32-bit cardinals so that -set writes numbers.
    const CommandResult set = Run(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("-f"), property,
                                                             QStringLiteral("32c"), QStringLiteral("-set"), property,
                                                             values.join(QLatin1Char(',')) });
    const QString now = QString::fromUtf8(Run(QStringLiteral("xprop"), { QStringLiteral("-root"), property }).out);
    // Read back, xprop prints "_GTK_WORKAREAS_D0(CARDINAL) = 0, 0, 1920, 1040"; after simplified()
    // the text must end with the values joined by ", ".
    return set.exitCode == 0 && now.simplified().endsWith(values.join(QStringLiteral(", ")));
}

QRect Desktop::WorkArea() const
{
    // The first desktop's: x, y, width, height.
    const QString workArea = QString::fromUtf8(
        Run(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA") }).out);
    // Only the first four numbers, the first desktop's area, are matched; no property gives an
    // empty QRect.
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(workArea);
    if (!m.hasMatch())
        return QRect();
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

void Desktop::Wheel(QPoint at, int clicks, bool down) const
{
    MoveMouse(at);
    Pause(30);
    // Button 5 scrolls down and 4 up, clicked clicks times 30 ms apart where the pointer rests.
    Run(QStringLiteral("xdotool"), { QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                                     QStringLiteral("--delay"), QStringLiteral("30"),
                                     down ? QStringLiteral("5") : QStringLiteral("4") });
}

void Desktop::DragTitleBar(const XWindow& w, int dx, int dy) const
{
    // The title bar's height is the gap from frame top to client top; the grip is a third of the
    // way across the client and halfway down that gap.
    const int titleHeight = w.client.top() - w.frame.top();
    const QPoint grip(w.client.left() + w.client.width() / 3, w.frame.top() + titleHeight / 2);
    Drag(grip, grip + QPoint(dx, dy));
}

void Desktop::SlowDragTitleBar(const XWindow& w, int dx, int dy, int step) const
{
    const int titleHeight = w.client.top() - w.frame.top();
    const QPoint grip(w.client.left() + w.client.width() / 3, w.frame.top() + titleHeight / 2);
    const QPoint to = grip + QPoint(dx, dy);
    Press(grip);
    // Steps are the larger distance divided by step, rounded up, at least 1: dx 250, dy -40, step
    // 20 give (250+19)/20 = 13 steps of about 19 pixels; a step of 0 counts as 1.
    const int steps = std::max(1, (std::max(std::abs(dx), std::abs(dy)) + step - 1) / std::max(1, step));
    for (int i = 1; i <= steps; ++i) {
        // A hand's pace: the window manager and the program each take in
        // the moves as they come, not a whole drag at once.
        Pause(10);
        MoveMouse(grip + (to - grip) * i / steps);
    }
    Pause(60);
    Release(to);
    waitForDragEnd();
}

void Desktop::ClickCloseBox(const XWindow& w) const
{
    const int titleHeight = w.client.top() - w.frame.top();
    // 10 pixels in from the frame's right edge, halfway down the title bar.
    Click(QPoint(w.frame.right() - 10, w.frame.top() + titleHeight / 2));
}

std::optional<XWindow> Desktop::OpenMenu(qint64 pid, const XWindow& w, int titleX) const
{
    // Windows already showing are noted, so the popup is the first viewable window of the process
    // that was not.
    std::vector<quint64> before;
    for (const XWindow& x : WindowsOf(pid)) {
        if (x.viewable)
            before.push_back(x.id);
    }
    // At titleX across and 10 pixels down the client area.
    Click(w.client.topLeft() + QPoint(titleX, 10));
    std::optional<XWindow> popup;
    WaitUntil([&] {
        for (const XWindow& x : WindowsOf(pid)) {
            if (x.viewable && std::find(before.begin(), before.end(), x.id) == before.end()) {
                popup = x;
                return true;
            }
        }
        return false;
    });
    // Empty when no new window shows before the wait ends.
    return popup;
}

QImage Desktop::Grab(const QString& captureTool) const
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/screen.png");
    // The bundle's screencapture tool unless another is named; it writes a PNG into a temporary
    // folder.
    const QString tool = captureTool.isEmpty() ? TestEnvironment::bundleDir() + QStringLiteral("/Resources/Tools/screencapture") : captureTool;
    Run(tool, { QStringLiteral("-tpng"), file });
    // The picture is read before the folder is removed at return; a tool that wrote nothing gives
    // a null image.
    return QImage(file);
}

QImage Desktop::GrabRoot(const QRect& rect) const
{
    xcb_connection_t* c = xcb_connect(m_display.toLocal8Bit().constData(), nullptr);
    QImage picture;
    // An empty rect or a failed connection gives a null image, as does a reply of another depth or
    // size.
    if (!xcb_connection_has_error(c) && !rect.isEmpty()) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
            nullptr);
        // A 24-bit screen's pixels come as 32-bit words, blue in the low byte:
        // the layout of an RGB32 picture, one line after the other.
        if (reply && reply->depth == 24
            && xcb_get_image_data_length(reply) == rect.width() * rect.height() * 4) {
            picture = QImage(rect.size(), QImage::Format_RGB32);
            const uint8_t* data = xcb_get_image_data(reply);
            for (int y = 0; y < rect.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                std::memcpy(line, data + size_t(y) * size_t(rect.width()) * 4, size_t(rect.width()) * 4);
                for (int x = 0; x < rect.width(); ++x)
                    line[x] |= 0xff000000u; // opaque, as a picture read from a file
            }
        }
        std::free(reply);
    }
    xcb_disconnect(c);
    return picture;
}

bool Desktop::PaintRootPattern(const QString& folder) const
{
    // Sides prime to each other and to the screens' sizes: no two places
    // of a screen nearby look alike.
    QImage tile(97, 89, QImage::Format_RGB32);
    // A fixed seed gives the same pattern on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < tile.height(); ++y) {
        for (int x = 0; x < tile.width(); ++x)
            tile.setPixel(x, y, random.generate() | 0xff000000u);
    }
    const QString path = folder + QStringLiteral("/root-pattern.png");
    // hsetroot tiles the root window with it; true only when saving and hsetroot both succeed.
    return tile.save(path) && Run(QStringLiteral("hsetroot"), { QStringLiteral("-tile"), path }).exitCode == 0;
}

// ---- WidthWatch --------------------------------------------------------------

WidthWatch::WidthWatch(const Desktop& desktop, quint64 window) : m_window(window)
{
    xcb_connection_t* c = xcb_connect(desktop.Display().toLocal8Bit().constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return;
    }
    // Every change of the window's size comes as a ConfigureNotify to each
    // connection that selected its structure's events; the first width is
    // asked after the selection, so that no change falls between.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // A connection of its own, kept until the watch is destroyed; any failure leaves it null, and
    // Widths then gives nothing.
    xcb_change_window_attributes(c, xcb_window_t(window), XCB_CW_EVENT_MASK, &mask);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window)), nullptr);
    if (!geometry) {
        xcb_disconnect(c);
        return;
    }
    // The first entry is the width when watching began.
    m_widths.push_back(geometry->width);
    std::free(geometry);
    m_connection = c;
}

WidthWatch::~WidthWatch()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::vector<int> WidthWatch::Widths()
{
    if (!m_connection)
        return {};
    // Drains the events already queued without blocking, so each call returns the widths seen so
    // far.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit of response_type marks an event another client sent; masking it counts those
        // too.
        if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            // Only changes are kept: widths 400, 400, 420, 400 are recorded as 400, 420, 400.
            if (configure->window == xcb_window_t(m_window) && configure->width != m_widths.back())
                m_widths.push_back(configure->width);
        }
        std::free(event);
    }
    return m_widths;
}

// ---- UserHome -----------------------------------------------------------------

UserHome::UserHome()
    : m_dir(QDir::tempPath() + QStringLiteral("/quorvane-e2e-XXXXXX"))
{
    // Under the temporary root: home with its Desktop folder, and the data, config, cache, state
    // and runtime folders the XDG variables point at.
    for (const char* folder : { "home/Desktop", "data", "config", "cache", "state", "runtime" })
        QDir(Root()).mkpath(QString::fromLatin1(folder));
    // Owner-only access, as the XDG base directory rules ask of the runtime folder.
    QFile::setPermissions(Root() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString UserHome::DataFolder() const { return Root() + QStringLiteral("/data/Quorvane"); }

void UserHome::ApplyTo(QProcessEnvironment& env) const
{
    // With these variables every file a child writes to its home or XDG folders stays inside the
    // temporary root.
    env.insert(QStringLiteral("HOME"), Home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), Root() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), Root() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), StateHome());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Root() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_DESKTOP_DIR"), Desktop());
    // No desktop session is reached: no session bus, no session manager.
    for (const char* name : { "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "SESSION_MANAGER" })
        env.remove(QString::fromLatin1(name));
}

DatabasePtr UserHome::OpenDatabase(const QString& name) const
{
    auto db = std::make_shared<Database>();
    // The database named "Data" gets the data key; every other name the preferences key.
    db->SetEncryptionKey(name == QLatin1String("Data") ? DatabaseKeys::DataKey() : DatabaseKeys::PreferencesKey());
    db->SetDatabaseFile(FolderItem::FromPath(DataFolder() + QLatin1Char('/') + name));
    // Null when the connection fails.
    return db->Connect() ? db : nullptr;
}

QString CopyOfBundle(const QString& folder)
{
    QProcess copy;
    // cp -a keeps permissions and links, so the copied executable and scripts stay runnable.
    copy.start(QStringLiteral("cp"), { QStringLiteral("-a"), TestEnvironment::bundleDir(), folder + QStringLiteral("/bundle") });
    if (!copy.waitForFinished(30000) || copy.exitCode() != 0)
        ADD_FAILURE() << "the bundle could not be copied";
    // The executable's path in the copy is returned even when copying failed.
    return folder + QStringLiteral("/bundle/bin/quorvane");
}

// ---- Program ------------------------------------------------------------------

Program::Program(const Desktop& desktop, const UserHome& home)
    : m_desktop(desktop)
    , m_home(home)
{
}

Program::~Program()
{
    // Adopted pids, such as the program under strace, are processes apart from the one started and
    // are killed by pid.
    StopProcess(m_process);
    for (qint64 pid : m_adopted)
        killProcess(pid);
}

QString Program::Executable() { return TestEnvironment::bundleDir() + QStringLiteral("/bin/quorvane"); }

CommandResult Program::RunScript(int number, const QStringList& args) const
{
    QProcessEnvironment env = m_desktop.Environment();
    m_home.ApplyTo(env);
    // Scripts are named by number in the bundle's Scripts folder and run with the test's home; 5 s
    // to start, 15 s to finish.
    return runToEnd(env, TestEnvironment::bundleDir() + QStringLiteral("/Resources/Scripts/") + QString::number(number),
                    args, 5000, 15000);
}

CommandResult Program::RunAsUser(const QString& program, const QStringList& args) const
{
    QProcessEnvironment env = m_desktop.Environment();
    m_home.ApplyTo(env);
    // Names set with SetEnv override, then names unset with UnsetEnv are removed, so the user's
    // commands see the same changes as the program.
    for (const QString& name : m_extra.keys())
        env.insert(name, m_extra.value(name));
    for (const QString& name : m_unset)
        env.remove(name);
    // A tool the user runs may take long on a loaded machine (a capture of
    // a screen of 66 megapixels encoded as TIFF, say): the limit only ends a
    // tool that hangs.
    return runToEnd(env, program, args, 5000, 120000);
}

bool Program::TraceCalls(const QString& calls, const QString& trace)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    // Without strace nothing changes and false is returned.
    if (strace.isEmpty())
        return false;
    // Only the calls traced stop the program (a filter in the kernel picks
    // them): stopping at every call would make a start on a busy machine
    // wait for strace at each one.
    QStringList arguments { QStringLiteral("-f"), QStringLiteral("--seccomp-bpf"), QStringLiteral("-qq"), QStringLiteral("-y"),
                            QStringLiteral("-e"), QStringLiteral("trace=") + calls, QStringLiteral("-o"), trace };
    // A sanitized build's leak check stops the world with ptrace at exit,
    // which a traced process cannot: the traced program goes without it.
    const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
    // The leak check is turned off only by adding to whatever ASAN_OPTIONS already holds.
    if (!sanitizer.isEmpty())
        arguments << QStringLiteral("-E") << QStringLiteral("ASAN_OPTIONS=") + sanitizer + QStringLiteral(":detect_leaks=0");
    // The plain command is saved only the first time, so tracing again wraps the program, not
    // strace.
    if (!m_traced)
        m_untraced = QStringList { m_executable } + m_arguments;
    SetExecutable(strace, arguments + m_untraced);
    m_traced = true;
    return true;
}

void Program::SetEnv(const QString& name, const QString& value)
{
    // SetEnv clears an earlier unset and UnsetEnv an earlier set, so the later call for a name
    // wins.
    m_unset.removeAll(name);
    m_extra.insert(name, value);
}

void Program::UnsetEnv(const QString& name)
{
    m_extra.remove(name);
    m_unset << name;
}

bool Program::Start()
{
    // A running instance is stopped first, so Start also restarts.
    StopProcess(m_process);
    QProcessEnvironment env = m_desktop.Environment();
    m_home.ApplyTo(env);
    for (const QString& name : m_extra.keys())
        env.insert(name, m_extra.value(name));
    for (const QString& name : m_unset)
        env.remove(name);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(m_home.Home());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // Standard output is discarded; standard error goes to the test's own.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(m_executable, m_arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    // The launched process; under strace it is replaced below by the program.
    m_pid = m_process.processId();
    if (m_traced) {
        // The program is the child of strace's that runs the program's
        // executable (strace starts others of its own first, to learn what
        // the kernel offers), once it runs it; unless it ended already:
        // strace then ends too.
        const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(m_pid);
        const QString executable = QFileInfo(m_untraced.value(0)).canonicalFilePath();
        qint64 program = 0;
        // The children file lists the main thread's children by pid, separated by spaces; the one
        // whose /proc exe resolves to the program's executable is the program. The wait also ends
        // when strace has ended.
        WaitUntil([&] {
            QFile list(children);
            const QList<QByteArray> pids = list.open(QIODevice::ReadOnly) ? list.readAll().simplified().split(' ')
                                                                          : QList<QByteArray>();
            for (const QByteArray& pid : pids) {
                if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(pid))).canonicalFilePath() == executable)
                    program = pid.toLongLong();
            }
            return program > 0 || !processAlive(m_pid);
        });
        // When the program was not found, m_pid stays strace's.
        if (program > 0) {
            m_pid = program;
            Adopt(program);
        }
    }
    return true;
}

bool Program::WaitForExit(int timeoutMs)
{
    // Not running counts as ended, including a program never started.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    if (m_process.waitForFinished(timeoutMs))
        return true;
    // Not ended by itself: the test has failed; leave nothing behind.
    m_process.kill();
    m_process.waitForFinished(2000);
    return false;
}

void Program::Kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Under strace the program is a process of its own, killed by its pid before strace.
    if (m_traced)
        killProcess(m_pid);
    m_process.kill();
    m_process.waitForFinished(5000);
}

int Program::ExitStatus() const
{
    // -1 while running, or after a crash or kill; otherwise the exit code.
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

void Program::Signal(int signalNumber)
{
    // Sent to m_pid, so under strace the program gets the signal, not strace.
    if (m_process.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(m_pid), signalNumber);
}

void Program::Adopt(qint64 pid) { m_adopted.push_back(pid); }

bool Program::Running(qint64 pid) const { return processAlive(pid); }

QList<qint64> ProcessesStartedBy(qint64 pid)
{
    // Only an exact entry counts: pid 4242 matches "QUORVANE_OWNER_PID=4242" but not
    // "QUORVANE_OWNER_PID=42420".
    const QByteArray mark = QByteArray("QUORVANE_OWNER_PID=") + QByteArray::number(pid);
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number || !processAlive(id))
            continue;
        // A process whose environ cannot be read is skipped.
        QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mark))
            found << id;
    }
    return found;
}

// ---- SessionManager -----------------------------------------------------------

SessionManager::SessionManager()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUORVANE_FAKE_SESSION_MANAGER), {});
    if (!m_process.waitForStarted(5000))
        return;
    const QByteArray prefix = "SESSION_MANAGER=";
    // The first line announces "SESSION_MANAGER=<address>"; m_read then points past it, so WaitFor
    // starts at the next line.
    WaitUntil([&] {
        m_process.waitForReadyRead(kPollMs);
        m_said += m_process.readAllStandardOutput();
        return m_said.contains('\n');
    });
    const qsizetype end = m_said.indexOf('\n');
    // Without such a line the address stays empty.
    if (end > 0 && m_said.startsWith(prefix)) {
        m_address = QString::fromUtf8(m_said.mid(prefix.size(), end - prefix.size()));
        m_read = end + 1;
    }
}

SessionManager::~SessionManager()
{
    // Its clients' connections close with it.
    m_process.closeWriteChannel();
    // Given 3 s to end by itself once its input closes, then stopped.
    if (!m_process.waitForFinished(3000))
        StopProcess(m_process);
}

void SessionManager::Send(const QByteArray& command)
{
    // Each command is one line.
    m_process.write(command + '\n');
    m_process.waitForBytesWritten(2000);
}

bool SessionManager::WaitFor(const QByteArray& line, int timeoutMs)
{
    return WaitUntil(
        [&] {
            m_process.waitForReadyRead(kPollMs);
            m_said += m_process.readAllStandardOutput();
            // Whole lines from m_read on are consumed one by one, and those that do not match are
            // dropped; a partial last line waits for its newline. A line said before the call
            // still matches while it is unconsumed.
            for (qsizetype end; (end = m_said.indexOf('\n', m_read)) >= 0;) {
                const QByteArray said = m_said.mid(m_read, end - m_read);
                m_read = end + 1;
                if (said == line)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

} // namespace e2e

// ---- ProgramTest ----------------------------------------------------------------

e2e::XWindow ProgramTest::OpenQuickShot()
{
    const e2e::XWindow main = StartMain();
    return OpenCaptureWindow(main, 330, QStringLiteral("Quorvane: Quick shot"));
}

bool ProgramTest::WaitForStartEnabled(const e2e::XWindow& w, int contentHeight, int startY, double scale) const
{
    // The caption's strip and, on either side of it, the button's bare face.
    const auto strip = [&](int left, int right) {
        // Each strip spans 12 logical pixels, from 6 above to 6 below startY.
        return QRect(e2e::ContentPoint(w, contentHeight, left, startY - 6, scale),
                     e2e::ContentPoint(w, contentHeight, right, startY + 6, scale));
    };
    const QRect caption = strip(123, 167);
    const QRect faceLeft = strip(110, 119);
    const QRect faceRight = strip(171, 180);
    // Enabled text is near black; a greyed-out caption and the button's
    // outline are far lighter.
    const auto dark = [&](const QRect& area) {
        const QImage pixels = desktop.GrabRoot(area);
        int count = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb p = pixels.pixel(x, y);
                // Dark means the brightest channel is under 100: (90,90,90) counts, (120,40,40)
                // does not.
                if (std::max({ qRed(p), qGreen(p), qBlue(p) }) < 100)
                    ++count;
            }
        }
        // A null grab gives -1, which fails both checks below.
        return pixels.isNull() ? -1 : count;
    };
    // Enabled when the caption has at least 8 dark pixels and the face on each side none.
    return e2e::WaitUntil([&] { return dark(caption) >= 8 && dark(faceLeft) == 0 && dark(faceRight) == 0; });
}

bool ProgramTest::ImportQuickPicture(const QString& path)
{
    ::testing::AssertionResult chosen = OpenImportWindow();
    // The file is chosen only once the import window opened.
    if (chosen)
        chosen = ChooseInOpenImportWindow(path);
    if (!chosen) {
        ADD_FAILURE() << chosen.message();
        return false;
    }
    // Done once the import window, titled "Untitled", is gone.
    return desktop.WaitForWindowGone(quorvane.Pid(), QStringLiteral("Untitled"));
}

::testing::AssertionResult ProgramTest::OpenImportWindow(e2e::XWindow* import) const
{
    // As a person does, the key is typed once Quick shot is in front (after
    // an import before, the window manager gives it the focus back a moment
    // after the import window went).
    const std::optional<e2e::XWindow> quick = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane: Quick shot"));
    if (!quick)
        return ::testing::AssertionFailure() << "no Quick shot window to open the import window from";
    if (::testing::AssertionResult typed = desktop.KeyOn(*quick, QStringLiteral("ctrl+o")); !typed)
        return typed;
    const std::optional<e2e::XWindow> opened = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Untitled"));
    if (!opened)
        return ::testing::AssertionFailure() << "the import window did not appear";
    if (import)
        *import = *opened;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::ChooseInOpenImportWindow(const QString& path) const
{
    const std::optional<e2e::XWindow> import = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Untitled"));
    if (!import)
        return ::testing::AssertionFailure() << "no import window is open";
    if (::testing::AssertionResult typed = desktop.KeyOn(*import, QStringLiteral("ctrl+i")); !typed)
        return typed;
    const std::optional<e2e::XWindow> dialog
        = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Seleting a desktop picture..."));
    if (!dialog)
        return ::testing::AssertionFailure() << "the file dialog did not appear";
    if (::testing::AssertionResult typed = desktop.TypeInto(*dialog, path); !typed)
        return typed;
    return desktop.KeyOn(*dialog, QStringLiteral("Return"));
}

int ProgramTest::QuickPictures() const
{
    DatabasePtr data = home.OpenDatabase(QStringLiteral("Data"));
    if (!data)
        return -1;
    RecordSetPtr rows = data->SQLSelect(QStringLiteral("SELECT count(*) FROM Quick"));
    // The row count of the Quick table; -1 when the database does not open or the query gives no
    // row.
    return rows && !rows->Eof() ? rows->IdxField(1)->StringValue().toInt() : -1;
}

QString ProgramTest::DesktopPicture() const
{
    // Script 171's output without its final newline; empty when it did not run.
    QString reply = QString::fromUtf8(quorvane.RunScript(171).out);
    if (reply.endsWith(QLatin1Char('\n')))
        reply.chop(1);
    return reply;
}

QString ProgramTest::UseLogOutNote()
{
    const QString note = home.Root() + QStringLiteral("/log-out-asked");
    // The program runs from a copy so that the copy's script 170 can be replaced by one that
    // writes "asked" into the note file.
    quorvane.SetExecutable(e2e::CopyOfBundle(home.Root()));
    WriteTestFile(home.Root() + QStringLiteral("/bundle/Resources/Scripts/170"),
                  QStringLiteral("#!/bin/sh\necho asked > '%1'\n").arg(note).toUtf8(), true);
    return note;
}

bool ProgramTest::ChangeSystemFilesToPng(const e2e::XWindow& prefs, const QString& folder)
{
    QDir().mkpath(folder);
    desktop.Click(e2e::ContentPoint(prefs, kPreferencesContentHeight, 434, 43)); // System files
    desktop.Click(e2e::ContentPoint(prefs, kPreferencesContentHeight, 562, 230)); // Set
    const QString dialogTitle = QStringLiteral("Seleting a default export folder...");
    const std::optional<e2e::XWindow> dialog = desktop.WaitForWindow(quorvane.Pid(), dialogTitle);
    if (!dialog) {
        ADD_FAILURE() << "no folder dialog";
        return false;
    }
    ::testing::AssertionResult typed = desktop.TypeInto(*dialog, folder);
    if (typed)
        typed = desktop.KeyOn(*dialog, QStringLiteral("Return"));
    if (!typed) {
        ADD_FAILURE() << typed.message();
        return false;
    }
    if (!desktop.WaitForWindowGone(quorvane.Pid(), dialogTitle)) {
        ADD_FAILURE() << "the folder dialog did not close";
        return false;
    }
    // As a person does, the next clicks come once the window is in front again.
    if (const ::testing::AssertionResult back = desktop.WaitForFocus(prefs.id); !back) {
        ADD_FAILURE() << back.message();
        return false;
    }
    desktop.Click(e2e::ContentPoint(prefs, kPreferencesContentHeight, 375, 305)); // PNG
    desktop.Click(e2e::ContentPoint(prefs, kPreferencesContentHeight, 108, 360)); // Change
    return true;
}

std::optional<e2e::XWindow> ProgramTest::WaitForLogOutPrompt() const
{
    // It follows the two runs of the settings tool that Change makes, each
    // slow on a busy machine (a sanitizer build checks for leaks as each
    // ends); only a program that never shows it takes longer.
    std::optional<e2e::XWindow> prompt;
    e2e::WaitUntil([&] {
        for (const e2e::XWindow& w : desktop.WindowsOf(quorvane.Pid())) {
            // Matched by the title "Quorvane" and a client size of exactly 420x140; the last such
            // window in a pass wins.
            if (w.viewable && w.title == QStringLiteral("Quorvane") && w.client.size() == QSize(420, 140))
                prompt = w;
        }
        return prompt.has_value();
    }, 60000);
    return prompt;
}

QStringList ProgramTest::StoredMainWindowPlace() const
{
    QStringList row;
    DatabasePtr db = home.OpenDatabase(QStringLiteral("Preferences1"));
    // Only the first row's x1 and x2; an empty list when the database or the row is missing.
    RecordSetPtr rs = db ? db->SQLSelect(QStringLiteral("SELECT x1,x2 FROM Location")) : nullptr;
    for (int c = 1; rs && !rs->Eof() && c <= 2; ++c)
        row << rs->IdxField(c)->StringValue();
    return row;
}

e2e::XWindow ProgramTest::OpenCaptureWindowWhileTheWindowManagerIsBusy(const e2e::XWindow& main, int buttonLeft,
                                                                       const QString& title, double scale,
                                                                       bool programToo)
{
    // Pressed as a tracking button is (the pointer rests on it before and
    // while the button is held, so that the program's samples find it
    // there); the program is held before the release, then the window
    // manager, so that the window manager cannot answer what the program
    // asks once it goes on.
    const QPoint at = e2e::ContentPoint(main, kMainContentHeight, buttonLeft + 50, 70, scale);
    desktop.MoveMouse(at);
    e2e::Pause(300);
    desktop.Press(at);
    e2e::Pause(300);
    // The program is stopped before the release, so the release waits for it; the window manager
    // is stopped right after, then the program resumes and answers the release while the window
    // manager cannot.
    quorvane.Signal(SIGSTOP);
    desktop.Release(at);
    desktop.SignalWindowManager(SIGSTOP);
    quorvane.Signal(SIGCONT);
    // Waits for the window's user-time properties, which need no window manager.
    const std::optional<quint64> asked = desktop.WaitForWindowAskedToShow(quorvane.Pid(), title, e2e::Desktop::kOpeningMs);
    EXPECT_TRUE(asked.has_value()) << title.toStdString() << " was not asked to be shown";
    // With programToo the program is frozen while the window manager alone takes the window in,
    // until it is viewable.
    if (asked && programToo) {
        quorvane.Signal(SIGSTOP);
        desktop.SignalWindowManager(SIGCONT);
        EXPECT_TRUE(e2e::WaitUntil([&] { return desktop.Window(*asked).value_or(e2e::XWindow {}).viewable; }))
            << "the window manager did not take " << title.toStdString() << " in";
        quorvane.Signal(SIGCONT);
    }
    // Resumed in either case; SIGCONT to a window manager already running changes nothing.
    desktop.SignalWindowManager(SIGCONT);
    std::optional<e2e::XWindow> w = desktop.WaitForWindow(quorvane.Pid(), title);
    EXPECT_TRUE(w.has_value()) << title.toStdString() << " did not appear";
    // An empty XWindow when the window never showed, the failure already recorded.
    return w.value_or(e2e::XWindow {});
}

void ProgramTest::StoreMainWindowPlace(const QString& left, const QString& top) const
{
    DatabasePtr db = home.OpenDatabase(QStringLiteral("Preferences1"));
    // ASSERT ends only this function on failure.
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("UPDATE Location SET x1=?, x2=?"), { left, top }));
}
