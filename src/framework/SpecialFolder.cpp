#include "framework/SpecialFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// The home folder from HOME, or "" when HOME is unset, empty or relative: a
// relative home would make every folder below it depend on the folder the
// program was started in, so nothing is derived from it.
QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    return QDir::isAbsolutePath(home) ? QDir::cleanPath(home) : QString();
}

// A folder below the home folder, or "" without one.
QString inHome(const QString& relative)
{
    const QString home = homeFolder();
    return home.isEmpty() ? QString() : home + u'/' + relative;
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
        if (value == QLatin1String("$HOME"))
            value = homeFolder();
        else if (value.startsWith(QLatin1String("$HOME/")))
            value = inHome(value.mid(6));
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
    if (!path.isEmpty() && !QFileInfo(path).isDir() && QDir().mkpath(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

}

QString SpecialFolder::ApplicationDataPath()
{
    const QString xdg = absoluteFromEnv("XDG_DATA_HOME");
    return xdg.isEmpty() ? inHome(QStringLiteral(".local/share")) : xdg;
}

FolderItemPtr SpecialFolder::ApplicationData()
{
    return FolderItem::FromPath(ensureBaseFolder(ApplicationDataPath()));
}

FolderItemPtr SpecialFolder::Preferences()
{
    const QString xdg = absoluteFromEnv("XDG_CONFIG_HOME");
    return FolderItem::FromPath(xdg.isEmpty() ? inHome(QStringLiteral(".config")) : xdg);
}

FolderItemPtr SpecialFolder::Desktop()
{
    QString path = absoluteFromEnv("XDG_DESKTOP_DIR");
    if (path.isEmpty()) {
        if (const FolderItemPtr preferences = Preferences())
            path = desktopFromUserDirs(preferences->AbsolutePath());
    }
    if (path.isEmpty())
        path = inHome(QStringLiteral("Desktop"));
    return FolderItem::FromPath(path);
}
