#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

class QObject;

#include "framework/FolderItem.h"
#include "framework/MenuHandlers.h"

class MenuBar;

// Raised when code uses an object that does not exist (a control or menu
// item looked up by a name nobody built). It ends the current handler; the
// framework catches it at the event boundary and reports it.
class NilObjectException : public std::runtime_error {
public:
    explicit NilObjectException(const QString& what)
        : std::runtime_error(what.toStdString()) { }
};

// The application object. The program derives its App from it and creates
// exactly one, before any window (a QApplication must already exist).
//
// Start-up: Start(makeDefaultView) runs makeDefaultView (which references the
// default window; that window is built but its controls' Open handlers and
// its Event_Open are held back), then Event_Open, then the held-back opening
// of the default window. Run() does the same and then runs the event loop.
//
// Quitting: Quit() is a request, carried out after the current handler has
// returned (never inside a modal dialog's loop). It is idempotent and cannot
// be vetoed: every open window is closed (running its Event_Close, unless
// the window never opened), then Event_Close runs, then the event loop ends.
// A quit requested while Event_Open is still running marks the start-up as
// failed: StartupFailed() then stays true, the default window is never
// opened, and windows' close handlers can check it to write nothing.
//
// The same quit runs when the system asks the program to end
// (QuitFromOutside): on SIGTERM, SIGHUP and SIGINT (once QuitSignals are
// caught), when the X session ends (the session manager tells the program
// to die), and, in Run(), when the event loop ends any other way or Qt is
// about to end the process because the X server went away. The quit is
// carried out once: a request to end that comes while it runs starts
// nothing new.
//
// The session manager's request to save (a checkpoint, or a log-out that
// may still be cancelled) is no request to end: Event_SessionSave runs, the
// program stores what must survive and goes on.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The registered application object (nullptr before one exists).
    static Application* Instance();

    // Application events.
    virtual void Event_Open() { }
    virtual void Event_Close() { }
    virtual void Event_NewDocument() { }
    // The session manager asks the program to store what must survive the
    // session (see above): store it, closing nothing. Not after a failed
    // start-up, and not once the quit runs (the quit stores it).
    virtual void Event_SessionSave() { }

    // Raises the NewDocument event.
    void NewDocument();

    // Quit when the last visible window has been closed (hidden windows do
    // not count).
    bool AutoQuit() const { return m_autoQuit; }
    void SetAutoQuit(bool on) { m_autoQuit = on; }

    // The program's title, which message boxes carry ("" until it is set).
    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

    // The application's menu bar, installed in windows that ask for it.
    ::MenuBar* MenuBar() const { return m_menuBar; }
    void SetMenuBar(::MenuBar* bar) { m_menuBar = bar; }

    // Menu handlers of the application object, by item Name. A handler
    // returns true when it handled the command.
    void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
    bool HasMenuHandler(const QString& itemName) const;
    // Runs the handler for itemName; false when there is none or it
    // returned false.
    bool RunMenuHandler(const QString& itemName);

    // The quit request (see above).
    void Quit();
    // The system asks the program to end: the quit above. A modal dialog
    // open now, or opened by a handler while the quit waits, is dismissed
    // without an answer (as Escape would): nobody may be there to answer it.
    void QuitFromOutside();
    // Brings the window in front, or the modal dialog open over it, to the
    // front of the screen (a second launch of the program asks for this).
    void ComeForward();
    bool QuitRequested() const { return m_quitRequested; }
    // True once the quit has been carried out completely.
    bool QuitCompleted() const { return m_quitCompleted; }
    // True when quit was requested before Event_Open returned.
    bool StartupFailed() const { return m_startupFailed; }
    // True once Event_Open has returned.
    bool Opened() const { return m_opened; }

    // Chooses the X11 platform (XWayland under a Wayland session) unless
    // QT_QPA_PLATFORM says otherwise: window positions need it. Call before
    // the QApplication is made.
    static void PreparePlatform();

    // Start-up without the event loop (tests), and with it (main).
    void Start(const std::function<void()>& makeDefaultView);
    int Run(const std::function<void()>& makeDefaultView);

    // The program's executable file.
    FolderItemPtr ExecutableFile() const;
    // The application's long version text: the version the program was
    // built as (QCoreApplication's version), "1.0.0" when none was set.
    QString LongVersion() const;

    // Framework internals: true once the process ends because the X server
    // went away; windows then change their state without showing anything.
    static bool DisplayGone();
    // Framework internals, for a wait that blocks the event loop (the
    // synchronous shell): takes in the system's requests to end that came
    // meanwhile (a quit signal, the session manager's messages) as the event
    // loop would, and answers whether the program is to quit.
    static bool QuitComing();
    // Framework internals: the session manager asks the program to save
    // (runs Event_SessionSave as described above).
    void SessionSaveRequested();
    // Framework internals: true while the default window is being built
    // (its opening is held back until Event_Open has run).
    bool HoldingBackOpen() const { return m_holdBackOpen; }

    // Runs a handler, catching failures that escape it (nil object and
    // others): they end the handler and are reported on stderr.
    static void Guard(const std::function<void()>& handler);
    // True while a handler runs (Guard is on the stack), also inside a
    // modal loop that a handler opened.
    static bool HandlerRunning();
    // Destroys object once no handler is running any more: a window closed
    // by a handler that runs inside another handler's modal loop (a timer
    // while a message box is up) must outlive that outer handler too.
    static void DestroyAfterHandlers(QObject* object);

private:
    void carryOutQuit();
    // The quit's steps not taken yet, each once.
    void finishQuit();
    void scheduleQuit();
    static void quitWithoutDisplay();
    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static QtMessageHandler s_previousMessageHandler;

    QString m_title;
    bool m_autoQuit = false;
    ::MenuBar* m_menuBar = nullptr;
    MenuHandlers m_menuHandlers;
    bool m_quitRequested = false;
    bool m_quitCompleted = false;
    bool m_startupFailed = false;
    bool m_opened = false;
    bool m_inOpen = false;
    bool m_holdBackOpen = false;
    bool m_quitFromOutside = false;
    bool m_quitStarted = false;
    bool m_closeEventRan = false;
    // Watches for the system's requests to end (signals, the session).
    std::unique_ptr<QObject> m_endWatch;
};
