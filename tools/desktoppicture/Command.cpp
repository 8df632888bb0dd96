/*
 * Runs a program found on PATH and waits for it without a time limit. Its standard input is the
 * null device and its standard error is forwarded; its output and exit code are returned.
 */
#include "Command.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

bool namesUtf8(const QString& locale)
{
    const QString l = locale.toLower();
    return l.contains(QLatin1String("utf-8")) || l.contains(QLatin1String("utf8"));
}

QProcessEnvironment utf8Environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The character set comes from LC_ALL, else LC_CTYPE, else LANG. For example, an empty LC_ALL
    // with LC_CTYPE=C gives C, so C.UTF-8 is set even when LANG names UTF-8.
    QString ctype = env.value(QStringLiteral("LC_ALL"));
    if (ctype.isEmpty())
        ctype = env.value(QStringLiteral("LC_CTYPE"));
    if (ctype.isEmpty())
        ctype = env.value(QStringLiteral("LANG"));
    if (namesUtf8(ctype))
        return env;
    // LC_ALL would override LC_CTYPE: its value stays the default for the
    // other categories instead.
    const QString all = env.value(QStringLiteral("LC_ALL"));
    if (!all.isEmpty()) {
        env.insert(QStringLiteral("LANG"), all);
        env.remove(QStringLiteral("LC_ALL"));
    }
    env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    return env;
}

}

CommandResult RunCommand(const QString& program, const QStringList& arguments)
{
    CommandResult result;
    const QString path = QStandardPaths::findExecutable(program);
    // A program not on PATH leaves ran false and exitCode -1.
    if (path.isEmpty())
        return result;
    QProcess process;
    process.setProcessEnvironment(utf8Environment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(path, arguments);
    if (!process.waitForStarted(-1))
        return result;
    process.waitForFinished(-1);
    result.out = process.readAllStandardOutput();
    // A crashed program counts as not ran, with exitCode -1, though its output is still kept.
    result.ran = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = result.ran ? process.exitCode() : -1;
    return result;
}
