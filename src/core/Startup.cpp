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
    int status = 0;
    Application::Guard([&status] {
        App& app = _Startup();
        status = app.Run(_MakeDefaultView);
    });
    _EndApplication();
    return status;
}
