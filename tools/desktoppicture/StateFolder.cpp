/*
 * cleanPath drops a trailing slash, so "/home/u/state/" gives "/home/u/state/quorvane".
 */
#include "StateFolder.h"

#include <QDir>

QString StateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            return {};
        state = home + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(state) + QStringLiteral("/quorvane");
}
