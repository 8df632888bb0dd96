/*
 * Maps a preferences domain to its file. A domain holding a slash is made absolute against the
 * working folder. Any other domain is placed in the Preferences folder, taken from XDG_CONFIG_HOME
 * or else HOME.
 */
#include "PreferencesDomain.h"

#include <QDir>
#include <QFileInfo>

namespace PreferencesDomain {

QString PreferencesFolder()
{
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is ignored, and HOME is tried instead.
    if (!config.isEmpty() && QDir::isAbsolutePath(config))
        return QDir::cleanPath(config);
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(home + "/.config");
}

QString FileForDomain(const QString& domain, QString* error)
{
    static const QString suffix = QStringLiteral(".plist");
    const bool isPath = domain.contains(QLatin1Char('/'));
    const QString last = isPath ? domain.section(QLatin1Char('/'), -1) : domain;
    // "a/" has an empty last section and "a/.plist" is the bare suffix, so neither names a domain
    // file and both are refused.
    if (last.isEmpty() || last == "." || last == ".." || last == suffix || domain.contains(QChar(0))) {
        *error = QStringLiteral("not a domain: \"%1\"").arg(domain);
        return {};
    }
    QString file = domain.endsWith(suffix) ? domain : domain + suffix;
    if (isPath)
        return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const QString folder = PreferencesFolder();
    if (folder.isEmpty()) {
        *error = QStringLiteral("no Preferences folder: neither XDG_CONFIG_HOME nor HOME is an absolute path");
        return {};
    }
    return folder + QLatin1Char('/') + file;
}

}
