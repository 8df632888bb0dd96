#pragma once

#include <QList>
#include <QString>

// The running (not ended) child processes of pid whose program is named
// name, as /proc/PID/comm gives it: the program's picture decoder, say.
QList<qint64> ChildProcessesNamed(qint64 pid, const QString& name);
