#pragma once

#include <QByteArray>
#include <QSize>

#include "desktop/ImageDecoder.h"
#include "desktop/PictureSource.h"
#include "desktop/ReadStop.h"

// JPEG 2000 pictures (JP2 files and bare codestreams), decoded by OpenJPEG.
// Its resolution levels let a picture be decoded at a half, a quarter ...
// of its size without decoding the rest, which a thumbnail of a large
// picture needs.
namespace Jpeg2000Decoder {

// What OpenJPEG may hold at once. It holds every sample it decodes as 32
// bits: a picture decoded whole takes about as much as its samples
// (besides the file's coded data, which it reads whole); decoded an area at
// a time, about three times the area's samples, and each area costs it
// work of its own (some 0.15 s for a 64-megapixel picture of one resolution
// level, 0.35 s of six). So a picture whose samples take no more than
// wholeBytes is decoded whole; a larger one in bands of rows, as large as
// bandBudget allows: three times a band's samples and the picture made of
// them together (reduced, or whole as 8-bit pixels), and no band less than
// leastBandBytes. A 64-megapixel picture then takes at most about 650 MB
// however it is read (a lossless one, of 110 MB of coded data, the picture
// handed over included). The values here are the program's; smaller ones
// make a small picture decoded as a large one is.
struct Memory {
    qint64 wholeBytes = qint64(320) * 1024 * 1024; // 16 megapixels of RGBA
    qint64 bandBudget = qint64(448) * 1024 * 1024;
    qint64 leastBandBytes = qint64(32) * 1024 * 1024;
};

// The picture of the file (codestream: a bare J2K codestream, else a JP2
// file), checked against PictureLimits from its header first; atLeast as
// for ImageDecoder::Read. The file is read as the decoder needs it, and no
// more once stop is requested.
ImageDecoder::Result Decode(const PictureSource& file, bool codestream, const QSize& atLeast,
                            const ReadStop& stop, const Memory& memory = Memory());

}
