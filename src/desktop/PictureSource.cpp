/*
 * Reads bytes at any offset either from a byte array in memory or from a descriptor through pread,
 * which never moves the descriptor's offset. Reads of up to 256 bytes from a file are served from
 * a window of at most 64 KiB kept in mutable members, so a const source still caches. Larger reads
 * go straight to the file. The QByteArray overload sizes its buffer to what remains, then shrinks
 * it to the count actually read.
 */
#include "desktop/PictureSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

PictureSource PictureSource::File(int fd, qint64 size)
{
    PictureSource source;
    source.m_fd = fd;
    // A negative size becomes 0, so every read of such a source returns 0 bytes.
    source.m_size = std::max<qint64>(size, 0);
    return source;
}

PictureSource PictureSource::Bytes(const QByteArray& bytes)
{
    PictureSource source;
    source.m_bytes = bytes;
    source.m_size = bytes.size();
    return source;
}

qint64 PictureSource::ReadAt(qint64 offset, char* buffer, qint64 length) const
{
    if (offset < 0 || length < 0)
        return -1;
    if (offset >= m_size || length == 0)
        return 0;
    // Clipped to the source's end: with size 100, offset 90 and length 20, 10 bytes are read.
    length = std::min(length, m_size - offset);
    if (m_fd < 0) {
        std::memcpy(buffer, m_bytes.constData() + offset, size_t(length));
        return length;
    }
    constexpr qint64 kSmallRead = 256;
    constexpr qint64 kWindowBytes = 64 * 1024;
    if (length > kSmallRead)
        return readFile(offset, buffer, length);
    if (m_windowAt < 0 || offset < m_windowAt || offset + length > m_windowAt + m_window.size()) {
        // Around the read: decoders go forwards, or backwards (rows stored
        // bottom up).
        const qint64 at = std::max<qint64>(offset - kWindowBytes / 2, 0);
        m_window.resize(qsizetype(std::min(kWindowBytes, m_size - at)));
        const qint64 n = readFile(at, m_window.data(), m_window.size());
        if (n < 0) {
            m_windowAt = -1;
            return -1;
        }
        // Shrunk when the file holds fewer bytes than m_size claims.
        m_window.resize(qsizetype(n));
        m_windowAt = at;
    }
    // Fewer bytes, or none, when the file was cut short meanwhile.
    const qint64 n = std::min<qint64>(m_windowAt + m_window.size() - offset, length);
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_window.constData() + (offset - m_windowAt), size_t(n));
    return n;
}

qint64 PictureSource::readFile(qint64 offset, char* buffer, qint64 length) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, buffer + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // End of file: the loop stops with a short count instead of spinning.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

QByteArray PictureSource::ReadAt(qint64 offset, qint64 length) const
{
    if (m_fd < 0)
        return offset >= 0 && length >= 0 && offset < m_size ? m_bytes.mid(qsizetype(offset), qsizetype(length))
                                                          : QByteArray();
    QByteArray bytes(qsizetype(std::clamp<qint64>(length, 0, std::max<qint64>(m_size - offset, 0))), Qt::Uninitialized);
    const qint64 n = ReadAt(offset, bytes.data(), bytes.size());
    if (n < 0)
        return QByteArray();
    bytes.resize(qsizetype(n));
    return bytes;
}
