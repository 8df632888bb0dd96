#pragma once

#include <QIODevice>
#include <QSize>

#include "desktop/ImageDecoder.h"
#include "desktop/ReadStop.h"

// PNG pictures decoded by libpng a row at a time and averaged down as they
// come, for a reader that needs a smaller picture: only the small picture
// is held (the whole picture at 8 bits a channel for an interlaced file,
// whose rows come in several passes), however large and deep the file's
// picture is.
namespace PngDecoder {

// The picture of device (a PNG file's signature and chunks), checked
// against PictureLimits from its header first, every block of pixels that
// atLeast (valid) allows averaged into one, as for ImageDecoder::Read; given
// up between rows once stop is requested.
ImageDecoder::Result DecodeReduced(QIODevice& device, const QSize& atLeast, const ReadStop& stop);

}
