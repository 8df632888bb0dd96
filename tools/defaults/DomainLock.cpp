/*
 * Takes an exclusive flock on a file named after the given one plus ".lock" and keeps its
 * descriptor open until destruction, whose close releases the lock.
 */
#include "DomainLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DomainLock::~DomainLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DomainLock::Lock(const QString& file, QString* error)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    const QString path = file + QStringLiteral(".lock");
    // O_NOFOLLOW makes the open fail on a symbolic link at the lock's name.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    int result = m_fd < 0 ? -1 : 0;
    // A signal during the wait retries it.
    while (m_fd >= 0 && (result = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) { }
    if (result != 0) {
        *error = QStringLiteral("cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}
