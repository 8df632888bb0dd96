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

// Starts Xorg with its dummy video driver in xorg, as StartXvfb starts
// Xvfb, with a screen of that size ("2560x800x24") and the driver's RandR
// outputs DUMMY0, DUMMY1 ... (none connected yet): the screens a program of
// Qt 5 (Plasma's shell) takes from RandR's outputs, where it sees none of
// the monitors `xrandr --setmonitor` defines. Its configuration and log are
// kept in folder. Returns the display, or empty when it did not start.
QString StartXorgDummy(QProcess& xorg, const QString& screen, const QString& folder);

// Ends a process: asked first, killed when it has not ended after graceMs.
void StopProcess(QProcess& process, int graceMs = 2000);
