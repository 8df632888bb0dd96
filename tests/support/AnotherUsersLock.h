#pragma once

#include <QByteArray>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// User nobody's id, which tests that act as another user of the machine
// take on (as root).
constexpr uid_t kNobodyId = 65534;

// A process of user nobody that opens a folder or a file and takes a lock
// on it, as another local user could while it was open to others, and
// keeps both until it is killed. Only plain system calls in the child.
class AnotherUsersLock {
public:
    enum class Kind {
        Folder,       // flock on a folder
        SharedLockf,  // a POSIX read lock on a whole file (lockf's shared form)
        OfdRead,      // an open file description's read lock on a whole file
    };

    explicit AnotherUsersLock(const QByteArray& path, Kind kind = Kind::Folder)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            char answer = 'n';
            if (::setgid(kNobodyId) == 0 && ::setuid(kNobodyId) == 0) {
                const int fd = ::open(path.constData(), O_RDONLY | (kind == Kind::Folder ? O_DIRECTORY : 0));
                struct flock whole = {};
                whole.l_type = F_RDLCK;
                whole.l_whence = SEEK_SET;
                const bool locked = fd >= 0
                    && (kind == Kind::Folder        ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                            : kind == Kind::SharedLockf ? ::fcntl(fd, F_SETLK, &whole) == 0
                                                        : ::fcntl(fd, F_OFD_SETLK, &whole) == 0);
                if (locked)
                    answer = 'y';
            }
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        m_locked = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~AnotherUsersLock()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    AnotherUsersLock(const AnotherUsersLock&) = delete;
    AnotherUsersLock& operator=(const AnotherUsersLock&) = delete;
    bool Locked() const { return m_locked; }
    // Whether the process still runs (and so still holds its lock).
    bool Running() const { return m_pid > 0 && ::kill(m_pid, 0) == 0; }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};
