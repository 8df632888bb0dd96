#pragma once

// Runs a command on a private session bus of its own (dbus-run-session),
// optionally beside a stand-in desktop portal that answers Screenshot
// requests as told (see fakeportal/FakeScreenshotPortal.cpp). The bus
// starts no service by itself, so nothing but the stand-in can answer.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ProgramRun {
    int status = -1; // -1 when it crashed or did not end within a minute
    QByteArray out;
    QByteArray err;
    qint64 milliseconds = 0;
};

// Runs a program to its end.
inline ProgramRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args);
    ProgramRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.milliseconds = clock.elapsed();
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

class FakePortal {
public:
    // folder: an empty folder of the test's own, for the bus configuration,
    // the request log and the portal's picture files.
    explicit FakePortal(const QString& folder) : m_folder(folder)
    {
        QDir(folder).mkpath(QStringLiteral("portal-files"));
        QFile config(configFile());
        if (config.open(QIODevice::WriteOnly)) {
            config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig>\n"
                         "  <type>session</type>\n"
                         "  <listen>unix:tmpdir=/tmp</listen>\n"
                         "  <auth>EXTERNAL</auth>\n"
                         "  <policy context=\"default\">\n"
                         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                         "    <allow eavesdrop=\"true\"/>\n"
                         "    <allow own=\"*\"/>\n"
                         "  </policy>\n"
                         "</busconfig>\n");
        }
        // The bus daemon's own warnings (it cannot raise its file limit in a
        // container) are not the command's: keep them off its error output.
        QFile daemon(daemonFile());
        if (daemon.open(QIODevice::WriteOnly)) {
            daemon.write("#!/bin/sh\nexec dbus-daemon \"$@\" 2>/dev/null\n");
            daemon.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }

    // The folder the stand-in puts its picture files in.
    QString FilesFolder() const { return m_folder + QStringLiteral("/portal-files"); }

    // The requests the stand-in received, one line each
    // ("interactive=true parent=").
    QStringList Requests() const
    {
        QFile log(logFile());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Runs command on a private bus. With answer (picture, garbage, cancel,
    // refuse, error, vanish) the stand-in portal is on that bus and answers
    // so, with a copy of picture for the first two; with an empty answer
    // there is no portal at all.
    ProgramRun Run(const QStringList& command, const QProcessEnvironment& env, const QString& answer = QString(),
               const QString& picture = QString()) const
    {
        QStringList args { QStringLiteral("--config-file=") + configFile(),
                           QStringLiteral("--dbus-daemon=") + daemonFile(), QStringLiteral("--") };
        if (!answer.isEmpty()) {
            args << QStringLiteral(QUORVANE_FAKE_PORTAL) << QStringLiteral("--answer") << answer
                 << QStringLiteral("--picture") << picture << QStringLiteral("--files") << FilesFolder()
                 << QStringLiteral("--log") << logFile() << QStringLiteral("--");
        }
        args << command;
        return RunProgram(QStringLiteral("dbus-run-session"), args, env);
    }

private:
    QString configFile() const { return m_folder + QStringLiteral("/bus.conf"); }
    QString daemonFile() const { return m_folder + QStringLiteral("/dbus-daemon"); }
    QString logFile() const { return m_folder + QStringLiteral("/requests.log"); }

    QString m_folder;
};
