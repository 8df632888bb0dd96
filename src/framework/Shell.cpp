#include "framework/Shell.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "framework/Application.h"
#include "framework/Bundle.h"
#include "framework/Seam.h"

QString ShellQuote(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += u'\'';
    for (QChar c : text) {
        if (c == u'\'')
            quoted += QStringLiteral("'\\''");
        else
            quoted += c;
    }
    quoted += u'\'';
    return quoted;
}

namespace {

// How often a wait that the quit may end looks for a request to quit, and
// how long an ended command is given to go before it is killed.
constexpr int kLookMs = 50;
constexpr int kEndingMs = 3000;

// Waits for process, which leads a process group of its own, to end; ends
// that group when the program is to quit meanwhile. True when it ended it.
bool waitEndingOnQuit(QProcess& process)
{
    const pid_t group = pid_t(process.processId());
    const auto end = [group](int signalNumber) {
        // The shell alone should its group be out of reach.
        if (::kill(-group, signalNumber) != 0)
            ::kill(group, signalNumber);
    };
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(kLookMs) || process.state() == QProcess::NotRunning)
            return false;
        if (!Application::QuitComing())
            continue;
        end(SIGTERM);
        if (!process.waitForFinished(kEndingMs) && process.state() != QProcess::NotRunning) {
            end(SIGKILL);
            process.waitForFinished(-1);
        }
        return true;
    }
    return false;
}

class RealShellRunner : public ShellRunner {
public:
    ShellOutcome Run(const QString& commandLine) override { return run(commandLine, false); }
    ShellOutcome RunEndingOnQuit(const QString& commandLine) override { return run(commandLine, true); }

private:
    static ShellOutcome run(const QString& commandLine, bool endOnQuit)
    {
        ShellOutcome outcome;
        if (endOnQuit && Application::QuitComing()) {
            outcome.exitStatus = -1;
            outcome.endedForQuit = true;
            return outcome;
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const FolderItemPtr tools = BundleToolsFolder();
        const QString path = env.value(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
        if (tools)
            env.insert(QStringLiteral("PATH"), tools->AbsolutePath() + u':' + path);
        env.insert(QString::fromLatin1(kToolOwnerVariable), QString::number(QCoreApplication::applicationPid()));

        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardInputFile(QProcess::nullDevice());
        // A group of its own, so that ending the command reaches whatever
        // the shell started for it.
        if (endOnQuit)
            process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), commandLine });
        if (!process.waitForStarted(-1)) {
            outcome.exitStatus = -1;
            return outcome;
        }
        if (endOnQuit)
            outcome.endedForQuit = waitEndingOnQuit(process);
        else
            process.waitForFinished(-1);
        outcome.output = QString::fromUtf8(process.readAllStandardOutput());
        const QByteArray errors = process.readAllStandardError();
        outcome.errorOutput = QString::fromUtf8(errors);
        outcome.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // The program's standard error still shows what its commands said
        // (warnings, a tool's reason for failing).
        if (!errors.isEmpty()) {
            std::fwrite(errors.constData(), 1, size_t(errors.size()), stderr);
            std::fflush(stderr);
        }
        return outcome;
    }
};

}

template <>
ShellRunner& Seam<ShellRunner>::real()
{
    static RealShellRunner runner;
    return runner;
}

void Shell::Execute(const QString& commandLine)
{
    ShellRunner& runner = Seam<ShellRunner>::get();
    const ShellOutcome outcome = m_endOnQuit ? runner.RunEndingOnQuit(commandLine) : runner.Run(commandLine);
    m_result = outcome.output;
    m_errorCode = outcome.exitStatus;
    m_errorOutput = outcome.errorOutput;
    m_endedForQuit = outcome.endedForQuit;
}

void Shell::Close()
{
    m_result.clear();
    m_errorCode = 0;
    m_errorOutput.clear();
    m_endedForQuit = false;
}
