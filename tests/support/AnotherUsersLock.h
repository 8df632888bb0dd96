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

// A process of user nobody that opens the folder and takes its lock, as
// another local user could while the folder was open to others, and keeps
// both until it is killed. Only plain system calls in the child.
class AnotherUsersLock {
public:
    explicit AnotherUsersLock(const QByteArray& folder)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            char answer = 'n';
            if (::setgid(kNobodyId) == 0 && ::setuid(kNobodyId) == 0) {
                const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
                if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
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

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};
