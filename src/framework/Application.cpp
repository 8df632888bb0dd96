#include "framework/Application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "framework/Dialogs.h"
#include "framework/Window.h"

namespace {
Application* g_application = nullptr;
int g_generation = 0;
int g_handlerDepth = 0;

std::vector<QPointer<QObject>>& pendingDestruction()
{
    static std::vector<QPointer<QObject>> objects;
    return objects;
}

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
    if (m_quitCompleted)
        return;
    std::vector<Window*> windows = Window::All();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // A window closed by an earlier window's close handler is gone.
        std::vector<Window*> live = Window::All();
        if (std::find(live.begin(), live.end(), *it) != live.end())
            (*it)->Close();
    }
    Guard([this] { Event_Close(); });
    m_quitCompleted = true;
    QCoreApplication::exit(0);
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
    Start(makeDefaultView);
    const int result = QCoreApplication::exec();
    Window::DestroyAll();
    return result;
}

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
