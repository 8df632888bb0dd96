/*
 * Runs an Xvfb of its own for as long as the object lives, and reads its screen as a picture with
 * the bundle's capture tool.
 */
#include "support/PrivateXServer.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/HelperProcess.h"
#include "support/TestEnvironment.h"

// m_xvfb is declared before m_display, so it is already constructed when StartXvfb receives it.
PrivateXServer::PrivateXServer(const QString& screen) : m_display(StartXvfb(m_xvfb, screen)) { }

PrivateXServer::~PrivateXServer() { StopProcess(m_xvfb, 3000); }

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
    // This is a null image when the tool wrote no file. The temporary folder goes only after the
    // file has been read.
    return QImage(file);
}
