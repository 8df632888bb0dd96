#pragma once

#include <QSize>

#include "desktop/ImageDecoder.h"
#include "desktop/PictureSource.h"
#include "desktop/ReadStop.h"

// SGI pictures (8 or 16 bits a channel, grey, grey and alpha, RGB or RGBA,
// stored plain or run-length encoded), decoded a row at a time as they are
// read from the file and averaged down as they come: only the reduced
// picture is held, however large and deep the file's picture is.
namespace SgiDecoder {

// The picture of the file, checked against PictureLimits from its header
// first; atLeast as for ImageDecoder::Read. Given up between rows once stop
// is requested.
ImageDecoder::Result Decode(const PictureSource& file, const QSize& atLeast, const ReadStop& stop);

}
