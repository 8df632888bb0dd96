#include "framework/PlainFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlainFile {

namespace {

// The file at path opened for reading, with what it is in *st; -1 when
// nothing can be opened there.
int openAt(const QString& path, Links links, struct stat* st)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty())
        return -1;
    // O_NONBLOCK: the open of a pipe without a writer returns at once
    // instead of waiting for one; it is refused by its type.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::NotFollowed ? O_NOFOLLOW : 0);
    const int fd = ::open(native.constData(), flags);
    if (fd >= 0 && ::fstat(fd, st) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}

std::optional<QByteArray> Read(const QString& path, qint64 maxBytes, Links links)
{
    if (maxBytes < 0)
        return std::nullopt;
    struct stat st;
    const int fd = openAt(path, links, &st);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> read;
    if (S_ISREG(st.st_mode)) {
        QByteArray bytes;
        // As it stands now, which may differ from what fstat saw.
        bytes.resize(qsizetype(std::min<qint64>(maxBytes, std::max<qint64>(st.st_size, 0))));
        qint64 done = 0;
        bool failed = false;
        for (;;) {
            if (done == bytes.size()) {
                if (done >= maxBytes)
                    break;
                bytes.resize(qsizetype(std::min<qint64>(maxBytes, done + 65536)));
            }
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            done += n;
        }
        if (!failed) {
            bytes.truncate(qsizetype(done));
            read = bytes;
        }
    }
    ::close(fd);
    return read;
}

bool IsOwn(const QString& path)
{
    struct stat st;
    const int fd = openAt(path, Links::NotFollowed, &st);
    if (fd < 0)
        return false;
    ::close(fd);
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}
