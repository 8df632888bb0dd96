#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// Encodes pictures to image files in memory and writes them atomically.
//
// Every picture is written as opaque 8-bit RGB (alpha is dropped). The bytes
// are made in memory and written through a temporary file in the target's
// folder that is then renamed over the target: a failed write leaves no file
// behind and an existing file as it was. The path is only ever opened as a
// plain file, so names such as "a%d.png" or "jpg:x.png" are written exactly
// as named.
class ImageEncoder {
public:
    enum class Format { Bmp, Gif, Jpeg, Jp2, Exr, Pdf, Png, Psd, Tiff, Sgi, Tga };

    struct Options {
        // JPEG only: 1..100, or 0 for the encoder's default.
        int jpegQuality = 0;
        // JPEG only: full-resolution chroma (4:4:4) instead of the encoder's default.
        bool jpegFullChroma = false;
        // PNG only: favour speed on screen pictures (zlib's run-length
        // strategy after the Sub filter: several times faster than the
        // default, and as small on flat areas and text) over the default's
        // smaller files for photographs.
        bool pngForSpeed = false;
    };

    // The format named by a capture type: bmp, gif, jpg (jpeg), jp2, exr,
    // pdf, png, psd, tiff (tif); case-insensitive. None for any other name.
    static std::optional<Format> CaptureType(const QString& name);

    // True when this system can write the format (JPEG 2000 and OpenEXR need
    // ImageMagick's optional coders).
    static bool CanWrite(Format format);

    // The picture encoded in the format. False, with a reason in *error,
    // when it cannot be encoded (a null picture, a missing coder).
    static bool Encode(const QImage& picture, Format format, const Options& options,
                       QByteArray* bytes, QString* error = nullptr);

    // True when bytes are a file of that format exactly as Encode makes one
    // of an opaque picture, so that encoding the picture they hold would
    // change nothing in it but how the picture data is packed. Known for PNG
    // alone: 8-bit RGB, not interlaced, nothing but the header, the picture
    // data and the end (no text, colour profile, gamma or transparency), each
    // part whole with its checksum and nothing after the end. False for the
    // other formats.
    static bool IsAsEncoded(const QByteArray& bytes, Format format);

    // Writes bytes to path atomically. False, with a reason in *error, when
    // the file could not be written; nothing is left behind then.
    static bool WriteFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

    // Encode, then WriteFile.
    static bool Save(const QImage& picture, const QString& path, Format format,
                     const Options& options, QString* error = nullptr);
};
