#include "PictureFile.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Symbolic links deeper than this are a loop.
constexpr int kMaxLinks = 40;

QString shown(const QByteArray& path)
{
    return QString::fromLocal8Bit(path);
}

bool failWith(QString* error, const QString& what, const QByteArray& path, int code)
{
    *error = QStringLiteral("cannot %1 %2: %3").arg(what, shown(path), QString::fromLocal8Bit(std::strerror(code)));
    return false;
}

// The folder part of a path: empty for a bare name.
QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray();
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    return true;
}

// The file a save to path reaches: symbolic links followed, even to a file
// that does not exist yet. *info is filled when that file exists.
bool resolve(const QByteArray& path, QByteArray* target, struct stat* info, bool* exists, QString* error)
{
    QByteArray current = path;
    for (int links = 0;; ++links) {
        if (::lstat(current.constData(), info) != 0) {
            if (errno != ENOENT)
                return failWith(error, QStringLiteral("write"), path, errno);
            *exists = false;
            break;
        }
        if (!S_ISLNK(info->st_mode)) {
            *exists = true;
            break;
        }
        if (links == kMaxLinks)
            return failWith(error, QStringLiteral("write"), path, ELOOP);
        QByteArray link(qsizetype(info->st_size > 0 ? info->st_size : 256) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlink(current.constData(), link.data(), size_t(link.size()));
        if (length < 0)
            return failWith(error, QStringLiteral("write"), path, errno);
        if (length >= link.size())
            return failWith(error, QStringLiteral("write"), path, ENAMETOOLONG); // changed while read
        link.truncate(length);
        const QByteArray folder = folderOf(current);
        current = link.startsWith('/') || folder.isEmpty() ? link : folder + '/' + link;
    }
    *target = current;
    return true;
}

// A stream: write into it, never replace it.
bool writeInPlace(const QByteArray& path, const QByteArray& target, const QByteArray& bytes, QString* error)
{
    // Not blocking on the open: a pipe nobody reads from fails (ENXIO)
    // instead of waiting for ever.
    const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENXIO) {
            *error = QStringLiteral("cannot write %1: nothing reads from that pipe").arg(shown(path));
            return false;
        }
        return failWith(error, QStringLiteral("write"), path, errno);
    }
    // The name may have been given another file since it was looked at.
    struct stat info {};
    bool done = ::fstat(fd, &info) == 0;
    int code = errno;
    if (done && !S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) {
        done = false;
        code = EINVAL;
    }
    if (done) {
        const int flags = ::fcntl(fd, F_GETFL);
        done = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 && writeAll(fd, bytes);
        code = errno;
    }
    if (::close(fd) != 0 && done) {
        done = false;
        code = errno;
    }
    return done || failWith(error, QStringLiteral("write"), path, code);
}

// A new or regular file: through a temporary file renamed over it.
bool replaceAtomically(const QByteArray& path, const QByteArray& target, const struct stat* existing,
                       const QByteArray& bytes, QString* error)
{
    const QByteArray folder = folderOf(target);
    const QByteArray prefix = folder.isEmpty() ? QByteArray() : folder + '/';
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = prefix + ".screencapture-";
        for (int i = 0; i < 8; ++i)
            temporary += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        // 0666 less the umask, as for any new file; in place of a file, that
        // file's mode, given below, and nothing more open before.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existing ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return failWith(error, QStringLiteral("create"), path, errno);
    }
    if (fd < 0)
        return failWith(error, QStringLiteral("create"), path, EEXIST);

    bool done = writeAll(fd, bytes)
        && (!existing || ::fchmod(fd, existing->st_mode & 07777) == 0)
        && ::fsync(fd) == 0;
    int code = errno;
    if (::close(fd) != 0 && done) {
        done = false;
        code = errno;
    }
    if (done && ::rename(temporary.constData(), target.constData()) != 0) {
        done = false;
        code = errno;
    }
    if (!done) {
        ::unlink(temporary.constData());
        return failWith(error, QStringLiteral("write"), path, code);
    }
    return true;
}

} // namespace

bool PictureFile::Write(const QByteArray& path, const QByteArray& bytes, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("the file name is empty");
        return false;
    }
    QByteArray target;
    struct stat info {};
    bool exists = false;
    if (!resolve(path, &target, &info, &exists, error))
        return false;
    if (!exists)
        return replaceAtomically(path, target, nullptr, bytes, error);
    if (S_ISREG(info.st_mode))
        return replaceAtomically(path, target, &info, bytes, error);
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))
        return writeInPlace(path, target, bytes, error);
    const QString kind = S_ISDIR(info.st_mode) ? QStringLiteral("a folder")
        : S_ISSOCK(info.st_mode)               ? QStringLiteral("a socket")
        : S_ISBLK(info.st_mode)                ? QStringLiteral("a block device")
                                               : QStringLiteral("a special file");
    *error = QStringLiteral("cannot write %1: it is %2, which is left as it is").arg(shown(path), kind);
    return false;
}
