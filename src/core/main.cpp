// The process entry: the framework's runtime, then the start-up routine.
#include <QApplication>

#include "core/Startup.h"
#include "desktop/MagickPolicyPath.h"
#include "desktop/SessionBus.h"
#include "framework/Application.h"
#include "framework/Bundle.h"
#include "framework/QuitSignals.h"

int main(int argc, char** argv)
{
    // A quit signal that comes while the program starts waits until the
    // program can quit.
    QuitSignals::Catch();
    // Neither the program nor anything it starts ever starts a session bus.
    SessionBus::NeverStartOne();
    // ImageMagick, once loaded, keeps to the program's own limits.
    if (const FolderItemPtr resources = BundleResourcesFolder())
        MagickPolicyPath::PutFirst(MagickPolicyPath::InResources(resources->AbsolutePath()));
    // Windows are placed by their global position, which needs X11.
    Application::PreparePlatform();
    QApplication runtime(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
    return _Main();
}
