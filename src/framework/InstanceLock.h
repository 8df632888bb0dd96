#pragma once

#include <QString>

// The lock that makes one process the owner of a folder: a POSIX record
// lock (fcntl) over the whole of a lock file in that folder.
//
// The kernel holds the lock for the process and drops it when the process
// ends in any way (a crash, SIGKILL, a power cut of the machine that holds
// it on a network file system once the server notices), so a lock is never
// left behind by an owner that is gone. NFS (through its lock manager or
// NFSv4 itself) and SMB carry POSIX record locks to the server, so owners
// on two machines that share the folder exclude each other too; flock()
// locks did not reach SMB servers before Linux 5.5.
//
// The owner removes the file when it releases the lock (see Release), so
// that the folder holds it only while a program runs or after one was
// killed; a lock won on a file that has meanwhile been removed is let go
// and tried again on the file that now stands there.
class InstanceLock {
public:
    enum class State {
        Owned,          // this process holds the lock
        HeldByAnother,  // another process holds it now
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
    // Removes the file and lets the lock go (nothing when not owned).
    void Release();
    // Why the lock was unavailable.
    QString Error() const { return m_error; }
    QString Path() const { return m_path; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};
