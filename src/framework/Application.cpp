#include "framework/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "framework/Dialogs.h"
#include "framework/QuitSignals.h"
#include "framework/SessionConnection.h"
#include "framework/SingleInstance.h"
#include "framework/Window.h"

namespace {
Application* g_application = nullptr;
int g_generation = 0;
int g_handlerDepth = 0;
bool g_displayGone = false;

std::vector<QPointer<QObject>>& pendingDestruction()
{
    static std::vector<QPointer<QObject>> objects;
    return objects;
}

// Closes what waits for an answer: an open pop-up menu, then the modal
// dialog on top (as Escape would; its handler then goes on and returns).
void dismissModalDialogs()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

// Turns the system's requests to end into the application's quit: a quit
// signal's byte in the pipe, and Qt's own quit event (sent when the session
// manager tells the program to die: the session really ends), which would
// otherwise close the windows in no particular order and end the loop under
// the framework's feet. The session manager's requests to save are passed
// on as such: the session may well go on.
class EndWatch : public QObject {
public:
    explicit EndWatch(Application* app)
        : m_app(app)
    {
        QCoreApplication* core = QCoreApplication::instance();
        core->installEventFilter(this);
        if (QuitSignals::ReadEnd() >= 0) {
            m_signals = new QSocketNotifier(QuitSignals::ReadEnd(), QSocketNotifier::Read, this);
            connect(m_signals, &QSocketNotifier::activated, this, [this] {
                if (QuitSignals::Drain())
                    m_app->QuitFromOutside();
            });
        }
#ifndef QT_NO_SESSIONMANAGER
        if (auto* gui = qobject_cast<QGuiApplication*>(core)) {
            // A checkpoint, or a log-out that may still be cancelled: store,
            // never quit (the manager's "die" ends the session). Which of the
            // two Qt raises depends on what the manager asks to save.
            connect(gui, &QGuiApplication::commitDataRequest, this, [this] { m_app->SessionSaveRequested(); });
            connect(gui, &QGuiApplication::saveStateRequest, this, [this] { m_app->SessionSaveRequested(); });
            SessionConnection::Watch();
        }
#endif
    }
    ~EndWatch() override { SessionConnection::Unwatch(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            m_app->QuitFromOutside();
            return true;
        }
        return false;
    }

private:
    Application* m_app;
    QSocketNotifier* m_signals = nullptr;
};

// Hands the objects waiting for the last handler to Qt's deferred deletion.
void releasePending()
{
    std::vector<QPointer<QObject>> objects;
    objects.swap(pendingDestruction());
    for (const QPointer<QObject>& object : objects) {
        if (object)
            object->deleteLater();
    }
}
}

Application::Application()
{
    g_application = this;
    ++g_generation;
    // Quitting is ours: the last window closing quits only with AutoQuit.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        app->setQuitOnLastWindowClosed(false);
    if (QCoreApplication::instance())
        m_endWatch = std::make_unique<EndWatch>(this);
}

Application::~Application()
{
    Window::DestroyAll();
    if (g_application == this)
        g_application = nullptr;
    ++g_generation;
}

Application* Application::Instance() { return g_application; }

void Application::NewDocument() { Guard([this] { Event_NewDocument(); }); }

void Application::AddMenuHandler(const QString& itemName, std::function<bool()> handler)
{
    m_menuHandlers.Add(itemName, std::move(handler));
}

bool Application::HasMenuHandler(const QString& itemName) const { return m_menuHandlers.Has(itemName); }

bool Application::RunMenuHandler(const QString& itemName) { return m_menuHandlers.Run(itemName); }

void Application::Quit()
{
    if (m_quitRequested)
        return;
    m_quitRequested = true;
    if (m_inOpen)
        m_startupFailed = true;
    // Only once Start() has handed over to the event loop (or a test's
    // processing of posted events) does the quit run.
    scheduleQuit();
}

void Application::QuitFromOutside()
{
    m_quitFromOutside = true;
    if (ModalDialogOpen())
        dismissModalDialogs();
    Quit();
}

void Application::ComeForward()
{
    // A modal dialog first: it is what the program waits for.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal->isMinimized())
            modal->showNormal();
        modal->show();
        modal->raise();
        modal->activateWindow();
        return;
    }
    Window* front = Window::Front();
    if (!front)
        return;
    if (front->isMinimized())
        front->setWindowState(front->windowState() & ~Qt::WindowMinimized);
    front->Show();
}

void Application::scheduleQuit()
{
    const int generation = g_generation;
    auto run = [generation] {
        if (generation != g_generation || !g_application)
            return;
        Application* app = g_application;
        // Never inside a modal dialog's loop or any other loop a handler
        // runs: that handler has not returned yet.
        if (ModalDialogOpen() || HandlerRunning()) {
            if (app->m_quitFromOutside && ModalDialogOpen())
                dismissModalDialogs();
            QTimer::singleShot(50, QCoreApplication::instance(), [app, generation] {
                if (generation == g_generation && g_application == app)
                    app->scheduleQuit();
            });
            return;
        }
        app->carryOutQuit();
    };
    QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
}

void Application::carryOutQuit()
{
    // Once: a request to end that comes while the quit runs (from inside
    // it) starts nothing new.
    if (m_quitStarted)
        return;
    m_quitStarted = true;
    finishQuit();
}

void Application::finishQuit()
{
    // Another launch from now on waits for this process to end.
    SingleInstance::StopAnswering();
    std::vector<Window*> windows = Window::All();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // A window closed by an earlier window's close handler is gone; one
        // that is closing already is not closed again.
        std::vector<Window*> live = Window::All();
        if (std::find(live.begin(), live.end(), *it) != live.end())
            (*it)->Close();
    }
    if (!m_closeEventRan) {
        m_closeEventRan = true;
        Guard([this] { Event_Close(); });
    }
    m_quitCompleted = true;
    QCoreApplication::exit(0);
}

void Application::SessionSaveRequested()
{
    // Before the program has opened there is nothing of its own to keep;
    // once the quit runs, the quit keeps it.
    if (!m_opened || m_startupFailed || m_quitStarted)
        return;
    Guard([this] { Event_SessionSave(); });
}

bool Application::QuitComing()
{
    Application* app = g_application;
    if (!app)
        return false;
    // What the event loop would have done with them.
    if (QuitSignals::Drain())
        app->QuitFromOutside();
    SessionConnection::ReadWaiting();
    return g_application == app && app->QuitRequested();
}

void Application::Start(const std::function<void()>& makeDefaultView)
{
    std::vector<Window*> before = Window::All();
    m_holdBackOpen = true;
    Guard(makeDefaultView);
    m_holdBackOpen = false;

    m_inOpen = true;
    Guard([this] { Event_Open(); });
    m_inOpen = false;
    m_opened = true;

    if (m_quitRequested)
        return; // a failed start-up: the default window never opens
    for (Window* w : Window::All()) {
        if (std::find(before.begin(), before.end(), w) == before.end() && !w->IsOpened() && !w->Closing())
            w->runOpen();
    }
}

void Application::PreparePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Every window shows the menu bar inside itself; a desktop's global menu
    // would take it away (and asking the session bus for one slows the start).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

int Application::Run(const std::function<void()>& makeDefaultView)
{
    // Qt ends the process when the X server goes away (the session ended
    // without a session manager), right after it says so: the quit runs
    // when it says so.
    static bool watchingTheDisplay = false;
    if (!watchingTheDisplay) {
        watchingTheDisplay = true;
        s_previousMessageHandler = qInstallMessageHandler(messageHandler);
    }
    Start(makeDefaultView);
    const int result = QCoreApplication::exec();
    // Ended by something else than the quit (it always runs).
    if (!m_quitCompleted)
        carryOutQuit();
    Window::DestroyAll();
    return result;
}

QtMessageHandler Application::s_previousMessageHandler = nullptr;

void Application::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (s_previousMessageHandler)
        s_previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")))
        quitWithoutDisplay();
}

void Application::quitWithoutDisplay()
{
    Application* app = g_application;
    if (!app || !app->m_opened || app->m_quitCompleted)
        return;
    // Nothing can be shown any more: the windows close without a word to
    // the window system. A handler that was running never goes on (the
    // process ends next), so the quit does not wait for it.
    g_displayGone = true;
    if (app->m_quitStarted) {
        // The display went while the quit ran (this is inside it), and the
        // process ends as soon as this returns: the steps the quit had not
        // taken yet are taken now, each once.
        app->finishQuit();
    } else {
        app->carryOutQuit();
    }
    // Nothing is written from here on: the next launch need not wait for
    // the rest of the way out.
    SingleInstance::Release();
}

bool Application::DisplayGone() { return g_displayGone; }

FolderItemPtr Application::ExecutableFile() const
{
    return FolderItem::FromPath(QCoreApplication::applicationFilePath());
}

QString Application::LongVersion() const
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("1.0.0") : version;
}

void Application::Guard(const std::function<void()>& handler)
{
    if (!handler)
        return;
    ++g_handlerDepth;
    try {
        handler();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane: a handler ended with an unhandled failure: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "quorvane: a handler ended with an unhandled failure\n");
    }
    if (--g_handlerDepth == 0)
        releasePending();
}

bool Application::HandlerRunning() { return g_handlerDepth > 0; }

void Application::DestroyAfterHandlers(QObject* object)
{
    if (!object)
        return;
    if (g_handlerDepth == 0) {
        // Qt deletes it once control is back in the loop running now, never
        // inside a modal loop opened later.
        object->deleteLater();
        return;
    }
    pendingDestruction().emplace_back(object);
}
