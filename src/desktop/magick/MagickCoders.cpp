// ImageMagick's encoders and decoders behind MagickCoderApi: built as the module the
// program loads on first use, and into the screen-capture tool directly
// (QUORVANE_MAGICK_LINKED).
#include "desktop/MagickCoders.h"

#include <Magick++.h>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <mutex>

#include "desktop/PictureLimits.h"

namespace {

// ImageMagick takes each resource limit from the first policy file on its
// configuration path that names it, and lets a program lower a limit below
// that but never raise it. The program's own limits are therefore given as
// a policy file of its own, put first on that path while ImageMagick starts
// and reads its policies: a system's policy that allows less (Debian's stops
// at 16000 pixels a side) or a user's that allows more changes nothing, and
// the other policies (coders, paths) still hold. The path's setting is put
// back at once.
const char kPolicy[] = R"(<policymap>
  <policy domain="resource" name="width" value="%1"/>
  <policy domain="resource" name="height" value="%1"/>
  <policy domain="resource" name="area" value="%2"/>
  <policy domain="resource" name="memory" value="%3"/>
  <policy domain="resource" name="map" value="0"/>
  <policy domain="resource" name="disk" value="0"/>
</policymap>
)";

// The pixels of the largest picture allowed, 16-bit RGBA with a colour-map
// index (as ImageMagick holds them), with room for a coder's buffers. A
// picture that would need more is refused, never paged to disk.
constexpr qint64 kMemoryLimit = qint64(768) * 1024 * 1024;

void setLimits()
{
    using namespace MagickCore;
    SetMagickResourceLimit(WidthResource, MagickSizeType(PictureLimits::MaxSide));
    SetMagickResourceLimit(HeightResource, MagickSizeType(PictureLimits::MaxSide));
    // The area is refused when it reaches the limit (the sides only beyond).
    SetMagickResourceLimit(AreaResource, MagickSizeType(PictureLimits::MaxPixels) + 1);
    SetMagickResourceLimit(MemoryResource, MagickSizeType(kMemoryLimit));
    SetMagickResourceLimit(MapResource, 0);
    SetMagickResourceLimit(DiskResource, 0);
}

void initializeMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QTemporaryDir folder;
        const char* const variable = "MAGICK_CONFIGURE_PATH";
        const bool wasSet = qEnvironmentVariableIsSet(variable);
        const QByteArray was = qgetenv(variable);
        bool ours = false;
        if (folder.isValid()) {
            QFile policy(folder.filePath(QStringLiteral("policy.xml")));
            const QByteArray text = QString::fromLatin1(kPolicy)
                                        .arg(PictureLimits::MaxSide)
                                        .arg(PictureLimits::MaxPixels + 1)
                                        .arg(kMemoryLimit)
                                        .toLatin1();
            ours = policy.open(QIODevice::WriteOnly) && policy.write(text) == text.size() && policy.flush();
            policy.close();
        }
        if (ours)
            qputenv(variable, QFile::encodeName(folder.path()) + (was.isEmpty() ? QByteArray() : ":" + was));
        Magick::InitializeMagick(nullptr);
        if (ours) {
            if (wasSet)
                qputenv(variable, was);
            else
                qunsetenv(variable);
        }
        setLimits();
    });
}

bool canWrite(const char* coder)
{
    initializeMagick();
    try {
        return Magick::CoderInfo(coder).isWritable();
    } catch (const Magick::Exception&) {
        return false;
    }
}

bool encode(const MagickEncodeRequest& request, QByteArray* bytes, QString* error)
{
    initializeMagick();
    const QLatin1String coder(request.coder);
    // ImageMagick aborts the process when it cannot hold the picture it is
    // to make from pixels: a picture beyond its limits is an error here.
    using namespace MagickCore;
    if (request.width <= 0 || request.height <= 0
        || MagickSizeType(request.width) > GetMagickResourceLimit(WidthResource)
        || MagickSizeType(request.height) > GetMagickResourceLimit(HeightResource)
        || MagickSizeType(request.width) * MagickSizeType(request.height) >= GetMagickResourceLimit(AreaResource)) {
        if (error)
            *error = QStringLiteral("the %1 encoder takes no picture of %2 x %3 pixels")
                         .arg(coder)
                         .arg(request.width)
                         .arg(request.height);
        return false;
    }
    try {
        Magick::Image image(size_t(request.width), size_t(request.height), "RGB", Magick::CharPixel, request.rgb);
        image.depth(8);
        image.matte(false);
        image.magick(request.coder);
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

struct ImageInfoDeleter {
    void operator()(MagickCore::ImageInfo* info) const { MagickCore::DestroyImageInfo(info); }
};
struct ImageDeleter {
    void operator()(MagickCore::Image* image) const { MagickCore::DestroyImageList(image); }
};
struct ExceptionDeleter {
    void operator()(MagickCore::ExceptionInfo* exception) const { MagickCore::DestroyExceptionInfo(exception); }
};
using ImagePtr = std::unique_ptr<MagickCore::Image, ImageDeleter>;
using ExceptionPtr = std::unique_ptr<MagickCore::ExceptionInfo, ExceptionDeleter>;

// An error ends the read; a warning (a picture cut short, say) keeps what
// was read.
bool failed(const ImagePtr& image, const MagickCore::ExceptionInfo& exception)
{
    return !image || exception.severity >= MagickCore::ErrorException;
}

// The first picture of bytes, read by the named coder and no other: naming
// the coder first keeps ImageMagick from choosing one itself. The bytes are
// read where they are, not copied.
ImagePtr readFirst(const QByteArray& bytes, const char* coder)
{
    using namespace MagickCore;
    std::unique_ptr<ImageInfo, ImageInfoDeleter> info(AcquireImageInfo());
    ExceptionPtr exception(AcquireExceptionInfo());
    if (!info || !exception)
        return nullptr;
    FormatLocaleString(info->filename, MaxTextExtent, "%.64s:", coder);
    SetImageInfo(info.get(), 1, exception.get());
    if (exception->severity >= ErrorException || LocaleCompare(info->magick, coder) != 0)
        return nullptr;
    info->scene = 0;
    info->number_scenes = 1;
    ImagePtr image(BlobToImage(info.get(), bytes.constData(), size_t(bytes.size()), exception.get()));
    if (failed(image, *exception))
        return nullptr;
    // Only the first picture is kept, whatever else the coder read.
    if (MagickCore::Image* rest = SplitImageList(image.get()))
        DestroyImageList(rest);
    if (image->columns == 0 || image->rows == 0
        || !PictureLimits::Allowed(qint64(image->columns), qint64(image->rows)))
        return nullptr;
    return image;
}

QImage toQImage(MagickCore::Image* image)
{
    using namespace MagickCore;
    const int width = int(image->columns);
    const int height = int(image->rows);
    ExceptionPtr exception(AcquireExceptionInfo());
    // A picture without an alpha channel is read as R, G, B only: the
    // alpha ImageMagick reports for it is not always set, so asking for it
    // could leave stray see-through pixels that differ from one read to the
    // next.
    if (!image->matte) {
        QImage rgb(width, height, QImage::Format_RGB888);
        if (rgb.isNull())
            return QImage();
        for (int y = 0; y < height; ++y) {
            if (!ExportImagePixels(image, 0, ssize_t(y), size_t(width), 1, "RGB", CharPixel, rgb.scanLine(y),
                                   exception.get()))
                return QImage();
        }
        return rgb.convertToFormat(QImage::Format_ARGB32);
    }
    QImage out(width, height, QImage::Format_ARGB32);
    if (out.isNull())
        return QImage();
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

QImage decodeReduced(const QByteArray& bytes, const char* coder, const QSize& atLeast)
{
    initializeMagick();
    ImagePtr image = readFirst(bytes, coder);
    if (!image)
        return QImage();
    const QSize size(int(image->columns), int(image->rows));
    const QSize reduced = PictureLimits::ReducedSize(size, atLeast);
    if (reduced != size) {
        // Averaged down: every pixel of the picture counts.
        ExceptionPtr exception(MagickCore::AcquireExceptionInfo());
        ImagePtr small(MagickCore::ScaleImage(image.get(), size_t(reduced.width()), size_t(reduced.height()),
                                              exception.get()));
        if (failed(small, *exception))
            return QImage();
        image = std::move(small);
    }
    return toQImage(image.get());
}

QImage decode(const QByteArray& bytes, const char* coder)
{
    return decodeReduced(bytes, coder, QSize());
}

const MagickCoderApi kCoders { canWrite, encode, decode, decodeReduced };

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
