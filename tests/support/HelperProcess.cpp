#include "support/HelperProcess.h"

#include <QElapsedTimer>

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
