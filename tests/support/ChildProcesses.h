#pragma once

#include <QList>
#include <QString>

// The running (not ended) child processes of pid whose program is named
// name, as /proc/PID/comm gives it: the program's picture decoder, say.
QList<qint64> ChildProcessesNamed(qint64 pid, const QString& name);

// How the process pid takes a signal now, as /proc/PID/status tells:
// whether a handler of its own catches it, or it is ignored. False for
// both when the process is gone. What a signal does to a process that has
// only just started depends on how far it got; a test waits for the
// disposition it means to test before it sends one.
bool CatchesSignal(qint64 pid, int signalNumber);
bool IgnoresSignal(qint64 pid, int signalNumber);

// Whether the process pid is asleep in a timed wait (nanosleep or
// clock_nanosleep) now: between the tries of a loop that waits, say.
bool InTimedSleep(qint64 pid);
