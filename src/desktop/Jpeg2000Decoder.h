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

// The picture of the file (codestream: a bare J2K codestream, else a JP2
// file), checked against PictureLimits from its header first; atLeast as
// for ImageDecoder::Read. The file is read as the decoder needs it, and no
// more once stop is requested.
ImageDecoder::Result Decode(const PictureSource& file, bool codestream, const QSize& atLeast,
                            const ReadStop& stop);

}
