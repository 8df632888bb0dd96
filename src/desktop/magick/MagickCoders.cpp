// ImageMagick's encoders and decoders behind MagickCoderApi: built as the module the
// program loads on first use, and into the screen-capture tool directly
// (QUORVANE_MAGICK_LINKED).
#include "desktop/MagickCoders.h"

#include <Magick++.h>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "desktop/PictureLimits.h"

namespace {

using namespace MagickCore;

// The resource limits that differ between reads and encodes.
struct Limits {
    MagickSizeType width, height, area, memory, map, disk;

    static Limits inForce()
    {
        return { GetMagickResourceLimit(WidthResource), GetMagickResourceLimit(HeightResource),
                 GetMagickResourceLimit(AreaResource), GetMagickResourceLimit(MemoryResource),
                 GetMagickResourceLimit(MapResource), GetMagickResourceLimit(DiskResource) };
    }
    // A read's, when the read's caller holds that many bytes besides (of
    // the file, or of the picture it is handed).
    static Limits forReading(qint64 held = 0)
    {
        const qint64 memory = std::max<qint64>(PictureLimits::MagickReadMemory - held, 0);
        // An area is refused when it reaches the limit (a side only beyond
        // it). Pixels beyond the memory go to a cache on the disk, read and
        // written as files are, never mapped into memory.
        return { MagickSizeType(PictureLimits::MaxSide), MagickSizeType(PictureLimits::MaxSide),
                 MagickSizeType(PictureLimits::MaxPixels) + 1, MagickSizeType(memory), 0,
                 MagickSizeType(PictureLimits::MagickReadDisk) };
    }
    // Each as given, or as the policy files allow when they allow less.
    void apply() const
    {
        SetMagickResourceLimit(WidthResource, width);
        SetMagickResourceLimit(HeightResource, height);
        SetMagickResourceLimit(AreaResource, area);
        SetMagickResourceLimit(MemoryResource, memory);
        SetMagickResourceLimit(MapResource, map);
        SetMagickResourceLimit(DiskResource, disk);
    }
};

// The limits hold for the whole process: ImageMagick is used by one call
// at a time.
std::mutex g_lock;
// What ImageMagick allowed itself when it started, under the policy files
// in force: an encode's limits.
Limits g_own;

// Started once. Between calls the limits are a read's, so that nothing
// reaches ImageMagick with more.
void initializeMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        g_own = Limits::inForce();
        Limits::forReading().apply();
    });
}

// Other limits while the object lives, then a read's again.
class LimitsFor {
public:
    explicit LimitsFor(const Limits& limits) { limits.apply(); }
    ~LimitsFor() { Limits::forReading().apply(); }
    LimitsFor(const LimitsFor&) = delete;
    LimitsFor& operator=(const LimitsFor&) = delete;
};

struct ImageInfoDeleter {
    void operator()(ImageInfo* info) const { DestroyImageInfo(info); }
};
struct ImageDeleter {
    void operator()(Image* image) const { DestroyImageList(image); }
};
struct ExceptionDeleter {
    void operator()(ExceptionInfo* exception) const { DestroyExceptionInfo(exception); }
};
using ImageInfoPtr = std::unique_ptr<ImageInfo, ImageInfoDeleter>;
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;
using ExceptionPtr = std::unique_ptr<ExceptionInfo, ExceptionDeleter>;

bool canWrite(const char* coder)
{
    initializeMagick();
    const std::lock_guard<std::mutex> lock(g_lock);
    try {
        return Magick::CoderInfo(coder).isWritable();
    } catch (const Magick::Exception&) {
        return false;
    }
}

// A picture of the request's pixels. ImageMagick's own way of making one
// from pixels aborts the process when it cannot hold the picture (beyond
// its limits, or out of memory); here that is an error, with ImageMagick's
// reason in *reason.
ImagePtr fromPixels(const MagickEncodeRequest& request, QString* reason)
{
    ImageInfoPtr info(AcquireImageInfo());
    ImagePtr image(info ? AcquireImage(info.get()) : nullptr);
    if (!image)
        return nullptr;
    if (!SetImageExtent(image.get(), size_t(request.width), size_t(request.height))
        || !ImportImagePixels(image.get(), 0, 0, size_t(request.width), size_t(request.height), "RGB", CharPixel,
                              request.rgb)) {
        const ExceptionInfo& e = image->exception;
        *reason = QString::fromLocal8Bit(e.reason ? e.reason : "");
        if (e.description)
            *reason += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(e.description));
        return nullptr;
    }
    return image;
}

bool encode(const MagickEncodeRequest& request, QByteArray* bytes, QString* error)
{
    initializeMagick();
    const std::lock_guard<std::mutex> lock(g_lock);
    // The program's own pixels: ImageMagick's limits, not a read's.
    const LimitsFor own(g_own);
    const QLatin1String coder(request.coder);
    QString reason;
    ImagePtr made = request.width > 0 && request.height > 0 && request.rgb ? fromPixels(request, &reason) : nullptr;
    if (!made) {
        if (error)
            *error = QStringLiteral("the %1 encoder takes no picture of %2 x %3 pixels%4")
                         .arg(coder)
                         .arg(request.width)
                         .arg(request.height)
                         .arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
        return false;
    }
    try {
        Magick::Image image(made.release());
        image.depth(8);
        image.matte(false);
        image.magick(request.coder);
        // The rows go from the top left, and the file says so: without it
        // the Targa coder writes them top down under a header that names
        // the bottom left, the format's default, and every other reader
        // shows the picture upside down.
        image.orientation(Magick::TopLeftOrientation);
        if (request.jpegQuality > 0)
            image.quality(size_t(std::clamp(request.jpegQuality, 1, 100)));
        if (request.jpegFullChroma)
            image.defineValue("jpeg", "sampling-factor", "1x1");
        if (request.trueColor)
            image.type(Magick::TrueColorType);
        Magick::Blob blob;
        image.write(&blob);
        if (blob.length() == 0) {
            if (error)
                *error = QStringLiteral("the %1 encoder gave no data").arg(coder);
            return false;
        }
        *bytes = QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
        return true;
    } catch (const Magick::Exception& e) {
        if (error)
            *error = QStringLiteral("the %1 encoder failed: %2").arg(coder, QString::fromLocal8Bit(e.what()));
        return false;
    }
}

// An error ends the read; a warning (a picture cut short, say) keeps what
// was read.
bool failed(const ImagePtr& image, const ExceptionInfo& exception)
{
    return !image || exception.severity >= ErrorException;
}

// ImageMagick's progress (a coder's rows, a scaling's): false, which makes
// the coder give up, once the caller's stop says so.
MagickBooleanType goingOn(const char*, const MagickOffsetType, const MagickSizeType, void* stop)
{
    const auto& asked = *static_cast<const std::function<bool()>*>(stop);
    return asked && asked() ? MagickFalse : MagickTrue;
}

// The first picture of bytes, or else of the file open on fd, read by the
// named coder and no other: naming the coder first keeps ImageMagick from
// choosing one itself. Bytes are read where they are, not copied; the file
// through a stream of its own, as the coder goes. None once stop says so.
ImagePtr readFirst(const QByteArray* bytes, int fd, const char* coder, const std::function<bool()>& stop)
{
    ImageInfoPtr info(AcquireImageInfo());
    ExceptionPtr exception(AcquireExceptionInfo());
    if (!info || !exception)
        return nullptr;
    FormatLocaleString(info->filename, MaxTextExtent, "%.64s:", coder);
    SetImageInfo(info.get(), 1, exception.get());
    if (exception->severity >= ErrorException || LocaleCompare(info->magick, coder) != 0)
        return nullptr;
    info->scene = 0;
    info->number_scenes = 1;
    SetImageInfoProgressMonitor(info.get(), goingOn, const_cast<std::function<bool()>*>(&stop));
    ImagePtr image;
    if (bytes) {
        image.reset(BlobToImage(info.get(), bytes->constData(), size_t(bytes->size()), exception.get()));
    } else {
        const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        FILE* file = copy >= 0 ? ::fdopen(copy, "rb") : nullptr;
        if (!file) {
            if (copy >= 0)
                ::close(copy);
            return nullptr;
        }
        const std::unique_ptr<FILE, int (*)(FILE*)> closing(file, ::fclose);
        if (::fseeko(file, 0, SEEK_SET) != 0)
            return nullptr;
        info->file = file;
        image.reset(ReadImage(info.get(), exception.get()));
        info->file = nullptr;
    }
    if (failed(image, *exception) || (stop && stop()))
        return nullptr;
    // Only the first picture is kept, whatever else the coder read.
    if (Image* rest = SplitImageList(image.get()))
        DestroyImageList(rest);
    if (image->columns == 0 || image->rows == 0
        || !PictureLimits::Allowed(qint64(image->columns), qint64(image->rows)))
        return nullptr;
    return image;
}

// True for the colour spaces whose channels toQImage hands over as they
// are (RGB, grey) or converts itself (CMYK); the others (Lab, YCbCr ...)
// are transformed to sRGB first.
bool handedOverAsItIs(const Image* image)
{
    switch (image->colorspace) {
    case UndefinedColorspace:
    case RGBColorspace:
    case sRGBColorspace:
    case GRAYColorspace:
    case LinearGRAYColorspace:
    case TransparentColorspace:
    case CMYKColorspace:
        return true;
    default:
        return false;
    }
}

QImage toQImage(Image* image)
{
    const int width = int(image->columns);
    const int height = int(image->rows);
    ExceptionPtr exception(AcquireExceptionInfo());
    QImage out(width, height, QImage::Format_ARGB32);
    if (out.isNull())
        return QImage();
    // CMYK as ImageMagick converts it to RGB (each colour times what the
    // black leaves), a row at a time, without a second copy of the
    // picture in RGB.
    if (image->colorspace == CMYKColorspace) {
        const bool alpha = image->matte;
        const size_t channels = alpha ? 5 : 4;
        std::vector<unsigned char> cmyk(size_t(width) * channels);
        for (int y = 0; y < height; ++y) {
            if (!ExportImagePixels(image, 0, ssize_t(y), size_t(width), 1, alpha ? "CMYKA" : "CMYK", CharPixel,
                                   cmyk.data(), exception.get()))
                return QImage();
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            const unsigned char* p = cmyk.data();
            for (int x = 0; x < width; ++x, p += channels) {
                const int white = 255 - p[3];
                const auto ink = [white](int c) { return ((255 - c) * white + 127) / 255; };
                line[x] = qRgba(ink(p[0]), ink(p[1]), ink(p[2]), alpha ? p[4] : 255);
            }
        }
        return out;
    }
    // A picture without an alpha channel is read as R, G, B only: the
    // alpha ImageMagick reports for it is not always set, so asking for it
    // could leave stray see-through pixels that differ from one read to the
    // next. A row at a time, so that no second copy of the picture is held.
    if (!image->matte) {
        std::vector<unsigned char> rgb(size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            if (!ExportImagePixels(image, 0, ssize_t(y), size_t(width), 1, "RGB", CharPixel, rgb.data(),
                                   exception.get()))
                return QImage();
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = qRgb(rgb[size_t(x) * 3], rgb[size_t(x) * 3 + 1], rgb[size_t(x) * 3 + 2]);
        }
        return out;
    }
    // Rows of 32-bit pixels in memory order B, G, R, A (little endian
    // ARGB32), or A, R, G, B on big-endian machines.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const char* map = "BGRA";
#else
    const char* map = "ARGB";
#endif
    for (int y = 0; y < height; ++y) {
        if (!ExportImagePixels(image, 0, ssize_t(y), size_t(width), 1, map, CharPixel, out.scanLine(y),
                               exception.get()))
            return QImage();
    }
    return out;
}

// The picture of bytes, or else of the file open on fd, reduced for
// atLeast.
QImage readReduced(const QByteArray* bytes, int fd, const char* coder, const QSize& atLeast,
                   const std::function<bool()>& stop)
{
    initializeMagick();
    const std::lock_guard<std::mutex> lock(g_lock);
    // What the caller holds of the file, and the whole picture handed over
    // when it is not reduced (as large as a picture may be), leave that
    // much less to ImageMagick.
    const bool whole = !atLeast.isValid() || atLeast.isEmpty();
    const qint64 handedOver = whole ? PictureLimits::MaxPixels * 4 : 0;
    const LimitsFor reading(Limits::forReading((bytes ? bytes->size() : 0) + handedOver));
    ImagePtr image = readFirst(bytes, fd, coder, stop);
    if (!image)
        return QImage();
    if (!handedOverAsItIs(image.get()) && !TransformImageColorspace(image.get(), sRGBColorspace))
        return QImage();
    const QSize size(int(image->columns), int(image->rows));
    const QSize reduced = PictureLimits::ReducedSize(size, atLeast);
    if (reduced != size) {
        // Averaged down: every pixel of the picture counts.
        ExceptionPtr exception(AcquireExceptionInfo());
        ImagePtr small(ScaleImage(image.get(), size_t(reduced.width()), size_t(reduced.height()), exception.get()));
        if (failed(small, *exception) || (stop && stop()))
            return QImage();
        image = std::move(small);
    }
    return toQImage(image.get());
}

QImage decodeReduced(const QByteArray& bytes, const char* coder, const QSize& atLeast,
                     const std::function<bool()>& stop)
{
    return readReduced(&bytes, -1, coder, atLeast, stop);
}

QImage decode(const QByteArray& bytes, const char* coder)
{
    return decodeReduced(bytes, coder, QSize(), {});
}

QImage decodeFile(int fd, const char* coder, const QSize& atLeast, const std::function<bool()>& stop)
{
    return readReduced(nullptr, fd, coder, atLeast, stop);
}

const MagickCoderApi kCoders { canWrite, encode, decode, decodeReduced, decodeFile };

}

extern "C" __attribute__((visibility("default"))) const MagickCoderApi* quorvane_magick_coders()
{
    return &kCoders;
}

#ifdef QUORVANE_MAGICK_LINKED
const MagickCoderApi* MagickCoders()
{
    return &kCoders;
}
#endif
