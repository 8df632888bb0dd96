// The process entry: the framework's runtime, then the start-up routine.
#include <QApplication>

#include "core/Startup.h"
#include "framework/Application.h"

int main(int argc, char** argv)
{
    // Windows are placed by their global position, which needs X11.
    Application::PreparePlatform();
    QApplication runtime(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    return _Main();
}
