#include "support/ChildProcesses.h"

#include <QDir>
#include <QFile>

QList<qint64> ChildProcessesNamed(qint64 pid, const QString& name)
{
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        QFile comm(QStringLiteral("/proc/") + entry + QStringLiteral("/comm"));
        if (!number || !stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the state and the parent after the
        // name's ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(0) != "Z" && fields.value(1).toLongLong() == pid
            && QString::fromUtf8(comm.readAll().trimmed()) == name)
            found << id;
    }
    return found;
}
