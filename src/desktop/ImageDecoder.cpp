#include "desktop/ImageDecoder.h"

#include "desktop/Jpeg2000Decoder.h"
#include "desktop/MagickCoders.h"
#include "desktop/PictureHeader.h"
#include "desktop/PictureLimits.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/Picture.h"

namespace {

using Status = ImageDecoder::Status;
using Result = ImageDecoder::Result;

enum class Kind { QtReadable, Jpeg2000, Magick };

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
    { "\x01\xda", 2, Kind::Magick, "SGI" },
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

QSize sizeOf(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX ? QSize(int(width), int(height)) : QSize();
}

// Qt's readers refuse pictures above 128 MB by default; the limits of
// PictureLimits decide instead (64 megapixels of 16-bit RGBA, as Qt holds a
// 16-bit PNG, take 488 MiB).
void allowPicturesWithinLimits()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const qint64 bytes = PictureLimits::MaxPixels * 8;
        QImageReader::setAllocationLimit(int(bytes / (1024 * 1024)) + 1);
    });
}

Result readWithQt(QIODevice& device, const char* format, const QSize& atLeast)
{
    allowPicturesWithinLimits();
    Result result;
    QImageReader reader(&device, format);
    reader.setDecideFormatFromContent(false);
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
    if (size.isValid()) {
        result.size = size;
        if (!PictureLimits::Allowed(size.width(), size.height())) {
            result.status = Status::TooLarge;
            return result;
        }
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

Result readWithMagick(const QByteArray& bytes, const char* coder, const QSize& atLeast)
{
    Result result;
    const std::optional<PictureHeader::Size> header = PictureHeader::Read(bytes, coder);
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
    result.image = coders->decodeReduced(bytes, coder, atLeast);
    if (!result.image.isNull())
        result.status = Status::Read;
    return result;
}

// A PNG file with only the chunks that make its pixels (header, palette,
// transparency, image data, end): Qt's reader lets libpng allocate every
// chunk at the length it claims and inflate compressed text and colour
// profiles without bound, so those chunks never reach it. Empty when the
// chunks do not lie within the file.
QByteArray plainPng(const QByteArray& bytes)
{
    static const char* const kept[] = { "IHDR", "PLTE", "tRNS", "IDAT", "IEND" };
    QByteArray plain = bytes.left(8);
    qint64 at = 8;
    bool first = true;
    while (at + 12 <= bytes.size()) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        const qint64 length = qint64(p[0]) << 24 | qint64(p[1]) << 16 | qint64(p[2]) << 8 | qint64(p[3]);
        if (length > bytes.size() - at - 12)
            return QByteArray();
        const QByteArray type = bytes.mid(qsizetype(at + 4), 4);
        if (first != (type == "IHDR"))
            return QByteArray();
        first = false;
        for (const char* name : kept) {
            if (type == name)
                plain.append(bytes.constData() + at, qsizetype(length + 12));
        }
        at += length + 12;
        if (type == "IEND")
            return plain;
    }
    return QByteArray();
}

Result readQtBytes(const QByteArray& bytes, const char* format, const QSize& atLeast)
{
    QByteArray shared = std::strcmp(format, "png") == 0 ? plainPng(bytes) : bytes;
    if (shared.isEmpty())
        return Result();
    QBuffer buffer(&shared);
    if (!buffer.open(QIODevice::ReadOnly))
        return Result();
    return readWithQt(buffer, format, atLeast);
}

// Bytes already read, of the format of signature.
Result decodeBytes(const QByteArray& bytes, const Signature& signature, const QSize& atLeast)
{
    switch (signature.kind) {
    case Kind::QtReadable:
        return readQtBytes(bytes, signature.coder, atLeast);
    case Kind::Jpeg2000:
        return Jpeg2000Decoder::Decode(bytes, std::strcmp(signature.coder, "J2K") == 0, atLeast);
    case Kind::Magick:
        return readWithMagick(bytes, signature.coder, atLeast);
    }
    return Result();
}

Result refused(Status status)
{
    Result result;
    result.status = status;
    return result;
}

// Reads up to length bytes from the descriptor's start; false on an error.
bool readAll(int fd, qint64 length, QByteArray* bytes)
{
    bytes->resize(qsizetype(length));
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, bytes->data() + done, size_t(length - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    bytes->resize(qsizetype(done));
    return true;
}

}

Result ImageDecoder::Read(const FolderItem& file, const QSize& atLeast)
{
    // Only a regular file is opened: a pipe would block the open until
    // something writes to it, and a device may do something of its own when
    // opened. Opened without blocking all the same and checked again on
    // the open descriptor, since what the name names may change between the
    // look and the open.
    const QByteArray path = QFile::encodeName(file.AbsolutePath());
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return refused(Status::NotAFile);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(Status::Unreadable);
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refused(Status::Unreadable);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refused(Status::NotAFile);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        return refused(Status::Unreadable);

    QByteArray head;
    if (!readAll(fd, kSignatureBytes, &head))
        return refused(Status::Unreadable);
    const QString name = file.Name();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const Signature* signature = formatOf(head, dot < 0 ? QString() : name.mid(dot + 1));
    if (!signature)
        return refused(Status::NotAPicture);
    if (st.st_size > PictureLimits::MaxFileBytes)
        return refused(Status::TooLarge);
    // Qt's readers read the file as they go (PNG's chunks are sifted
    // first); the others need its bytes.
    if (signature->kind == Kind::QtReadable && std::strcmp(signature->coder, "png") != 0)
        return readWithQt(in, signature->coder, atLeast);
    QByteArray bytes;
    if (!readAll(fd, st.st_size, &bytes))
        return refused(Status::Unreadable);
    return decodeBytes(bytes, *signature, atLeast);
}

QImage ImageDecoder::Decode(const QByteArray& bytes, const QString& extension)
{
    const Signature* signature = formatOf(bytes.left(kSignatureBytes), extension);
    if (!signature)
        return QImage();
    Result result = decodeBytes(bytes, *signature, QSize());
    return result.status == Status::Read ? result.image : QImage();
}

PicturePtr ImageDecoder::OpenPicture(const FolderItem& file)
{
    const Result result = Read(file);
    if (result.status != Status::Read)
        return nullptr;
    return std::make_shared<Picture>(result.image);
}
