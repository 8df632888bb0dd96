#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>
#include <optional>

#include "support/KeptOutput.h"

// Plasma's own shell (plasmashell from Debian's plasma-workspace) as a
// Plasma session runs it, on an X server and a session bus of the test's
// own: env holds the test's home and folders, DISPLAY and
// DBUS_SESSION_BUS_ADDRESS. It keeps its layout in env's configuration
// folder, where the test may put one before it starts (a fresh home has
// none: Plasma makes its own). Everything it started ends with it, the
// services the bus started for it too (kactivitymanagerd, kded5,
// kglobalaccel5), which would outlive the bus and the X server. What the
// shell says is shown below the failure of a test that failed.
//
//   PlasmaShell shell(env);
//   ASSERT_TRUE(shell.Ready());
class PlasmaShell {
public:
    explicit PlasmaShell(const QProcessEnvironment& env);
    ~PlasmaShell();
    PlasmaShell(const PlasmaShell&) = delete;
    PlasmaShell& operator=(const PlasmaShell&) = delete;

    // Started and settled: every screen of the X server shows the shell's
    // desktop window; as the shell itself reports it, its current activity
    // is the one the activity manager names and every screen shows a
    // desktop of that activity; and its layout file holds each of its
    // desktops with its wallpaper plugin.
    bool Ready() const { return m_ready; }
    // Ends the shell at once, as a crash does; the services it started
    // stay, as in a session whose shell died.
    void Kill();
    // Stops the shell (SIGSTOP), as a hung shell: it takes calls but
    // answers none; Continue lets it run again, to answer them late. It is
    // stopped between two savings of its layout, never in the middle of
    // one (which would keep the layout's lock).
    void Stop();
    void Continue();
    // Keeps the shell busy running a script for ms (by the clock), as a
    // loaded machine does; returns once the bus has handed it the script,
    // so that a call made after it is answered only after that time.
    void Occupy(int ms) const;
    // Runs a script in the shell (evaluateScript) and returns what it
    // printed; none when the shell does not answer or the script failed.
    std::optional<QString> Evaluate(const QString& script) const;

    // The environment of a Plasma session on Debian with software GL, as
    // the shell and the user's programs get it: env and the session's
    // variables.
    static QProcessEnvironment SessionEnvironment(QProcessEnvironment env);

    // The layout file in env's configuration folder.
    static QString LayoutFile(const QProcessEnvironment& env);

private:
    class Splash;
    bool settled(const QString& layout) const;
    // The current activity as the activity manager names it; none before
    // it has one.
    QString managersActivity() const;

    KeptOutput m_said { QStringLiteral("plasmashell") }; // outlives the process
    QProcess m_process;
    std::unique_ptr<Splash> m_splash; // the session's splash screen, which the shell tells of its start
    QString m_connection; // the test's own connection to the bus
    QString m_layout;     // its layout file
    QByteArray m_bus;      // the bus's address
    QByteArray m_marker;   // in the environment of everything started under the shell
    bool m_ready = false;
    bool m_started = false;
    bool m_killed = false; // by Kill, as the test meant
};
