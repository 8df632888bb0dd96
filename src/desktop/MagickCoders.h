#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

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

// ImageMagick works under two sets of resource limits (width, height,
// area, memory, map, disk), switched for each call:
// - while it reads a picture of outside origin, the program's own rule
//   (PictureLimits): at most 16384 pixels a side and 64 megapixels, its
//   pixels and buffers held in at most PictureLimits::MagickReadMemory
//   (less the whole picture handed over, when it is not reduced), the
//   rest in a cache on the disk of at most PictureLimits::MagickReadDisk,
//   never in a map;
// - while it encodes pixels of the program's own (a screen's picture), the
//   limits ImageMagick found for itself when it started, under whatever
//   policy files were in force.
// A policy file on ImageMagick's configuration path sets the most a limit
// can be; a program can only lower a limit below that. The program puts a
// policy file of its own first on that path (see MagickPolicyPath.h), whose
// limits allow both, so that a system's policy that allows less (Debian's
// stops at 16000 pixels a side) or a user's that allows more changes
// nothing for the pictures the program reads. ImageMagick is used by one
// call at a time.
struct MagickCoderApi {
    // True when this system's ImageMagick can write the coder's files.
    bool (*canWrite)(const char* coder);
    // The file's bytes; false with a reason in *error when it fails (a
    // picture ImageMagick cannot hold too: an error, never an abort).
    bool (*encode)(const MagickEncodeRequest& request, QByteArray* bytes, QString* error);
    // The first picture of bytes, read by that coder and no other; a null
    // image when it cannot be read. The bytes held count against the
    // read's memory.
    QImage (*decode)(const QByteArray& bytes, const char* coder);
    // The same, reduced to PictureLimits::ReducedSize(size, atLeast) when
    // atLeast is valid: the picture is decoded whole (these coders cannot
    // do less) and averaged down before it is handed over, so that only the
    // small picture leaves the module. stop, when set, is asked as the
    // coder goes (ImageMagick's progress, row by row): once it answers
    // true, the read is given up and no picture comes.
    QImage (*decodeReduced)(const QByteArray& bytes, const char* coder, const QSize& atLeast,
                            const std::function<bool()>& stop);
    // The same for the regular file open on the descriptor fd (left open,
    // its offset moved), which ImageMagick reads as it goes: no copy of the
    // file is held in memory.
    QImage (*decodeFile)(int fd, const char* coder, const QSize& atLeast, const std::function<bool()>& stop);
};

// The coders, or nullptr when they cannot be loaded.
const MagickCoderApi* MagickCoders();

// The module's entry, looked up by name.
#define QUORVANE_MAGICK_ENTRY "quorvane_magick_coders"
