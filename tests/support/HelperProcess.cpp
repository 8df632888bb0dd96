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
    const QByteArray number = xvfb.waitForStarted(5000) ? FirstLine(xvfb) : QByteArray();
    if (number.isEmpty()) {
        StopProcess(xvfb);
        return QString();
    }
    return QLatin1Char(':') + QString::fromLatin1(number);
}

QString StartXorgDummy(QProcess& xorg, const QString& screen, const QString& folder)
{
    const QStringList size = screen.split(QLatin1Char('x'));
    if (size.size() != 3)
        return QString();
    // No input devices of its own (the tests' input is XTEST's), no
    // configuration but this one.
    const QString config = QStringLiteral(
        "Section \"ServerFlags\"\n    Option \"AutoAddDevices\" \"false\"\n    Option \"AutoEnableDevices\" \"false\"\nEndSection\n"
        "Section \"Device\"\n    Identifier \"dummy\"\n    Driver \"dummy\"\n    VideoRam 256000\nEndSection\n"
        "Section \"Screen\"\n    Identifier \"screen\"\n    Device \"dummy\"\n    DefaultDepth %3\n"
        "    SubSection \"Display\"\n        Depth %3\n        Virtual %1 %2\n    EndSubSection\nEndSection\n")
                               .arg(size.at(0), size.at(1), size.at(2));
    QFile file(folder + QStringLiteral("/xorg.conf"));
    if (!QDir().mkpath(folder + QStringLiteral("/xorg.conf.d")) || !file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
        return QString();
    file.close();
    xorg.setStandardErrorFile(QProcess::nullDevice());
    xorg.start(QStringLiteral("/usr/lib/xorg/Xorg"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-config"), file.fileName(), QStringLiteral("-configdir"),
            folder + QStringLiteral("/xorg.conf.d"), QStringLiteral("-logfile"), folder + QStringLiteral("/xorg.log"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-novtswitch"),
            QStringLiteral("-sharevts") });
    const QByteArray number = xorg.waitForStarted(5000) ? FirstLine(xorg, 20000) : QByteArray();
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
