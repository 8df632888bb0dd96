#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Small file helpers for tests.

// A file's bytes; empty when it cannot be read.
QByteArray FileBytes(const QString& path);

// A folder's entries by name, hidden ones included ("." and ".." left out).
QStringList FolderEntries(const QString& folder);

// Writes bytes to a new or emptied file (executable: also runnable by its
// owner); a file that cannot be written fails the running test.
void WriteTestFile(const QString& path, const QByteArray& bytes, bool executable = false);

// Whether another process finds the file at path locked (a lock of any
// kind on any of it), as a process that asks for it there finds; false
// when it cannot be opened. Links are not followed.
bool LockedForOthers(const QString& path);

// The runs a stand-in command recorded in its log: each run's arguments,
// every one ended by a NUL byte, the run ended by a \001 byte. Empty when
// the log cannot be read.
QList<QStringList> RecordedRuns(const QString& log);

// The files and folders at root and below it (links not followed) that
// group or others may read, write or enter, each with its mode in octal
// ("path 0644"); empty when there are none, or nothing is at root.
QStringList OpenToGroupOrOthers(const QString& root);

class QProcess;

// Whether a started process ends within ms by itself. One that does not
// is taken to wait on the named pipe at pipe: a writer is opened on it to
// let the process go, and the process is then ended, so that a failing
// test never hangs.
bool EndsWithoutWaitingOnPipe(QProcess& process, const QString& pipe, int ms);

// A file held open from now on, as a reader who opened it earlier holds
// it. While it is held its inode number cannot go to another file, so
// whether another file took its place since is told for sure (an inode
// number alone is not: one freed by a replacement is often the next one
// handed out). Links are not followed.
class HeldFile {
public:
    explicit HeldFile(const QString& path);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Valid() const { return m_fd >= 0; }
    // Whether another file stands at its path now.
    bool Replaced() const;

private:
    QString m_path;
    int m_fd = -1;
};
