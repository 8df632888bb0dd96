#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// ImageMagick's encoders and decoders, kept out of the program until an export needs one:
// the library and the many it brings would otherwise be loaded, and held in
// memory, at every start. The program reaches them through a small module
// (libquorvane_magick.so, beside the program in the bundle) that it loads
// on first use; the screen-capture tool links them directly.

// One picture to encode: opaque 8-bit RGB, rows packed.
struct MagickEncodeRequest {
    const unsigned char* rgb = nullptr; // width * height * 3 bytes
    int width = 0;
    int height = 0;
    const char* coder = nullptr;        // ImageMagick's name of the format
    int jpegQuality = 0;                // JPEG: 1..100, or 0 for the default
    bool jpegFullChroma = false;        // JPEG: 4:4:4 chroma
    bool trueColor = false;             // never a palette
};

struct MagickCoderApi {
    // True when this system's ImageMagick can write the coder's files.
    bool (*canWrite)(const char* coder);
    // The file's bytes; false with a reason in *error when it fails.
    bool (*encode)(const MagickEncodeRequest& request, QByteArray* bytes, QString* error);
    // The first picture of bytes, read by that coder and no other; a null
    // image when it cannot be read. Every read keeps to PictureLimits
    // (ImageMagick's resource limits are set from them, above whatever a
    // policy file of the system or the user says).
    QImage (*decode)(const QByteArray& bytes, const char* coder);
    // The same, reduced to PictureLimits::ReducedSize(size, atLeast) when
    // atLeast is valid: the picture is decoded whole (these coders cannot
    // do less) and averaged down before it is handed over, so that only the
    // small picture leaves the module.
    QImage (*decodeReduced)(const QByteArray& bytes, const char* coder, const QSize& atLeast);
};

// The coders, or nullptr when they cannot be loaded.
const MagickCoderApi* MagickCoders();

// The module's entry, looked up by name.
#define QUORVANE_MAGICK_ENTRY "quorvane_magick_coders"
