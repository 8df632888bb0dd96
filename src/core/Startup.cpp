#include "core/Startup.h"

#include "core/App.h"
#include "core/FileTypes.h"
#include "core/MenuBar1.h"
#include "framework/Window.h"
#include "mainwindow/Window1.h"

void _InitFileTypes()
{
    FileTypes::Initialize();
}

App& _NewAppInstance()
{
    App* app = new App();
    app->SetMenuBar(&MenuBar1::instance());
    return *app;
}

void _ApplicationAddMenuHandlers()
{
    App& app = App::instance();
    app.AddMenuHandler(QStringLiteral("FileNew"), [&app] { return app._FileNew_Action(); });
}

void _MakeDefaultView()
{
    Window1::instance();
}

App& _Startup()
{
    // Not a step the user sees: the database files' keys take a while to
    // derive, so that work starts now, beside the building of the windows.
    App::PrepareDatabaseFiles();
    _InitFileTypes();
    App& app = _NewAppInstance();
    _ApplicationAddMenuHandlers();
    return app;
}

void _EndApplication()
{
    Window::DestroyAll();
    if (App::Exists())
        delete &App::instance();
}

int _Main()
{
    // Only the start-up itself is a handler: the event loop must run outside
    // the guard, or the framework would believe a handler is running for the
    // life of the process and a quit request or a closed window would wait
    // for ever. Run() guards each step of the opening on its own.
    App* app = nullptr;
    Application::Guard([&app] { app = &_Startup(); });
    int status = 1;
    if (app)
        status = app->Run(_MakeDefaultView);
    _EndApplication();
    return status;
}
