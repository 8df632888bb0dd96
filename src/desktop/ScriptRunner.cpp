/*
 * Runs a numbered script as a child process and reports how it ended. Execute builds the script's
 * path from the folder and number, passes each parameter's text as one argument, waits up to
 * m_waitMs, and kills the script's whole process group on timeout. The seam's real runner is one
 * instance over the bundle's scripts folder.
 */
#include "desktop/ScriptRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <unistd.h>

#include "framework/Seam.h"

ScriptRun ProcessScriptRunner::Execute(int number, const QList<ScriptParam>& params)
{
    // A negative number, or a path that is no regular file, gives an empty ScriptRun: output ""
    // and succeeded false.
    if (number < 0)
        return {};
    const QString program = QDir(m_folder).filePath(QString::number(number));
    if (!QFileInfo(program).isFile())
        return {};

    QStringList arguments;
    for (const ScriptParam& param : params)
        arguments << param.ArgumentText();

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Standard input is the null device, so a script that reads input sees its end at once;
    // standard error goes to the program's own, so only standard output becomes the answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A group of its own, so that ending it reaches whatever it started
    // (the tool a script runs, and the desktop's commands the tool runs).
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    // A start that fails (the file not executable, say) counts as not run.
    if (!process.waitForStarted(-1))
        return {};
    // The state check keeps a process that has just ended from being killed.
    if (!process.waitForFinished(m_waitMs) && process.state() != QProcess::NotRunning) {
        // Whatever it printed so far is no answer.
        const pid_t group = pid_t(process.processId());
        // The negative id signals the whole group; if that fails, the process alone is killed.
        if (::kill(-group, SIGKILL) != 0)
            ::kill(group, SIGKILL);
        // Waits for the killed process to end before QProcess is destroyed.
        process.waitForFinished(-1);
        return {};
    }

    ScriptRun run;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    // Only one line end goes: "a\n\n" becomes "a\n".
    if (run.output.endsWith(QLatin1Char('\n')))
        run.output.chop(1);
    // A crash counts as failed even when there is output.
    run.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return run;
}

QString ProcessScriptRunner::BundleScriptsFolder()
{
    // An executable at /opt/q/bin/prog gives /opt/q/Resources/Scripts.
    const QDir bin = QFileInfo(QCoreApplication::applicationFilePath()).absoluteDir();
    return QDir::cleanPath(bin.absoluteFilePath("../Resources/Scripts"));
}

template <>
ScriptRunner& Seam<ScriptRunner>::real()
{
    // Made on the first call and kept for the life of the process.
    static ProcessScriptRunner runner(ProcessScriptRunner::BundleScriptsFolder());
    return runner;
}
