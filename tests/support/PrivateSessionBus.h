#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include "support/KeptOutput.h"

// A D-Bus session bus of the test's own (dbus-run-session), with the
// services it starts on demand (dconf, xfconf) running in env: the test's
// home and configuration folders, never the user's. The bus and its
// services end when the object goes. What they say (on standard error,
// where the bus leaves its services' output) is shown below the failure of
// a test that failed.
//
//   PrivateSessionBus bus(env);
//   ASSERT_TRUE(bus.Valid());
//   env.insert("DBUS_SESSION_BUS_ADDRESS", bus.Address());
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const QProcessEnvironment& env);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool Valid() const { return !m_address.isEmpty(); }
    QString Address() const { return m_address; }

private:
    KeptOutput m_said { QStringLiteral("the session bus and its services") }; // outlives the bus
    QProcess m_session;
    QString m_address;
};
