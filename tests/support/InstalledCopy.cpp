/*
 * Runs the build's own cmake install once, in the constructor, into a fresh temporary staging
 * folder passed as DESTDIR, and keeps whether it succeeded together with everything it printed.
 */
#include "support/InstalledCopy.h"

#include <QDir>
#include <QProcess>

InstalledCopy::InstalledCopy(const QString& prefix)
    : m_stage(QDir::tempPath() + QStringLiteral("/quorvane-install-XXXXXX"))
    , m_prefix(prefix)
{
    if (!m_stage.isValid()) {
        m_log = QStringLiteral("no staging folder");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), m_stage.path());
    QProcess install;
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(QUORVANE_TEST_CMAKE),
        { QStringLiteral("--install"), QStringLiteral(QUORVANE_TEST_BUILD_DIR), QStringLiteral("--prefix"), m_prefix });
    // A run that fails to start or outlasts sixty seconds leaves the object invalid, with whatever
    // it printed so far as its log.
    const bool finished = install.waitForStarted() && install.waitForFinished(60000);
    m_log = QString::fromLocal8Bit(install.readAll());
    m_valid = finished && install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
}
