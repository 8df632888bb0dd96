#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The programs tests start beside the one under test: an X server, a
// session bus.

// Reads the process's standard output until its first line ends, the
// process ends or timeoutMs pass: that line, trimmed, or empty when no whole
// line came.
QByteArray FirstLine(QProcess& process, int timeoutMs = 10000);

// Starts Xvfb in xvfb on a display it picks itself (-displayfd), with one
// screen as Xvfb takes it ("1280x800x24"), reachable only on this machine
// and keeping its state when its last client goes (-noreset), as a
// session's server does; more are further arguments. Returns the display
// (":N"), or empty when it did not start (xvfb is then stopped).
QString StartXvfb(QProcess& xvfb, const QString& screen, const QStringList& more = {});

// Starts Xorg with its dummy driver in xorg, as StartXvfb starts Xvfb: a
// display it picks itself, reachable only on this machine, keeping its state
// when its last client goes. Unlike Xvfb's, its outputs (DUMMY0 ...
// DUMMY15) are RandR's own, as a graphics card's are: xrandr switches them
// on and off and moves them while clients run, and the server tells its
// clients of each change. DUMMY0 alone is on at first. Its configuration
// and log are written to folder (which must exist and outlive the server);
// the machine's own configuration and input devices are left alone (XTEST's
// are the only input). Returns the display, or empty when it did not start
// (xorg is then stopped).
QString StartXorgDummy(QProcess& xorg, const QString& folder);

// Ends a process: asked first, killed when it has not ended after graceMs.
void StopProcess(QProcess& process, int graceMs = 2000);
