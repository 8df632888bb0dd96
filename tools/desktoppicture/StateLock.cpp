#include "StateLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

}

StateLock::StateLock(const QString& stateFolder)
{
    if (stateFolder.isEmpty() || !PrivateFiles::MakeStateFolder(stateFolder))
        return;
    const QByteArray path = QFile::encodeName(stateFolder + QStringLiteral("/desktop-setting.lock"));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return;
    if (!lockWithin(m_fd, WaitMs)) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
    }
}

StateLock::~StateLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
