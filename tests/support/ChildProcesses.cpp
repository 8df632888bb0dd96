/*
 * Answers questions about other processes from /proc: which live children of a parent run a given
 * program, how a process takes a signal, and whether it sleeps in a timed wait. Every call reads
 * the files again. An entry that cannot be read gives an empty list, 0 or false.
 */
#include "support/ChildProcesses.h"

#include <QDir>
#include <QFile>
#include <sys/syscall.h>

QList<qint64> ChildProcessesNamed(qint64 pid, const QString& name)
{
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        QFile comm(QStringLiteral("/proc/") + entry + QStringLiteral("/comm"));
        // Only entries named by a number are processes, and one whose stat or comm cannot be
        // opened is skipped.
        if (!number || !stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the state and the parent after the
        // name's ")".
        const QByteArray line = stat.readAll();
        // The name in parentheses may itself hold spaces or ')', so the fields are split only
        // after the last ')'; the +2 steps over it and the space after it. Zombies (state "Z") are
        // left out.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(0) != "Z" && fields.value(1).toLongLong() == pid
            && QString::fromUtf8(comm.readAll().trimmed()) == name)
            found << id;
    }
    return found;
}

namespace {

// The set of signals on the line "field:" of the process's status; 0 when
// it cannot be read.
quint64 signalSet(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // "SigCgt" becomes "SigCgt:", so that a longer field name starting the same way does not
    // match.
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

bool inSet(quint64 set, int signalNumber)
{
    // Signal n is bit n-1 of the mask, so signal 15 is bit 14 (0x4000). Numbers outside 1..64 are
    // never in a set.
    return signalNumber > 0 && signalNumber <= 64 && (set >> (signalNumber - 1)) & 1u;
}

}

bool CatchesSignal(qint64 pid, int signalNumber)
{
    return inSet(signalSet(pid, "SigCgt"), signalNumber);
}

bool IgnoresSignal(qint64 pid, int signalNumber)
{
    return inSet(signalSet(pid, "SigIgn"), signalNumber);
}

bool InTimedSleep(qint64 pid)
{
    QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
    if (!syscall.open(QIODevice::ReadOnly))
        return false;
    // The number of the system call it is blocked in, then its arguments.
    const QByteArray number = syscall.readAll().split(' ').value(0).trimmed();
    // The first field is compared as decimal text with this platform's numbers for the two calls.
    return number == QByteArray::number(SYS_nanosleep) || number == QByteArray::number(SYS_clock_nanosleep);
}
