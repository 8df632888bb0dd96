/*
 * Turns a QImage into file bytes in one of the formats of ImageEncoder::Format and writes them
 * through QSaveFile. Encode refuses a null picture, then sends PDF to PdfEncoder, PNG to the
 * libpng writer here, and every other format to the ImageMagick coder that magickCoder names, once
 * CanWrite has found that coder. Save runs Encode before WriteFile, so the target is touched only
 * after encoding succeeded. IsAsEncoded recognises PNG bytes laid out exactly as encodePng writes
 * an opaque picture.
 */
#include "desktop/ImageEncoder.h"

#include "desktop/MagickCoders.h"
#include "desktop/PdfEncoder.h"

#include <QSaveFile>
#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <zlib.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The ImageMagick coder that writes the format. PDF is made by our own
// lossless writer (the system's ImageMagick policy forbids its PDF coder)
// and PNG by libpng directly (much faster, and no colour-type guessing).
const char* magickCoder(ImageEncoder::Format format)
{
    // PDF and PNG get nullptr, which CanWrite reads as "not through ImageMagick"; Encode handles
    // both before any coder is asked for.
    switch (format) {
    case ImageEncoder::Format::Bmp: return "BMP3";
    case ImageEncoder::Format::Gif: return "GIF";
    case ImageEncoder::Format::Jpeg: return "JPEG";
    case ImageEncoder::Format::Jp2: return "JP2";
    case ImageEncoder::Format::Exr: return "EXR";
    case ImageEncoder::Format::Psd: return "PSD";
    case ImageEncoder::Format::Tiff: return "TIFF";
    case ImageEncoder::Format::Sgi: return "SGI";
    case ImageEncoder::Format::Tga: return "TGA";
    case ImageEncoder::Format::Pdf:
    case ImageEncoder::Format::Png:
        break;
    }
    return nullptr;
}

// libpng hands each piece of output here; it is appended to the QByteArray given to
// png_set_write_fn, so the whole file grows in memory.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// Nothing to flush: the output is already in memory.
void pngFlush(png_structp) { }

// Keeps libpng's message in the QString given at create time, then jumps back to the setjmp in
// encodePng; it never returns to libpng.
[[noreturn]] void pngError(png_structp png, png_const_charp message)
{
    *static_cast<QString*>(png_get_error_ptr(png)) = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) { }

// PNG through libpng: 8-bit RGB straight from the picture's 32-bit pixels,
// with their alpha when the picture has any.
bool encodePng(const QImage& picture, const ImageEncoder::Options& options, QByteArray* bytes, QString* error)
{
    const bool alpha = picture.hasAlphaChannel();
    // A 32-bit format gives every row four bytes per pixel, the layout the byte-order transforms
    // below expect.
    const QImage rgb = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray out;
    // A first guess at the compressed size, a quarter of the raw pixels: a 1000x1000 picture of
    // 4,000,000 bytes reserves 1,000,000.
    out.reserve(qsizetype(rgb.sizeInBytes() / 4));
    QString message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        if (error)
            *error = QStringLiteral("the PNG encoder could not start");
        return false;
    }
    // Any libpng error from here on lands in this branch; out is dropped and *bytes is left as it
    // was.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error)
            *error = QStringLiteral("the PNG encoder failed: %1").arg(message);
        return false;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (options.pngForSpeed) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
        png_set_compression_strategy(png, Z_RLE);
        png_set_compression_level(png, 1);
    }
    png_write_info(png, info);
    // Each pixel is 0xAARRGGBB in memory order: the alpha byte written
    // last, or dropped when it is only a filler (0xff).
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
    // On little-endian machines the pixel bytes lie as B, G, R, A; png_set_bgr writes them as R,
    // G, B, and the trailing filler is stripped for an opaque picture.
    if (!alpha)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
    // On big-endian machines the bytes lie as A, R, G, B: swap_alpha moves alpha to the end, or
    // the leading filler is stripped.
    if (alpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
    for (int y = 0; y < rgb.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(rgb.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    *bytes = out;
    return true;
}

bool encodeMagick(const QImage& picture, ImageEncoder::Format format,
                  const ImageEncoder::Options& options, QByteArray* bytes, QString* error)
{
    const MagickCoderApi* coders = MagickCoders();
    if (!coders)
        return false; // CanWrite said no before
    // Opaque 8-bit RGB, rows packed as ImageMagick reads them.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    // The size is computed in size_t so that width times height times 3 cannot overflow int.
    std::vector<unsigned char> packed(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(packed.data() + size_t(y) * size_t(width) * 3, rgb.constScanLine(y), size_t(width) * 3);
    MagickEncodeRequest request;
    request.rgb = packed.data();
    request.width = width;
    request.height = height;
    // Never null here: Encode returns for PDF and PNG before this function is called.
    request.coder = magickCoder(format);
    switch (format) {
    case ImageEncoder::Format::Jpeg:
        request.jpegQuality = options.jpegQuality;
        request.jpegFullChroma = options.jpegFullChroma;
        break;
    case ImageEncoder::Format::Bmp:
    case ImageEncoder::Format::Tga:
    case ImageEncoder::Format::Sgi:
    case ImageEncoder::Format::Psd:
    case ImageEncoder::Format::Tiff:
        request.trueColor = true;
        break;
    default:
        break;
    }
    return coders->encode(request, bytes, error);
}

// The caller must make sure four bytes exist from at onwards.
quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// A PNG of 8-bit RGB pixels as encodePng writes an opaque picture: the
// signature, the header, one run of picture data and the end, each chunk
// whole and matching its checksum, nothing after it.
bool isPlainPng(const QByteArray& bytes)
{
    // The array also holds a terminating zero, so only its first 8 bytes are compared.
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (!bytes.startsWith(QByteArray::fromRawData(kSignature, 8)))
        return false;
    // The header must come first, then one or more IDAT chunks, then an empty IEND; after IEND any
    // further byte fails the check.
    enum class Next { Header, FirstData, DataOrEnd, Nothing } next = Next::Header;
    qsizetype at = 8;
    while (at < bytes.size()) {
        // Every chunk needs at least 12 bytes: length, type and checksum.
        if (next == Next::Nothing || bytes.size() - at < 12)
            return false;
        const quint32 length = bigEndian32(bytes, at);
        // PNG allows no length above 2^31-1, and the data and its checksum must fit in what is
        // left: the 13-byte IHDR at offset 8 needs 25 bytes.
        if (length > 0x7fffffffu || qint64(length) > qint64(bytes.size() - at - 12))
            return false;
        const QByteArray type = bytes.mid(at + 4, 4);
        const auto* typeAndData = reinterpret_cast<const Bytef*>(bytes.constData() + at + 4);
        // The checksum covers the type and the data, not the length field.
        if (crc32(crc32(0, nullptr, 0), typeAndData, uInt(length + 4)) != bigEndian32(bytes, at + 8 + length))
            return false;
        if (next == Next::Header) {
            // Width and height above 0; bit depth 8, colour type 2 (RGB);
            // the standard compression and filters; no interlace.
            if (type != "IHDR" || length != 13 || bigEndian32(bytes, at + 8) == 0 || bigEndian32(bytes, at + 12) == 0
                || bytes.mid(at + 16, 5) != QByteArray("\x08\x02\x00\x00\x00", 5))
                return false;
            next = Next::FirstData;
        } else if (type == "IDAT") {
            next = Next::DataOrEnd;
        } else if (type == "IEND" && next == Next::DataOrEnd && length == 0) {
            next = Next::Nothing;
        } else {
            return false;
        }
        at += 12 + qsizetype(length);
    }
    // Bytes that end before IEND are not a plain PNG.
    return next == Next::Nothing;
}

} // namespace

std::optional<ImageEncoder::Format> ImageEncoder::CaptureType(const QString& name)
{
    // Lowercasing lets "JPG" or "Tif" match too.
    const QString type = name.toLower();
    if (type == QLatin1String("bmp"))
        return Format::Bmp;
    if (type == QLatin1String("gif"))
        return Format::Gif;
    if (type == QLatin1String("jpg") || type == QLatin1String("jpeg"))
        return Format::Jpeg;
    if (type == QLatin1String("jp2"))
        return Format::Jp2;
    if (type == QLatin1String("exr"))
        return Format::Exr;
    if (type == QLatin1String("pdf"))
        return Format::Pdf;
    if (type == QLatin1String("png"))
        return Format::Png;
    if (type == QLatin1String("psd"))
        return Format::Psd;
    if (type == QLatin1String("tiff") || type == QLatin1String("tif"))
        return Format::Tiff;
    return std::nullopt;
}

bool ImageEncoder::CanWrite(Format format)
{
    const char* coder = magickCoder(format);
    // PDF and PNG are always writable, since they need no ImageMagick coder.
    if (!coder)
        return true; // not through ImageMagick
    const MagickCoderApi* coders = MagickCoders();
    return coders && coders->canWrite(coder);
}

bool ImageEncoder::Encode(const QImage& picture, Format format, const Options& options,
                          QByteArray* bytes, QString* error)
{
    if (picture.isNull()) {
        if (error)
            *error = QStringLiteral("there is no picture to encode");
        return false;
    }
    if (format == Format::Pdf)
        return PdfEncoder::Encode(picture, bytes, error);
    if (format == Format::Png)
        return encodePng(picture, options, bytes, error);
    // This check is what guarantees encodeMagick a coder table and a named coder.
    if (!CanWrite(format)) {
        if (error)
            *error = QStringLiteral("this system cannot write %1 files").arg(QLatin1String(magickCoder(format)));
        return false;
    }
    return encodeMagick(picture, format, options, bytes, error);
}

bool ImageEncoder::IsAsEncoded(const QByteArray& bytes, Format format)
{
    return format == Format::Png && isPlainPng(bytes);
}

bool ImageEncoder::WriteFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Never fall back to writing the target in place: a failure must leave
    // an existing file as it was.
    file.setDirectWriteFallback(false);
    // An empty path is refused here, with QSaveFile's error text in the reason.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot create %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        // Discards the temporary file so that nothing is left behind.
        file.cancelWriting();
        return false;
    }
    // The temporary file replaces the target only at commit, so a failure up to here leaves the
    // target as it was.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool ImageEncoder::Save(const QImage& picture, const QString& path, Format format,
                        const Options& options, QString* error)
{
    QByteArray bytes;
    // WriteFile is not reached when encoding fails, so no file is created or replaced then.
    return Encode(picture, format, options, &bytes, error) && WriteFile(path, bytes, error);
}
