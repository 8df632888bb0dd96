#pragma once

#include <QSize>
#include <QtGlobal>

// The largest picture the program reads, whatever its format: at most
// 16384 pixels a side and 64 megapixels in all (8K wallpapers, 60-megapixel
// camera photos). A larger one is refused from its header, before any of
// it is decoded, so that no file can make a read take long or use much
// memory. The program's own rule: the decoders' limits are set from it, not
// from whatever a system's policy files allow.
namespace PictureLimits {

constexpr qint64 MaxSide = 16384;
constexpr qint64 MaxPixels = 64'000'000;

// A picture file larger than this is not read at all: no picture within
// the limits needs a bigger one (64 megapixels of five 32-bit channels,
// CMYK and alpha in floating point, uncompressed, take 1.19 GiB). Files
// are read as the decoders go, never held whole, so that a large file costs
// time, not memory.
constexpr qint64 MaxFileBytes = qint64(1536) * 1024 * 1024;

// The memory ImageMagick may hold while it reads a picture: its pixels
// (the largest picture allowed takes 512 MB as ImageMagick holds it, 640 MB
// in CMYK) and the buffers of its coders, less whatever the caller holds
// besides (of the file, or the whole picture handed over: 256 MB at most),
// so that a read stays under 1 GiB in all. Pixels beyond it go to
// ImageMagick's cache on the disk (in its temporary folder), read and
// written as a file is, never mapped into memory: up to MagickReadDisk,
// two pictures of the largest kind (a coder that changes a picture's colour
// space, as the Photoshop coder does for CMYK, holds both for a moment).
constexpr qint64 MagickReadMemory = qint64(768) * 1024 * 1024;
constexpr qint64 MagickReadDisk = 2 * MaxPixels * 10;

// The most scans a JPEG file may have, and the most 8x8 blocks its scans
// may visit in all (each scan visits every block of the components it
// names). libjpeg's own progression of a 64-megapixel CMYK picture, the
// most any encoder writes for a picture within the limits, takes 18 scans
// and visits 24 million blocks (a little more where a side is no multiple
// of 8); decoding that many takes about a second here at worst (about 57 ns
// a block for a refinement scan), so that no file, however small, holds a
// read much longer.
constexpr int MaxJpegScans = 256;
constexpr qint64 MaxJpegScanBlocks = 25'000'000;
// The same for the JPEG strips (or tiles) of a TIFF file, which libtiff
// decodes and counts the scans of, strip by strip: at most 24 scans each,
// so that all of them visit each block of the picture at most 24 times.
constexpr int MaxTiffJpegScans = 24;

// A JPEG 2000 codestream's parts, each of which costs OpenJPEG work and
// memory however little of the file it takes: at most 5 components (colour
// or CMYK, and alpha: a picture has no more), 4096 tiles, and code-blocks
// of at least 1024 samples (32 x 32; encoders write 64 x 64). A header of
// 121 bytes for 64 megapixels in code-blocks of 4 x 4 takes 11 s and 2 GB
// to decode, in tiles of 32 x 32 5 s, in 16 components 9 s.
constexpr int MaxJpeg2000Components = 5;
constexpr qint64 MaxJpeg2000Tiles = 4096;
constexpr qint64 MinJpeg2000CodeBlockSamples = 1024;

// Every picture of outside origin is decoded in a child process of its
// own (DecodingChild), which the kernel holds to these limits whatever its
// decoder does. The memory the child may take in all: its code (the
// program's and its libraries', mapped from their files; about 20 MiB
// resident), and the rest for its data (RLIMIT_DATA): its heap, the
// buffers and maps of its decoders, its threads' stacks. Whatever a decoder
// needs for a picture within the limits, ImageMagick's MagickReadMemory
// included, must fit in DecodeDataMemory.
constexpr qint64 DecodeMemory = qint64(1024) * 1024 * 1024;
constexpr qint64 DecodeCodeMemory = qint64(64) * 1024 * 1024;
constexpr qint64 DecodeDataMemory = DecodeMemory - DecodeCodeMemory;
// The time the child may run (its busiest thread's time on a CPU, which a
// busy machine does not stretch) until its answer (the picture, or its
// refusal): DecodeMsSmall for a picture whose header announces at most
// SmallPixels, DecodeMsLargest for the largest the limits allow, in
// between by its pixels. A decoding that would take longer is given up
// (the child killed) and the picture refused, however little of its file
// made it so long.
constexpr qint64 SmallPixels = 16'000'000;
constexpr qint64 DecodeMsSmall = 2000;
constexpr qint64 DecodeMsLargest = 5000;
// A whole picture at its full size (the copy a desktop shows) costs its
// decoder work that a reduced read leaves out: every resolution level of a
// JPEG 2000 file, every row and column where a reduced read averages them
// as it goes. Its decoding gets this many times a reduced read's time: a
// 64-megapixel JPEG 2000 file as its usual tools write it takes about 4.7 s
// to decode whole on eight cores, and 0.1 s reduced.
constexpr qint64 WholeReadTimeFactor = 2;

constexpr qint64 DecodeMilliseconds(qint64 pixels)
{
    if (pixels <= SmallPixels)
        return DecodeMsSmall;
    if (pixels >= MaxPixels)
        return DecodeMsLargest;
    return DecodeMsSmall + (DecodeMsLargest - DecodeMsSmall) * (pixels - SmallPixels) / (MaxPixels - SmallPixels);
}

// True when a picture of that size may be read.
constexpr bool Allowed(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide && width * height <= MaxPixels;
}

// The size a picture of that size is reduced to for a reader that needs
// atLeast: its proportions kept, the least size no smaller than atLeast in
// either direction; the size itself when it is not larger than that (or
// atLeast is not valid).
inline QSize ReducedSize(const QSize& size, const QSize& atLeast)
{
    if (!atLeast.isValid() || atLeast.isEmpty() || size.width() <= atLeast.width()
        || size.height() <= atLeast.height())
        return size;
    const qint64 w = size.width(), h = size.height();
    // The direction that reaches its least first decides the scale.
    if (w * atLeast.height() <= h * atLeast.width())
        return QSize(atLeast.width(), int((h * atLeast.width() + w - 1) / w));
    return QSize(int((w * atLeast.height() + h - 1) / h), atLeast.height());
}

}
