#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

#include "desktop/PictureSource.h"

// The size a picture file's header gives, read from the bytes alone, for
// the formats ImageMagick and OpenJPEG decode, and BMP (whose header Qt's
// reader does not report when the size is absurd): the size is known, and
// checked, before the file is handed to a decoder.
namespace PictureHeader {

struct Size {
    qint64 width = 0;
    qint64 height = 0;
    // JPEG 2000 only: the codestream's tiles and components, and the
    // samples of its smallest code-block, which a tile's own header may set
    // (0 when no coding style was found).
    qint64 tiles = 1;
    qint64 components = 1;
    qint64 smallestCodeBlock = 0;
};

// The size of the first picture of a file of that coder ("TIFF", "PSD",
// "SGI", "TGA", "EXR", "JP2", "J2K", "BMP"); none when the header is cut short or
// holds no size. For OpenEXR the larger of the data and display windows
// in each direction (both are allocated by the decoder).
// The source is read only as far as the header needs.
std::optional<Size> Read(const PictureSource& source, const char* coder);
std::optional<Size> Read(const QByteArray& bytes, const char* coder);

}
