#include "framework/Shell.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>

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

class RealShellRunner : public ShellRunner {
public:
    ShellOutcome Run(const QString& commandLine) override
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const FolderItemPtr tools = BundleToolsFolder();
        const QString path = env.value(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
        if (tools)
            env.insert(QStringLiteral("PATH"), tools->AbsolutePath() + u':' + path);
        env.insert(QString::fromLatin1(kToolOwnerVariable), QString::number(QCoreApplication::applicationPid()));

        QProcess process;
        process.setProcessEnvironment(env);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), commandLine });
        ShellOutcome outcome;
        if (!process.waitForStarted(-1)) {
            outcome.exitStatus = -1;
            return outcome;
        }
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
    const ShellOutcome outcome = Seam<ShellRunner>::get().Run(commandLine);
    m_result = outcome.output;
    m_errorCode = outcome.exitStatus;
    m_errorOutput = outcome.errorOutput;
}

void Shell::Close()
{
    m_result.clear();
    m_errorCode = 0;
    m_errorOutput.clear();
}
