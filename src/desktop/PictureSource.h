#pragma once

#include <QByteArray>
#include <QtGlobal>

// The bytes of a picture file, read at any offset, wherever they are: in an
// open file (read as they are needed, never all at once, so that a large
// file costs no memory) or already in memory.
class PictureSource {
public:
    // The file open on descriptor fd, of size bytes. The descriptor stays
    // the caller's; its offset is never used.
    static PictureSource File(int fd, qint64 size);
    // Bytes in memory (shared, not copied).
    static PictureSource Bytes(const QByteArray& bytes);

    qint64 Size() const { return m_size; }
    // The file's descriptor, or -1 for bytes in memory.
    int Descriptor() const { return m_fd; }
    // The bytes in memory; empty for a file.
    const QByteArray& InMemory() const { return m_bytes; }

    // Reads up to length bytes at offset into buffer: the count read (fewer
    // at the end of the source), or -1 when it cannot be read. The small
    // reads a decoder makes by the thousand (a chunk's header, a row's
    // runs) come from a window of the file read around them, not a system
    // call each, so that a file of countless tiny parts costs no more to
    // walk than its bytes.
    qint64 ReadAt(qint64 offset, char* buffer, qint64 length) const;
    // Up to length bytes at offset; fewer at the end, none on an error.
    QByteArray ReadAt(qint64 offset, qint64 length) const;

private:
    PictureSource() = default;

    qint64 readFile(qint64 offset, char* buffer, qint64 length) const;

    int m_fd = -1;
    qint64 m_size = 0;
    QByteArray m_bytes;
    // Of a file: the bytes around the last small read, and where they lie.
    mutable QByteArray m_window;
    mutable qint64 m_windowAt = -1;
};
