#include "StateLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "PrivateFiles.h"

namespace {

// Waits for the exclusive lock on fd until waitMs have passed. The kernel
// has no flock with a deadline: it is asked without waiting, again and
// again, at first often (a run of the tool holds it for a moment), later
// every 50 ms. False with errno EWOULDBLOCK when another held it all along.
bool lockWithin(int fd, int waitMs)
{
    QElapsedTimer clock;
    clock.start();
    long pauseNs = 1'000'000;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const qint64 left = waitMs - clock.elapsed();
        if (left <= 0) {
            errno = EWOULDBLOCK;
            return false;
        }
        const long pause = std::min<long>(pauseNs, long(left) * 1'000'000);
        const timespec wait { 0, pause };
        ::nanosleep(&wait, nullptr);
        pauseNs = std::min<long>(pauseNs * 2, 50'000'000);
    }
}

QString reason(int error)
{
    if (error == EWOULDBLOCK)
        return QStringLiteral("another process holds the state folder's lock");
    if (error == EPERM)
        return QStringLiteral("the state folder, or the link at its place, is another user's");
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether fd is what stands at name in the folder now.
bool atItsName(int folder, const char* name, int fd)
{
    struct stat mine;
    struct stat there;
    return ::fstat(fd, &mine) == 0 && ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0
        && mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

}

StateLock::StateLock(const QString& stateFolder)
{
    if (stateFolder.isEmpty()) {
        m_error = QStringLiteral("there is no state folder");
        return;
    }
    int error = 0;
    if (!PrivateFiles::MakeStateFolder(stateFolder, &error)) {
        m_error = reason(error);
        return;
    }
    // The folder a link of the user's own leads to (checked just now).
    const int folder = ::open(QFile::encodeName(stateFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (folder < 0) {
        m_error = reason(errno);
        return;
    }
    const QByteArray name = PrivateFiles::LockFileName();
    // A few rounds at most: a file that another run put in the place of
    // the one this one waited on is the lock from then on.
    // The whole wait, over every round, is WaitMs at most.
    QElapsedTimer clock;
    clock.start();
    error = EAGAIN;
    for (int round = 0; round < 20; ++round) {
        const int fd = PrivateFiles::OpenLockFile(folder, name);
        if (fd < 0) {
            error = errno;
            break;
        }
        if (!lockWithin(fd, int(std::max<qint64>(0, WaitMs - clock.elapsed())))) {
            error = errno;
            ::close(fd);
            break;
        }
        if (atItsName(folder, name.constData(), fd)) {
            m_fd = fd;
            break;
        }
        ::close(fd);
    }
    if (m_fd < 0)
        m_error = reason(error);
    ::close(folder);
}

StateLock::~StateLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
