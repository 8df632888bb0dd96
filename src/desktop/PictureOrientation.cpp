#include "desktop/PictureOrientation.h"

#include "desktop/JpegSegments.h"

#include <QTransform>
#include <cstring>
#include <optional>

namespace PictureOrientation {

namespace {

// The most bytes of an EXIF block read for its first directory: every
// encoder puts that directory first, well within it.
constexpr qint64 kExifBytes = 64 * 1024;
// The most entries of a directory looked at.
constexpr int kMostEntries = 1024;

constexpr quint16 kOrientationTag = 274;
constexpr quint16 kCompressionTag = 259;
constexpr quint16 kPhotometricTag = 262;
constexpr quint16 kTileWidthTag = 322;

// Numbers of a TIFF structure in its byte order.
class TiffBytes {
public:
    TiffBytes(const PictureSource& source, qint64 base) : m_source(source), m_base(base) { }

    bool ReadOrder()
    {
        const QByteArray head = m_source.ReadAt(m_base, 4);
        if (head == QByteArray("II*\0", 4))
            m_little = true;
        else if (head == QByteArray("MM\0*", 4))
            m_little = false;
        else
            return false;
        return true;
    }
    std::optional<quint32> Number(qint64 at, int length) const
    {
        unsigned char bytes[4];
        if (at < 0 || m_source.ReadAt(m_base + at, reinterpret_cast<char*>(bytes), length) != length)
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < length; ++i)
            value |= quint32(bytes[m_little ? i : length - 1 - i]) << (8 * i);
        return value;
    }

private:
    const PictureSource& m_source;
    qint64 m_base;
    bool m_little = true;
};

// The first values of the first directory's tags of a TIFF structure at
// base (a TIFF file, or an EXIF block) that a viewer's orientation needs.
struct Directory {
    int orientation = 1;
    quint32 compression = 1;
    quint32 photometric = 2;
    bool tiled = false;
};

std::optional<Directory> firstDirectory(const PictureSource& source, qint64 base)
{
    TiffBytes tiff(source, base);
    if (!tiff.ReadOrder())
        return std::nullopt;
    const std::optional<quint32> at = tiff.Number(4, 4);
    const std::optional<quint32> count = at ? tiff.Number(*at, 2) : std::nullopt;
    if (!count)
        return std::nullopt;
    Directory directory;
    for (quint32 i = 0; i < std::min<quint32>(*count, kMostEntries); ++i) {
        const qint64 entry = qint64(*at) + 2 + qint64(i) * 12;
        const std::optional<quint32> tag = tiff.Number(entry, 2);
        const std::optional<quint32> type = tiff.Number(entry + 2, 2);
        if (!tag || !type)
            break;
        // A SHORT's value lies in the entry's first two bytes, a LONG's in
        // all four.
        std::optional<quint32> value;
        if (*type == 3)
            value = tiff.Number(entry + 8, 2);
        else if (*type == 4)
            value = tiff.Number(entry + 8, 4);
        if (*tag == kTileWidthTag)
            directory.tiled = true;
        if (!value)
            continue;
        if (*tag == kOrientationTag)
            directory.orientation = *value >= 1 && *value <= 8 ? int(*value) : 1;
        else if (*tag == kCompressionTag)
            directory.compression = *value;
        else if (*tag == kPhotometricTag)
            directory.photometric = *value;
    }
    return directory;
}

int ofExif(const PictureSource& source, qint64 at, qint64 length)
{
    const PictureSource block = PictureSource::Bytes(source.ReadAt(at, std::min(length, kExifBytes)));
    const std::optional<Directory> directory = firstDirectory(block, 0);
    return directory ? directory->orientation : 1;
}

quint32 bigEndian(const QByteArray& bytes, int at, int length)
{
    quint32 value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | uchar(bytes[at + i]);
    return value;
}

// The first EXIF block's, among the segments before the first frame.
int ofJpeg(const PictureSource& source)
{
    const auto exif = [&source](const JpegSegment& segment) {
        return segment.kind == 0xe1 && segment.length >= 8
            && source.ReadAt(segment.at + 4, 6) == QByteArray("Exif\0\0", 6);
    };
    // The walk ends at the frame, a scan or the end: no EXIF block came first.
    const std::optional<JpegSegment> segment = FirstJpegSegment(source, exif);
    if (!segment || segment->kind != 0xe1)
        return 1;
    return ofExif(source, segment->at + 10, segment->length - 8);
}

// The eXIf chunk's, which comes before the picture's data (as browsers
// read it; one after it is not looked for, nor the data walked).
int ofPng(const PictureSource& source)
{
    qint64 at = 8;
    while (at + 12 <= source.Size()) {
        const QByteArray head = source.ReadAt(at, 8);
        if (head.size() != 8)
            return 1;
        const qint64 length = bigEndian(head, 0, 4);
        const QByteArray type = head.mid(4);
        if (type == "eXIf")
            return ofExif(source, at + 8, length);
        if (type == "IDAT" || type == "IEND")
            return 1;
        at += length + 12;
    }
    return 1;
}

int ofTiff(const PictureSource& source)
{
    const std::optional<Directory> directory = firstDirectory(source, 0);
    if (!directory)
        return 1;
    // ImageMagick hands over the rows as stored, except where it has
    // libtiff turn the strips into RGBA (JPEG compression, and colour
    // spaces other than RGB, CMYK, Lab, grey and palette in strips):
    // libtiff then mirrors them to the top left, as far as a mirror goes,
    // and leaves the diagonal to do.
    const quint32 photometric = directory->photometric;
    const bool plain = photometric <= 3 || photometric == 5 || photometric == 8;
    const bool rgba = directory->compression == 6 || directory->compression == 7 || (!plain && !directory->tiled);
    if (!rgba)
        return directory->orientation;
    switch (directory->orientation) {
    case 5:
    case 7:
        return 5;
    case 6:
    case 8:
        return 7;
    default:
        return 1;
    }
}

// A Targa's origin, in bits 4 (right) and 5 (top) of its image
// descriptor; ImageMagick hands over the rows in the order stored.
int ofTarga(const PictureSource& source)
{
    const QByteArray header = source.ReadAt(0, 18);
    if (header.size() != 18)
        return 1;
    const bool right = uchar(header[17]) & 0x10;
    const bool top = uchar(header[17]) & 0x20;
    if (top)
        return right ? 2 : 1;
    return right ? 3 : 4;
}

// The formats whose turned pictures the program takes as they are.
bool turnedAsItIs(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return true;
    default:
        return false;
    }
}

}

int Of(const PictureSource& source, const char* coder)
{
    if (std::strcmp(coder, "jpeg") == 0)
        return ofJpeg(source);
    if (std::strcmp(coder, "png") == 0)
        return ofPng(source);
    if (std::strcmp(coder, "TIFF") == 0)
        return ofTiff(source);
    if (std::strcmp(coder, "TGA") == 0)
        return ofTarga(source);
    return 1;
}

QImage Apply(QImage image, int orientation)
{
    if (image.isNull() || orientation <= 1 || orientation > 8)
        return image;
    switch (orientation) {
    case 2:
        return std::move(image).mirrored(true, false);
    case 3:
        return std::move(image).mirrored(true, true);
    case 4:
        return std::move(image).mirrored(false, true);
    default:
        break;
    }
    if (!turnedAsItIs(image.format())) {
        const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        image = std::move(image).convertToFormat(format);
        if (image.isNull())
            return QImage();
    }
    // A quarter turn, clockwise (5, 6) or not (7, 8), by Qt's own for a
    // right angle; then, for the diagonals, a mirror where it is held.
    QImage turned = image.transformed(QTransform().rotate(orientation <= 6 ? 90 : -90));
    image = QImage();
    if (turned.isNull())
        return QImage();
    if (orientation == 5 || orientation == 7)
        return std::move(turned).mirrored(true, false);
    return turned;
}

}
