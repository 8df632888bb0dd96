#pragma once

// The end-to-end driver: runs the built program as a user does and watches
// it from outside.
//
//   Desktop desktop;                  // its own Xvfb with openbox on it
//   UserHome home;                    // a temporary HOME and XDG folders
//   Program quorvane(desktop, home);  // build/bundle/bin/quorvane
//   quorvane.Start();
//   XWindow main = desktop.WaitForWindow(quorvane.Pid(), "Quorvane");
//   desktop.Key("ctrl+q");
//   EXPECT_TRUE(quorvane.WaitForExit());
//
// Input is real: xdotool's XTEST input goes through the X server like a
// keyboard and mouse would, so the window manager and the toolkit see what
// they see from a person. Window places are read with xwininfo (xdotool's
// are off by the frame). Every process the driver started or adopted is
// killed by pid when the driver's objects go, so no test leaves one behind.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/Database.h"
#include "support/KeptOutput.h"

struct xcb_connection_t;
class PrivateSessionBus;

namespace e2e {

// A finished command.
struct CommandResult {
    int exitCode = -1; // -1: did not start, crashed or timed out
    QByteArray out;
    QByteArray err;
};

// One top-level X window, as xwininfo sees it.
struct XWindow {
    quint64 id = 0;
    QString title;
    QRect client; // the window's own area (menu bar included), root coordinates
    QRect frame;  // with the window manager's decoration
    bool viewable = false;
};

// A point of a window's content area (the part below its menu bar), whose
// height is contentHeight, in root coordinates. On a scaled screen
// (QT_SCALE_FACTOR) the content's pixels are scale of the screen's each.
// (A window whose content scrolls: when scrolled to its end.)
QPoint ContentPoint(const XWindow& w, int contentHeight, int x, int y, double scale = 1.0);

// Polls until done() holds or timeoutMs have passed; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// Lets time pass (for what the program only notices on a timer's tick).
void Pause(int ms);

// The window manager of a Desktop: openbox, or those of GNOME Flashback
// (metacity), MATE (marco, which composites) and XFCE (xfwm4, with its
// compositor on or off). The desktops' own get a session bus of the
// desktop's own for their settings, which the desktop's clients share.
enum class WindowManager { Openbox, Metacity, Marco, Xfwm4Compositing, Xfwm4 };

// A monitor of a desktop with several: its place on the X screen, in the
// screen's pixels, and whether it is the primary one.
struct Monitor {
    QString name;
    QRect rect;
    bool primary = false;
};

// The monitors of a desktop on Xorg's dummy driver: its outputs (DUMMY0
// ... DUMMY15), each switched on with a mode of its rect's size at its
// rect's place. Programs of Qt 5 (Plasma's shell among them) see only such
// outputs as screens, never the monitors `xrandr --setmonitor` defines.
struct Outputs {
    std::vector<Monitor> outputs;
};

// An X server of its own (Xvfb) with openbox (or another window manager)
// managing its windows.
class Desktop {
public:
    explicit Desktop(const QString& screen = QStringLiteral("1280x800x24"));
    explicit Desktop(WindowManager windowManager, const QString& screen = QStringLiteral("1280x800x24"));
    // The X screen shown on several monitors (RandR's monitors, as
    // `xrandr --setmonitor` defines them), set before the window manager
    // starts. Not Ready() when the server did not take them.
    Desktop(const QString& screen, const std::vector<Monitor>& monitors,
            WindowManager windowManager = WindowManager::Openbox);
    // On Xorg's dummy driver instead of Xvfb, whose monitors never change:
    // its outputs are RandR's own, which Xrandr switches off or moves while
    // programs run, as a user does a graphics card's. The outputs are set
    // before the window manager starts. Not Ready() when the server did not
    // start or take them.
    explicit Desktop(const Outputs& outputs, WindowManager windowManager = WindowManager::Openbox);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool Ready() const { return !m_display.isEmpty(); }
    QString Display() const { return m_display; }
    // DISPLAY and the test's isolated environment, for processes on this desktop.
    QProcessEnvironment Environment() const;

    // Runs a command on this desktop and waits for it.
    CommandResult Run(const QString& program, const QStringList& args, int timeoutMs = 15000) const;
    // Changes the monitors with xrandr (--output DUMMY1 --off ...) and waits
    // until the server lists monitors of them. False when xrandr failed or
    // the count did not come.
    bool Xrandr(const QStringList& args, int monitors) const;
    // Gives an output of Xorg's dummy driver a mode of that size (as a
    // graphics card's output is set to a smaller or larger resolution), its
    // top-left corner staying, and waits until the server lists its monitor
    // at that size. False when xrandr failed or the size did not come.
    bool SetOutputMode(const QString& output, const QSize& size) const;

    // Real input.
    void Key(const QString& keys) const;        // "ctrl+q", "Return", "alt+F4"
    void Type(const QString& text) const;
    void MoveMouse(QPoint global) const;
    void Click(QPoint global, int button = 1) const;
    void Press(QPoint global, int button = 1) const;
    void Release(QPoint global, int button = 1) const;
    // Presses at from, moves there in steps and releases at to; returns
    // once the drag has ended (waitForDragEnd).
    void Drag(QPoint from, QPoint to) const;
    // Presses, holds the button for holdMs without moving, and releases.
    void PressAndRelease(QPoint global, int holdMs) const;
    // A press of a button that tracks the pointer itself (the main window's
    // picture buttons judge the release by their own samples of the
    // pointer, which a busy program takes late): the pointer rests on it
    // before and during the press, as a hand's does.
    void PressTrackingButton(QPoint global) const;
    // Clicks into the text field at field, selects all of its text and types
    // text in its place.
    void ReplaceText(QPoint field, const QString& text) const;

    // Windows.
    std::optional<XWindow> Window(quint64 id) const;
    // The windows of a process (by _NET_WM_PID), mapped or not.
    std::vector<XWindow> WindowsOf(qint64 pid) const;
    // Waits for a viewable window of pid titled title (any title when empty).
    std::optional<XWindow> WaitForWindow(qint64 pid, const QString& title, int timeoutMs = 15000) const;
    // Waits until no viewable window of pid is titled title.
    bool WaitForWindowGone(qint64 pid, const QString& title, int timeoutMs = kClosingMs) const;
    // How long a window may take to go once closed: a capture window closed
    // right after a capture first waits for the capture tool to end (a
    // sanitizer build checks for leaks as it ends), and Quick shot's
    // closing always runs the script that hands the desktop picture back,
    // which the program gives up to 20 s. On a busy machine each is slow;
    // only a hung program takes longer.
    static constexpr int kClosingMs = 60000;
    // How long a capture window may take to open: Quick shot's opening first
    // reads the desktop picture of the moment with the desktop-picture
    // script, which the program gives up to 20 s (Plasma's shell, still
    // loading, answers late); on a busy machine more.
    static constexpr int kOpeningMs = 60000;
    // The windows of pid as a failure tells them: each one's title, whether
    // it is viewable, and its place.
    std::string DescribeWindowsOf(qint64 pid) const;
    // Waits until pid has asked for its window titled title to be shown
    // (it set the window's user time, as a client does as it maps a window:
    // _NET_WM_USER_TIME, or on a window of its own that
    // _NET_WM_USER_TIME_WINDOW names), shown or not yet: a window manager
    // that is held takes it in only once it goes on. Its id; none when it
    // did not in time.
    std::optional<quint64> WaitForWindowAskedToShow(qint64 pid, const QString& title, int timeoutMs = 15000) const;
    // The pids of the viewable windows titled title, any process.
    std::vector<qint64> PidsWithWindow(const QString& title) const;
    // The ids of the viewable windows titled title, any process.
    std::vector<quint64> VisibleWindowsTitled(const QString& title) const;
    // The ids of the windows xdotool's search finds with these criteria
    // ("--pid", "123"), the whole answer.
    std::vector<quint64> SearchWindows(const QStringList& criteria) const;
    // Waits for a viewable window titled title of any process (programs
    // that do not name their process on their windows, such as xev).
    std::optional<XWindow> WaitForWindowTitled(const QString& title, int timeoutMs = 15000) const;

    // Starts an X client of another program on this desktop (a window to
    // look at or capture); it is killed when the desktop goes. Start it once
    // a window of the program has appeared: a window mapped while openbox is
    // still starting can stay unmanaged and never show.
    bool Launch(const QString& program, const QStringList& args);

    // Answers the capture tool's window pick: waits for its full-screen
    // overlay, clicks at, and waits until the overlay has gone. False when
    // no overlay came or it did not go.
    bool PickWithCaptureTool(QPoint at) const;

    // The window the window manager made active (_NET_ACTIVE_WINDOW; 0 for
    // none), and its stacking of the windows it manages, bottom first
    // (_NET_CLIENT_LIST_STACKING).
    quint64 ActiveWindow() const;
    std::vector<quint64> Stacking() const;

    // Keys go where a user sees they go: to the window that has the focus.
    // A window has it once the window manager made it the active window
    // (its own keys, such as alt+F4, act on that one) and the X server's
    // input focus is in it (the program's keys, such as ctrl+q, go there; a
    // toolkit takes the focus itself when the window manager asks it to,
    // late on a busy machine). Keys typed before then (a window just
    // opened, a dialog just gone) would go to another window or to none.
    //
    // Waits until window (a top-level window's id) has the focus; when it
    // never comes, the failure says where the focus is instead.
    ::testing::AssertionResult WaitForFocus(quint64 window, int timeoutMs = kFocusMs) const;
    // The same for any window of pid; *window (when given) is the one.
    ::testing::AssertionResult WaitForFocusOf(qint64 pid, quint64* window = nullptr, int timeoutMs = kFocusMs) const;
    // Presses keys on w once it has the focus, as a user who looks first:
    // never when it does not get it (then the failure says why).
    ::testing::AssertionResult KeyOn(const XWindow& w, const QString& keys) const;
    // Presses keys once a window of pid has the focus.
    ::testing::AssertionResult KeyOnWindowOf(qint64 pid, const QString& keys) const;
    // Types text into w once it has the focus.
    ::testing::AssertionResult TypeInto(const XWindow& w, const QString& text) const;
    // How long a window may take to get the focus: on a loaded machine the
    // window manager and the toolkit each take their time; only a window
    // that never gets it takes longer.
    static constexpr int kFocusMs = 30000;
    // Sends the window manager a signal: SIGSTOP holds it, as a busy
    // machine does for a while, until SIGCONT.
    void SignalWindowManager(int signalNumber) const;
    // Ends the X server, as the end of a session without a session manager
    // does: every client's connection breaks.
    void EndDisplay();

    // A panel of the test's own along the screen's top or bottom edge,
    // thickness screen pixels high: a dock window (_NET_WM_WINDOW_TYPE_DOCK)
    // that reserves its strip (_NET_WM_STRUT_PARTIAL) as a desktop's panel
    // does, so that the window manager leaves the rest as the work area. It
    // stays until the desktop goes; one per desktop. False when the work area
    // did not shrink.
    enum class Edge { Top, Bottom };
    bool ReservePanel(Edge edge, int thickness);
    // The work area the window manager gives windows (_NET_WORKAREA of the
    // first desktop); empty when it tells none.
    QRect WorkArea() const;
    // A panel of the test's own along the top or bottom edge of one monitor
    // (root coordinates), thickness pixels high: a dock that reserves that
    // strip of the monitor alone (_NET_WM_STRUT_PARTIAL, reaching from the
    // root's edge and running along the monitor's width), as a desktop's
    // panel on one of several monitors does. It stays until the desktop
    // goes; one panel per desktop. False when the window manager did not
    // take it in.
    bool ReservePanelOn(const QRect& monitor, Edge edge, int thickness);
    // Work areas of each monitor as a window manager publishes them
    // (_GTK_WORKAREAS_D0, the first desktop's), set on the root as one that
    // has gone since (the user switched to another) leaves them behind.
    // False when they could not be set.
    bool LeaveMonitorWorkAreas(const std::vector<QRect>& areas) const;
    // Turns the mouse wheel over at, clicks times (down: toward the
    // content's end).
    void Wheel(QPoint at, int clicks, bool down = true) const;

    // Moves a window as a person does: drags its title bar by (dx, dy);
    // returns once the window manager has ended the move.
    void DragTitleBar(const XWindow& w, int dx, int dy) const;
    // The same, slowly, as a hand that takes its time: the pointer goes the
    // way in steps of at most step pixels, each a mouse move of its own.
    void SlowDragTitleBar(const XWindow& w, int dx, int dy, int step = 4) const;
    // Clicks the window manager's close button of w.
    void ClickCloseBox(const XWindow& w) const;
    // Opens a menu of w's menu bar by clicking its title at titleX from the
    // window's left; returns the menu's own window once it is up.
    std::optional<XWindow> OpenMenu(qint64 pid, const XWindow& w, int titleX) const;

    // The whole screen, as the program's own capture tool takes it: the
    // build's, or the one at captureTool (an installed copy's).
    QImage Grab(const QString& captureTool = {}) const;
    // The pixels of a rectangle of the root window as the X server holds
    // them, read without the program's tool.
    QImage GrabRoot(const QRect& rect) const;
    // Covers the root window with a pattern that differs from place to
    // place (tiled from its top-left corner), so that a picture of another
    // part of the screen than the one asked for shows. folder: where the
    // tile is written. False when it could not be set.
    bool PaintRootPattern(const QString& folder) const;

private:
    // Waits until a drag whose button was released has ended: the window
    // manager has read the release (it moves a window until then, which may
    // be after the window stood at its place; a click or a key before then
    // would be the move's, and get lost). A failure when it never does.
    void waitForDragEnd() const;
    // Once the server runs: its monitors set, then the window manager
    // started; the display cleared (not Ready()) when either fails.
    void setUp(const std::function<bool()>& setMonitors, WindowManager windowManager);
    bool defineMonitors(const std::vector<Monitor>& monitors);
    bool switchOnOutputs(const std::vector<Monitor>& outputs);
    // Makes a mode of the tests' own of that size and adds it to the
    // output; returns its name.
    QString addOutputMode(const QString& output, const QSize& size) const;
    // The monitors the server lists (xrandr --listmonitors's first line).
    int monitorCount() const;
    bool startWindowManager(WindowManager windowManager);
    // Whether the window manager takes in a window mapped now.
    bool takesWindowsIn() const;
    // The panel's own connection, opened once the desktop is ready; nullptr
    // when there is one already or it cannot be opened.
    xcb_connection_t* panelConnection();
    // Maps the panel window on that connection until takenIn says the
    // window manager took it in.
    bool mapPanelUntil(uint32_t panel, const std::function<bool()>& takenIn);

    QProcess m_xvfb; // the X server: Xvfb, or Xorg with the dummy driver
    std::unique_ptr<QTemporaryDir> m_serverFolder; // Xorg's configuration and log
    KeptOutput m_wmSaid { QStringLiteral("the window manager") }; // shown when the test failed
    QProcess m_wm;
    std::unique_ptr<PrivateSessionBus> m_bus; // the desktops' own window managers'
    QString m_display;
    std::vector<std::unique_ptr<QProcess>> m_clients;
    xcb_connection_t* m_panel = nullptr; // the panel's own connection
};

// Every width a window's own area takes, as the X server tells each change
// of it to a connection of the watch's own, from the watch's start on: what
// a look now and then with xwininfo would miss between two looks is here.
class WidthWatch {
public:
    WidthWatch(const Desktop& desktop, quint64 window);
    ~WidthWatch();
    WidthWatch(const WidthWatch&) = delete;
    WidthWatch& operator=(const WidthWatch&) = delete;

    bool Ready() const { return m_connection != nullptr; }
    // The widths so far, its width at the start first, then each new one
    // (none when the window could not be watched).
    std::vector<int> Widths();

private:
    xcb_connection_t* m_connection = nullptr;
    quint64 m_window = 0;
    std::vector<int> m_widths;
};

// A temporary HOME with the XDG folders inside it.
class UserHome {
public:
    UserHome();
    bool Valid() const { return m_dir.isValid(); }
    QString Root() const { return m_dir.path(); }
    QString Home() const { return Root() + QStringLiteral("/home"); }
    QString DataFolder() const; // the program's own ("Quorvane" in the data home)
    QString ConfigHome() const { return Root() + QStringLiteral("/config"); }
    QString Desktop() const { return Home() + QStringLiteral("/Desktop"); }
    QString StateHome() const { return Root() + QStringLiteral("/state"); }
    void ApplyTo(QProcessEnvironment& env) const;
    // One of the program's database files in the data folder ("Data",
    // "Preferences1", "Preferences2"), opened with the program's own key;
    // none when it does not connect.
    DatabasePtr OpenDatabase(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// Copies the build's bundle into folder (which must exist) and returns the
// copy's executable: a test may then replace one of its resources, such as
// a script, with a fake.
QString CopyOfBundle(const QString& folder);

// The built program, started as a user starts it: from the build's bundle,
// or from another executable (a copy of the bundle, an installed copy's
// command, its relaunch helper) set before Start. What it (and the tools it
// runs) writes to its standard error goes to the test's own, so that
// warnings and sanitizer reports show in the test's log.
class Program {
public:
    Program(const Desktop& desktop, const UserHome& home);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // What the next Start runs (Executable() until set), with arguments.
    void SetExecutable(const QString& path, const QStringList& arguments = {})
    {
        m_executable = path;
        m_arguments = arguments;
        m_traced = false;
    }
    // The next Start runs the program under strace, which writes the system
    // calls named by calls ("openat", "getdents64") into the file trace,
    // each descriptor with the path it reaches; false without strace. Pid()
    // is then the program's, and the program's end ends strace.
    bool TraceCalls(const QString& calls, const QString& trace);
    // Extra environment for the next Start (NAME=value).
    void SetEnv(const QString& name, const QString& value);
    // A variable the next Start leaves out of the environment.
    void UnsetEnv(const QString& name);
    // Starts it; false when it could not start.
    bool Start();
    qint64 Pid() const { return m_pid; }
    // Waits for the process to end by itself; false when it still runs.
    bool WaitForExit(int timeoutMs = 5000);
    // Ends it at once as a crash or a power cut would (SIGKILL): it cleans
    // nothing up.
    void Kill();
    // The exit status once it ended normally (-1 otherwise).
    int ExitStatus() const;
    // Sends it a signal (SIGTERM as `kill` does, SIGSTOP, SIGCONT ...).
    void Signal(int signalNumber);
    // Takes over a process this one did not start (a relaunched instance),
    // so that it is killed too when the driver goes.
    void Adopt(qint64 pid);
    bool Running(qint64 pid) const;

    // The executable in the build's bundle.
    static QString Executable();
    // Runs one of the bundle's numbered scripts with the environment the
    // program gets (this desktop, this home) and waits for it.
    CommandResult RunScript(int number, const QStringList& args = {}) const;
    // Runs a command as the user of this home does on this desktop, with the
    // environment the program gets (SetEnv's included), and waits for it.
    CommandResult RunAsUser(const QString& program, const QStringList& args = {}) const;

private:
    const Desktop& m_desktop;
    const UserHome& m_home;
    QString m_executable = Executable();
    QStringList m_arguments;
    QProcess m_process;
    QProcessEnvironment m_extra;
    QStringList m_unset;
    qint64 m_pid = 0;
    bool m_traced = false;
    QStringList m_untraced; // what runs under strace: the executable and its arguments
    std::vector<qint64> m_adopted;
};

// The processes started with pid as their owner (the program's capture
// tool and the shell it runs in, which carry its pid in their environment)
// that have not ended.
QList<qint64> ProcessesStartedBy(qint64 pid);

// A session manager of the test's own (X11 session management, the fake in
// tests/e2e/fakesm): programs started with its Address() in
// SESSION_MANAGER join it. It ends when the object goes.
class SessionManager {
public:
    SessionManager();
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    bool Ready() const { return !m_address.isEmpty(); }
    QString Address() const { return m_address; }
    // Sends a command: "end" (save for a session that ends, then die),
    // "save" (a checkpoint), "end-cancelled" (a log-out that is cancelled
    // once the clients have saved), "die".
    void Send(const QByteArray& command);
    // Waits for the next line it says that is line ("registered", "saved",
    // "closed"), passing over the others; false when none came in time.
    bool WaitFor(const QByteArray& line, int timeoutMs = 10000);
    // Everything it has said.
    QByteArray Said() const { return m_said; }

private:
    QProcess m_process;
    QString m_address;
    QByteArray m_said;
    qsizetype m_read = 0; // where WaitFor goes on from
};

} // namespace e2e

// The usual test: a desktop, a home and the program on them. StartMain()
// starts the program (unless it runs) and waits for its main window.
class ProgramTest : public ::testing::Test {
protected:
    // The windows' sizes below their menu bars.
    static constexpr int kMainWidth = 451;
    static constexpr int kMainContentHeight = 160;
    static constexpr int kPreferencesContentHeight = 480;
    static constexpr int kFolderShotContentHeight = 380;
    static constexpr int kPartialShotContentHeight = 670;

    ProgramTest() = default;
    // On a screen of another size ("1920x1080x24").
    explicit ProgramTest(const QString& screen) : desktop(screen) { }
    // Under another window manager.
    explicit ProgramTest(e2e::WindowManager windowManager) : desktop(windowManager) { }
    // On a screen shown on several monitors.
    ProgramTest(const QString& screen, const std::vector<e2e::Monitor>& monitors,
                e2e::WindowManager windowManager = e2e::WindowManager::Openbox)
        : desktop(screen, monitors, windowManager)
    {
    }
    // On Xorg's dummy driver with these outputs.
    explicit ProgramTest(const e2e::Outputs& outputs, e2e::WindowManager windowManager = e2e::WindowManager::Openbox)
        : desktop(outputs, windowManager)
    {
    }

    e2e::Desktop desktop;
    e2e::UserHome home;
    e2e::Program quorvane { desktop, home };

    e2e::XWindow StartMain()
    {
        EXPECT_TRUE(desktop.Ready());
        EXPECT_TRUE(quorvane.Start());
        return WaitMain();
    }
    e2e::XWindow WaitMain()
    {
        std::optional<e2e::XWindow> w = desktop.WaitForWindow(quorvane.Pid(), QStringLiteral("Quorvane"));
        EXPECT_TRUE(w.has_value()) << "the main window did not appear; " << desktop.DescribeWindowsOf(quorvane.Pid());
        return w.value_or(e2e::XWindow {});
    }
    // The window once it has stopped moving and changing its size (a
    // window that came to a monitor of another scale takes its size there
    // after the window manager has placed it; one fitted on the screen
    // before its decoration was told is fitted again once it is).
    e2e::XWindow AtRest(const e2e::XWindow& shown) const
    {
        e2e::XWindow w = shown;
        e2e::WaitUntil([&] {
            e2e::Pause(300);
            const std::optional<e2e::XWindow> now = desktop.Window(shown.id);
            const bool resting = now && now->client == w.client && now->frame == w.frame;
            w = now.value_or(w);
            return resting;
        });
        return w;
    }
    // Presses and releases the main window's picture button whose left edge
    // is at buttonLeft (20 Folder shot, 175 Partial shot, 330 Quick shot),
    // and waits for the capture window titled title. scale: the program's
    // QT_SCALE_FACTOR.
    e2e::XWindow OpenCaptureWindow(const e2e::XWindow& main, int buttonLeft, const QString& title, double scale = 1.0)
    {
        desktop.PressTrackingButton(e2e::ContentPoint(main, kMainContentHeight, buttonLeft + 50, 70, scale));
        std::optional<e2e::XWindow> w = desktop.WaitForWindow(quorvane.Pid(), title, e2e::Desktop::kOpeningMs);
        EXPECT_TRUE(w.has_value()) << title.toStdString() << " did not appear";
        return w.value_or(e2e::XWindow {});
    }
    // The same while the window manager is busy (held, as a loaded machine
    // holds it): the program asks in vain for the window's decoration, fits
    // the window without it and asks for it to be shown; only then does the
    // window manager go on. With programToo the program is held in turn
    // while the window manager takes the window in, and hears of all that
    // it did at once, the window on view by then.
    e2e::XWindow OpenCaptureWindowWhileTheWindowManagerIsBusy(const e2e::XWindow& main, int buttonLeft,
                                                              const QString& title, double scale, bool programToo);
    // Waits until the Start button of a capture window (76 x 20 at 107 from
    // the content's left, its middle startY from the content's top) looks
    // enabled, as a user sees it: its caption drawn dark on the button's
    // face, not greyed out. The window's checks enable it on a timer's
    // tick after it opened or a field changed. A window whose content
    // scrolls: when scrolled to its end. False when it did not in time.
    bool WaitForStartEnabled(const e2e::XWindow& w, int contentHeight, int startY, double scale = 1.0) const;
    // Starts the program and opens the Quick shot window with the main
    // window's third picture button.
    static constexpr int kQuickContentHeight = 695;
    e2e::XWindow OpenQuickShot();
    // Imports a picture file as a user does from the Quick shot window:
    // File > Open..., then File > Import... in the import window, the file's
    // path typed into the file dialog. True once the import window closed.
    bool ImportQuickPicture(const QString& path);
    // Presses keys on the program's window titled title once it has the
    // focus (Desktop::KeyOn).
    ::testing::AssertionResult KeyOnWindowTitled(const QString& title, const QString& keys) const
    {
        const std::optional<e2e::XWindow> w = desktop.WaitForWindow(quorvane.Pid(), title);
        if (!w)
            return ::testing::AssertionFailure() << "no window " << title.toStdString() << " for " << keys.toStdString();
        return desktop.KeyOn(*w, keys);
    }
    // File > Open... in the Quick shot window that is open, its key typed
    // once that window has the focus: the import window (*import) comes.
    ::testing::AssertionResult OpenImportWindow(e2e::XWindow* import = nullptr) const;
    // File > Import... in the import window that is open, then path typed
    // into the file dialog and Return: each key once its window has the
    // focus.
    ::testing::AssertionResult ChooseInOpenImportWindow(const QString& path) const;
    // How many quick pictures the data file holds (-1 when it cannot be read).
    int QuickPictures() const;
    // The desktop picture as script 171 reads it back (its reply without the
    // line end).
    QString DesktopPicture() const;
    // Runs the program from a copy of the bundle whose log-out script only
    // leaves a note: the log-out prompt can be answered, and no test ever
    // logs a session out. Returns the note's path (written when it ran).
    QString UseLogOutNote();
    // In the Preferences window prefs: the System files tab, "Set" with
    // folder (made first) typed into its folder dialog, the PNG format, then
    // Change. False when the folder dialog did not come or go.
    bool ChangeSystemFilesToPng(const e2e::XWindow& prefs, const QString& folder);
    // The log-out prompt a change of the system's screenshot settings
    // brings: the program's title, no menu bar, 420 x 140. None when it did
    // not appear.
    std::optional<e2e::XWindow> WaitForLogOutPrompt() const;
    // Waits for a message box of the program with that pid (titled
    // "Quorvane" like the main window, which is hidden or not shown then,
    // but far smaller) and dismisses it with Return once it has the focus.
    // A failure when none came or it never got the focus.
    ::testing::AssertionResult DismissMessage(qint64 pid, int timeoutMs = 15000)
    {
        const std::optional<e2e::XWindow> message = desktop.WaitForWindow(pid, QStringLiteral("Quorvane"), timeoutMs);
        if (!message)
            return ::testing::AssertionFailure() << "no message box came";
        EXPECT_LT(message->client.height(), 300) << "not a message box";
        return desktop.KeyOn(*message, QStringLiteral("Return"));
    }
    // The main window's place as stored for the next start (table Location
    // of "Preferences1": left, top), and storing one there.
    QStringList StoredMainWindowPlace() const;
    void StoreMainWindowPlace(const QString& left, const QString& top) const;
    // Ends the program with Ctrl+Q, typed once a window of it has the
    // focus, and checks it ended by itself with 0.
    void QuitWithCtrlQ()
    {
        ASSERT_TRUE(desktop.KeyOnWindowOf(quorvane.Pid(), QStringLiteral("ctrl+q")));
        EXPECT_TRUE(quorvane.WaitForExit()) << "the program did not end by itself";
        EXPECT_EQ(quorvane.ExitStatus(), 0);
    }
};
