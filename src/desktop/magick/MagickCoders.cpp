// ImageMagick's encoders and decoders behind MagickCoderApi: built as the module the
// program loads on first use, and into the screen-capture tool directly
// (QUORVANE_MAGICK_LINKED).
#include "desktop/MagickCoders.h"

#include <Magick++.h>
#include <QImage>
#include <algorithm>
#include <mutex>

namespace {

void initializeMagick()
{
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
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

QImage decode(const QByteArray& bytes, const char* coder)
{
    initializeMagick();
    try {
        Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        Magick::Image image;
        // The first picture only, read by the named coder and no other:
        // naming the coder first keeps ImageMagick from choosing one itself.
        image.quiet(true);
        image.subImage(0);
        image.subRange(1);
        image.magick(coder);
        image.read(blob);
        const int width = int(image.columns());
        const int height = int(image.rows());
        if (width <= 0 || height <= 0)
            return QImage();
        // A picture without an alpha channel is read as R, G, B only: the
        // alpha ImageMagick reports for it is not always set, so asking for
        // it could leave stray see-through pixels that differ from one read
        // to the next.
        if (!image.matte()) {
            QImage rgb(width, height, QImage::Format_RGB888);
            if (rgb.isNull())
                return QImage();
            for (int y = 0; y < height; ++y)
                image.write(0, ssize_t(y), size_t(width), 1, "RGB", Magick::CharPixel, rgb.scanLine(y));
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
        for (int y = 0; y < height; ++y)
            image.write(0, ssize_t(y), size_t(width), 1, map, Magick::CharPixel, out.scanLine(y));
        return out;
    } catch (const Magick::Error&) {
        return QImage();
    } catch (const Magick::Warning&) {
        // A warning stops the read too: what was read may be incomplete.
        return QImage();
    } catch (const std::exception&) {
        return QImage();
    }
}

const MagickCoderApi kCoders { canWrite, encode, decode };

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
