#include "desktop/FileManager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "desktop/SessionBus.h"
#include "framework/Seam.h"

namespace {

const char* const kService = "org.freedesktop.FileManager1";

// Asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems);
// when there is no session bus, or no file manager offers that interface,
// opens the enclosing folder with the desktop's default application instead.
class DesktopFileManager : public FileManager {
public:
    void ShowItem(const QString& absolutePath) override
    {
        if (absolutePath.isEmpty())
            return;
        if (showItemsOverDBus(absolutePath))
            return;
        const QString parent = QFileInfo(absolutePath).absolutePath();
        QDesktopServices::openUrl(QUrl::fromLocalFile(parent));
    }

private:
    static bool showItemsOverDBus(const QString& absolutePath)
    {
        if (!SessionBus::Present())
            return false;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface())
            return false;
        QDBusConnectionInterface* busInterface = bus.interface();
        const bool available = busInterface->isServiceRegistered(kService).value()
            || busInterface->activatableServiceNames().value().contains(kService);
        if (!available)
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, "/org/freedesktop/FileManager1",
                                                           kService, "ShowItems");
        call << QStringList { QUrl::fromLocalFile(absolutePath).toString(QUrl::FullyEncoded) } << QString();
        // The reply is not waited for: the file manager comes up on its own.
        return bus.send(call);
    }
};

}

template <>
FileManager& Seam<FileManager>::real()
{
    static DesktopFileManager manager;
    return manager;
}

void Reveal(const QString& absolutePath)
{
    Seam<FileManager>::get().ShowItem(absolutePath);
}
