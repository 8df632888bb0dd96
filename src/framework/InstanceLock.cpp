#include "framework/InstanceLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool lockWhole(int fd, short type)
{
    struct flock region = {}; // l_pid 0, as the kernel wants for these locks
    region.l_type = type;
    region.l_whence = SEEK_SET;
    region.l_start = 0;
    region.l_len = 0; // to the end, however long the file grows
    return ::fcntl(fd, F_OFD_SETLK, &region) == 0;
}

bool writeAll(int fd, const char* bytes, size_t size)
{
    off_t at = 0;
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
        at += n;
    }
    return true;
}

}

InstanceLock::InstanceLock(const QString& path)
    : m_path(path)
{
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::State InstanceLock::TryAcquire()
{
    if (m_fd >= 0)
        return State::Owned;
    const QByteArray path = QFile::encodeName(m_path);
    // A few rounds at most: each one lost only to an owner that removed the
    // file just then.
    for (int round = 0; round < 20; ++round) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
        if (fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return State::Unavailable;
        }
        struct stat opened;
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            m_error = QStringLiteral("not a plain file");
            return State::Unavailable;
        }
        if (!lockWhole(fd, F_WRLCK)) {
            const int error = errno;
            ::close(fd);
            if (error == EAGAIN || error == EACCES)
                return State::HeldByAnother;
            if (error == ESTALE)
                continue; // removed on the server by the owner that left
            m_error = QString::fromLocal8Bit(std::strerror(error));
            return State::Unavailable;
        }
        struct stat now;
        if (::stat(path.constData(), &now) != 0 || !sameFile(opened, now)) {
            // Its owner removed it after we opened it: the file that counts
            // is the one at the path now.
            ::close(fd);
            continue;
        }
        m_fd = fd;
        return State::Owned;
    }
    return State::HeldByAnother;
}

bool InstanceLock::Record(const QByteArray& line)
{
    if (m_fd < 0 || line.isEmpty() || line.size() > kRecordMax || line.contains('\n') || line.contains('\0'))
        return false;
    // Emptied first: a reader finds no whole line until the line is whole.
    const QByteArray text = line + '\n';
    return ::ftruncate(m_fd, 0) == 0 && writeAll(m_fd, text.constData(), size_t(text.size()));
}

QByteArray InstanceLock::Recorded(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QByteArray();
    char buffer[kRecordMax + 2];
    size_t size = 0;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        while (size < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            size += size_t(n);
        }
    }
    ::close(fd);
    const QByteArray text(buffer, qsizetype(size));
    const qsizetype end = text.indexOf('\n');
    // One whole line, and nothing after it.
    if (end <= 0 || end > kRecordMax || end != text.size() - 1 || text.contains('\0'))
        return QByteArray();
    return text.left(end);
}

void InstanceLock::Release()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, and only when it is still ours: whoever
    // opens it from now on finds it gone or someone else's and tries again.
    const QByteArray path = QFile::encodeName(m_path);
    struct stat mine;
    struct stat there;
    if (::fstat(m_fd, &mine) == 0 && ::lstat(path.constData(), &there) == 0 && sameFile(mine, there))
        ::unlink(path.constData());
    ::close(m_fd);
    m_fd = -1;
}
