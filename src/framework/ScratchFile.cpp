/*
 * Writes a byte buffer to a file at a fixed place, reads it back and removes it, touching only the
 * file this object created. Write clears a plain leftover, creates a new file exclusively without
 * following links, and records its device and inode. ReadBack and Delete check that pair before
 * reading or unlinking. ReadBack needs a successful Write first, and the destructor calls Delete.
 */
#include "framework/ScratchFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const FolderItemPtr& place)
{
    // A null place gives an empty path, which Write turns into ENOENT.
    return place ? QFile::encodeName(place->AbsolutePath()) : QByteArray();
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return counts as failure, so the loop cannot spin without making progress.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}

ScratchFile::ScratchFile(FolderItemPtr place) : m_place(std::move(place)) { }

ScratchFile::~ScratchFile()
{
    Delete();
}

bool ScratchFile::fail(int error)
{
    m_error = QStringLiteral("\"%1\": %2").arg(m_place ? m_place->AbsolutePath() : QString(),
                                               QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

bool ScratchFile::Write(const QByteArray& bytes)
{
    // Drops this object's earlier file first, before its recorded identity is overwritten.
    Delete();
    m_error.clear();
    const QByteArray path = nativePath(m_place);
    if (path.isEmpty())
        return fail(ENOENT);
    struct stat st;
    // lstat judges a link itself, so only a plain file is ever unlinked here.
    if (::lstat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        if (!S_ISREG(st.st_mode))
            return fail(EEXIST);
        if (::unlink(path.constData()) != 0)
            return fail(errno);
    }
    // A new file, or nothing: never through a link, never over what is there.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errno);
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.constData());
        return fail(error);
    }
    // Set before writing, so the Delete on a failed write removes the partial file.
    m_written = true;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    // A short write that sets no errno then reports EIO.
    errno = 0;
    if (!writeAll(fd, bytes)) {
        const int error = errno ? errno : EIO;
        ::close(fd);
        Delete();
        return fail(error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        Delete();
        return fail(error);
    }
    return true;
}

bool ScratchFile::ReadBack(QByteArray* bytes)
{
    m_error.clear();
    if (!m_written)
        return fail(ENOENT);
    // O_NONBLOCK keeps the open from stalling if a pipe now stands at the place.
    const int fd = ::open(nativePath(m_place).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st;
    int error = 0;
    QByteArray read;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode) || st.st_dev != m_device || st.st_ino != m_inode) {
        error = ENOENT;
    } else {
        // If the file shrinks after fstat, for example from 10 to 6 bytes, pread returns 0 at
        // offset 6 and this becomes EIO.
        read.resize(qsizetype(st.st_size));
        qint64 done = 0;
        while (done < read.size()) {
            const ssize_t n = ::pread(fd, read.data() + done, size_t(read.size() - done), off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                break;
            }
            done += n;
        }
    }
    ::close(fd);
    if (error)
        return fail(error);
    *bytes = read;
    return true;
}

void ScratchFile::Delete()
{
    if (!m_written)
        return;
    // Cleared first, so the destructor or a second call does nothing more.
    m_written = false;
    const QByteArray path = nativePath(m_place);
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == m_device && st.st_ino == m_inode)
        ::unlink(path.constData());
}
