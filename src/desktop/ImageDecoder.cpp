#include "desktop/ImageDecoder.h"

#include "desktop/Jpeg2000Decoder.h"
#include "desktop/JpegScans.h"
#include "desktop/JpegSegments.h"
#include "desktop/MagickCoders.h"
#include "desktop/PictureHeader.h"
#include "desktop/PictureLimits.h"
#include "desktop/PictureOrientation.h"
#include "desktop/PictureSource.h"
#include "desktop/PngDecoder.h"
#include "desktop/ReadStop.h"
#include "desktop/SgiDecoder.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Status = ImageDecoder::Status;
using Result = ImageDecoder::Result;

enum class Kind { QtReadable, Jpeg2000, Sgi, Magick };

struct Signature {
    const char* bytes;
    int length;
    Kind kind;
    const char* coder; // Qt's format name, or ImageMagick's coder
};

// What each format's files begin with.
const Signature kSignatures[] = {
    { "\x89PNG\r\n\x1a\n", 8, Kind::QtReadable, "png" },
    { "\xff\xd8\xff", 3, Kind::QtReadable, "jpeg" },
    { "GIF87a", 6, Kind::QtReadable, "gif" },
    { "GIF89a", 6, Kind::QtReadable, "gif" },
    { "BM", 2, Kind::QtReadable, "bmp" },
    { "\x00\x00\x00\x0cjP  \r\n\x87\n", 12, Kind::Jpeg2000, "JP2" },
    { "\xff\x4f\xff\x51", 4, Kind::Jpeg2000, "J2K" },
    { "\x76\x2f\x31\x01", 4, Kind::Magick, "EXR" },
    { "8BPS", 4, Kind::Magick, "PSD" },
    { "II*\x00", 4, Kind::Magick, "TIFF" },
    { "MM\x00*", 4, Kind::Magick, "TIFF" },
    { "\x01\xda", 2, Kind::Sgi, "SGI" },
};
// The longest signature.
constexpr int kSignatureBytes = 12;

const Signature kTarga { "", 0, Kind::Magick, "TGA" };

const Signature* signatureOf(const QByteArray& bytes)
{
    for (const Signature& s : kSignatures) {
        if (bytes.size() >= s.length && bytes.left(s.length) == QByteArray::fromRawData(s.bytes, s.length))
            return &s;
    }
    return nullptr;
}

bool isTargaExtension(const QString& extension)
{
    const QString e = extension.toLower();
    return e == QLatin1String("tga") || e == QLatin1String("targa");
}

// The signature of bytes beginning with head, or Targa's for bytes without
// one in a file named as Targa.
const Signature* formatOf(const QByteArray& head, const QString& extension)
{
    if (const Signature* signature = signatureOf(head))
        return signature;
    if (isTargaExtension(extension) && !head.isEmpty())
        return &kTarga;
    return nullptr;
}

// The extension of a file's name (after its last "."), which formatOf
// consults for the formats without a signature.
QString extensionOf(const FolderItem& file)
{
    const QString name = file.Name();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QSize sizeOf(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX ? QSize(int(width), int(height)) : QSize();
}

// Qt's readers refuse pictures above 128 MB by default; the limits of
// PictureLimits decide instead (64 megapixels of 16-bit RGBA, as Qt holds a
// 16-bit PNG, take 488 MiB). Set at each read, since the program's own
// pictures have a limit of their own.
void allowPicturesWithinLimits()
{
    const qint64 bytes = PictureLimits::MaxPixels * 8;
    QImageReader::setAllocationLimit(int(bytes / (1024 * 1024)) + 1);
}

// The picture of device, the pixels' parts of source.
Result readWithQt(const PictureSource& source, QIODevice& device, const char* format, const QSize& atLeast)
{
    allowPicturesWithinLimits();
    Result result;
    QImageReader reader(&device, format);
    reader.setDecideFormatFromContent(false);
    // The picture as stored: the caller turns it upright.
    reader.setAutoTransform(false);
    // The header's size first: a picture beyond the limits is not decoded.
    if (std::strcmp(format, "bmp") == 0) {
        const std::optional<PictureHeader::Size> header = PictureHeader::Read(device.peek(64), "BMP");
        if (header && !PictureLimits::Allowed(header->width, header->height)) {
            result.size = sizeOf(header->width, header->height);
            result.status = Status::TooLarge;
            return result;
        }
    }
    const QSize size = reader.size();
    if (size.isValid())
        result.size = size;
    // Qt's JPEG reader decodes every scan there is.
    if ((size.isValid() && !PictureLimits::Allowed(size.width(), size.height()))
        || (std::strcmp(format, "jpeg") == 0 && !JpegScans::WithinLimits(source))) {
        result.status = Status::TooLarge;
        return result;
    }
    if (size.isValid()) {
        // JPEG decodes only what the smaller picture needs; the other
        // formats hand over the reduced picture alone.
        const QSize reduced = PictureLimits::ReducedSize(size, atLeast);
        if (reduced != size)
            reader.setScaledSize(reduced);
    }
    const QImage image = reader.read();
    if (image.isNull())
        return result;
    if (!size.isValid()) {
        result.size = image.size();
        if (!PictureLimits::Allowed(image.width(), image.height())) {
            result.status = Status::TooLarge;
            return result;
        }
    }
    result.image = image;
    result.status = Status::Read;
    return result;
}

Result readWithMagick(const PictureSource& source, const char* coder, const QSize& atLeast, const ReadStop& stop)
{
    Result result;
    const std::optional<PictureHeader::Size> header = PictureHeader::Read(source, coder);
    if (!header)
        return result;
    result.size = sizeOf(header->width, header->height);
    if (!PictureLimits::Allowed(header->width, header->height)) {
        result.status = Status::TooLarge;
        return result;
    }
    const MagickCoderApi* coders = MagickCoders();
    if (!coders)
        return result;
    // ImageMagick reads a file itself, as it goes.
    const std::function<bool()> stopped = [&stop] { return stop.Requested(); };
    result.image = source.Descriptor() >= 0 ? coders->decodeFile(source.Descriptor(), coder, atLeast, stopped)
                                            : coders->decodeReduced(source.InMemory(), coder, atLeast, stopped);
    if (!result.image.isNull())
        result.status = Status::Read;
    return result;
}

// Parts of a source, one after the other, as one device, read as its
// reader goes; a read fails once the stop is requested.
class RangesDevice : public QIODevice {
public:
    struct Range {
        qint64 offset;
        qint64 length;
    };

    RangesDevice(const PictureSource& source, std::vector<Range> ranges, const ReadStop& stop)
        : m_source(source), m_ranges(std::move(ranges)), m_stop(stop)
    {
        for (const Range& range : m_ranges) {
            m_starts.push_back(m_size);
            m_size += range.length;
        }
        // Unbuffered: the source is read where the reader is (pos()).
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_stop.Requested())
            return -1;
        qint64 at = pos();
        qint64 done = 0;
        while (done < maxSize && at < m_size) {
            // The range at holds.
            const size_t i = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), at) - m_starts.begin()) - 1;
            const qint64 into = at - m_starts[i];
            const qint64 n = m_source.ReadAt(m_ranges[i].offset + into, data + done,
                                             std::min(maxSize - done, m_ranges[i].length - into));
            if (n <= 0) // an error, or the file cut short meanwhile
                return done > 0 ? done : -1;
            at += n;
            done += n;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const PictureSource& m_source;
    std::vector<Range> m_ranges;
    std::vector<qint64> m_starts;
    qint64 m_size = 0;
    const ReadStop& m_stop;
};

// Of a PNG file, the parts that make its pixels: the signature and the
// chunks of the header, palette, transparency, image data and end. Qt's
// reader lets libpng allocate every chunk at the length it claims and
// inflate compressed text and colour profiles without bound, so the other
// chunks never reach it. None when the chunks do not lie within the file.
std::optional<std::vector<RangesDevice::Range>> pngPixelParts(const PictureSource& source)
{
    static const char* const kept[] = { "IHDR", "PLTE", "tRNS", "IDAT", "IEND" };
    std::vector<RangesDevice::Range> parts { { 0, 8 } };
    qint64 at = 8;
    bool first = true;
    while (at + 12 <= source.Size()) {
        const QByteArray head = source.ReadAt(at, 8);
        if (head.size() != 8)
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(head.constData());
        const qint64 length = qint64(p[0]) << 24 | qint64(p[1]) << 16 | qint64(p[2]) << 8 | qint64(p[3]);
        if (length > source.Size() - at - 12)
            return std::nullopt;
        const QByteArray type = head.mid(4);
        if (first != (type == "IHDR"))
            return std::nullopt;
        first = false;
        for (const char* name : kept) {
            if (type != name)
                continue;
            // A chunk right after the last part lengthens it.
            RangesDevice::Range& last = parts.back();
            if (last.offset + last.length == at)
                last.length += length + 12;
            else
                parts.push_back({ at, length + 12 });
        }
        at += length + 12;
        if (type == "IEND")
            return parts;
    }
    return std::nullopt;
}

Result refused(Status status)
{
    Result result;
    result.status = status;
    return result;
}

// The picture of a source of the format of signature.
Result decodeWhole(const PictureSource& source, const Signature& signature, const QSize& atLeast,
                   const ReadStop& stop)
{
    switch (signature.kind) {
    case Kind::QtReadable: {
        std::optional<std::vector<RangesDevice::Range>> parts;
        if (std::strcmp(signature.coder, "png") == 0)
            parts = pngPixelParts(source);
        else
            parts = std::vector<RangesDevice::Range> { { 0, source.Size() } };
        if (!parts)
            return Result();
        RangesDevice device(source, std::move(*parts), stop);
        // Qt's PNG reader decodes the whole picture, at 16 bits a channel
        // when the file has them, before it reduces it.
        if (std::strcmp(signature.coder, "png") == 0 && atLeast.isValid() && !atLeast.isEmpty())
            return PngDecoder::DecodeReduced(device, atLeast, stop);
        return readWithQt(source, device, signature.coder, atLeast);
    }
    case Kind::Jpeg2000:
        return Jpeg2000Decoder::Decode(source, std::strcmp(signature.coder, "J2K") == 0, atLeast, stop);
    case Kind::Sgi:
        return SgiDecoder::Decode(source, atLeast, stop);
    case Kind::Magick:
        return readWithMagick(source, signature.coder, atLeast, stop);
    }
    return Result();
}

// The same upright (see PictureOrientation), given up (whatever was read
// meanwhile) once stop is requested. A picture that is turned a quarter is
// read reduced for the turned least size, so that upright it is no less.
Result decodeSource(const PictureSource& source, const Signature& signature, const QSize& atLeast,
                    const ReadStop& stop)
{
    const int orientation = PictureOrientation::Of(source, signature.coder);
    Result result = decodeWhole(source, signature, PictureOrientation::Upright(atLeast, orientation), stop);
    if (stop.Requested())
        return refused(Status::Stopped);
    result.size = PictureOrientation::Upright(result.size, orientation);
    if (result.status == Status::Read) {
        result.image = PictureOrientation::Apply(std::move(result.image), orientation);
        if (result.image.isNull())
            result.status = Status::NotAPicture;
    }
    return result;
}

// A descriptor closed when the object goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}

namespace {

// Opens a regular file for reading; Status::Read when it is open on fd.
// Only a regular file is opened: a pipe would block the open until
// something writes to it, and a device may do something of its own when
// opened. Opened without blocking all the same and checked again on the
// open descriptor, since what the name names may change between the look
// and the open.
Status openRegularFile(const FolderItem& file, std::optional<Descriptor>* fd, qint64* size)
{
    const QByteArray path = QFile::encodeName(file.AbsolutePath());
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Status::NotAFile;
    fd->emplace(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if ((*fd)->get() < 0)
        return Status::Unreadable;
    if (::fstat((*fd)->get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Status::NotAFile;
    const int flags = ::fcntl((*fd)->get(), F_GETFL);
    if (flags < 0 || ::fcntl((*fd)->get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
        return Status::Unreadable;
    *size = st.st_size;
    return Status::Read;
}

}

Result ImageDecoder::Read(const FolderItem& file, const QSize& atLeast, const std::function<bool()>& stop)
{
    std::optional<Descriptor> fd;
    qint64 size = 0;
    const Status opened = openRegularFile(file, &fd, &size);
    if (opened != Status::Read)
        return refused(opened);
    // The file is read where each decoder needs it, never held whole.
    const PictureSource source = PictureSource::File(fd->get(), size);
    char head[kSignatureBytes];
    const qint64 headLength = source.ReadAt(0, head, kSignatureBytes);
    if (headLength < 0)
        return refused(Status::Unreadable);
    const Signature* signature = formatOf(QByteArray(head, qsizetype(headLength)), extensionOf(file));
    if (!signature)
        return refused(Status::NotAPicture);
    if (size > PictureLimits::MaxFileBytes)
        return refused(Status::TooLarge);
    const ReadStop stopping(stop);
    return decodeSource(source, *signature, atLeast, stopping);
}

ImageDecoder::Status ImageDecoder::ReadHead(const FolderItem& file, int length, QByteArray* head)
{
    std::optional<Descriptor> fd;
    qint64 size = 0;
    const Status opened = openRegularFile(file, &fd, &size);
    if (opened != Status::Read)
        return opened;
    *head = PictureSource::File(fd->get(), size).ReadAt(0, length);
    return head->size() == std::min<qint64>(length, size) ? Status::Read : Status::Unreadable;
}

bool ImageDecoder::StoredTurned(const FolderItem& file)
{
    std::optional<Descriptor> fd;
    qint64 size = 0;
    if (openRegularFile(file, &fd, &size) != Status::Read)
        return false;
    const PictureSource source = PictureSource::File(fd->get(), size);
    const Signature* signature = formatOf(source.ReadAt(0, kSignatureBytes), extensionOf(file));
    return signature && PictureOrientation::Of(source, signature->coder) != 1;
}

QImage ImageDecoder::Decode(const QByteArray& bytes, const QString& extension)
{
    const Signature* signature = formatOf(bytes.left(kSignatureBytes), extension);
    if (!signature)
        return QImage();
    const ReadStop never;
    Result result = decodeSource(PictureSource::Bytes(bytes), *signature, QSize(), never);
    return result.status == Status::Read ? result.image : QImage();
}

namespace {

qint64 bigEndianAt(const QByteArray& bytes, int at, int length)
{
    qint64 value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | uchar(bytes[at + i]);
    return value;
}

QSize clampedSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        return QSize();
    return QSize(int(std::min<qint64>(width, INT_MAX)), int(std::min<qint64>(height, INT_MAX)));
}

// The width and height of a PNG file's header chunk, which comes first.
QSize pngHeaderSize(const PictureSource& source)
{
    const QByteArray chunk = source.ReadAt(8, 16);
    if (chunk.size() != 16 || chunk.mid(4, 4) != "IHDR")
        return QSize();
    return clampedSize(bigEndianAt(chunk, 8, 4), bigEndianAt(chunk, 12, 4));
}

// A GIF file's logical screen, which its pictures are drawn on.
QSize gifHeaderSize(const PictureSource& source)
{
    const QByteArray screen = source.ReadAt(6, 4);
    if (screen.size() != 4)
        return QSize();
    return clampedSize(uchar(screen[0]) | uchar(screen[1]) << 8, uchar(screen[2]) | uchar(screen[3]) << 8);
}

// The size in a JPEG file's frame header, found by stepping over the
// segments before it by their lengths.
QSize jpegHeaderSize(const PictureSource& source)
{
    const std::optional<JpegSegment> frame = FirstJpegSegment(source);
    if (!frame || !frame->IsFrame())
        return QSize();
    const QByteArray header = source.ReadAt(frame->at + 2, 7);
    return header.size() == 7 ? clampedSize(bigEndianAt(header, 5, 2), bigEndianAt(header, 3, 2)) : QSize();
}

}

QSize ImageDecoder::HeaderSize(const FolderItem& file)
{
    std::optional<Descriptor> fd;
    qint64 size = 0;
    if (openRegularFile(file, &fd, &size) != Status::Read)
        return QSize();
    const PictureSource source = PictureSource::File(fd->get(), size);
    const Signature* signature = formatOf(source.ReadAt(0, kSignatureBytes), extensionOf(file));
    if (!signature)
        return QSize();
    if (signature->kind == Kind::QtReadable && std::strcmp(signature->coder, "bmp") != 0) {
        if (std::strcmp(signature->coder, "png") == 0)
            return pngHeaderSize(source);
        if (std::strcmp(signature->coder, "gif") == 0)
            return gifHeaderSize(source);
        return jpegHeaderSize(source);
    }
    const char* coder = signature->kind == Kind::QtReadable ? "BMP" : signature->coder;
    const std::optional<PictureHeader::Size> header = PictureHeader::Read(source, coder);
    return header ? clampedSize(header->width, header->height) : QSize();
}
