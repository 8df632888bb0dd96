#include "support/HelperProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

QByteArray FirstLine(QProcess& process, int timeoutMs)
{
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains('\n') && clock.elapsed() < timeoutMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    const qsizetype end = out.indexOf('\n');
    return end < 0 ? QByteArray() : out.left(end).trimmed();
}

QString StartXvfb(QProcess& xvfb, const QString& screen, const QStringList& more)
{
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.start(QStringLiteral("Xvfb"),
        QStringList { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset") }
            + more);
    const QByteArray number = xvfb.waitForStarted(5000) ? FirstLine(xvfb, 60000) : QByteArray();
    if (number.isEmpty()) {
        StopProcess(xvfb);
        return QString();
    }
    return QLatin1Char(':') + QString::fromLatin1(number);
}

namespace {

// No hardware and no input devices: the server's own outputs and XTEST.
// Monitor limits wide enough for every mode of the server's default list
// the driver's clock allows; memory for a screen of two large monitors.
constexpr char kDummyConfig[] = R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "card"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "card"
    Monitor "monitor"
    DefaultDepth 24
EndSection
)";

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

}

QString StartXorgDummy(QProcess& xorg, const QString& folder)
{
    // A folder of its own for the configuration snippets, so that the
    // machine's (/etc/X11/xorg.conf.d) are not read; Xorg takes it only
    // when it holds a file.
    const QString config = folder + QStringLiteral("/xorg.conf");
    const QString snippets = folder + QStringLiteral("/xorg.conf.d");
    if (!writeFile(config, kDummyConfig) || !QDir().mkpath(snippets)
        || !writeFile(snippets + QStringLiteral("/none.conf"), "# nothing more\n"))
        return QString();
    xorg.setStandardErrorFile(QProcess::nullDevice());
    // -sharevts -novtswitch: the console's virtual terminal is neither taken
    // nor switched.
    xorg.start(QStringLiteral("Xorg"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-config"), config,
            QStringLiteral("-configdir"), snippets, QStringLiteral("-logfile"), folder + QStringLiteral("/Xorg.log"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
            QStringLiteral("-sharevts"), QStringLiteral("-novtswitch") });
    const QByteArray number = xorg.waitForStarted(5000) ? FirstLine(xorg, 60000) : QByteArray();
    if (number.isEmpty()) {
        StopProcess(xorg);
        return QString();
    }
    return QLatin1Char(':') + QString::fromLatin1(number);
}

void StopProcess(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(2000);
    }
}
