#include "support/PrivateXServer.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/TestEnvironment.h"

PrivateXServer::PrivateXServer(const QString& screen)
{
    m_xvfb.setStandardErrorFile(QProcess::nullDevice());
    m_xvfb.start(QStringLiteral("Xvfb"), { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
        QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset") });
    if (!m_xvfb.waitForStarted(5000))
        return;
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.contains('\n') && clock.elapsed() < 10000 && m_xvfb.state() == QProcess::Running) {
        m_xvfb.waitForReadyRead(100);
        number += m_xvfb.readAllStandardOutput();
    }
    if (number.contains('\n'))
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

PrivateXServer::~PrivateXServer()
{
    if (m_xvfb.state() == QProcess::NotRunning)
        return;
    m_xvfb.terminate();
    if (!m_xvfb.waitForFinished(3000)) {
        m_xvfb.kill();
        m_xvfb.waitForFinished(2000);
    }
}

QImage PrivateXServer::Grab() const
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/screen.png");
    QProcess grab;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    grab.setProcessEnvironment(env);
    grab.start(TestEnvironment::bundleDir() + QStringLiteral("/Resources/Tools/screencapture"), { QStringLiteral("-tpng"), file });
    grab.waitForFinished(15000);
    return QImage(file);
}
