/*
 * Writes the child's two records and parses them back in the parent as the bytes come. Each writer
 * builds the tag byte and fixed-size fields with put and sends them with writeAll; WriteResult
 * also sends the picture's rows packed. Reader::Take steps through Tag, one header (Announcement
 * or Answer), then Rows and Done. It gathers each header in m_head until it is whole, then hands
 * it to takeHead. A wrong tag, a rejected field or a byte past Done makes the reader Invalid and
 * clears its result.
 */
#include "desktop/DecodeAnswer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "desktop/PictureLimits.h"

namespace DecodeAnswer {

namespace {

// A record begins with its tag; numbers are in the machine's own order
// (parent and child are the same program's, on the same machine).
constexpr char kAnnouncement = 'A';
constexpr char kAnswer = 'R';
// width, height (qint64 each)
constexpr int kAnnouncementBytes = 16;
// status (qint32), width, height (qint64 each), pixel format, picture's
// width and height (qint32 each)
constexpr int kAnswerBytes = 32;

// The pixel formats an answer's picture comes in, and their bytes a pixel.
int bytesPerPixel(QImage::Format format)
{
    // Zero marks a format that WriteResult never sends as it is and takeHead refuses;
    // inAnswerFormat converts such pictures first.
    switch (format) {
    case QImage::Format_Grayscale8:
        return 1;
    case QImage::Format_Grayscale16:
        return 2;
    case QImage::Format_RGB888:
        return 3;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return 4;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return 8;
    default:
        return 0;
    }
}

// The picture in one of those formats, as near as can be to its own.
QImage inAnswerFormat(const QImage& image)
{
    if (bytesPerPixel(image.format()) > 0)
        return image;
    // A picture deeper than 32 bits a pixel keeps 16 bits a channel in a 64-bit format; any other
    // becomes 32-bit, with alpha only where the source has it.
    if (image.depth() > 32)
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA64 : QImage::Format_RGBX64);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

bool writeAll(int fd, const char* data, qint64 length)
{
    // A short write moves data on and loops, and a write interrupted by a signal is retried; a
    // write of zero bytes or any other error gives false.
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= n;
    }
    return true;
}

template <class T>
void put(QByteArray& out, T value)
{
    // The value's bytes go in as the machine holds them, so each field is as wide as T: a qint64
    // adds 8 bytes.
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T get(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

QSize sizeOf(qint64 width, qint64 height)
{
    // Sides outside 1 to INT_MAX give an invalid QSize rather than a truncated one.
    return width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX ? QSize(int(width), int(height)) : QSize();
}

}

bool WriteAnnouncement(int fd, const QSize& size)
{
    QByteArray record(1, kAnnouncement);
    put<qint64>(record, size.isValid() ? size.width() : 0);
    put<qint64>(record, size.isValid() ? size.height() : 0);
    return writeAll(fd, record.constData(), record.size());
}

bool WriteResult(int fd, const ImageDecoder::Result& result)
{
    const bool read = result.status == ImageDecoder::Status::Read && !result.image.isNull();
    const QImage image = read ? inAnswerFormat(result.image) : QImage();
    // The conversion failed, for instance for want of memory: nothing is written at all.
    if (read && image.isNull())
        return false;
    QByteArray record(1, kAnswer);
    // A read that gave no picture gave nothing.
    const ImageDecoder::Status status = read || result.status != ImageDecoder::Status::Read
        ? result.status
        : ImageDecoder::Status::NotAPicture;
    put<qint32>(record, qint32(status));
    put<qint64>(record, result.size.isValid() ? result.size.width() : 0);
    put<qint64>(record, result.size.isValid() ? result.size.height() : 0);
    // For every status but Read, the format and the picture's sides are 0, which is what takeHead
    // requires of such an answer.
    put<qint32>(record, read ? qint32(image.format()) : 0);
    put<qint32>(record, read ? image.width() : 0);
    put<qint32>(record, read ? image.height() : 0);
    if (!read)
        return writeAll(fd, record.constData(), record.size());
    // The rows packed, in writes of a good size.
    const qint64 rowBytes = qint64(image.width()) * bytesPerPixel(image.format());
    // Rows are appended to the 33-byte header and written once the buffer reaches 1 MiB. Example:
    // at 1000 pixels a row in RGB32 (4000 bytes), the first write goes out after 263 rows
    // (1,052,033 bytes).
    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk = record;
    // Room for at least one row, so that a row larger than the chunk is appended without regrowing
    // the buffer.
    chunk.reserve(qsizetype(std::max(kChunk, rowBytes)));
    for (int y = 0; y < image.height(); ++y) {
        chunk.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(rowBytes));
        if (chunk.size() >= kChunk) {
            if (!writeAll(fd, chunk.constData(), chunk.size()))
                return false;
            chunk.clear();
        }
    }
    return writeAll(fd, chunk.constData(), chunk.size());
}

Reader::State Reader::invalid()
{
    m_state = State::Invalid;
    m_result = ImageDecoder::Result();
    return m_state;
}

bool Reader::takeHead(const char* head)
{
    if (m_part == Part::Announcement) {
        // A side of 0 or less gives 0, meaning no size. Either side above MaxPixels gives
        // MaxPixels + 1 without multiplying; otherwise the product is capped at MaxPixels + 1.
        const qint64 width = get<qint64>(head), height = get<qint64>(head + 8);
        // However large the sides, their product is only a measure.
        m_announced = width > 0 && height > 0
            ? (width > PictureLimits::MaxPixels || height > PictureLimits::MaxPixels ? PictureLimits::MaxPixels + 1
                                                                                     : std::min(width * height, PictureLimits::MaxPixels + 1))
            : 0;
        m_part = Part::Tag;
        return true;
    }
    const qint32 status = get<qint32>(head);
    const qint64 width = get<qint64>(head + 4), height = get<qint64>(head + 12);
    const auto format = QImage::Format(get<qint32>(head + 20));
    const qint32 imageWidth = get<qint32>(head + 24), imageHeight = get<qint32>(head + 28);
    // Only statuses from Read to TooLarge, in ImageDecoder::Status's order, are accepted.
    if (status < int(ImageDecoder::Status::Read) || status > int(ImageDecoder::Status::TooLarge))
        return false;
    m_result.status = ImageDecoder::Status(status);
    m_result.size = sizeOf(width, height);
    if (m_result.status != ImageDecoder::Status::Read) {
        m_part = Part::Done;
        // An answer that is not Read ends here, and is valid only with a zero format and zero
        // sides.
        return get<qint32>(head + 20) == 0 && imageWidth == 0 && imageHeight == 0;
    }
    const int pixelBytes = bytesPerPixel(format);
    // The format and the limits are checked before any allocation, so a false header never makes
    // the parent take more memory than an allowed picture needs.
    if (pixelBytes == 0 || !PictureLimits::Allowed(imageWidth, imageHeight))
        return false;
    m_result.image = QImage(imageWidth, imageHeight, format);
    if (m_result.image.isNull()) // no memory for it
        return false;
    m_rowBytes = qint64(imageWidth) * pixelBytes;
    m_row = 0;
    m_inRow = 0;
    m_part = Part::Rows;
    return true;
}

Reader::State Reader::Take(const char* bytes, qint64 length)
{
    while (length > 0 && m_state != State::Invalid) {
        switch (m_part) {
        case Part::Tag:
            // An announcement is accepted only while none has been taken (m_announced still -1); a
            // second one, or any other tag, is invalid.
            if (*bytes == kAnnouncement && m_announced < 0)
                m_part = Part::Announcement;
            else if (*bytes == kAnswer)
                m_part = Part::Answer;
            else
                return invalid();
            ++bytes;
            --length;
            m_head.clear();
            break;
        case Part::Announcement:
        case Part::Answer: {
            const qint64 need = (m_part == Part::Answer ? kAnswerBytes : kAnnouncementBytes) - m_head.size();
            const qint64 n = std::min(need, length);
            m_head.append(bytes, qsizetype(n));
            bytes += n;
            length -= n;
            // A header split across Take calls builds up in m_head and is parsed only once all of
            // its bytes are there.
            if (n == need && !takeHead(m_head.constData()))
                return invalid();
            break;
        }
        case Part::Rows: {
            const qint64 n = std::min(m_rowBytes - m_inRow, length);
            // Each row is copied to its own scanLine, so the image's row padding never travels
            // through the pipe; m_inRow carries a row that is split across reads.
            std::memcpy(m_result.image.scanLine(m_row) + m_inRow, bytes, size_t(n));
            bytes += n;
            length -= n;
            m_inRow += n;
            if (m_inRow == m_rowBytes) {
                m_inRow = 0;
                if (++m_row == m_result.image.height())
                    m_part = Part::Done;
            }
            break;
        }
        case Part::Done:
            return invalid(); // bytes to spare
        }
    }
    // State comes from the part reached: Complete at Done, otherwise Reading.
    if (m_state != State::Invalid)
        m_state = m_part == Part::Done ? State::Complete : State::Reading;
    return m_state;
}

Reader::State Reader::End()
{
    // A pipe that closed before Done, in mid-header or mid-row, makes the answer Invalid; Complete
    // and Invalid stay as they are.
    if (m_state == State::Reading)
        return m_part == Part::Done ? (m_state = State::Complete) : invalid();
    return m_state;
}

}
