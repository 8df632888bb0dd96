#include "desktop/ImageDecoder.h"

#include <Magick++.h>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <mutex>

#include "framework/Picture.h"

namespace {

enum class Kind { None, QtReadable, Magick };

struct Signature {
    const char* bytes;
    int length;
    int offset;
    Kind kind;
    const char* coder; // Qt's format name or ImageMagick's coder
};

// What each format's files begin with.
const Signature kSignatures[] = {
    { "\x89PNG\r\n\x1a\n", 8, 0, Kind::QtReadable, "png" },
    { "\xff\xd8\xff", 3, 0, Kind::QtReadable, "jpeg" },
    { "GIF87a", 6, 0, Kind::QtReadable, "gif" },
    { "GIF89a", 6, 0, Kind::QtReadable, "gif" },
    { "BM", 2, 0, Kind::QtReadable, "bmp" },
    { "\x00\x00\x00\x0cjP  \r\n\x87\n", 12, 0, Kind::Magick, "JP2" },
    { "\xff\x4f\xff\x51", 4, 0, Kind::Magick, "J2K" },
    { "\x76\x2f\x31\x01", 4, 0, Kind::Magick, "EXR" },
    { "8BPS", 4, 0, Kind::Magick, "PSD" },
    { "II*\x00", 4, 0, Kind::Magick, "TIFF" },
    { "MM\x00*", 4, 0, Kind::Magick, "TIFF" },
    { "\x01\xda", 2, 0, Kind::Magick, "SGI" },
};

const Signature* signatureOf(const QByteArray& bytes)
{
    for (const Signature& s : kSignatures) {
        if (bytes.size() >= s.offset + s.length
            && bytes.mid(s.offset, s.length) == QByteArray::fromRawData(s.bytes, s.length))
            return &s;
    }
    return nullptr;
}

bool isTargaExtension(const QString& extension)
{
    const QString e = extension.toLower();
    return e == QLatin1String("tga") || e == QLatin1String("targa");
}

QImage decodeWithQt(const QByteArray& bytes, const char* format)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    return reader.read();
}

void initializeMagick()
{
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

QImage decodeWithMagick(const QByteArray& bytes, const char* coder)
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

} // namespace

QImage ImageDecoder::Decode(const QByteArray& bytes, const QString& extension)
{
    const Signature* signature = signatureOf(bytes);
    if (signature && signature->kind == Kind::QtReadable)
        return decodeWithQt(bytes, signature->coder);
    if (signature)
        return decodeWithMagick(bytes, signature->coder);
    if (isTargaExtension(extension) && !bytes.isEmpty())
        return decodeWithMagick(bytes, "TGA");
    return QImage();
}

PicturePtr ImageDecoder::OpenPicture(const FolderItem& file)
{
    QFile in(file.AbsolutePath());
    if (!in.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = in.readAll();
    const QString name = file.Name();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QImage image = Decode(bytes, dot < 0 ? QString() : name.mid(dot + 1));
    if (image.isNull())
        return nullptr;
    return std::make_shared<Picture>(image);
}
