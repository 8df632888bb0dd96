#include "desktop/ScriptRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "framework/Seam.h"

QString ProcessScriptRunner::RunScript(int number, const QList<ScriptParam>& params)
{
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
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(-1))
        return {};
    process.waitForFinished(-1);

    QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (output.endsWith(QLatin1Char('\n')))
        output.chop(1);
    return output;
}

QString ProcessScriptRunner::BundleScriptsFolder()
{
    const QDir bin = QFileInfo(QCoreApplication::applicationFilePath()).absoluteDir();
    return QDir::cleanPath(bin.absoluteFilePath("../Resources/Scripts"));
}

template <>
ScriptRunner& Seam<ScriptRunner>::real()
{
    static ProcessScriptRunner runner(ProcessScriptRunner::BundleScriptsFolder());
    return runner;
}
