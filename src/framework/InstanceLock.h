#pragma once

#include <QByteArray>
#include <QString>

// The lock that makes one process the owner of a folder: an open file
// description lock (fcntl F_OFD_SETLK) over the whole of a lock file in
// that folder.
//
// The lock belongs to the lock file's own open file description, which only
// this class holds: nothing else that opens and closes the file in the
// process (a file dialog that looks into the folder and reads the file to
// guess its type) can drop it, as it would drop a POSIX record lock. The
// kernel lets it go when the process ends in any way (a crash, SIGKILL),
// so a lock is never left behind by an owner that is gone. On NFS the
// kernel passes these locks to the server as it does POSIX record locks,
// so owners on two machines that share the folder exclude each other too
// (a lock of a machine that lost power lasts until the server notices).
//
// The owner removes the file when it releases the lock (see Release), so
// that the folder holds it only while a program runs or after one was
// killed; a lock won on a file that has meanwhile been removed is let go
// and tried again on the file that now stands there.
//
// The file (private to the user) also carries one line of the owner's, its
// record: where others reach it.
class InstanceLock {
public:
    enum class State {
        Owned,          // this process holds the lock
        HeldByAnother,  // another process (or another lock of this one) holds it now
        Unavailable,    // no lock can be had here (see Error())
    };

    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting. Makes the file (private to the user)
    // when it is missing; changes nothing else.
    State TryAcquire();
    bool Owned() const { return m_fd >= 0; }
    // The owner's side: replaces the file's record with line (one line, no
    // line end, at most kRecordMax bytes). False when it cannot be written.
    bool Record(const QByteArray& line);
    // Removes the file and lets the lock go (nothing when not owned).
    void Release();
    // Why the lock was unavailable.
    QString Error() const { return m_error; }
    QString Path() const { return m_path; }

    // The record in the lock file at path, as its owner wrote it; empty when
    // there is none (no file, not yet written, or not one whole line).
    static QByteArray Recorded(const QString& path);
    static constexpr int kRecordMax = 255;

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};
