#include "desktop/ImageDecoder.h"

#include "desktop/MagickCoders.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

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

QImage decodeWithMagick(const QByteArray& bytes, const char* coder)
{
    const MagickCoderApi* coders = MagickCoders();
    return coders ? coders->decode(bytes, coder) : QImage();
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
