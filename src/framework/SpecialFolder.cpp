#include "framework/SpecialFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString homeFolder()
{
    return QDir::homePath();
}

// An absolute path from an environment variable, or "".
QString absoluteFromEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? value : QString();
}

// XDG_DESKTOP_DIR="$HOME/Desktop" from user-dirs.dirs, or "".
QString desktopFromUserDirs(const QString& configFolder)
{
    QFile file(configFolder + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.startsWith(QStringLiteral("XDG_DESKTOP_DIR=")))
            continue;
        QString value = line.mid(int(qstrlen("XDG_DESKTOP_DIR=")));
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        if (value.startsWith(QStringLiteral("$HOME")))
            value = homeFolder() + value.mid(5);
        return QDir::isAbsolutePath(value) ? value : QString();
    }
    return QString();
}

// The per-user data folder is always there on other systems; on a fresh
// Linux account it may not be yet, so it is made the way the base directory
// convention asks (private to the user). The config folder is left alone:
// the program reads its absence as "no system capture settings".
QString ensureBaseFolder(const QString& path)
{
    if (!QFileInfo(path).isDir() && QDir().mkpath(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

}

FolderItemPtr SpecialFolder::ApplicationData()
{
    const QString xdg = absoluteFromEnv("XDG_DATA_HOME");
    return FolderItem::FromPath(ensureBaseFolder(xdg.isEmpty() ? homeFolder() + QStringLiteral("/.local/share") : xdg));
}

FolderItemPtr SpecialFolder::Preferences()
{
    const QString xdg = absoluteFromEnv("XDG_CONFIG_HOME");
    return FolderItem::FromPath(xdg.isEmpty() ? homeFolder() + QStringLiteral("/.config") : xdg);
}

FolderItemPtr SpecialFolder::Desktop()
{
    QString path = absoluteFromEnv("XDG_DESKTOP_DIR");
    if (path.isEmpty())
        path = desktopFromUserDirs(Preferences()->AbsolutePath());
    if (path.isEmpty())
        path = homeFolder() + QStringLiteral("/Desktop");
    return FolderItem::FromPath(path);
}
