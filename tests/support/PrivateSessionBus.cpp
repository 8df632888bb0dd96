/*
 * Runs dbus-run-session around a shell that prints the new bus address as its first line and then
 * blocks in cat on standard input. The constructor reads that line as the address. The destructor
 * closes the input so the session ends by itself, and kills it only if it lingers.
 */
#include "support/PrivateSessionBus.h"

#include "support/HelperProcess.h"

PrivateSessionBus::PrivateSessionBus(const QProcessEnvironment& env)
{
    QProcessEnvironment busEnv = env;
    busEnv.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_session.setProcessEnvironment(busEnv);
    m_said.Into(m_session, KeptOutput::Channels::ErrorOnly);
    // The session lasts while its one program, cat, reads standard input:
    // until the test closes it.
    m_session.start(QStringLiteral("dbus-run-session"),
        { QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null") });
    // When the start fails, m_address stays empty and Valid() is false.
    if (m_session.waitForStarted(5000))
        m_address = QString::fromUtf8(FirstLine(m_session));
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_session.state() == QProcess::NotRunning)
        return;
    // With cat's input closed, the shell exits, and dbus-run-session takes the bus and its
    // services down with it.
    m_session.closeWriteChannel();
    if (!m_session.waitForFinished(5000)) {
        m_session.kill();
        m_session.waitForFinished(2000);
    }
}
